/*
 * Builds the handle through which events, main-thread work, notifications and tray titles leave
 * the collector, binding each to a platform or shell function.
 */
#include "collector/app_handle.hpp"

#include "collector/alerts.hpp"
#include "platform/events.hpp"
#include "platform/runtime.hpp"
#include "shell/glance.hpp"

namespace collector {

AppHandle platform_app_handle() {
    AppHandle h;
    h.emit = [](std::string_view label, std::string_view event, std::string payload) {
        platform::emit_to(label, event, std::move(payload));
    };
    h.post_to_main = [](std::function<void()> closure) {
        return platform::run_on_main_thread(std::move(closure));
    };
    h.notify = show_desktop_notification;
    h.apply_tray_title = [](const std::optional<std::string>& title) {
        // Looked up at each call, not when the handle is built; an unset action is skipped.
        if (auto apply = shell::glance_actions().apply_tray_title) apply(title);
    };
    return h;
}

}  // namespace collector
