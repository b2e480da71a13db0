#pragma once
// Window positioner: keeps the tray icon's rectangle it is given and places a window centred
// on it, below a tray at the top of the screen and above one at the bottom. Main thread.
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "platform/windows.hpp"

namespace platform::plugins {

struct TrayRect {
    PhysicalPosition position;  // physical pixels
    PhysicalSize size;
};

void set_tray_rect(TrayRect rect);
std::optional<TrayRect> tray_rect();

// The outer position (physical pixels) of a window of `window` size centred on the tray
// icon, kept inside `monitor`'s work area.
PhysicalPosition tray_center_position(const TrayRect& tray, PhysicalSize window, const Monitor& monitor);

// Moves the window `label` tray-centre; fails when no tray rectangle is known yet.
Result<void> move_to_tray_center(std::string_view label);

}  // namespace platform::plugins
