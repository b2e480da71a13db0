/*
 * Builds one chart series for a device and time range by joining five-minute aggregates with raw
 * samples, and returns it as JSON text. Buckets of five minutes or more start from the aggregates
 * and ask for raw samples only after the last aggregated bucket. Finer or unbucketed requests
 * start from raw samples and read aggregates only when the beginning of the range is missing. In
 * both cases the older part goes first, so nothing is sorted after the join. The first query that
 * fails ends the call with its error and no partial series.
 */
#include "store/archive.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "store/charts.hpp"

namespace store {

namespace {

constexpr std::int64_t five_minutes_ms = 300'000;

// Range ends near the limits of the type must not wrap around.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // Plain signed addition would be undefined on overflow. A sum can only pass the upper limit
    // when b is positive, so the sign of b picks the end to clamp to.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

// Runs one statement over telemetry_5min with ?1 device, ?2 from, ?3 to (and ?4 bucket
// when given).
Result<std::vector<ChartPoint>> read_five_minute_rows(Database& db, const char* sql, const std::string& device_id,
                                                      std::int64_t from_ms, std::int64_t to_ms,
                                                      const std::int64_t* bucket_ms) {
    // The connection lives until this helper returns, so it is released before the caller starts
    // its raw query.
    Conn c = db.read();
    auto st = c.cached(sql);
    if (!st) return fail("Prepare failed: " + st.error());
    auto b = bucket_ms ? st->bind_all(device_id, from_ms, to_ms, *bucket_ms) : st->bind_all(device_id, from_ms, to_ms);
    if (!b) return fail("Query failed: " + b.error());
    auto rows = collect_rows(*st, map_chart_bucket_row);
    if (!rows) return fail("Row mapping failed: " + rows.error());
    return std::move(*rows);
}

}  // namespace

Result<std::string> query_chart_archive(Database& db, const std::string& device_id, std::int64_t from_ms,
                                        std::int64_t to_ms, std::int64_t bucket_ms) {
    std::vector<ChartPoint> points;
    if (bucket_ms >= five_minutes_ms) {
        // Re-bucket the five-minute rows, then fill what they do not cover yet from raw samples.
        auto agg = read_five_minute_rows(
            db,
            "SELECT (bucket_ts / ?4) * ?4 AS timestamp, AVG(avg_download), AVG(avg_upload), AVG(avg_latency), "
            "AVG(avg_drop_rate), AVG(avg_power), AVG(avg_satellites), MIN(min_latency), MAX(max_latency) "
            "FROM telemetry_5min WHERE device_id = ?1 AND bucket_ts >= ?2 AND bucket_ts < ?3 "
            "GROUP BY timestamp ORDER BY timestamp",
            device_id, from_ms, to_ms, &bucket_ms);
        if (!agg) return fail(agg.error());
        points = std::move(*agg);
        // The last aggregated bucket counts as covered for its full width. With a bucket of 600000
        // and a last point at 1200000, raw samples start at 1800000.
        const std::int64_t tail_start = points.empty() ? from_ms : saturating_add(points.back().timestamp, bucket_ms);
        if (tail_start < to_ms) {
            auto raw = query_chart_backfill_bucketed(db, device_id, std::max(tail_start, from_ms), to_ms, bucket_ms);
            if (!raw) return fail(raw.error());
            points.insert(points.end(), raw->begin(), raw->end());
        }
    } else {
        auto raw = bucket_ms <= 0 ? query_chart_backfill(db, device_id, from_ms, to_ms)
                                  : query_chart_backfill_bucketed(db, device_id, from_ms, to_ms, bucket_ms);
        if (!raw) return fail(raw.error());
        // The first raw point may lie one bucket after from_ms, and at least one second.
        // Unbucketed with from_ms 10000, a first point at 11000 passes and one at 11001 calls for
        // the fill.
        const bool reaches_start =
            !raw->empty() && raw->front().timestamp <= saturating_add(from_ms, std::max<std::int64_t>(bucket_ms, 1000));
        if (reaches_start) {
            points = std::move(*raw);
        } else {
            // With a first raw point at 700000, the row of bucket 600000 is still selected, but
            // its middle stamp 750000 is then dropped. Without raw points the aggregates serve the
            // whole range.
            const std::int64_t gap_end = raw->empty() ? to_ms : raw->front().timestamp;
            auto fill = read_five_minute_rows(
                db,
                "SELECT bucket_ts + 150000 AS timestamp, avg_download, avg_upload, avg_latency, avg_drop_rate, "
                "avg_power, avg_satellites, min_latency, max_latency "
                "FROM telemetry_5min WHERE device_id = ?1 AND bucket_ts >= ?2 AND bucket_ts < ?3 ORDER BY bucket_ts",
                device_id, from_ms, gap_end, nullptr);
            if (!fill) return fail(fill.error());
            points = std::move(*fill);
            // A five-minute point stamped at its middle can land on or after the first raw
            // point; charts need ascending time, so such a point gives way to the raw data.
            if (!raw->empty())
                std::erase_if(points, [&](const ChartPoint& p) { return p.timestamp >= gap_end; });
            points.insert(points.end(), raw->begin(), raw->end());
        }
    }
    return write_chart_points_json(points);
}

}  // namespace store
