#pragma once
// Top-level windows that host a web view, found by label ("main", "glance"). Every function
// here runs on the main thread; from elsewhere post a closure with run_on_main_thread.
// Sizes and positions are answered in physical pixels (logical × scale factor) and set in
// logical pixels, as the window fitting and card placement compute them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace platform {

enum class Theme { light, dark };

struct WindowConfig {
    std::string label;
    std::string page = "index.html";  // below quilm://localhost/
    std::string title;
    double width = 800;   // logical pixels
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool visible = true;
    bool resizable = true;
    bool decorations = true;
    bool skip_taskbar = false;
    bool always_on_top = false;
    bool focus = true;
    // The theme the window opens in: GTK, and with it the page's prefers-color-scheme, follow
    // it from the first paint. nullopt: as the desktop has it.
    std::optional<Theme> theme;
    // What the window shows where its page has not painted (before the first frame, and what
    // a resize uncovers until the page catches up), as CSS colours: the page's own background
    // in each theme, so that never flashes white.
    std::string dark_background = "#05080c";
    std::string light_background = "#f8fafc";
};

struct PhysicalSize {
    double width = 0;
    double height = 0;
};

struct PhysicalPosition {
    double x = 0;
    double y = 0;
};

struct Monitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    PhysicalPosition work_position;  // the work area: the monitor less panels and docks
    PhysicalSize work_size;
    double scale_factor = 1;
};

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, R G B A
};

// Creates the window and loads its page. Fails when the label is taken or the framework
// is not initialised.
Result<void> create_window(const WindowConfig& config);

// What a window shows in its page's place once the page's web process has ended six times in
// ten minutes (it is reloaded after each of the first five), with a button that loads it again.
struct StoppedPageTexts {
    std::string heading = "The page has stopped";
    std::string detail = "It stopped unexpectedly several times in a short while and is not restarted automatically.";
    std::string retry = "Try Again";
};
// Where those texts come from when they are shown (the user's language); the English above
// without it.
void set_stopped_page_texts(std::function<StoppedPageTexts()> texts);
bool window_exists(std::string_view label);
std::vector<std::string> window_labels();

Result<double> scale_factor(std::string_view label);
// The X11 id of the window's top-level; fails when it is not realised (never shown).
Result<std::uint32_t> x11_window_id(std::string_view label);
Result<PhysicalSize> inner_size(std::string_view label);
Result<PhysicalSize> outer_size(std::string_view label);
Result<PhysicalPosition> inner_position(std::string_view label);
Result<PhysicalPosition> outer_position(std::string_view label);
Result<void> set_size(std::string_view label, double logical_width, double logical_height);
Result<void> set_min_size(std::string_view label, std::optional<double> logical_width,
                          std::optional<double> logical_height);
Result<void> set_position(std::string_view label, double logical_x, double logical_y);
Result<void> set_title(std::string_view label, std::string_view title);

// The visible part of the window's page as the web engine paints it at this moment, in
// physical pixels. What the window shows on screen can lag behind the page by a few frames
// (a class just set, a filter just applied); this picture cannot. `done` runs later on the
// main thread with the picture or the cause.
void snapshot_page(std::string_view label, std::function<void(Result<RgbaImage>)> done);

// The monitor holding most of the window; nullopt when the display names none.
Result<std::optional<Monitor>> current_monitor(std::string_view label);
Result<std::optional<Monitor>> primary_monitor();
std::vector<Monitor> available_monitors();

Result<void> show(std::string_view label);
Result<void> hide(std::string_view label);
Result<void> set_focus(std::string_view label);
Result<void> unminimize(std::string_view label);
Result<bool> is_visible(std::string_view label);
Result<bool> is_minimized(std::string_view label);
Result<bool> is_focused(std::string_view label);
Result<bool> is_fullscreen(std::string_view label);

// Asks the window to close: the close handler may keep it open; otherwise it is destroyed.
Result<void> close(std::string_view label);
// Destroys the window without asking the close handler.
Result<void> destroy(std::string_view label);

// `handler` runs when the user or close() asks the window to close; answering true keeps
// the window open (for example to hide it instead).
Result<void> on_close_requested(std::string_view label, std::function<bool()> handler);
// `handler(focused)` runs when the window gains or loses the keyboard focus.
Result<void> on_focus_changed(std::string_view label, std::function<void(bool)> handler);

// Dark or light, from the window's own setting, else the desktop's GTK theme.
Result<Theme> theme(std::string_view label);
// nullopt follows the desktop again.
Result<void> set_theme(std::string_view label, std::optional<Theme> theme);

}  // namespace platform
