// Chart queries on the generated database (bench/telemetry_db.hpp), over its whole range
// with hourly buckets. Targets: the archive query is at least 20x faster than the raw
// bucketed query; the raw bucketed query takes at most 2x a bare COUNT(*) over the same
// index range.
#include "telemetry_db.hpp"

#include "store/archive.hpp"
#include "store/charts.hpp"

namespace {

constexpr std::int64_t bucket_ms = benchdb::hour_ms;

void BM_archive(benchmark::State& state) {
    auto& g = benchdb::generated();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto r = store::query_chart_archive(*g.db, benchdb::device_id, g.from_ms, g.to_ms, bucket_ms);
        if (!r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
        bytes = r->size();
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_raw_bucketed(benchmark::State& state) {
    auto& g = benchdb::generated();
    std::size_t points = 0;
    for (auto _ : state) {
        auto r = store::query_chart_backfill_bucketed(*g.db, benchdb::device_id, g.from_ms, g.to_ms, bucket_ms);
        if (!r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
        points = r->size();
    }
    state.counters["points"] = static_cast<double>(points);
}

// The floor: counting the same index range without reading a row.
void BM_count_range(benchmark::State& state) {
    auto& g = benchdb::generated();
    std::int64_t n = 0;
    for (auto _ : state) {
        store::Conn c = g.db->lock();
        auto st = c.cached(
            "SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3");
        if (!st || !st->bind_all(std::string(benchdb::device_id), g.from_ms, g.to_ms) || !st->step().value_or(false)) {
            state.SkipWithError("count failed");
            return;
        }
        n = st->col_i64(0).value_or(-1);
    }
    state.counters["rows"] = static_cast<double>(n);
}

// What merely visiting the range's rows costs: the seven chart columns stepped through
// in index order, nothing aggregated.
void BM_read_range_rows(benchmark::State& state) {
    auto& g = benchdb::generated();
    double sum = 0;
    for (auto _ : state) {
        store::Conn c = g.db->lock();
        auto st = c.cached(
            "SELECT timestamp, download, upload, latency, drop_rate, power, satellites FROM telemetry_samples "
            "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 ORDER BY timestamp ASC");
        if (!st || !st->bind_all(std::string(benchdb::device_id), g.from_ms, g.to_ms)) {
            state.SkipWithError("read failed");
            return;
        }
        while (st->step().value_or(false))
            for (int col = 1; col < 7; ++col) sum += st->col_opt_f64(col).value_or(std::nullopt).value_or(0.0);
    }
    benchmark::DoNotOptimize(sum);
}

}  // namespace

BENCHMARK(BM_archive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_bucketed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_count_range)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_range_rows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto& g = benchdb::generated();
    std::cout << "Database: " << g.days << " days, " << g.samples << " samples\n";
    benchdb::RecordingReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchdb::print_ratio(rep, "BM_raw_bucketed", "BM_archive", 20.0, "archive speed-up over raw bucketed");
    // Within 2x of the floor: count / raw >= 0.5.
    benchdb::print_ratio(rep, "BM_count_range", "BM_raw_bucketed", 0.5, "count floor / raw bucketed");
    benchdb::print_ratio(rep, "BM_read_range_rows", "BM_count_range", std::nullopt,
                         "reading the range's rows / count floor");
    benchmark::Shutdown();
    return 0;
}
