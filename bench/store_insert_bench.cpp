// Insert throughput of the telemetry batch writer beside a bare loop of prepared sqlite3
// inserts in one transaction on the same kind of file. Target: the writer reaches at least
// 80% of the baseline's rows per second.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <iostream>

#include "store/database.hpp"
#include "store/writers.hpp"
#include "support/test_support.hpp"

namespace {

// ts is taken by reference and left one past the last row, so successive batches never share a
// timestamp: with n = 10 the first holds 0 to 9 and the next 10 to 19. The session and GPS fields
// keep their defaults.
std::vector<store::TelemetrySample> make_batch(std::int64_t n, std::int64_t& ts) {
    std::vector<store::TelemetrySample> v(static_cast<std::size_t>(n));
    for (auto& s : v) {
        s.timestamp = ts++;
        s.download = 123.25;
        s.upload = 12.5;
        s.latency = 31.0;
        s.drop_rate = 0.0;
        s.power = 45.5;
        s.satellites = 14;
        s.obstruction = 0.5;
    }
    return v;
}

void BM_insert_telemetry_batch(benchmark::State& state) {
    testsupport::TempDir tmp;
    auto db = store::open_connection(tmp.path() / "quilm.db");
    if (!db) {
        state.SkipWithError(db.error().c_str());
        return;
    }
    // Lives outside the loop so that timestamps keep rising for the whole run; starting each batch
    // at 0 would insert the same device and times again.
    std::int64_t ts = 0;
    for (auto _ : state) {
        // Building the rows is kept off the clock, leaving only the insert call in the measured
        // time.
        state.PauseTiming();
        auto batch = make_batch(state.range(0), ts);
        state.ResumeTiming();
        auto r = store::insert_telemetry_samples(**db, "dish", batch);
        if (!r) state.SkipWithError(r.error().c_str());
    }
    // Turns the result into rows per second, the figure the target compares: 50 iterations of 1000
    // rows count as 50000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same rows through one prepared statement in one transaction, nothing else.
void BM_raw_sqlite_baseline(benchmark::State& state) {
    testsupport::TempDir tmp;
    auto db = store::open_connection(tmp.path() / "quilm.db");
    if (!db) {
        state.SkipWithError(db.error().c_str());
        return;
    }
    // Held until the function returns, because h is used directly for as long as the loop runs.
    store::Conn c = (*db)->lock();
    sqlite3* h = c.handle();
    sqlite3_stmt* st = nullptr;
    // Prepared once, ahead of the loop, so parsing the SQL is not part of the measured time.
    sqlite3_prepare_v2(h,
                       "INSERT INTO telemetry_samples (timestamp, device_id, session_id, download, upload, latency, "
                       "drop_rate, power, satellites, obstruction, gps_lat, gps_lon, gps_alt) "
                       "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
                       -1, &st, nullptr);
    std::int64_t ts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto batch = make_batch(state.range(0), ts);
        state.ResumeTiming();
        // BEGIN and COMMIT are timed too, once per batch, so the 10-row case spreads a commit over
        // far fewer rows than the 1000-row case.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& s : batch) {
            sqlite3_bind_int64(st, 1, s.timestamp);
            // SQLITE_STATIC makes SQLite keep the pointer without copying, which a string literal
            // allows as it outlives the statement.
            sqlite3_bind_text(st, 2, "dish", -1, SQLITE_STATIC);
            sqlite3_bind_null(st, 3);
            // The dereferences rely on make_batch having set each of these fields.
            sqlite3_bind_double(st, 4, *s.download);
            sqlite3_bind_double(st, 5, *s.upload);
            sqlite3_bind_double(st, 6, *s.latency);
            sqlite3_bind_double(st, 7, *s.drop_rate);
            sqlite3_bind_double(st, 8, *s.power);
            sqlite3_bind_int64(st, 9, *s.satellites);
            sqlite3_bind_double(st, 10, *s.obstruction);
            sqlite3_bind_null(st, 11);
            sqlite3_bind_null(st, 12);
            sqlite3_bind_null(st, 13);
            sqlite3_step(st);
            // A stepped statement must be reset before its parameters can be bound again for the
            // next row.
            sqlite3_reset(st);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Has to come before c and db are destroyed, while the connection is still open.
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Both benchmarks take the same batch sizes so that their rates can be compared pair by pair.
BENCHMARK(BM_insert_telemetry_batch)->Arg(10)->Arg(1000);
BENCHMARK(BM_raw_sqlite_baseline)->Arg(10)->Arg(1000);
