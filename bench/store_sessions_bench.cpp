// Session list and overview on the generated database (bench/telemetry_db.hpp), beside a
// bare COUNT(*) of every sample. Target: listing sessions reads only the sessions' index
// entries, at least 10x faster than that full count.
#include "telemetry_db.hpp"

namespace {

void BM_list_sessions(benchmark::State& state) {
    auto& g = benchdb::generated();
    for (auto _ : state) {
        auto r = store::list_sessions(*g.db);
        if (!r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
        // Keeps the compiler from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(r->data());
    }
}

void BM_session_overview(benchmark::State& state) {
    auto& g = benchdb::generated();
    // Takes a session from the middle of the range: with 30 days that is index 15,
    // bench-session-15. At least one day is always generated, so the list is not empty.
    const std::string& id = g.session_ids[g.session_ids.size() / 2];
    for (auto _ : state) {
        auto r = store::get_session_overview(*g.db, id);
        if (!r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(r->data());
    }
}

void BM_count_all_samples(benchmark::State& state) {
    auto& g = benchdb::generated();
    std::int64_t n = 0;
    for (auto _ : state) {
        store::Conn c = g.db->lock();
        auto st = c.cached("SELECT COUNT(*) FROM telemetry_samples");
        // A step that fails and a step that yields no row both end the run as an error.
        if (!st || !st->step().value_or(false)) {
            state.SkipWithError("count failed");
            return;
        }
        n = st->col_i64(0).value_or(-1);
    }
    state.counters["rows"] = static_cast<double>(n);
}

}  // namespace

// Registered without arguments, since those would be appended to the recorded name and print_ratio
// looks the plain names up.
BENCHMARK(BM_list_sessions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_session_overview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_count_all_samples)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Called before any benchmark runs, so a first-time build of the database falls outside every
    // measurement.
    auto& g = benchdb::generated();
    std::cout << "Database: " << g.days << " days, " << g.samples << " samples, " << g.session_ids.size()
              << " sessions\n";
    benchdb::RecordingReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The slower side comes first: 50 ms for the count and 2 ms for the list give 25, which meets
    // 10. A benchmark that was filtered out or failed prints as not measured.
    benchdb::print_ratio(rep, "BM_count_all_samples", "BM_list_sessions", 10.0, "full count / list sessions");
    // No target here, so the ratio is printed without a verdict.
    benchdb::print_ratio(rep, "BM_count_all_samples", "BM_session_overview", std::nullopt, "full count / session overview");
    benchmark::Shutdown();
    return 0;
}
