#pragma once
// The tray icon's middle click as a panel sends it: the status-notifier item's SecondaryActivate
// over the session bus, addressed to the program running on one X display.
#include <optional>
#include <string>

struct xcb_connection_t;

namespace testsupport {

// Holds the system-tray selection of `display`, as a panel's tray does, while it lives (with it,
// closing the main window while minimise-to-tray is on hides the window instead of quitting).
class SystemTray {
public:
    explicit SystemTray(const std::string& display);
    ~SystemTray();
    SystemTray(const SystemTray&) = delete;
    SystemTray& operator=(const SystemTray&) = delete;
    bool owned() const { return owned_; }

private:
    xcb_connection_t* x_ = nullptr;
    bool owned_ = false;
};

// True once the click was delivered to the program on `display` (tries for about ten seconds
// while the program registers its icon).
bool middle_click_tray(const std::string& display);

// A text property of the program's status-notifier item (e.g. "XAyatanaLabel", the text panels
// draw beside the icon), read over the session bus once; nothing when there is no item (yet) or
// no such text.
std::optional<std::string> tray_item_text(const std::string& display, const std::string& property);

}  // namespace testsupport
