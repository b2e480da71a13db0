/*
 * Rolls stored samples up into the five-minute and hourly buckets that closed last. Each job
 * stamps its time in the loop state first, even if it then finds no device id or no database and
 * returns. Store errors are logged and go no further, so one failed step of the hourly job does
 * not stop the next.
 */
#include "collector/rollups.hpp"

#include <iostream>

#include "collector/clock.hpp"
#include "collector/loop.hpp"
#include "collector/state.hpp"
#include "store/rollups.hpp"
#include "store/writers.hpp"

namespace collector {

void run_hourly_rollups(store::Database& db, const std::string& device, std::int64_t now) {
    // Integer division drops the part of the hour already begun: for 7,300,000 ms the hour starts
    // at 7,200,000, and the bucket runs from 3,600,000 up to there.
    const std::int64_t hour = now / hour_ms * hour_ms;
    const std::int64_t previous = hour - hour_ms;
    std::optional<std::string> failure;
    auto inserted = store::insert_hourly_telemetry(db, device, previous, hour);
    if (!inserted) {
        failure = "Hourly aggregation failed: " + inserted.error();
    } else if (*inserted > 0) {
        // Needed only when the insert added something.
        auto r = store::fill_p95_latency(db, device, previous, {"p95 query failed: ", "p95 update failed: "});
        if (!r) failure = r.error();
    }
    if (failure) std::cerr << "[Collector] Hourly telemetry aggregation failed: " << *failure << std::endl;
    if (auto r = store::insert_hourly_pings(db, device, previous, hour); !r)
        std::cerr << "[Collector] Hourly ping aggregation failed: Hourly ping aggregation failed: "
                  << r.error() << std::endl;
    // Keeps the last 48 hours.
    if (auto r = store::prune_router_metrics(db, now - 172'800'000); !r)
        std::cerr << "[Collector] Router metrics prune failed: Router metrics prune failed: " << r.error()
                  << std::endl;
}

void rollup_5min_job(CollectorLoopState& ls) {
    ls.rollup_5min_at = ls.tick_now;
    std::string device = collector_state().device_id.get();
    store::Database* db = store::peek_database();
    if (device.empty() || !db) return;
    // The running bucket is left out: at 1,000,000 ms the end is 900,000 and the bucket starts at
    // 600,000.
    std::int64_t end = now_ms() / five_minutes_ms * five_minutes_ms;
    auto r = store::rollup_telemetry_5min(*db, device, end - five_minutes_ms, end);
    if (!r) std::cerr << "[Collector] 5-min aggregation failed: " << r.error() << std::endl;
}

void rollup_hourly_job(CollectorLoopState& ls) {
    ls.rollup_hourly_at = ls.tick_now;
    std::string device = collector_state().device_id.get();
    store::Database* db = store::peek_database();
    if (device.empty() || !db) return;
    run_hourly_rollups(*db, device, now_ms());
}

}  // namespace collector
