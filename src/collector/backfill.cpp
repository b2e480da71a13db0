#include <iostream>
#include <thread>
#include <tuple>

#include "collector/clock.hpp"
#include "collector/loop.hpp"
#include "collector/rollups.hpp"
#include "platform/runtime.hpp"
#include "store/writers.hpp"

namespace collector {

namespace {

constexpr const char* floor_key = "aggregate_backfill_floor";

std::int64_t read_floor(store::Database& db) {
    auto c = db.lock();
    auto st = c.cached("SELECT CAST(value AS INTEGER) FROM app_meta WHERE key = ?1");
    if (!st || !st->bind_all(floor_key)) return 0;
    auto row = st->step();
    if (!row || !*row) return 0;
    auto v = st->col_opt_i64(0);
    return v && *v ? **v : 0;
}

// The rows of `sql` (its ?1 bound to `since`), read with `map` under one hold of the lock;
// failures begin with `what`.
template <class Map>
auto rows_since(store::Database& db, const char* sql, std::int64_t since, Map map, const std::string& what)
    -> Result<std::vector<typename std::invoke_result_t<Map, store::Stmt&>::value_type>> {
    auto c = db.lock();
    auto st = c.cached(sql);
    Result<void> r = st ? st->bind_all(since) : fail(st.error());
    if (!r) return fail(what + r.error());
    auto rows = store::collect_rows(*st, [&map](store::Stmt& s) { return map(s); });
    if (!rows) return fail(what + rows.error());
    return std::move(*rows);
}

Result<void> run_backfill(store::Database& db) {
    const std::int64_t now = now_ms();
    const std::int64_t floor = read_floor(db);
    const std::int64_t hour_start = now / hour_ms * hour_ms;
    const std::int64_t five_start = now / five_minutes_ms * five_minutes_ms;
    std::int64_t since = std::min(now, floor) - hour_ms;
    if (since < 0) since = 0;

    auto devices = rows_since(db,
                              "SELECT device_id, MIN(timestamp), MAX(timestamp) FROM telemetry_samples "
                              "WHERE timestamp >= ?1 GROUP BY device_id",
                              since, store::map_device_range_row, "Backfill span query failed: ");
    if (!devices) return fail(devices.error());

    std::int64_t five_total = 0, hourly_total = 0;
    for (const auto& [device, first, last] : *devices) {
        const std::int64_t start = std::max(first, since);
        if (std::int64_t end = std::min(last + 1, five_start); start < end) {
            auto r = store::rollup_telemetry_5min(db, device, start, end);
            if (!r) return fail(r.error());
            five_total += *r;
        }
        if (std::int64_t end = std::min(last + 1, hour_start); start < end) {
            auto r = insert_hourly_telemetry(db, device, start, end);
            if (!r) return fail("Hourly backfill failed: " + r.error());
            hourly_total += *r;
        }
    }

    auto missing = rows_since(db,
                              "SELECT device_id, bucket_ts FROM telemetry_hourly WHERE p95_latency IS NULL "
                              "AND bucket_ts >= ?1 ORDER BY bucket_ts ASC LIMIT 10000",
                              since, store::map_device_bucket_row, "p95 sweep query failed: ");
    if (!missing) return fail(missing.error());
    for (const auto& [device, bucket] : *missing) {
        auto r = fill_p95_latency(db, device, bucket,
                                  {"p95 backfill query failed: ", "p95 backfill update failed: "});
        if (!r) return fail(r.error());
    }

    {
        auto c = db.lock();
        Result<void> r = c.run(
            "INSERT INTO app_meta (key, value) VALUES (?1, ?2) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value", floor_key, std::to_string(now));
        if (!r) return fail("Backfill floor update failed: " + r.error());
    }
    if (five_total > 0 || hourly_total > 0)
        std::cerr << "[Collector] Aggregate backfill: restored " << five_total << " five-minute and "
                  << hourly_total << " hourly bucket(s) from raw history" << std::endl;
    return {};
}

}  // namespace

void aggregate_backfill() {
    store::Database* db = nullptr;
    for (int i = 0; i < 300 && !(db = store::peek_database()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!db) return;
    if (auto r = run_backfill(*db); !r)
        std::cerr << "[Collector] Aggregate backfill failed: " << r.error() << std::endl;
}

void start_aggregate_backfill() { platform::spawn_blocking(aggregate_backfill); }

}  // namespace collector
