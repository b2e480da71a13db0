#pragma once
// The tray icon's middle click as a panel sends it: the status-notifier item's SecondaryActivate
// over the session bus, addressed to the program running on one X display.
#include <string>

namespace testsupport {

// True once the click was delivered to the program on `display` (tries for about ten seconds
// while the program registers its icon).
bool middle_click_tray(const std::string& display);

}  // namespace testsupport
