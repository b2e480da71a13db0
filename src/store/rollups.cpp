/*
 * Condenses raw telemetry and ping samples into one row per hour, adds the 95th-percentile latency
 * afterwards, and offers the lookups a backfill needs to find its work. The hourly insert leaves
 * p95_latency NULL; that NULL is the mark by which hourly_buckets_without_p95 finds the hour and
 * fill_p95_latency agrees to write it. So the insert has to come first, as the fill only updates
 * existing rows. Work made of several probes gives up the lock between them, so samples may arrive
 * in the meantime.
 */
#include "store/rollups.hpp"

#include <optional>
#include <type_traits>

#include "store/writers.hpp"

namespace store {

namespace {

// The roll-up statements spell out the same 3600000; the two must agree or the percentile would
// cover another span than its bucket.
constexpr std::int64_t hour_ms = 3'600'000;
constexpr const char* floor_key = "aggregate_backfill_floor";

// Runs one roll-up INSERT over [from, to) of `device`; answers the number of rows added.
Result<std::int64_t> insert_range(Database& db, const char* sql, const std::string& device, std::int64_t from,
                                  std::int64_t to) {
    // The lock is held until the return, so changes() counts this insert and no other. Rows passed
    // over by OR IGNORE are not counted.
    auto c = db.lock();
    Result<void> r = c.run(sql, device, from, to);
    if (!r) return fail(r.error());
    return c.changes();
}

// One index probe: the first value of `sql` (its ?1 and ?2 bound), or nothing.
template <class T, class... Binds>
Result<std::optional<T>> probe(Database& db, const char* sql, const Binds&... binds) {
    // Three outcomes are kept apart: an error, an empty optional when no row matches, and a value.
    auto c = db.lock();
    auto st = c.cached(sql);
    Result<void> r = st ? st->bind_all(binds...) : fail(st.error());
    if (!r) return fail(r.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<T>{};
    // Every T but std::string is read as a 64-bit integer, so a further type needs its own branch.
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

}  // namespace

// Integer division cuts a time down to its hour: 7,500,000 / 3,600,000 is 2, which gives bucket
// 7,200,000. A bucket that exists already is left untouched through OR IGNORE and the unique
// (device_id, bucket_ts). A range that covers only part of an hour therefore fixes that hour's
// values for good, so pass whole, finished hours.
Result<std::int64_t> insert_hourly_telemetry(Database& db, const std::string& device, std::int64_t from,
                                             std::int64_t to) {
    // AVG and COUNT(column) skip NULLs, so each average has its own count beside it; averages of
    // several hours must be weighted by that count, not by sample_count. A sample with a drop rate
    // of 50 or more counts as an outage, one with NULL does not.
    return insert_range(db,
        "INSERT OR IGNORE INTO telemetry_hourly (device_id, bucket_ts, sample_count, avg_download, "
        "max_download, avg_upload, max_upload, avg_latency, min_latency, max_latency, avg_drop_rate, "
        "max_drop_rate, avg_power, avg_satellites, avg_obstruction, max_obstruction, outage_count, "
        "download_count, upload_count, latency_count, drop_rate_count, power_count, satellites_count) "
        "SELECT device_id, (timestamp / 3600000) * 3600000, COUNT(*), AVG(download), MAX(download), "
        "AVG(upload), MAX(upload), AVG(latency), MIN(latency), MAX(latency), AVG(drop_rate), "
        "MAX(drop_rate), AVG(power), AVG(satellites), AVG(obstruction), MAX(obstruction), "
        "SUM(CASE WHEN drop_rate >= 50.0 THEN 1 ELSE 0 END), COUNT(download), COUNT(upload), COUNT(latency), "
        "COUNT(drop_rate), COUNT(power), COUNT(satellites) "
        "FROM telemetry_samples WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp < ?3 "
        "GROUP BY device_id, (timestamp / 3600000)",
        device, from, to);
}

// Writes one row per target and hour. Latencies come from successful pings alone, so an hour of
// failures gets NULL latencies and a success_rate of 0. The rate is a fraction: 45 successes in 60
// pings give 0.75, and without the cast to REAL the integer division would give 0. MAX(service)
// and MAX(location) pick one label per group and prefer any text to NULL.
Result<std::int64_t> insert_hourly_pings(Database& db, const std::string& device, std::int64_t from,
                                         std::int64_t to) {
    return insert_range(db,
        "INSERT OR IGNORE INTO ping_hourly (device_id, bucket_ts, target_key, service, location, "
        "avg_latency_ms, min_latency_ms, max_latency_ms, success_rate, sample_count) "
        "SELECT device_id, (timestamp / 3600000) * 3600000, target_key, MAX(service), MAX(location), "
        "AVG(CASE WHEN success = 1 THEN latency_ms END), MIN(CASE WHEN success = 1 THEN latency_ms END), "
        "MAX(CASE WHEN success = 1 THEN latency_ms END), "
        "CAST(SUM(CASE WHEN success = 1 THEN 1 ELSE 0 END) AS REAL) / COUNT(*), COUNT(*) "
        "FROM ping_samples WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp < ?3 "
        "GROUP BY device_id, (timestamp / 3600000), target_key",
        device, from, to);
}

Result<void> fill_p95_latency(Database& db, const std::string& device, std::int64_t bucket, P95Texts texts) {
    auto c = db.lock();
    const std::int64_t end = bucket + hour_ms;
    std::int64_t n = 0;
    {
        auto st = c.cached(
            "SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1 AND timestamp >= ?2 "
            "AND timestamp < ?3 AND latency IS NOT NULL AND latency > 0");
        // A failed count is not reported: n stays 0 and the function ends as if there were no
        // samples.
        if (st && st->bind_all(device, bucket, end)) {
            auto row = st->step();
            if (row && *row)
                if (auto v = st->col_i64(0)) n = *v;
        }
    }
    // With no positive latency the bucket keeps its NULL and will be listed again by
    // hourly_buckets_without_p95.
    if (n < 1) return {};
    // Cutting off the fraction gives a zero-based rank in the sorted latencies: 50 samples give
    // 47, the 48th smallest, and 10 give 9, the largest. A single sample gives 0. The offset stays
    // below n, so a row is there to be read.
    auto offset = static_cast<std::int64_t>(static_cast<double>(n) * 0.95);
    std::optional<double> p95;
    {
        auto st = c.cached(
            "SELECT latency FROM telemetry_samples WHERE device_id = ?1 AND timestamp >= ?2 "
            "AND timestamp < ?3 AND latency IS NOT NULL AND latency > 0 "
            "ORDER BY latency ASC LIMIT 1 OFFSET ?4");
        Result<void> r = st ? st->bind_all(device, bucket, end, offset) : fail(st.error());
        if (!r) return fail(texts.query + r.error());
        auto row = st->step();
        if (!row) return fail(texts.query + row.error());
        if (!*row) return {};
        auto v = st->col_opt_f64(0);
        if (!v) return fail(texts.query + v.error());
        p95 = *v;
    }
    if (!p95) return {};
    // The NULL test keeps a percentile that is already stored. If the bucket row does not exist,
    // nothing is updated and the call still succeeds.
    Result<void> r = c.run(
        "UPDATE telemetry_hourly SET p95_latency = ?3 WHERE device_id = ?1 AND bucket_ts = ?2 "
        "AND p95_latency IS NULL", device, bucket, *p95);
    if (!r) return fail(texts.update + r.error());
    return {};
}

// A row exactly at `before` stays. The delete is one statement under one lock, unlike the batched
// one in the retention cleanup.
Result<void> prune_router_metrics(Database& db, std::int64_t before) {
    auto c = db.lock();
    return c.run("DELETE FROM router_metrics WHERE timestamp < ?1", before);
}

// The value is stored as text, hence the cast; text that is not a number gives 0 as well.
std::int64_t read_backfill_floor(Database& db) {
    auto c = db.lock();
    auto st = c.cached("SELECT CAST(value AS INTEGER) FROM app_meta WHERE key = ?1");
    if (!st || !st->bind_all(floor_key)) return 0;
    auto row = st->step();
    if (!row || !*row) return 0;
    auto v = st->col_opt_i64(0);
    return v && *v ? **v : 0;
}

Result<void> write_backfill_floor(Database& db, std::int64_t now) {
    auto c = db.lock();
    return c.run(
        "INSERT INTO app_meta (key, value) VALUES (?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value", floor_key, std::to_string(now));
}

// Hops from device to device along the index on (device_id, timestamp) instead of reading all
// rows. The first probe uses >= and the following ones > the last id, so no device comes twice.
// With devices a and b the probes answer a, b and then nothing, which ends the loop.
Result<std::vector<DeviceSpan>> telemetry_device_spans(Database& db, std::int64_t since) {
    std::vector<DeviceSpan> out;
    auto device = probe<std::string>(db,
        "SELECT device_id FROM telemetry_samples WHERE device_id >= ?1 ORDER BY device_id LIMIT 1", std::string());
    while (device && *device) {
        const std::string id = **device;
        auto first = first_sample_at_or_after(db, id, since);
        if (!first) return fail(first.error());
        // A device without samples since `since` is skipped. For the others the last sample needs
        // no lower bound, as it cannot be older than the first one just found.
        if (*first) {
            auto last = probe<std::int64_t>(db,
                "SELECT timestamp FROM telemetry_samples WHERE device_id = ?1 ORDER BY timestamp DESC LIMIT 1", id);
            if (!last) return fail(last.error());
            if (*last) out.emplace_back(id, **first, **last);
        }
        device = probe<std::string>(db,
            "SELECT device_id FROM telemetry_samples WHERE device_id > ?1 ORDER BY device_id LIMIT 1", id);
    }
    // The loop also ends when a probe fails; this check keeps a partial list from passing as
    // complete.
    if (!device) return fail(device.error());
    return out;
}

Result<std::optional<std::int64_t>> first_sample_at_or_after(Database& db, const std::string& device,
                                                             std::int64_t from) {
    return probe<std::int64_t>(db,
        "SELECT timestamp FROM telemetry_samples WHERE device_id = ?1 AND timestamp >= ?2 "
        "ORDER BY timestamp ASC LIMIT 1", device, from);
}

// Compares the start of the hour with `since`: for 7,500,000 the bucket 7,200,000 is left out
// although part of it lies later. Pass the start of an hour to include that hour. The limit
// applies across all devices together.
Result<std::vector<std::pair<std::string, std::int64_t>>> hourly_buckets_without_p95(Database& db,
                                                                                     std::int64_t since) {
    auto c = db.lock();
    auto st = c.cached(
        "SELECT device_id, bucket_ts FROM telemetry_hourly WHERE p95_latency IS NULL "
        "AND bucket_ts >= ?1 ORDER BY bucket_ts ASC LIMIT 10000");
    Result<void> r = st ? st->bind_all(since) : fail(st.error());
    if (!r) return fail(r.error());
    return collect_rows(*st, map_device_bucket_row);
}

}  // namespace store
