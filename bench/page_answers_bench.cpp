// A day of 1 Hz rows through the page, beside the same answer made in the process. One store
// holds a day of dish samples (all of them one recorded session with a position) and a day of
// router metrics. For each big answer the page reads (a day of raw samples, the zoomed session
// range, the session overview with its track, the router's metrics), the process figure is
// the registered command up to the text the bridge hands to WebKit; the page figure is the
// same call from the real page through the bridge, its parse and the page's own reader, until
// the reader's result is in hand. Each answer is measured in both forms: the array of row
// objects and the columns the page asks for, whose numbers reach the page as typed arrays
// (nothing to parse but the text columns).
// Target: the page within 2x of the process for every answer the page reads in columns.
// Run by hand: build/page_answers_bench (QUILM_PAGE_ANSWER_RUNS sets the calls per figure).
#include "telemetry_db.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/command_table.hpp"
#include "base/json_text.hpp"
#include "store/commands.hpp"
#include "store/database.hpp"
#include "store/sessions.hpp"
#include "store/writers.hpp"
#include "support/processes.hpp"
#include "support/store_fixture.hpp"
#include "support/test_support.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;

constexpr const char* kDish = "bench-day-dish";
constexpr const char* kSession = "bench-day-session";
constexpr std::int64_t kRows = 86'400;

int runs() {
    const char* v = std::getenv("QUILM_PAGE_ANSWER_RUNS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 7;
}

// A day of samples every second up to `to_ms`, all in one session with a position, and the
// router's metrics for the same seconds.
void seed(const std::filesystem::path& file, std::int64_t to_ms) {
    auto db = testsupport::fresh_db(file, true);
    if (!db) benchdb::die("cannot open " + file.string());
    const std::int64_t from_ms = to_ms - (kRows - 1) * 1000;
    std::vector<store::TelemetrySample> samples;
    std::vector<store::RouterMetricsRow> metrics;
    samples.reserve(kRows);
    metrics.reserve(kRows);
    for (std::int64_t i = 0; i < kRows; ++i) {
        const std::int64_t t = from_ms + i * 1000;
        const auto k = static_cast<std::uint64_t>(t);
        store::TelemetrySample s;
        s.timestamp = t;
        s.session_id = kSession;
        s.download = 50.0 + 200.0 * benchdb::noise(k);
        s.upload = 5.0 + 25.0 * benchdb::noise(k + 1);
        s.latency = 20.0 + 60.0 * benchdb::noise(k + 2);
        s.drop_rate = benchdb::noise(k + 3) < 0.95 ? 0.0 : benchdb::noise(k + 4);
        s.power = 35.0 + 25.0 * benchdb::noise(k + 5);
        s.satellites = 8 + static_cast<std::int64_t>(13.0 * benchdb::noise(k + 6));
        s.obstruction = 0.05 * benchdb::noise(k + 7);
        s.gps_lat = 47.0 + static_cast<double>(i) * 1e-5;
        s.gps_lon = 8.0 + static_cast<double>(i) * 1e-5;
        s.gps_alt = 400.0 + 10.0 * benchdb::noise(k + 8);
        samples.push_back(std::move(s));
        store::RouterMetricsRow m;
        m.timestamp = t;
        m.dish_latency = 1.0 + benchdb::noise(k + 9);
        m.pop_latency = 20.0 + 30.0 * benchdb::noise(k + 10);
        m.internet_latency = 25.0 + 40.0 * benchdb::noise(k + 11);
        m.dish_drop = 0.0;
        m.pop_drop = benchdb::noise(k + 12) < 0.97 ? 0.0 : 0.05;
        m.internet_drop = benchdb::noise(k + 13) < 0.97 ? 0.0 : 0.1;
        metrics.push_back(m);
    }
    if (auto r = store::insert_telemetry_samples(*db, kDish, samples); !r) benchdb::die(r.error());
    if (auto r = store::insert_router_metrics(*db, kDish, metrics); !r) benchdb::die(r.error());
    store::SessionRow row;
    row.id = kSession;
    row.device_id = kDish;
    row.name = "A day";
    row.start_time = from_ms;
    row.end_time = to_ms;
    row.status = "complete";
    row.type = "manual";
    row.polling_interval_ms = 1000;
    if (auto r = store::insert_session_row(*db, row); !r) benchdb::die(r.error());
}

// One answer the page reads: the command, its arguments, and the page's reader of it (a name
// the page script below knows).
struct Case {
    std::string label;
    std::string command;
    json args;
    std::string reader;
};

std::vector<Case> cases(std::int64_t from_ms, std::int64_t to_ms) {
    const json range = {{"deviceId", kDish}, {"fromTs", from_ms}, {"toTs", to_ms}};
    const json session_range = {{"sessionId", kSession}, {"fromTs", from_ms}, {"toTs", to_ms}};
    const json session = {{"sessionId", kSession}};
    std::vector<Case> out;
    for (bool columns : {false, true}) {
        auto with = [columns](json a) {
            if (columns) a["columns"] = true;
            return a;
        };
        const std::string form = columns ? ", columns" : ", rows";
        out.push_back({"day of samples" + form, "query_telemetry_cmd", with(range), "none"});
        out.push_back({"session range" + form, "get_session_range", with(session_range), "range"});
        out.push_back({"session overview" + form, "get_session_overview", with(session), "overview"});
        // The metrics' span is half-open: a millisecond more takes the last row in.
        json metrics = range;
        metrics["toTs"] = to_ms + 1;
        out.push_back({"router metrics" + form, "query_router_metrics_cmd", with(metrics), "metrics"});
    }
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct InProcess {
    double ms = -1;   // median wall time
    double cpu = -1;  // median CPU time
    std::size_t bytes = 0;
};

// The command in this process, up to the text the bridge hands to WebKit.
InProcess in_process(const Case& c) {
    const base::Command* command = base::find_command(c.command);
    if (!command) benchdb::die("no command " + c.command);
    std::vector<double> ms, cpu;
    std::size_t bytes = 0;
    for (int i = 0; i < runs() + 1; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_ms();
        auto answer = command->handler(base::Args(c.command, c.args));
        if (!answer) benchdb::die(c.command + ": " + answer.error());
        bytes = base::page_answer(std::move(*answer)).text.size();
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (i > 0) {  // the first call warms the connection's page cache
            ms.push_back(took);
            cpu.push_back(thread_cpu_ms() - c0);
        }
    }
    return {median(ms), median(cpu), bytes};
}

// CPU ms spent so far by the program and its web processes.
double tree_cpu_ms(int program) {
    std::vector<int> pids = testsupport::web_processes(static_cast<int>(getpid()));
    pids.push_back(program);
    long long ticks = 0;
    for (int pid : pids)
        if (auto s = testsupport::read_proc_stat(pid)) ticks += s->ticks;
    return 1e3 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Times the call in the page: through the bridge (the call until its answer is in the page),
// the parse, and the page's reader; medians in ms, and how many rows the reader gave.
constexpr const char* kPageScript = R"JS(
const [command, commandArgs, reader, runs] = args;
const exportsModule = await import('/js/features/session/exports.js');
const routerModel = await import('/js/features/router/model.js');
// The rows form is read as the page read it before it asked for columns: an object per row.
const orNull = (v) => (v === null || v === undefined || !Number.isFinite(Number(v)) ? null : Number(v));
const rowSamples = (points) => points.map((p) => ({
  timestamp: Number(p?.timestamp), download: orNull(p?.download), upload: orNull(p?.upload),
  latency: orNull(p?.latency), dropRate: orNull(p?.dropRate), power: orNull(p?.power),
  satellites: orNull(p?.satellites), latencyMin: orNull(p?.latencyMin), latencyMax: orNull(p?.latencyMax), gps: null,
}));
const rowRoute = (track) => track.map((p) => ({
  timestamp: Number(p.timestamp), download: orNull(p.download), upload: orNull(p.upload),
  latency: orNull(p.latency), dropRate: orNull(p.dropRate), gps: { lat: Number(p.lat), lon: Number(p.lon) },
}));
const rowMatch = (samples, points) => {
  let i = 0;
  for (const sample of samples) {
    const at = Number(sample.timestamp);
    while (i + 1 < points.length && Math.abs(Number(points[i + 1].timestamp) - at) < Math.abs(Number(points[i].timestamp) - at)) i += 1;
    const point = points[i];
    if (Math.abs(Number(point.timestamp) - at) < 60000 && Number.isFinite(Number(point.lat)) && Number.isFinite(Number(point.lon)))
      sample.gps = { lat: Number(point.lat), lon: Number(point.lon), alt: orNull(point.alt) };
  }
  return samples;
};
const columns = Boolean(commandArgs.columns);
const readers = {
  none: (v) => (Array.isArray(v) ? v.length : (v?.timestamp?.length ?? 0)),
  range: (v) => (columns ? exportsModule.samplesFromPoints(v) : rowSamples(v)).length,
  overview: (v) => {
    if (!columns) return rowMatch(rowSamples(v.chartData), v.gpsTrack).length + rowRoute(v.gpsTrack).length;
    const samples = exportsModule.matchTrack(exportsModule.samplesFromPoints(v.chartData), v.gpsTrack);
    return samples.length + exportsModule.routePointsFromTrack(v.gpsTrack).length;
  },
  metrics: (v) => (columns ? routerModel.samplesFromMetrics(v) : v.map(routerModel.sampleFromMetricsRow)).length,
};
const core = window.__QUILM__.core;
const rows = { bridge: [], parse: [], read: [], total: [] };
let count = 0;
for (let i = 0; i <= runs; i += 1) {
  const t0 = performance.now();
  const answer = await core.invoke(command, commandArgs);
  const t1 = performance.now();
  const value = typeof answer === 'string' ? JSON.parse(answer) : answer;
  const t2 = performance.now();
  count = readers[reader](value);
  const t3 = performance.now();
  if (i === 0) continue;
  rows.bridge.push(t1 - t0);
  rows.parse.push(t2 - t1);
  rows.read.push(t3 - t2);
  rows.total.push(t3 - t0);
}
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
return { bridge: median(rows.bridge), parse: median(rows.parse), read: median(rows.read),
         total: median(rows.total), count };
)JS";

void BM_PageAnswers(benchmark::State& state) {
    for (auto _ : state) {
        const std::int64_t to_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch()).count() - 60'000;
        const std::int64_t from_ms = to_ms - (kRows - 1) * 1000;
        testsupport::TempDir here;
        seed(here.path() / "quilm.db", to_ms);
        if (auto r = store::open_database_at(here.path() / "quilm.db"); !r) benchdb::die(r.error());
        store::register_commands();

        testsupport::UiAppOptions options;
        options.prepare_data = [&](const std::filesystem::path& dir) { seed(dir / "quilm.db", to_ms); };
        auto started = testsupport::UiApp::start(options);
        if (!started) {
            state.SkipWithError(started.error().c_str());
            return;
        }
        auto& app = **started;
        if (auto entered = app.enter_dashboard(); !entered) {
            state.SkipWithError(entered.error().c_str());
            return;
        }
        // A still view: the live charts' drawing would be counted with the answers.
        if (auto shown = testsupport::show_view(app, "export"); !shown) {
            state.SkipWithError(shown.error().c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const int program = static_cast<int>(app.program_pid());
        std::printf("A day of 1 Hz rows (%lld), median of %d calls, ms; the page's time is the call until its\n"
                    "reader's result is in hand (bridge: until the answer is in the page), its CPU that of the\n"
                    "program and its web processes over the calls, beside the process's own wall and CPU time:\n",
                    static_cast<long long>(kRows), runs());
        std::printf("  %-26s %9s %8s %8s | %8s %8s %8s %8s %8s | %6s %6s\n", "answer", "bytes", "process", "cpu",
                    "bridge", "parse", "read", "page", "cpu", "ratio", "cpu");
        for (const Case& c : cases(from_ms, to_ms)) {
            const InProcess here = in_process(c);
            const double cpu0 = tree_cpu_ms(program);
            auto page = app.run(kPageScript, json::array({c.command, c.args, c.reader, runs()}));
            // The first call is left out of the times, not of the CPU: the mean over all of them.
            const double page_cpu = (tree_cpu_ms(program) - cpu0) / (runs() + 1);
            if (!page || !page->is_object()) {
                std::printf("  %-26s %9zu %8.1f | the page could not read it: %s\n", c.label.c_str(), here.bytes,
                            here.ms, page ? page->dump().c_str() : page.error().c_str());
                continue;
            }
            const double total = (*page)["total"].get<double>();
            std::printf("  %-26s %9zu %8.1f %8.1f | %8.1f %8.1f %8.1f %8.1f %8.1f | x%5.2f x%5.2f\n", c.label.c_str(),
                        here.bytes, here.ms, here.cpu, (*page)["bridge"].get<double>(),
                        (*page)["parse"].get<double>(), (*page)["read"].get<double>(), total, page_cpu,
                        total / here.ms, page_cpu / here.cpu);
            std::fflush(stdout);
            std::string key = c.label;
            std::replace(key.begin(), key.end(), ' ', '_');
            std::erase(key, ',');
            state.counters[key + "_ratio"] = total / here.ms;
            state.counters[key + "_cpu_ratio"] = page_cpu / here.cpu;
        }
    }
}

BENCHMARK(BM_PageAnswers)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
