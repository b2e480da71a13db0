#include "shell/tray.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/utf8.hpp"
#include "collector/control.hpp"
#include "collector/state.hpp"
#include "platform/app.hpp"
#include "platform/tray.hpp"
#include "platform/windows.hpp"
#include "shell/glance_card.hpp"

namespace shell {

Result<void> build_tray(const std::filesystem::path& icon_path) {
    std::vector<platform::TrayMenuItem> items{{"show", "Open", true}, {"quit", "Quit", true}};
    if (auto made = platform::tray_create("main", icon_path, std::move(items), on_tray_menu_event); !made) return made;
    if (!platform::tray_available()) return {};
    // A middle click on the icon brings up the glance card.
    if (auto armed = platform::tray_on_secondary_activate(request_glance_show); !armed)
        std::fprintf(stderr, "[Tray] %s\n", base::log_text(armed.error()).c_str());
    return {};
}

void on_tray_menu_event(const std::string& id) {
    if (id == "show") {
        if (!platform::window_exists("main")) return;
        (void)platform::show("main");
        (void)platform::unminimize("main");
        (void)platform::set_focus("main");
    } else if (id == "quit") {
        quit_app();
    }
}

void quit_app() {
    // The collector keeps up to ten seconds of samples in memory; let it write them out
    // without holding the main loop.
    if (collector::collector_state().running.load()) collector::stop_collector();
    std::thread([] {
        (void)collector::wait_collector_stopped(std::chrono::seconds(2));
        platform::exit_app(0);
    }).detach();
}

}  // namespace shell
