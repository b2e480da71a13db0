/*
 * Turns a stored tray rectangle into a window position. The rectangle sits behind a mutex;
 * move_to_tray_center copies it, picks the monitor under the icon's centre, computes the spot in
 * physical pixels and divides by that monitor's scale before setting it. set_tray_rect has to come
 * first, otherwise the move fails.
 */
#include "platform/plugins/positioner.hpp"

#include <algorithm>
#include <mutex>

namespace platform::plugins {

namespace {

std::mutex rect_lock;
std::optional<TrayRect> stored_rect;

// Half-open at the right and bottom edges, so a point on the border of two adjoining monitors
// belongs to just one.
bool contains(const Monitor& m, PhysicalPosition p) {
    return p.x >= m.position.x && p.x < m.position.x + m.size.width && p.y >= m.position.y &&
           p.y < m.position.y + m.size.height;
}

}  // namespace

void set_tray_rect(TrayRect rect) {
    std::lock_guard lock(rect_lock);
    stored_rect = rect;
}

std::optional<TrayRect> tray_rect() {
    std::lock_guard lock(rect_lock);
    return stored_rect;
}

PhysicalPosition tray_center_position(const TrayRect& tray, PhysicalSize window, const Monitor& monitor) {
    const double centre_x = tray.position.x + tray.size.width / 2;
    const double centre_y = tray.position.y + tray.size.height / 2;
    double x = centre_x - window.width / 2;
    // A tray in the lower half of the screen sits in a bottom panel: open upwards.
    const bool bottom = centre_y > monitor.position.y + monitor.size.height / 2;
    double y = bottom ? tray.position.y - window.height : tray.position.y + tray.size.height;
    const double left = monitor.work_position.x, top = monitor.work_position.y;
    const double right = left + monitor.work_size.width, lower = top + monitor.work_size.height;
    // With x at 1800, a 300 wide window and a work area from 0 to 1920, x becomes 1620. The outer
    // max wins when the window is wider than the work area, which keeps its left edge in view.
    x = std::max(left, std::min(x, right - window.width));
    y = std::max(top, std::min(y, lower - window.height));
    return {x, y};
}

Result<void> move_to_tray_center(std::string_view label) {
    auto tray = tray_rect();
    if (!tray) return fail("Placing the window failed: the tray icon's position is not known");
    auto size = outer_size(label);
    if (!size) return fail(size.error());
    // The monitor that holds the tray icon, else the primary one.
    std::optional<Monitor> monitor;
    const PhysicalPosition centre{tray->position.x + tray->size.width / 2, tray->position.y + tray->size.height / 2};
    for (const auto& m : available_monitors()) {
        if (contains(m, centre)) monitor = m;
    }
    if (!monitor) {
        auto primary = primary_monitor();
        if (!primary) return fail(primary.error());
        monitor = *primary;
    }
    if (!monitor) return fail("Placing the window failed: no monitor is known");
    auto position = tray_center_position(*tray, *size, *monitor);
    // A scale of zero or less counts as 1, so the division below stays defined.
    const double scale = monitor->scale_factor > 0 ? monitor->scale_factor : 1;
    return set_position(label, position.x / scale, position.y / scale);
}

}  // namespace platform::plugins
