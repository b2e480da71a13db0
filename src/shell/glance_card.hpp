#pragma once
// Host side of the glance card: its commands, the main-thread steps that size, place, show
// and hide the `glance` window, and the events addressed to it.
#include <optional>
#include <string>
#include <string_view>

#include "collector/glance.hpp"
#include "platform/windows.hpp"

namespace shell {

inline constexpr double glance_card_width = 320;
inline constexpr double glance_min_height = 380;
inline constexpr double glance_max_height = 720;
inline constexpr int glance_idle_seconds = 600;

void register_glance_commands();

// Non-finite → 380, else clamped to 380..720.
double clamp_glance_height(double height);

// Where the card goes, in physical pixels: against the right edge of the work area, at its
// top when the tray sits in the monitor's upper half, else at its bottom.
platform::PhysicalPosition glance_card_xy(const platform::Monitor& monitor, double w, double h,
                                          const std::optional<collector::TrayAnchor>& anchor);

// Main thread.
void place_glance_card(double height);
bool compute_glance_card_position(bool use_given_height, double height);
void hide_glance_window();
void open_main_from_glance();
void glance_idle_teardown();
// Creates the card window when absent and arms its show; the page's next height report shows it.
void request_glance_show();

// Any thread.
void emit_glance_signal(std::string_view event);
void emit_to_glance(std::string_view event, const std::optional<std::string>& payload);

// Hands the card and tray steps to the collector.
void install_glance_actions();

}  // namespace shell
