/*
 * Sizes the main window in two stages and handles its closing. Before the window is shown,
 * size_main_window applies the enlarged size planned by compute_open_size. Afterwards a detached
 * thread posts fit_main_window to the main loop at growing intervals; each run measures the
 * window, lets compute_fit plan a correction and applies it, until the window lies inside the work
 * area or the attempts run out. Both compute functions are plain arithmetic on logical pixels, so
 * platform sizes are divided by the scale factor first. The size last asked for is shared between
 * attempts under a mutex.
 */
#include "shell/windows.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "base/utf8.hpp"
#include "platform/app.hpp"
#include "platform/runtime.hpp"
#include "platform/tray.hpp"
#include "platform/windows.hpp"
#include "shell/settings.hpp"
#include "shell/tray.hpp"

namespace shell {

namespace {

constexpr double kGrow = 1.2;
constexpr double kWorkAreaAllowance = 64;
constexpr double kSlack = 1.0;
constexpr double kMargin = 32;
constexpr double kMinW = 600;
constexpr double kMinH = 500;

std::mutex g_fit_lock;
// Guarded by g_fit_lock. Holds the logical size the previous attempt asked for; empty before the
// first correction and again once the window was found inside.
std::optional<LogicalSize> g_last_fit_size;

// A NaN operand yields the other value.
double min_nan(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}
double max_nan(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

std::string num(double v, int decimals = 0) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    std::string out(buf.data(), res.ptr);
    // Rounding can leave a signed zero: -0.4 without decimals prints as "-0" and becomes "0".
    if (out == "-0" || out == "-0.00") out.erase(0, 1);
    return out;
}

void print_line(const std::string& line) {
    std::fprintf(stderr, "%s\n", base::log_text(line).c_str());
    std::fflush(stderr);
}

}  // namespace

// Grows both sides by a fifth, capped at the work area less 64. A 1000x800 window on a 1280x800
// work area aims for 1200x864 at most 1216x736, giving 1200x736. Without a work area there is no
// cap.
OpenSize compute_open_size(double cur_w, double cur_h, std::optional<LogicalSize> work_area) {
    OpenSize out;
    double target_w = cur_w * kGrow;
    double target_h = cur_h * kGrow;
    if (work_area) {
        auto [wa_w, wa_h] = *work_area;
        target_w = min_nan(target_w, wa_w - kWorkAreaAllowance);
        target_h = min_nan(target_h, wa_h - kWorkAreaAllowance);
        out.work_area_line = "[Window] Desktop reports a " + num(wa_w) + "x" + num(wa_h) + " work area";
    }
    out.width = target_w;
    out.height = target_h;
    // One side growing by more than a pixel is enough, and the other may then shrink, as 800 to
    // 736 above. A plan that only shrinks the window is not applied.
    out.resize = !(target_h <= cur_h + kSlack && target_w <= cur_w + kSlack);
    if (out.resize) {
        out.line = "[Window] Opening at " + num(target_w) + "x" + num(target_h) + ", up from " + num(cur_w) + "x" +
                   num(cur_h);
    }
    return out;
}

// Plans one correction without touching the window. Example: inner 1000x800, outer 1000x840, at
// 0,0 on a 1600x712 work area overhangs the bottom by 840 - 680 = 160. That leaves 640 of 800, a
// ratio of 0.8, so the plan is 800x640 at 400,32.
FitStep compute_fit(const FitInput& in) {
    FitStep out;
    if (in.last_fit) {
        // What the desktop added to the last request: asked for 900 and now measuring 950 gives
        // 50. A window smaller than requested counts as 0.
        out.extra_w = std::max(in.inner_w - in.last_fit->first, 0.0);
        out.extra_h = std::max(in.inner_h - in.last_fit->second, 0.0);
    }
    // Right and bottom are measured against the work area less the 32 margin, left and top against
    // its bare edge. Negative values mean there is room to spare.
    const double over_right = (in.x + in.outer_w) - (in.wa_x + in.wa_w - kMargin);
    const double over_bottom = (in.y + in.outer_h) - (in.wa_y + in.wa_h - kMargin);
    const double over_left = in.wa_x - in.x;
    const double over_top = in.wa_y - in.y;
    out.over_right = over_right;
    out.over_bottom = over_bottom;
    if (over_top <= kSlack && over_left <= kSlack && over_right <= kSlack && over_bottom <= kSlack) {
        out.inside = true;
        out.line = "[Window] " + num(in.outer_w) + "x" + num(in.outer_h) + " at " + num(in.x) + "," + num(in.y) +
                   " sits inside the " + num(in.wa_w) + "x" + num(in.wa_h) + " work area";
        return out;
    }
    const double avail_w = std::max(
        in.inner_w - std::max(over_right, 0.0) - std::max(over_left, 0.0) - out.extra_w, kMinW);
    const double avail_h = std::max(
        in.inner_h - std::max(over_bottom, 0.0) - std::max(over_top, 0.0) - out.extra_h, kMinH);
    // The tighter side sets one ratio for both, which keeps the proportions unless a minimum size
    // steps in below. Capped at 1, it never enlarges the window.
    double ratio = min_nan(avail_w / in.inner_w, avail_h / in.inner_h);
    ratio = std::clamp(max_nan(ratio, 0.1), 0.1, 1.0);
    out.ratio = ratio;
    out.width = std::max(in.inner_w * ratio, kMinW);
    out.height = std::max(in.inner_h * ratio, kMinH);
    out.chrome_w = std::max(in.outer_w - in.inner_w, 0.0) + out.extra_w;
    out.chrome_h = std::max(in.outer_h - in.inner_h, 0.0) + out.extra_h;
    // Centres the window with its frame and the desktop's additions counted in, but keeps the
    // margin at the left and top. In the example the centred y is (712 - 640 - 40) / 2 = 16, so 32
    // wins.
    out.x = std::max(in.wa_x + (in.wa_w - out.width - out.chrome_w) * 0.5, in.wa_x + kMargin);
    out.y = std::max(in.wa_y + (in.wa_h - out.height - out.chrome_h) * 0.5, in.wa_y + kMargin);
    out.line = "[Window] Overhung " + num(over_right) + " right, " + num(over_bottom) + " bottom; asked for " +
               num(out.width) + "x" + num(out.height) + " at " + num(out.x) + "," + num(out.y) + " (scaled " +
               num(ratio, 2) + ", desktop adds " + num(out.extra_w) + "x" + num(out.extra_h) + ")";
    return out;
}

bool is_hidden_arg(const std::string& arg) { return arg == "--hidden"; }

bool is_hidden_launch() {
    for (const auto& arg : platform::launch_args()) {
        if (is_hidden_arg(arg)) return true;
    }
    return false;
}

void size_main_window() {
    if (!platform::window_exists("main")) return;
    auto s = platform::scale_factor("main");
    auto inner = platform::inner_size("main");
    if (!s || !inner) return;
    std::optional<LogicalSize> work_area;
    // The lookup can fail or succeed without finding a monitor; both leave the growth uncapped.
    if (auto primary = platform::primary_monitor(); primary && *primary) {
        work_area = LogicalSize{(*primary)->work_size.width / *s, (*primary)->work_size.height / *s};
    }
    OpenSize plan = compute_open_size(inner->width / *s, inner->height / *s, work_area);
    if (plan.work_area_line) print_line(*plan.work_area_line);
    if (!plan.resize) return;
    if (auto resized = platform::set_size("main", plan.width, plan.height); resized) {
        print_line(plan.line);
    } else {
        print_line("[Window] Could not resize before showing: " + resized.error());
    }
}

// True tells the retry loop to stop: the window is gone, cannot be measured or resized, or already
// fits. False asks for another look, either because no monitor is known yet or because a
// correction was just made and its effect must be measured.
bool fit_main_window() {
    if (!platform::window_exists("main")) return true;
    auto s = platform::scale_factor("main");
    if (!s) return true;
    auto inner = platform::inner_size("main");
    if (!inner) return true;
    auto outer = platform::outer_size("main");
    if (!outer) return true;
    auto pos = platform::outer_position("main");
    if (!pos) return true;
    std::optional<platform::Monitor> monitor;
    if (auto current = platform::current_monitor("main"); current && *current) {
        monitor = **current;
    } else if (auto primary = platform::primary_monitor(); primary && *primary) {
        monitor = **primary;
    }
    if (!monitor) return false;
    const double sf = *s;
    FitInput in;
    in.inner_w = inner->width / sf;
    in.inner_h = inner->height / sf;
    in.outer_w = outer->width / sf;
    in.outer_h = outer->height / sf;
    in.x = pos->x / sf;
    in.y = pos->y / sf;
    in.wa_x = monitor->work_position.x / sf;
    in.wa_y = monitor->work_position.y / sf;
    in.wa_w = monitor->work_size.width / sf;
    in.wa_h = monitor->work_size.height / sf;
    {
        std::lock_guard lock(g_fit_lock);
        in.last_fit = g_last_fit_size;
    }
    FitStep step = compute_fit(in);
    if (step.inside) {
        print_line(step.line);
        std::lock_guard lock(g_fit_lock);
        // A later fit then starts without a stale request to compare against.
        g_last_fit_size.reset();
        return true;
    }
    if (auto resized = platform::set_size("main", step.width, step.height); !resized) {
        print_line("[Window] Could not resize: " + resized.error());
        return true;
    }
    {
        // Recorded only once the resize was accepted, since the next attempt takes the difference
        // from this size as the desktop's addition. The lock is not held across platform calls.
        std::lock_guard lock(g_fit_lock);
        g_last_fit_size = LogicalSize{step.width, step.height};
    }
    (void)platform::set_position("main", step.x, step.y);
    print_line(step.line);
    return false;
}

namespace {

void fit_main_window_retry() {
    using namespace std::chrono;
    // Each pause comes before its attempt, so the sixth runs after at least 7 seconds in total.
    for (int delay : {250, 500, 750, 1000, 1500, 3000}) {
        std::this_thread::sleep_for(milliseconds(delay));
        // Shared with the posted task, which may still set the value after this thread has stopped
        // waiting and returned.
        auto reply = std::make_shared<std::promise<bool>>();
        auto answer = reply->get_future();
        const auto deadline = steady_clock::now() + seconds(2);
        if (!platform::run_on_main_thread([reply] { reply->set_value(fit_main_window()); })) return;
        if (answer.wait_until(deadline) != std::future_status::ready) return;
        if (answer.get()) return;
    }
    print_line("[Window] Gave up fitting the window to the desktop; leaving it as it is");
}

}  // namespace

void spawn_window_fit_thread() {
    try {
        std::thread(fit_main_window_retry).detach();
    } catch (const std::system_error&) {
        std::fprintf(stderr, "failed to spawn thread\n");
        std::abort();
    }
}

void install_main_close_handler() {
    if (!platform::window_exists("main")) return;
    (void)platform::on_close_requested("main", [] {
        // Hidden first in both cases, so the window disappears at once even while quit_app waits
        // for the collector in the background.
        if (platform::window_exists("main")) (void)platform::hide("main");
        // Hidden to the tray only when there is a tray to bring it back from; otherwise the
        // close quits, after the collector has written out what it holds.
        if (!minimise_to_tray() || !platform::tray_shown()) quit_app();
        return true;
    });
}

}  // namespace shell
