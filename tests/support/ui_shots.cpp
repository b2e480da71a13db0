/*
 * Saves pictures of the running window as PNG files; failures of the driver or the page are
 * ignored, so a failed picture costs a file and not the test. The themed variant sizes the window
 * once, then for each theme switches the page and hands the picture to the plain variant.
 */
#include "support/ui_shots.hpp"

#include <cstdlib>
#include <fstream>

#include <httplib.h>

namespace testsupport {

void keep_screenshot(UiApp& app, const std::string& name) {
    const char* dir = std::getenv("QUILM_SHOT_DIR");
    if (!dir || !*dir) return;
    // The driver answers the last painted picture: one to flush, one to keep.
    (void)app.screenshot_png();
    (void)app.run("await new Promise((r) => setTimeout(r, 300));");
    auto png = app.screenshot_png();
    if (png) std::ofstream(std::filesystem::path(dir) / (name + ".png"), std::ios::binary) << *png;
}

void keep_theme_screenshots(UiApp& app, const std::string& name) {
    const char* dir = std::getenv("QUILM_SHOT_DIR");
    if (!dir || !*dir) return;
    // A connection of its own to the same session, built from the port and session id. The
    // environment check above comes first, so runs without pictures keep their window size and
    // theme.
    httplib::Client driver("127.0.0.1", app.driver().port());
    (void)driver.Post("/session/" + app.driver().session_id() + "/window/rect",
                      nlohmann::json({{"width", 1280}, {"height", 720}}).dump(), "application/json");
    (void)app.run("await new Promise((r) => setTimeout(r, 500)); return true;");
    for (const char* theme : {"dark", "light"}) {
        (void)app.run("const theme = await import('/js/features/theme.js');\n"
                      "theme.applyTheme(args[0], { withTransition: false });\n"
                      "await new Promise((r) => setTimeout(r, 800));\n"
                      "return true;",
                      nlohmann::json::array({theme}));
        keep_screenshot(app, name + "-" + theme);
    }
    (void)app.run("(await import('/js/features/theme.js')).applyTheme('dark', { withTransition: false }); return true;");
}

}  // namespace testsupport
