// What the page costs: the CPU share (of one core) over 30 s of the web process, of the program
// and of the program's main thread (which paints the window), with the real program against the
// loopback dish and router: the live view at every range (2 m ... 24 h and the archive), every
// other view of the rail, the constellation globe in each performance mode, the alerts view after
// the globe, and the window hidden to the tray. In the same run, two bare WebKitGTK windows are
// the floors: a still page, and a page that writes one text a second. Each figure is printed
// beside them, with its ratio to each.
// Targets (software rendering, 1920x1080): the live view at every range, web process and program
// together, under 15 % and the program's main thread under 3 %; another view under 5 %; the
// globe's default mode under 40 %; hidden under 2 %; a streaming chart drawn at most once per
// sample. Run by hand: build/page_cost_bench (QUILM_PAGE_COST_SECONDS shortens each window;
// QUILM_PAGE_COST_ROWS=live,view_debug measures only the rows whose key starts with one of these).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bare_window.hpp"
#include "support/processes.hpp"
#include "support/tray_click.hpp"
#include "support/ui_app.hpp"
#include "support/webdriver.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

long long total_ticks(const std::vector<int>& pids) {
    long long sum = 0;
    for (int pid : pids)
        if (auto s = testsupport::read_proc_stat(pid)) sum += s->ticks;
    return sum;
}

// User and system clock ticks of one thread (fields 14 and 15 of its stat line).
long long thread_ticks(int pid, int tid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// Whether the row `key` is asked for (QUILM_PAGE_COST_ROWS: comma-separated key prefixes).
bool row_wanted(const std::string& key) {
    const char* v = std::getenv("QUILM_PAGE_COST_ROWS");
    if (!v || !*v) return true;
    std::istringstream list(v);
    std::string prefix;
    while (std::getline(list, prefix, ','))
        if (!prefix.empty() && key.starts_with(prefix)) return true;
    return false;
}

int window_seconds() {
    const char* v = std::getenv("QUILM_PAGE_COST_SECONDS");
    int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 30;
}

// CPU shares (100 = one core) over one window.
struct Cost {
    double web = -1;      // the web processes
    double program = -1;  // the program, every thread (0 for a floor, which is all web process)
    double main = -1;     // the program's main thread
    double total() const { return web + std::max(program, 0.0); }
};

struct Floors {
    double still = -1, ticking = -1;
};

// "x3.2", or "-" where the floor measured nothing (a still page can spend no tick in a window).
std::string ratio_text(double v, double floor) {
    if (!(floor > 0) || v < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "x%.1f", v / floor);
    return buf;
}

void print_row(const std::string& label, const Cost& c, const Floors& f) {
    std::printf("  %-26s web %6.1f  program %6.1f  main %6.1f  total %6.1f %%   %-8s %-8s\n", label.c_str(), c.web,
                c.program, c.main, c.total(), ratio_text(c.total(), f.still).c_str(),
                ratio_text(c.total(), f.ticking).c_str());
    std::fflush(stdout);
}

// The shares of the web processes under `ancestor` and of `program` (0: none) over the window.
Cost measure(int ancestor, int program, int settle_seconds = 3, const std::function<void()>& at_start = {}) {
    std::this_thread::sleep_for(std::chrono::seconds(settle_seconds));  // settle after the change
    if (at_start) at_start();
    auto pids = testsupport::web_processes(ancestor);
    if (pids.empty()) return {};
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    auto program_ticks = [&] {
        auto s = program > 0 ? testsupport::read_proc_stat(program) : std::nullopt;
        return s ? s->ticks : 0;
    };
    const long long web0 = total_ticks(pids), prog0 = program_ticks(), main0 = program > 0 ? thread_ticks(program, program) : 0;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(window_seconds()));
    const long long web1 = total_ticks(pids), prog1 = program_ticks(), main1 = program > 0 ? thread_ticks(program, program) : 0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto share = [&](long long a, long long b) { return 100.0 * static_cast<double>(b - a) / hz / wall; };
    // The web processes are the program's children: its own figure leaves them out.
    return {share(web0, web1), program > 0 ? share(prog0, prog1) : 0.0, program > 0 ? share(main0, main1) : 0.0};
}

Result<json> wait_for(UiApp& app, const std::string& condition, int timeout_ms = 60000) {
    return app.run("const until = Date.now() + args[1];\n"
                   "for (;;) {\n"
                   "  let value = null;\n"
                   "  try { value = (() => " + condition + ")(); } catch { value = null; }\n"
                   "  if (value || Date.now() > until) return value ?? null;\n"
                   "  await new Promise((r) => setTimeout(r, 100));\n"
                   "}",
                   json::array({condition, timeout_ms}));
}

double floor_share(bool ticking) {
    auto display = testsupport::PrivateDisplay::start();
    if (!display) {
        std::fprintf(stderr, "floor: %s\n", display.error().c_str());
        return -1;
    }
    auto child = benchsupport::start_bare_window(ticking ? "ticking" : "still", (*display)->name());
    if (!child) {
        std::fprintf(stderr, "floor: %s\n", child.error().c_str());
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(15));  // past the web process's start
    return measure(child->pid(), 0).web;
}

void BM_PageCost(benchmark::State& state) {
    for (auto _ : state) {
        std::printf("CPU over %d s per row, %% of one core (web process, program, its main thread), and the total\n"
                    "as a multiple of the still and the ticking bare window:\n", window_seconds());
        Floors floors;
        floors.still = floor_share(false);
        floors.ticking = floor_share(true);
        print_row("floor: still page", {floors.still, 0, 0}, floors);
        print_row("floor: a text a second", {floors.ticking, 0, 0}, floors);
        state.counters["floor_still_pct"] = floors.still;
        state.counters["floor_ticking_pct"] = floors.ticking;

        testsupport::UiAppOptions options;
        options.window_manager = true;  // closing the window hides it to the tray
        // The globe's imagery host too stays on loopback (a closed port: the globe shows its own
        // built-in imagery).
        options.env["QUILM_TILES_URL"] = "https://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
        auto started = UiApp::start(options);
        if (!started) {
            state.SkipWithError(started.error().c_str());
            return;
        }
        auto& app = **started;
        const int self = static_cast<int>(getpid());
        const int program = static_cast<int>(app.program_pid());
        auto row = [&](const std::string& label, const std::string& key, int settle,
                       const std::function<void()>& at_start = {}) {
            const Cost c = measure(self, program, settle, at_start);
            print_row(label, c, floors);
            state.counters[key + "_pct"] = c.total();
            state.counters[key + "_main_pct"] = c.main;
            return c;
        };
        // Into the dashboard: through the splash, onto the live view with the charts streaming.
        auto outcome = wait_for(app, "document.querySelector('app-splash')?.dataset.outcome");
        if (outcome && outcome->is_string()) (void)app.click("app-splash [data-ref=enter]");
        auto ready = wait_for(app,
            "!document.querySelector('app-splash') && document.getElementById('health-score') !== null");
        if (!ready || *ready != true) {
            state.SkipWithError("the dashboard never showed");
            return;
        }
        auto show = [&](const std::string& view) {
            (void)app.run("(await import('/js/core/navigation.js')).switchView(args[0]); return true;", json::array({view}));
        };
        show("live");
        // Past the start's own work (modules compiled, backfill, first layouts): the steady cost.
        std::this_thread::sleep_for(std::chrono::seconds(12));
        // Every range of the live view, the default one first.
        // Each streaming chart's draws over the window, counted on the chart itself.
        const std::string charts = "(await import('/js/charts/live-charts.js'))";
        const std::string count_draws =
            "const charts = Object.values(" + charts + ".getLiveCharts());\n"
            "window.__draws = { since: Date.now(), count: 0, charts: charts.length };\n"
            "for (const chart of charts) {\n"
            "  if (chart.$countedDraw) continue;\n"
            "  const draw = chart.draw;\n"
            "  chart.draw = function counted(...a) { window.__draws.count += 1; return draw.apply(this, a); };\n"
            "  chart.$countedDraw = true;\n"
            "}\n"
            "return true;";
        const std::string draws_per_sample =
            "const d = window.__draws;\n"
            "const samples = " + charts + ".getLiveRing('download').filter((p) => p.x >= d.since).length;\n"
            "return samples && d.charts ? d.count / d.charts / samples : null;";
        for (const char* range : {"15", "2", "5", "60", "360", "1440", "archive"}) {
            const std::string key = std::string("live_") + range;
            if (!row_wanted(key)) continue;
            (void)app.click(std::string("#live-time-range .live-range-btn[data-range=\"") + range + "\"]");
            const bool streaming = std::string_view(range).size() == 1 || std::string_view(range) == "15";
            row(std::string("live view, range ") + range, key, 8,
                [&] { if (streaming) (void)app.run(count_draws); });
            if (!streaming) continue;
            auto per_sample = app.run(draws_per_sample);
            if (per_sample && per_sample->is_number()) {
                std::printf("  %-26s draws per chart and sample %.2f\n", "", per_sample->get<double>());
                state.counters[key + "_draws_per_sample"] = per_sample->get<double>();
            }
        }
        (void)app.click("#live-time-range .live-range-btn[data-range=\"15\"]");

        // Every other view of the rail, each past its first showing's own work (template,
        // first draw, a first ping cycle).
        for (const char* view : {"alerts", "session", "network", "tools", "devices", "router", "debug", "export",
                                 "settings"})
            if (row_wanted(std::string("view_") + view))
                show(view), row(std::string("view ") + view, std::string("view_") + view, 8);
        if (row_wanted("starlink")) {
            show("starlink");
            const std::string viewer = "(await import('/js/panels/starlink/viewer.js'))";
            // The figures are the globe at rest: built, past the flight to the dish and its tiles' loading.
            (void)app.run("const v = " + viewer + "; const rest = () => { const s = v.starlinkViewerState();"
                          " return s.built && s.tilesLoaded && !s.flying; };"
                          " for (let i = 0; i < 1800 && !rest(); i += 1) await new Promise((r) => setTimeout(r, 100));"
                          " return true;");
            // How often the globe itself was drawn, and the overlay the satellites are on.
            const std::string frames = "const s = " + viewer + ".starlinkViewerState();"
                                       " return [s.globeFrames, s.overlayDraws];";
            for (const char* mode : {"balanced", "high", "low"}) {
                (void)app.run(viewer + ".setPerformanceMode(args[0], {save: false}); return true;", json::array({mode}));
                Result<json> before = json();
                auto start = std::chrono::steady_clock::now();
                const std::string key = std::string("starlink_") + mode;
                row(std::string("globe, ") + mode + " mode", key, 8, [&] {
                    before = app.run(frames);
                    start = std::chrono::steady_clock::now();
                });
                auto after = app.run(frames);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                auto counted = [](const Result<json>& r) {
                    return r && r->size() == 2 && (*r)[0].is_number() && (*r)[1].is_number();
                };
                if (counted(before) && counted(after) && seconds > 0) {
                    const double globe = ((*after)[0].get<double>() - (*before)[0].get<double>()) / seconds;
                    const double overlay = ((*after)[1].get<double>() - (*before)[1].get<double>()) / seconds;
                    std::printf("  %-26s globe frames %.2f, overlay draws %.2f a second\n", "", globe, overlay);
                    state.counters[key + "_globe_fps"] = globe;
                    state.counters[key + "_overlay_fps"] = overlay;
                }
            }
            (void)app.run(viewer + ".setPerformanceMode('balanced', {save: false}); return true;");
            show("alerts");
            row("alerts after the globe", "alerts_after_globe", 8);
        }
        if (!row_wanted("hidden")) continue;

        // Closing hides the window only while a system tray can bring it back.
        show("live");
        testsupport::SystemTray tray(app.display_name());
        if (!tray.owned()) std::fprintf(stderr, "could not hold the system tray\n");
        (void)app.invoke("set_minimise_to_tray", {{"enabled", true}});
        const std::string closed = "DISPLAY=" + app.display_name() + " wmctrl -c 'Quilm Telemetry Pro'";
        if (std::system(closed.c_str()) != 0) std::fprintf(stderr, "could not close the window\n");
        row("hidden to the tray (live)", "hidden", 3);
    }
}

BENCHMARK(BM_PageCost)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
