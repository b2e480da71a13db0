// The real program on a display with a window manager: the main window's close button while
// minimise-to-tray is on, and the tray icon's middle click that brings up the glance card.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/tray_click.hpp"
#include "support/ui_app.hpp"

namespace {

std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The windows the window manager lists on `display`, one line each.
int managed_windows(const std::string& display) {
    const std::string list = run_output("DISPLAY=" + display + " wmctrl -l 2>/dev/null");
    int lines = 0;
    for (char c : list) lines += c == '\n';
    return lines;
}

bool wait_windows(const std::string& display, int count) {
    for (int i = 0; i < 200; ++i) {
        if (managed_windows(display) == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(TrayWindow, CloseHidesWhileMinimiseToTrayIsOnAndMiddleClickShowsTheCard) {
    testsupport::UiAppOptions options;
    options.window_manager = true;
    auto started = testsupport::UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    const std::string display = app.display_name();
    ASSERT_TRUE(wait_windows(display, 1)) << run_output("DISPLAY=" + display + " wmctrl -l");

    // The close button hides the window and the program goes on.
    ASSERT_TRUE(app.invoke("set_minimise_to_tray", {{"enabled", true}}));
    run_output("DISPLAY=" + display + " wmctrl -c 'Quilm Telemetry Pro'");
    EXPECT_TRUE(wait_windows(display, 0)) << run_output("DISPLAY=" + display + " wmctrl -l");
    // Hidden, not destroyed: the X window is still there, unmapped.
    const std::string tree = run_output("DISPLAY=" + display + " xwininfo -root -tree");
    EXPECT_NE(tree.find("\"Quilm Telemetry Pro\""), std::string::npos) << tree;

    // The middle click creates the glance card and shows it; the main window stays hidden.
    ASSERT_TRUE(testsupport::middle_click_tray(display));
    EXPECT_TRUE(wait_windows(display, 1)) << run_output("DISPLAY=" + display + " wmctrl -l");
    const std::string listed = run_output("DISPLAY=" + display + " wmctrl -l");
    EXPECT_EQ(listed.find("Quilm Telemetry Pro\n"), std::string::npos) << listed;
}

}  // namespace
