#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "collector/clock.hpp"
#include "collector/loop.hpp"
#include "collector/rollups.hpp"
#include "platform/runtime.hpp"
#include "store/rollups.hpp"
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

// One index probe: the first value of `sql` (its ?1 and ?2 bound), or nothing.
template <class T, class... Binds>
Result<std::optional<T>> probe(store::Database& db, const char* sql, const Binds&... binds) {
    auto c = db.lock();
    auto st = c.cached(sql);
    Result<void> r = st ? st->bind_all(binds...) : fail(st.error());
    if (!r) return fail(r.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<T>{};
    if constexpr (std::is_same_v<T, std::string>) {
        auto v = st->col_text(0);
        if (!v) return fail(v.error());
        return std::optional<T>{std::move(*v)};
    } else {
        auto v = st->col_i64(0);
        if (!v) return fail(v.error());
        return std::optional<T>{*v};
    }
}

using DeviceSpan = std::tuple<std::string, std::int64_t, std::int64_t>;

// The devices with samples at or after `since` and the first and last of those samples,
// ordered by device id; index probes only, so the cost does not grow with the rows.
Result<std::vector<DeviceSpan>> device_spans(store::Database& db, std::int64_t since) {
    std::vector<DeviceSpan> out;
    auto device = probe<std::string>(db,
        "SELECT device_id FROM telemetry_samples WHERE device_id >= ?1 ORDER BY device_id LIMIT 1", std::string());
    while (device && *device) {
        const std::string id = **device;
        auto first = probe<std::int64_t>(db,
            "SELECT timestamp FROM telemetry_samples WHERE device_id = ?1 AND timestamp >= ?2 "
            "ORDER BY timestamp ASC LIMIT 1", id, since);
        if (!first) return fail(first.error());
        if (*first) {
            auto last = probe<std::int64_t>(db,
                "SELECT timestamp FROM telemetry_samples WHERE device_id = ?1 ORDER BY timestamp DESC LIMIT 1", id);
            if (!last) return fail(last.error());
            if (*last) out.emplace_back(id, **first, **last);
        }
        device = probe<std::string>(db,
            "SELECT device_id FROM telemetry_samples WHERE device_id > ?1 ORDER BY device_id LIMIT 1", id);
    }
    if (!device) return fail(device.error());
    return out;
}

// Runs `roll(from, to)` over [start, end) one hour of samples per transaction (hours are
// whole buckets of both roll-ups, so the buckets come out as one statement would make
// them), skipping hours without samples; answers the sum of its answers.
template <class Roll>
Result<std::int64_t> by_hours(store::Database& db, const std::string& device, std::int64_t start, std::int64_t end,
                              Roll roll) {
    std::int64_t total = 0;
    std::int64_t lo = start;
    while (lo < end) {
        const std::int64_t hi = std::min(end, (lo / hour_ms + 1) * hour_ms);
        auto n = roll(lo, hi);
        if (!n) return fail(n.error());
        total += *n;
        if (hi >= end) break;
        auto next = probe<std::int64_t>(db,
            "SELECT timestamp FROM telemetry_samples WHERE device_id = ?1 AND timestamp >= ?2 "
            "ORDER BY timestamp ASC LIMIT 1", device, hi);
        if (!next) return fail(next.error());
        if (!*next) break;
        lo = std::max(hi, **next / hour_ms * hour_ms);
        db.let_waiters_in();
    }
    return total;
}

Result<void> run_backfill(store::Database& db) {
    const std::int64_t now = now_ms();
    const std::int64_t floor = read_floor(db);
    const std::int64_t hour_start = now / hour_ms * hour_ms;
    const std::int64_t five_start = now / five_minutes_ms * five_minutes_ms;
    std::int64_t since = std::min(now, floor) - hour_ms;
    if (since < 0) since = 0;

    auto devices = device_spans(db, since);
    if (!devices) return fail("Backfill span query failed: " + devices.error());

    std::int64_t five_total = 0, hourly_total = 0;
    for (const DeviceSpan& span : *devices) {
        const std::string& device = std::get<0>(span);
        const std::int64_t last = std::get<2>(span);
        const std::int64_t start = std::max(std::get<1>(span), since);
        if (std::int64_t end = std::min(last + 1, five_start); start < end) {
            auto r = by_hours(db, device, start, end, [&](std::int64_t from, std::int64_t to) {
                return store::rollup_telemetry_5min(db, device, from, to);
            });
            if (!r) return fail(r.error());
            five_total += *r;
        }
        if (std::int64_t end = std::min(last + 1, hour_start); start < end) {
            auto r = by_hours(db, device, start, end, [&](std::int64_t from, std::int64_t to) {
                return store::insert_hourly_telemetry(db, device, from, to);
            });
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
        auto r = store::fill_p95_latency(db, device, bucket,
                                  {"p95 backfill query failed: ", "p95 backfill update failed: "});
        if (!r) return fail(r.error());
        db.let_waiters_in();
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
