// What the page costs: the web process's CPU share (of one core) over 30 s with the real
// program against the loopback dish and router, for the live view streaming, each other view of
// the rail shown in turn (the figure for "another view" is the dearest of them; the constellation
// globe, which draws by design while shown, is measured apart, in its default and its low
// performance mode, and the alerts view once more after it), and the window hidden to the tray;
// and, in the same run, a bare WebKitGTK window showing a blank page as the floor. Each figure
// is also given as a ratio to the floor.
// Targets (software rendering, 1920x1080): live view under 25 %, another view under 5 %,
// hidden under 2 %. Run by hand: build/page_cost_bench (QUILM_PAGE_COST_SECONDS shortens it;
// QUILM_PAGE_COST_RANGE=2 measures the live view at the 2-minute range).
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.hpp"
#include "support/tray_click.hpp"
#include "support/ui_app.hpp"
#include "support/webdriver.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

// Started again with this variable set, the benchmark is the floor's window instead.
const char* kFloorVariable = "QUILM_PAGE_COST_FLOOR";

[[noreturn]] void run_floor_window() {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>", "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    std::_Exit(0);
}

// Before the benchmark library's main: the floor's window when asked for.
const bool floor_started = [] {
    if (std::getenv(kFloorVariable)) run_floor_window();
    return false;
}();

long long total_ticks(const std::vector<int>& pids) {
    long long sum = 0;
    for (int pid : pids)
        if (auto s = testsupport::read_proc_stat(pid)) sum += s->ticks;
    return sum;
}

int window_seconds() {
    const char* v = std::getenv("QUILM_PAGE_COST_SECONDS");
    int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 30;
}

// CPU share (100 = one core) of the web processes under `ancestor` over the window.
double measure(int ancestor, const std::string& label, int settle_seconds = 3) {
    std::this_thread::sleep_for(std::chrono::seconds(settle_seconds));  // settle after the change
    auto pids = testsupport::web_processes(ancestor);
    if (pids.empty()) {
        std::fprintf(stderr, "%s: no web process found\n", label.c_str());
        return -1;
    }
    const auto seconds = window_seconds();
    const long long before = total_ticks(pids);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = total_ticks(pids);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double share = 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
    std::printf("  %-22s %7.1f %% of a core (%zu web process%s, %lld -> %lld ticks over %.1f s)\n", label.c_str(),
                share, pids.size(), pids.size() == 1 ? "" : "es", before, after, wall);
    std::fflush(stdout);
    return share;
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

double floor_share() {
    auto display = testsupport::PrivateDisplay::start();
    if (!display) {
        std::fprintf(stderr, "floor: %s\n", display.error().c_str());
        return -1;
    }
    auto child = testsupport::ChildProcess::start({std::filesystem::read_symlink("/proc/self/exe").string()},
                                                  {{kFloorVariable, "1"}, {"DISPLAY", (*display)->name()}});
    if (!child) {
        std::fprintf(stderr, "floor: %s\n", child.error().c_str());
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(15));  // past the web process's start
    return measure(child->pid(), "blank WebKitGTK page");
}

void BM_PageCost(benchmark::State& state) {
    for (auto _ : state) {
        std::printf("Web process CPU over %d s:\n", window_seconds());
        const double floor = floor_share();

        testsupport::UiAppOptions options;
        options.window_manager = true;  // closing the window hides it to the tray
        auto started = UiApp::start(options);
        if (!started) {
            state.SkipWithError(started.error().c_str());
            return;
        }
        auto& app = **started;
        const int self = static_cast<int>(getpid());
        // Into the dashboard: through the splash, onto the live view with the charts streaming.
        auto outcome = wait_for(app, "document.querySelector('app-splash')?.dataset.outcome");
        if (outcome && outcome->is_string()) (void)app.click("app-splash [data-ref=enter]");
        auto ready = wait_for(app,
            "!document.querySelector('app-splash') && document.getElementById('health-score') !== null");
        if (!ready || *ready != true) {
            state.SkipWithError("the dashboard never showed");
            return;
        }
        (void)app.run("(await import('/js/navigation.js')).switchView('live'); return true;");
        // Another streaming range than the default 15 minutes: QUILM_PAGE_COST_RANGE=2 or 5.
        if (const char* range = std::getenv("QUILM_PAGE_COST_RANGE"); range && *range) {
            std::printf("Live view range: %s min\n", range);
            (void)app.click(std::string("#live-time-range .live-range-btn[data-range=\"") + range + "\"]");
        }
        // Past the start's own work (modules compiled, backfill, first layouts): the steady cost.
        std::this_thread::sleep_for(std::chrono::seconds(12));
        const double live = measure(self, "live view streaming");

        // Every other view of the rail, each past its first showing's own work (template,
        // first draw, a first ping cycle).
        auto show = [&](const std::string& view) {
            (void)app.run("(await import('/js/navigation.js')).switchView(args[0]); return true;", json::array({view}));
        };
        double other = 0;
        std::string dearest;
        for (const char* view : {"alerts", "session", "network", "tools", "devices", "router", "debug", "settings"}) {
            show(view);
            const double share = measure(self, std::string("view ") + view, 8);
            state.counters[std::string("view_") + view + "_pct"] = share;
            if (share > other) {
                other = share;
                dearest = view;
            }
        }
        std::printf("  %-22s %7.1f %% of a core (the %s view)\n", "another view shown", other, dearest.c_str());
        show("starlink");
        state.counters["view_starlink_pct"] = measure(self, "starlink globe shown", 8);
        // The performance mode the user picks on a machine like this one: drawn on request only.
        (void)app.run("(await import('/js/starlink/viewer.js')).setPerformanceMode('low', {save: false}); return true;");
        state.counters["view_starlink_low_pct"] = measure(self, "starlink globe, low mode");
        (void)app.run("(await import('/js/starlink/viewer.js')).setPerformanceMode('balanced', {save: false}); return true;");
        show("alerts");
        state.counters["alerts_after_globe_pct"] = measure(self, "alerts after the globe");

        // Closing hides the window only while a system tray can bring it back.
        testsupport::SystemTray tray(app.display_name());
        if (!tray.owned()) std::fprintf(stderr, "could not hold the system tray\n");
        (void)app.invoke("set_minimise_to_tray", {{"enabled", true}});
        const std::string closed = "DISPLAY=" + app.display_name() + " wmctrl -c 'Quilm Telemetry Pro'";
        if (std::system(closed.c_str()) != 0) std::fprintf(stderr, "could not close the window\n");
        const double hidden = measure(self, "hidden to the tray");

        auto ratio = [&](double v) { return floor > 0 && v >= 0 ? v / floor : -1; };
        std::printf("Ratio to the blank page: live %.1fx, another view %.1fx, hidden %.1fx\n", ratio(live),
                    ratio(other), ratio(hidden));
        state.counters["floor_pct"] = floor;
        state.counters["live_pct"] = live;
        state.counters["other_view_pct"] = other;
        state.counters["hidden_pct"] = hidden;
        state.counters["live_x_floor"] = ratio(live);
        state.counters["other_x_floor"] = ratio(other);
        state.counters["hidden_x_floor"] = ratio(hidden);
    }
}

BENCHMARK(BM_PageCost)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
