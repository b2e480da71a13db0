/*
 * Keeps one process-wide handle behind a mutex. Callers get a copy, so its functions run without
 * the lock held, and a later install does not change copies already taken.
 */
#include "base/app_handle.hpp"

#include <mutex>

namespace base {

namespace {

// Every member is filled because calling an empty std::function throws.
AppHandle quiet_handle() {
    AppHandle h;
    h.emit = [](std::string_view, std::string_view, std::string) {};
    h.post_to_main = [](std::function<void()>) { return false; };
    h.notify = [](const std::string&, const std::string&) {};
    h.apply_tray_title = [](const std::optional<std::string>&) {};
    return h;
}

std::mutex installed_mutex;
std::optional<AppHandle> installed;  // guarded by installed_mutex

}  // namespace

AppHandle app_handle() {
    std::lock_guard lock(installed_mutex);
    return installed ? *installed : quiet_handle();
}

void install_app_handle(AppHandle handle) {
    std::lock_guard lock(installed_mutex);
    installed = std::move(handle);
}

}  // namespace base
