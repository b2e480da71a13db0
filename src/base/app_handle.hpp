#pragma once
// What the lower floors need of the application: events to windows, steps on the main thread,
// desktop notifications and the tray title. Kept as a value so a start can replace it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

struct AppHandle {
    // Sends `event` with JSON-text `payload` to the window labelled `label`.
    std::function<void(std::string_view label, std::string_view event, std::string payload)> emit;
    // Queues a closure on the main thread; false when it could not be queued.
    std::function<bool(std::function<void()>)> post_to_main;
    // Shows one desktop notification; its outcome is not examined.
    std::function<void(const std::string& title, const std::string& body)> notify;
    // Main-thread step that sets (or clears) the tray icon's title.
    std::function<void(const std::optional<std::string>& title)> apply_tray_title;
};

// The running application's handle, installed by the shell when it registers the commands.
// Until then every step of the answered handle does nothing (posting answers false).
AppHandle app_handle();
void install_app_handle(AppHandle handle);

}  // namespace base
