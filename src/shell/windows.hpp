#pragma once
// The main window: its size before the first show, the fitting into the desktop's work area
// and the close handler. Sizes here are logical pixels.
#include <optional>
#include <string>
#include <utility>

namespace shell {

using LogicalSize = std::pair<double, double>;

// Enlargement before the first show: 1.2 times the current size, capped to the work area
// less 64 when the desktop reports one.
struct OpenSize {
    bool resize = false;
    double width = 0;
    double height = 0;
    std::optional<std::string> work_area_line;  // "[Window] Desktop reports ..."
    std::string line;                           // "[Window] Opening at ..." when resizing
};
OpenSize compute_open_size(double cur_w, double cur_h, std::optional<LogicalSize> work_area);

struct FitInput {
    double inner_w = 0, inner_h = 0;
    double outer_w = 0, outer_h = 0;
    double x = 0, y = 0;
    double wa_x = 0, wa_y = 0, wa_w = 0, wa_h = 0;
    std::optional<LogicalSize> last_fit;  // the inner size the fitter last asked for
};

struct FitStep {
    bool inside = false;
    double width = 0, height = 0;  // the inner size to ask for (when not inside)
    double x = 0, y = 0;           // the position to move to, set by fit_position
    double ratio = 1;
    double extra_w = 0, extra_h = 0;
    double over_right = 0, over_bottom = 0;
    double chrome_w = 0, chrome_h = 0;
    std::string line;  // the "[Window]" line of this step
};
// One fitting step from the window's and the work area's geometry.
FitStep compute_fit(const FitInput& in);

// True when `arg` asks for a start at login.
bool is_hidden_arg(const std::string& arg);
// Any process argument equal to --hidden.
bool is_hidden_launch();

// Main thread. Enlarges window "main" before its first show.
void size_main_window();
// One fitting attempt on the main thread: true = stop, false = try again.
bool fit_main_window();
// Starts the detached fitting thread.
void spawn_window_fit_thread();
// Registers the close handler on window "main" (hides it while minimise-to-tray is on).
void install_main_close_handler();

}  // namespace shell
