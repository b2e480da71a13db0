// The store's answers on the generated 30-day database (bench/telemetry_db.hpp), side by side
// with hand-written SQL for the same answer in the same run. Each "program" figure is the
// registered command as the page calls it, up to the text the bridge hands to WebKit; each
// floor reads the same rows with bare sqlite3 calls and builds nothing.
// Targets: a day of raw rows within 1.5x of reading them; the session list and the bucketed
// chart within 1.3x of the best hand-written SQL (the hourly chart comes from the roll-ups, so
// it comes out far below that floor: under 50 ms); the bounds under 1 ms; a quick command
// never over 50 ms while a chart reads the 30 days' raw rows.
#include "telemetry_db.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/command_table.hpp"
#include "base/json_text.hpp"
#include "store/commands.hpp"
#include "store/database.hpp"
#include "store/queries.hpp"

namespace {

using nlohmann::json;

// Publishes a second connection to the generated file for the commands, once.
void publish_once() {
    static const bool done = [] {
        auto& g = benchdb::generated();
        if (auto r = store::open_database_at(g.db->path()); !r) benchdb::die(r.error());
        store::register_commands();
        return true;
    }();
    (void)done;
}

// The command's answer as the bridge hands it to WebKit.
std::string answer_text(const char* command, json args) {
    const base::Command* c = base::find_command(command);
    if (!c) benchdb::die(std::string("no command ") + command);
    auto a = c->handler(base::Args(command, std::move(args)));
    if (!a) benchdb::die(a.error());
    return base::page_answer(std::move(*a)).text;
}

json range_args(std::int64_t from, std::int64_t to) {
    return {{"deviceId", benchdb::device_id}, {"fromTs", from}, {"toTs", to}};
}

std::int64_t day_from() { return benchdb::generated().to_ms - benchdb::day_ms; }

// Steps through `sql` (bound to the device and the range, and `extra` as ?4) reading every
// column; answers the rows read.
std::int64_t read_all(const char* sql, std::int64_t from, std::int64_t to, std::optional<std::int64_t> extra = {}) {
    auto& g = benchdb::generated();
    store::Conn c = g.db->lock();
    auto st = c.cached(sql);
    if (!st) benchdb::die(st.error());
    sqlite3_stmt* s = st->get();
    sqlite3_bind_text(s, 1, benchdb::device_id, -1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, from);
    sqlite3_bind_int64(s, 3, to);
    if (extra) sqlite3_bind_int64(s, 4, *extra);
    std::int64_t rows = 0;
    double sink = 0;
    std::size_t bytes = 0;
    const int cols = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < cols; ++i) {
            if (sqlite3_column_type(s, i) == SQLITE_TEXT)
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, i));
            else
                sink += sqlite3_column_double(s, i);
        }
    }
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

// Each side of the day's comparison makes one untimed call first: the command's connection
// starts with an empty page cache, and on this kind of machine the first touch of an
// answer's fresh pages costs more than writing it, so a lone first call would time those.
void BM_TelemetryDay_Program(benchmark::State& state) {
    publish_once();
    std::size_t bytes = answer_text("query_telemetry_cmd", range_args(day_from(), benchdb::generated().to_ms)).size();
    for (auto _ : state) bytes = answer_text("query_telemetry_cmd", range_args(day_from(), benchdb::generated().to_ms)).size();
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// The store's part alone: the answer's JSON text before the bridge escapes it.
void BM_TelemetryDay_StoreText(benchmark::State& state) {
    auto& g = benchdb::generated();
    benchmark::DoNotOptimize(store::query_telemetry(*g.db, benchdb::device_id, day_from(), g.to_ms, 100000)->size());
    for (auto _ : state)
        benchmark::DoNotOptimize(store::query_telemetry(*g.db, benchdb::device_id, day_from(), g.to_ms, 100000)->size());
}
void BM_TelemetryDay_Sql(benchmark::State& state) {
    auto day = [] {
        return read_all("SELECT id, timestamp, device_id, session_id, download, upload, latency, drop_rate, power, "
                        "satellites, obstruction, gps_lat, gps_lon, gps_alt FROM telemetry_samples "
                        "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 ORDER BY timestamp ASC LIMIT 100000",
                        day_from(), benchdb::generated().to_ms);
    };
    std::int64_t rows = day();
    for (auto _ : state) rows = day();
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_Bucketed30d_Program(benchmark::State& state) {
    publish_once();
    auto& g = benchdb::generated();
    json args = range_args(g.from_ms, g.to_ms);
    args["bucketMs"] = benchdb::hour_ms;
    for (auto _ : state) benchmark::DoNotOptimize(answer_text("query_chart_backfill_bucketed_cmd", args).size());
}

// The same buckets from the grouped statement (one range query per bucket measured slower).
void BM_Bucketed30d_Sql(benchmark::State& state) {
    auto& g = benchdb::generated();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_all(
            "SELECT (timestamp / ?4) * ?4 AS bucket_ts, AVG(download), AVG(upload), AVG(latency), AVG(drop_rate), "
            "AVG(power), AVG(satellites), MIN(latency), MAX(latency) FROM telemetry_samples "
            "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 GROUP BY bucket_ts ORDER BY bucket_ts ASC",
            g.from_ms, g.to_ms, benchdb::hour_ms));
}

void BM_ListSessions_Program(benchmark::State& state) {
    publish_once();
    for (auto _ : state) benchmark::DoNotOptimize(answer_text("list_sessions_cmd", json::object()).size());
}

// The same columns read bare: both counts per session from its index entries (a grouped
// pass over both session indexes measured slower on this store).
void BM_ListSessions_Sql(benchmark::State& state) {
    auto& g = benchdb::generated();
    for (auto _ : state) {
        store::Conn c = g.db->lock();
        auto st = c.cached(
            "SELECT s.id, s.device_id, s.name, s.start_time, s.end_time, s.status, s.type, s.terminal_hardware, "
            "s.summary_json, (SELECT COUNT(*) FROM telemetry_samples t WHERE t.session_id = s.id), "
            "(SELECT COUNT(*) FROM telemetry_samples t WHERE t.session_id = s.id AND t.gps_lat IS NOT NULL), "
            "COALESCE(s.end_time - s.start_time, 0) FROM sessions s WHERE s.id NOT LIKE '\\_\\_%' ESCAPE '\\' "
            "ORDER BY s.start_time DESC");
        if (!st) benchdb::die(st.error());
        std::int64_t sum = 0;
        while (st->step().value_or(false)) sum += sqlite3_column_int64(st->get(), 9);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Bounds_Program(benchmark::State& state) {
    publish_once();
    json args = {{"deviceId", benchdb::device_id}};
    for (auto _ : state) benchmark::DoNotOptimize(answer_text("query_telemetry_bounds_cmd", args).size());
}

// A quick command (the retention setting) while a chart reads every raw row of the 30 days
// (buckets of 7 minutes, which the roll-ups cannot answer) again and again on another thread:
// each call's time, spread over the long reads. Target: none over 50 ms.
void BM_QuickCommandDuring30dRawChart(benchmark::State& state) {
    publish_once();
    auto& g = benchdb::generated();
    std::atomic<bool> stop{false};
    std::atomic<int> long_reads{0};
    std::thread reader([&] {
        json args = range_args(g.from_ms, g.to_ms);
        args["bucketMs"] = 420'000;
        while (!stop.load()) {
            benchmark::DoNotOptimize(answer_text("query_chart_backfill_bucketed_cmd", args).size());
            ++long_reads;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(answer_text("get_retention_config", json::object()).size());
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, took);
        state.SetIterationTime(took);
        std::this_thread::sleep_for(std::chrono::milliseconds(37));
    }
    stop = true;
    reader.join();
    state.counters["worst_ms"] = worst * 1000.0;
    state.counters["long_reads"] = long_reads.load();
}

}  // namespace

BENCHMARK(BM_QuickCommandDuring30dRawChart)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TelemetryDay_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TelemetryDay_StoreText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TelemetryDay_Sql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bucketed30d_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bucketed30d_Sql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSessions_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSessions_Sql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bounds_Program)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto& g = benchdb::generated();
    std::cout << "Database: " << g.days << " days, " << g.samples << " samples\n";
    publish_once();
    benchdb::RecordingReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Ratios program / hand-written: at most the target.
    auto at_most = [&](const char* program, const char* sql, double target, const char* what) {
        benchdb::print_ratio(rep, program, sql, std::nullopt, what);
        auto p = rep.seconds.find(program), s = rep.seconds.find(sql);
        if (p != rep.seconds.end() && s != rep.seconds.end() && s->second > 0)
            std::cout << "  target <= " << target << ": " << (p->second / s->second <= target ? "met" : "MISSED")
                      << "\n";
    };
    at_most("BM_TelemetryDay_Program", "BM_TelemetryDay_Sql", 1.5, "a day of raw rows, program / reading them");
    at_most("BM_Bucketed30d_Program", "BM_Bucketed30d_Sql", 1.3, "30 days hourly buckets, program / hand-written");
    at_most("BM_ListSessions_Program", "BM_ListSessions_Sql", 1.3, "session list, program / hand-written");
    if (auto b = rep.seconds.find("BM_Bucketed30d_Program"); b != rep.seconds.end())
        std::cout << "30 days hourly buckets: " << b->second * 1e3 << " ms (target < 50 ms): "
                  << (b->second < 0.05 ? "met" : "MISSED") << "\n";
    if (auto b = rep.seconds.find("BM_Bounds_Program"); b != rep.seconds.end())
        std::cout << "bounds through the command: " << b->second * 1e3 << " ms (target < 1 ms): "
                  << (b->second < 1e-3 ? "met" : "MISSED") << "\n";
    benchmark::Shutdown();
    return 0;
}
