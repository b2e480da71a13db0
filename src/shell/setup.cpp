/*
 * Brings the program up in a fixed order: keyring service name, database, desktop integration,
 * retention threads, tray icon, window handlers. A failure in the database or tray steps ends the
 * sequence with its error, while failed desktop integration is only logged. The launch mode is
 * recorded near the end and decides whether the main window is sized, shown and handed to the
 * fitting thread.
 */
#include "shell/setup.hpp"

#include "shell/glance_card.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/files.hpp"
#include "platform/app.hpp"
#include "platform/assets.hpp"
#include "platform/paths.hpp"
#include "platform/windows.hpp"
#include "shell/desktop_entry.hpp"
#include "shell/secrets.hpp"
#include "shell/settings.hpp"
#include "shell/tray.hpp"
#include "shell/windows.hpp"
#include "store/database.hpp"
#include "store/retention.hpp"

namespace shell {

namespace {

constexpr std::string_view kEditionPro = "com.quilm.telemetry.pro";
constexpr std::string_view kEditionHome = "com.quilm.telemetry.home";
constexpr std::string_view kEditionProDev = "com.quilm.telemetry.pro.dev";
constexpr std::string_view kEditionHomeDev = "com.quilm.telemetry.home.dev";
constexpr std::string_view kTrayIcon = "32x32.png";

// False until app_setup stores the launch mode; atomic, so started_hidden may be called from other
// threads.
std::atomic<bool> g_hidden{false};

// The tray library loads its image from a file; keep one beside the program's data.
Result<std::filesystem::path> tray_icon_file() {
    auto png = platform::find_icon(kTrayIcon);
    if (!png) return fail("Failed to load tray icon: the embedded image is missing");
    auto path = platform::app_data_dir() / "tray-icon.png";
    std::error_code ec;
    // A missing file sets `ec` and is written too. Only the length is compared, so an existing
    // file of equal size is kept.
    if (std::filesystem::file_size(path, ec) != png->size() || ec) {
        if (auto written = base::write_file(path, *png); !written) {
            return fail("Failed to load tray icon: " + written.error());
        }
    }
    return path;
}

}  // namespace

bool started_hidden() { return g_hidden.load(); }

std::string keyring_service_for(std::string_view identifier) {
    if (identifier == kEditionHomeDev || identifier == kEditionProDev) return std::string(identifier);
    // The dev names are matched exactly first, because "com.quilm.telemetry.pro.dev" also contains
    // "pro" and would otherwise share the release entry. Whatever lacks "pro" ends up with the
    // home name.
    if (identifier.find("pro") != std::string_view::npos) return std::string(kEditionPro);
    return std::string(kEditionHome);
}

Result<void> app_setup() {
    set_keyring_service(keyring_service_for(QUILM_APP_IDENTIFIER));

    if (auto opened = store::open_database(); !opened) return fail(opened.error());

    if (auto desktop = install_desktop_integration(QUILM_APP_IDENTIFIER, platform::app_options().product_name);
        !desktop) {
        std::fprintf(stderr, "Desktop integration skipped: %s\n", desktop.error().c_str());
        std::fflush(stderr);
    }

    store::start_retention_threads();

    auto tray_icon = tray_icon_file();
    if (!tray_icon) return fail(tray_icon.error());
    if (auto tray = build_tray(*tray_icon); !tray) return fail(tray.error());

    install_main_close_handler();
    install_glance_actions();

    const bool hidden = is_hidden_launch();
    g_hidden.store(hidden);
    set_autostart_launch(hidden);

    if (!hidden && platform::window_exists("main")) {
        // Sized while still hidden, so it first appears at the planned size.
        size_main_window();
        (void)platform::show("main");
        spawn_window_fit_thread();
    }
    return {};
}

}  // namespace shell
