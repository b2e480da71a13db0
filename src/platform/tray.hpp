#pragma once
// The tray icon, over libayatana-appindicator3 (else libappindicator3) loaded at run time.
// Without either library the program runs without a tray. Main thread only.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace platform {

struct TrayMenuItem {
    std::string id;    // handed to the click callback; empty makes a separator
    std::string text;
    bool enabled = true;
};

// Creates the tray icon `id` with the PNG at `icon_path`, its menu and the callback that
// gets the id of a clicked item. When no indicator library can be loaded, one line goes to
// standard error and the call succeeds without a tray (tray_available() answers false).
Result<void> tray_create(std::string_view id, const std::filesystem::path& icon_path,
                         std::vector<TrayMenuItem> items, std::function<void(const std::string&)> on_item);
bool tray_available();
// Whether something on the desktop shows the icon: a status-notifier watcher on the session
// bus or a system tray on the X display. Without one, a window hidden to the tray could
// never be brought back.
bool tray_shown();

Result<void> tray_set_menu(std::vector<TrayMenuItem> items);
Result<void> tray_set_icon(const std::filesystem::path& icon_path);
// The text shown beside the icon (where the panel shows one).
Result<void> tray_set_label(std::string_view label);
Result<void> tray_set_title(std::string_view title);

// Called on the main thread on the icon's secondary activation (a middle click, the one click
// a status-notifier panel reports besides opening the menu). No menu item is activated by it.
Result<void> tray_on_secondary_activate(std::function<void()> handler);

// Activates the menu item `id` as a click on it would. Answers false when there is none.
bool tray_activate_item(std::string_view id);

}  // namespace platform
