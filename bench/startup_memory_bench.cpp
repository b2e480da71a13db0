// Start-up and memory beside a bare WebKitGTK window, software rendering, each on an X server of
// its own (1920x1080 unless QUILM_TEST_SCREEN says otherwise).
// First paint: from starting the process to the first frame in which its window shows content,
// observed the same way for both: the window (found by its process id) is read back from the X
// server every few milliseconds until it is no longer one flat colour (at least 64 pixels
// differ from its first one by more than 16 in a channel). For the program that is the splash's
// first frame (the page covers itself with its background until then); for the bare window,
// its page's text. The program runs as a user starts it (no automation), against the loopback
// dish and router; the bare window loads a page of the same size: the program's own
// index.html, its hiding rules off so that its markup shows, sized as the program's window was.
// Memory: the process tree's resident (RSS) and proportional (PSS) set sizes 2 minutes after
// the start, the program's WebKit processes included: the program as started for the first
// paint (it waits at the splash), the program driven through WebDriver onto the dashboard's live
// view (the automation session's own cost included), and the bare window showing index.html.
// Targets: first paint at most 1.3x the bare window, the tree's RSS at most 1.4x.
// Run by hand: build/startup_memory_bench (QUILM_STARTUP_ROUNDS first-paint rounds, 5 unless
// given, the medians printed; QUILM_STARTUP_MEMORY_SECONDS for a shorter memory wait).
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bare_window.hpp"
#include "support/processes.hpp"
#include "support/program_settings.hpp"
#include "support/ui_app.hpp"
#include "support/webdriver.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ChildProcess;
using testsupport::PrivateDisplay;

int env_number(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// ---- the window on screen ----

template <typename T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

class XScreen {
public:
    explicit XScreen(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        screen_width_ = screen->width_in_pixels;
        screen_height_ = screen->height_in_pixels;
        const char name[] = "_NET_WM_PID";
        XReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr), &std::free);
        if (atom) pid_atom_ = atom->atom;
    }
    ~XScreen() { xcb_disconnect(c_); }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    bool ok() const { return !xcb_connection_has_error(c_) && pid_atom_ != XCB_ATOM_NONE; }

    struct Window {
        xcb_window_t id = XCB_WINDOW_NONE;
        int width = 0, height = 0;
    };

    // The largest shown window that process `pid` made.
    std::optional<Window> shown_window_of(int pid) {
        std::optional<Window> best;
        std::vector<xcb_window_t> pending{root_};
        while (!pending.empty()) {
            const xcb_window_t w = pending.back();
            pending.pop_back();
            XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr), &std::free);
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree.get()));
            if (w == root_) continue;
            XReply<xcb_get_property_reply_t> prop(
                xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, pid_atom_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
                &std::free);
            if (!prop || xcb_get_property_value_length(prop.get()) != 4 ||
                *static_cast<const std::uint32_t*>(xcb_get_property_value(prop.get())) != std::uint32_t(pid))
                continue;
            XReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr), &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            XReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr),
                                                      &std::free);
            XReply<xcb_translate_coordinates_reply_t> at(
                xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr), &std::free);
            if (!geometry || !at) continue;
            // Only what is on the screen can be read back.
            const int width = std::min<int>(geometry->width, screen_width_ - std::max<int>(at->dst_x, 0));
            const int height = std::min<int>(geometry->height, screen_height_ - std::max<int>(at->dst_y, 0));
            if (at->dst_x < 0 || at->dst_y < 0 || width <= 0 || height <= 0) continue;
            if (!best || width * height > best->width * best->height) best = Window{w, width, height};
        }
        return best;
    }

    // Whether the window shows more than one flat colour (see the top of the file).
    bool shows_content(const Window& w) {
        XReply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(c_,
                                xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w.id, 0, 0, std::uint16_t(w.width),
                                              std::uint16_t(w.height), ~0u),
                                nullptr),
            &std::free);
        if (!image) return false;  // unmapped or resized meanwhile
        const std::uint8_t* data = xcb_get_image_data(image.get());
        const int length = xcb_get_image_data_length(image.get());
        if (length < 4) return false;
        int differing = 0;
        for (int i = 4; i + 3 < length; i += 4) {
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(int(data[i + channel]) - int(data[channel])) > 16) {
                    if (++differing >= 64) return true;
                    break;
                }
            }
        }
        return false;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    int screen_width_ = 0, screen_height_ = 0;
    xcb_atom_t pid_atom_ = XCB_ATOM_NONE;
};

struct FirstPaint {
    double ms = -1;  // from `started`; -1 when the window never showed content
    int width = 0, height = 0;
};

FirstPaint wait_first_paint(const std::string& display, int pid, Clock::time_point started) {
    XScreen screen(display);
    if (!screen.ok()) return {};
    const auto deadline = started + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        if (auto window = screen.shown_window_of(pid); window && screen.shows_content(*window)) {
            return {std::chrono::duration<double, std::milli>(Clock::now() - started).count(), window->width,
                    window->height};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

// ---- the processes ----

// The program as a user starts it, with its own home, against the loopback dish and router.
struct Program {
    testsupport::TempDir home;
    std::unique_ptr<fakes::DeviceServer> dish = std::make_unique<fakes::DeviceServer>(fakes::FakeDevice::dish);
    std::unique_ptr<fakes::DeviceServer> router = std::make_unique<fakes::DeviceServer>(fakes::FakeDevice::router);
    std::unique_ptr<PrivateDisplay> display;
    ChildProcess process;
    Clock::time_point started;
};

Result<std::unique_ptr<Program>> start_program() {
    auto program = std::make_unique<Program>();
    const auto root = program->home.path();
    testsupport::write_program_settings(root / ".local/share" / QUILM_APP_IDENTIFIER, std::nullopt,
                                        program->dish->url(), program->router->url());
    auto display = PrivateDisplay::start();
    if (!display) return fail(display.error());
    program->display = std::move(*display);
    auto env = testsupport::outside_services_on_loopback({});
    env["DISPLAY"] = program->display->name();
    env["HOME"] = root.string();
    env["XDG_DATA_HOME"] = (root / ".local/share").string();
    env["XDG_CONFIG_HOME"] = (root / ".config").string();
    env["XDG_CACHE_HOME"] = (root / ".cache").string();
    program->started = Clock::now();
    auto process = ChildProcess::start({QUILM_EXECUTABLE}, env);
    if (!process) return fail(process.error());
    program->process = std::move(*process);
    return program;
}

struct BareWindow {
    std::unique_ptr<PrivateDisplay> display;
    ChildProcess process;
    Clock::time_point started;
};

Result<std::unique_ptr<BareWindow>> start_bare_index(int width, int height) {
    auto bare = std::make_unique<BareWindow>();
    auto display = PrivateDisplay::start();
    if (!display) return fail(display.error());
    bare->display = std::move(*display);
    bare->started = Clock::now();
    auto process = benchsupport::start_bare_window(
        "index", bare->display->name(),
        {{benchsupport::kBareWindowSizeVariable, std::to_string(width) + "x" + std::to_string(height)}});
    if (!process) return fail(process.error());
    bare->process = std::move(*process);
    return bare;
}

testsupport::ProcMemory tree_memory(int root) {
    testsupport::ProcMemory sum;
    for (int pid : testsupport::process_tree(root)) {
        if (auto m = testsupport::read_proc_memory(pid)) {
            sum.rss_kb += m->rss_kb;
            sum.pss_kb += m->pss_kb;
        }
    }
    return sum;
}

void sleep_until(Clock::time_point t) {
    if (Clock::now() < t) std::this_thread::sleep_for(t - Clock::now());
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string ratio(double v, double floor) {
    if (!(v > 0) || !(floor > 0)) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "x%.2f", v / floor);
    return buf;
}

void BM_StartupAndMemory(benchmark::State& state) {
    for (auto _ : state) {
        const int rounds = env_number("QUILM_STARTUP_ROUNDS", 5);
        const auto memory_after = std::chrono::seconds(env_number("QUILM_STARTUP_MEMORY_SECONDS", 120));

        // First paint, the program then the bare window at the program's size, round by round;
        // the last round's two stay up for the memory figures.
        std::vector<double> program_ms, bare_ms, ratios;
        std::unique_ptr<Program> program;
        std::unique_ptr<BareWindow> bare;
        for (int round = 0; round < rounds; ++round) {
            program.reset();
            bare.reset();
            auto started = start_program();
            if (!started) {
                state.SkipWithError(started.error().c_str());
                return;
            }
            program = std::move(*started);
            const FirstPaint p = wait_first_paint(program->display->name(), program->process.pid(), program->started);
            if (p.ms < 0) {
                state.SkipWithError("the program's window never showed its page");
                return;
            }
            auto floor = start_bare_index(p.width, p.height);
            if (!floor) {
                state.SkipWithError(floor.error().c_str());
                return;
            }
            bare = std::move(*floor);
            const FirstPaint b = wait_first_paint(bare->display->name(), bare->process.pid(), bare->started);
            if (b.ms < 0) {
                state.SkipWithError("the bare window never showed its page");
                return;
            }
            std::printf("  round %d: program %7.0f ms, bare window %7.0f ms: %s (%dx%d)\n", round + 1, p.ms, b.ms,
                        ratio(p.ms, b.ms).c_str(), p.width, p.height);
            std::fflush(stdout);
            program_ms.push_back(p.ms);
            bare_ms.push_back(b.ms);
            ratios.push_back(p.ms / b.ms);
            if (round + 1 < rounds) std::this_thread::sleep_for(std::chrono::seconds(2));  // past the start's own work
        }
        const double program_paint = median(program_ms), bare_paint = median(bare_ms);
        // On a busy machine the two of one round share its load: the median of the rounds' ratios
        // is the steadier figure.
        std::printf("First paint (median of %d): program %.0f ms, bare window %.0f ms: %s; median of the rounds' "
                    "ratios x%.2f\n",
                    rounds, program_paint, bare_paint, ratio(program_paint, bare_paint).c_str(), median(ratios));
        state.counters["first_paint_ms"] = program_paint;
        state.counters["bare_first_paint_ms"] = bare_paint;
        state.counters["first_paint_ratio"] = median(ratios);

        // The program on the dashboard, as the page-cost benchmark drives it.
        const auto driven_started = Clock::now();
        auto driven = testsupport::UiApp::start();
        if (!driven) {
            state.SkipWithError(driven.error().c_str());
            return;
        }
        if (auto entered = testsupport::enter_started_page(**driven); !entered || *entered != true) {
            state.SkipWithError("the driven program never reached its dashboard");
            return;
        }
        (void)testsupport::show_view(**driven, "live");

        sleep_until(bare->started + memory_after);
        const auto bare_memory = tree_memory(bare->process.pid());
        sleep_until(program->started + memory_after);
        const auto splash_memory = tree_memory(program->process.pid());
        sleep_until(driven_started + memory_after);
        const auto driven_memory = tree_memory(int((*driven)->program_pid()));

        std::printf("Process tree after %lld s, MB (RSS, PSS) and as a multiple of the bare window:\n",
                    static_cast<long long>(memory_after.count()));
        auto row = [&](const char* label, const char* key, const testsupport::ProcMemory& m) {
            std::printf("  %-32s RSS %7.1f  PSS %7.1f   %-6s %-6s\n", label, m.rss_kb / 1024.0, m.pss_kb / 1024.0,
                        ratio(double(m.rss_kb), double(bare_memory.rss_kb)).c_str(),
                        ratio(double(m.pss_kb), double(bare_memory.pss_kb)).c_str());
            state.counters[std::string(key) + "_rss_mb"] = m.rss_kb / 1024.0;
            state.counters[std::string(key) + "_pss_mb"] = m.pss_kb / 1024.0;
        };
        row("bare window, index.html", "bare", bare_memory);
        row("program at the splash", "splash", splash_memory);
        row("program on the live view (driven)", "live", driven_memory);
        std::fflush(stdout);
    }
}

BENCHMARK(BM_StartupAndMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
