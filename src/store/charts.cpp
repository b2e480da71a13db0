#include "store/charts.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace store {

Result<ChartPoint> map_chart_point_row(const Stmt& row) {
    ChartPoint p;
    auto ts = row.col_i64(0);
    if (!ts) return fail(ts.error());
    p.timestamp = *ts;
    std::optional<double>* floats[] = {&p.download, &p.upload, &p.latency, &p.drop_rate, &p.power};
    for (int i = 0; i < 5; ++i) {
        auto v = row.col_opt_f64(i + 1);
        if (!v) return fail(v.error());
        *floats[i] = *v;
    }
    auto sats = row.col_opt_i64(6);
    if (!sats) return fail(sats.error());
    if (*sats) p.satellites = static_cast<double>(**sats);
    return p;
}

Result<ChartPoint> map_chart_bucket_row(const Stmt& row) {
    ChartPoint p;
    auto ts = row.col_i64(0);
    if (!ts) return fail(ts.error());
    p.timestamp = *ts;
    std::optional<double>* floats[] = {&p.download, &p.upload,     &p.latency,     &p.drop_rate,
                                       &p.power,    &p.satellites, &p.latency_min, &p.latency_max};
    for (int i = 0; i < 8; ++i) {
        auto v = row.col_opt_f64(i + 1);
        if (!v) return fail(v.error());
        *floats[i] = *v;
    }
    return p;
}

Result<std::vector<ChartPoint>> query_chart_backfill(Database& db, const std::string& device_id, std::int64_t from_ms,
                                                     std::int64_t to_ms) {
    Conn c = db.read();
    auto st = c.cached(
        "SELECT timestamp, download, upload, latency, drop_rate, power, satellites FROM telemetry_samples "
        "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 ORDER BY timestamp ASC");
    if (!st) return fail("Prepare chart backfill failed: " + st.error());
    if (auto b = st->bind_all(device_id, from_ms, to_ms); !b) return fail("Chart backfill query failed: " + b.error());
    auto rows = collect_rows(*st, map_chart_point_row);
    if (!rows) return fail("Chart backfill row collection failed: " + rows.error());
    return std::move(*rows);
}

namespace {

constexpr const char* kBucketedSql =
    "SELECT (timestamp / ?4) * ?4 AS bucket_ts, AVG(download), AVG(upload), AVG(latency), AVG(drop_rate), "
    "AVG(power), AVG(satellites), MIN(latency), MAX(latency) FROM telemetry_samples "
    "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 GROUP BY bucket_ts ORDER BY bucket_ts ASC";

Result<std::vector<ChartPoint>> grouped_buckets(Conn& c, const std::string& device_id, std::int64_t from_ms,
                                               std::int64_t to_ms, std::int64_t bucket_ms) {
    auto st = c.cached(kBucketedSql);
    if (!st) return fail("Prepare bucketed backfill failed: " + st.error());
    if (auto b = st->bind_all(device_id, from_ms, to_ms, bucket_ms); !b)
        return fail("Bucketed backfill query failed: " + b.error());
    auto rows = collect_rows(*st, map_chart_bucket_row);
    if (!rows) return fail("Bucketed backfill row collection failed: " + rows.error());
    return std::move(*rows);
}

// SQLite's AVG: the values summed as doubles in the order read, over their count.
struct Mean {
    double sum = 0;
    std::int64_t n = 0;
    std::optional<double> value() const { return n > 0 ? std::optional<double>(sum / static_cast<double>(n)) : std::nullopt; }
};

// One bucket's aggregates, fed in index order as the grouped statement feeds them.
struct Bucket {
    Mean means[6];  // download, upload, latency, drop_rate, power, satellites
    std::optional<double> lowest, highest;  // latency; the first of equal values stays

    ChartPoint point(std::int64_t ts) const {
        ChartPoint p;
        p.timestamp = ts;
        std::optional<double>* out[] = {&p.download, &p.upload, &p.latency, &p.drop_rate, &p.power, &p.satellites};
        for (int i = 0; i < 6; ++i) *out[i] = means[i].value();
        p.latency_min = lowest;
        p.latency_max = highest;
        return p;
    }
};

// The buckets in one pass over the rows in index order, which reach each bucket in turn.
// Answers nothing when a value is not a plain number (text or blob, where SQLite's own
// conversions apply): the grouped statement answers those.
std::optional<std::vector<ChartPoint>> one_pass_buckets(Conn& c, const std::string& device_id, std::int64_t from_ms,
                                                        std::int64_t to_ms, std::int64_t bucket_ms) {
    auto st = c.cached(
        "SELECT timestamp, download, upload, latency, drop_rate, power, satellites FROM telemetry_samples "
        "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 ORDER BY timestamp ASC");
    if (!st || !st->bind_all(device_id, from_ms, to_ms)) return std::nullopt;
    sqlite3_stmt* s = st->get();
    std::vector<ChartPoint> out;
    Bucket bucket;
    std::optional<std::int64_t> current;
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_INTEGER) return std::nullopt;
        const std::int64_t ts = sqlite3_column_int64(s, 0) / bucket_ms * bucket_ms;
        if (!current || ts != *current) {
            if (current) out.push_back(bucket.point(*current));
            bucket = Bucket{};
            current = ts;
        }
        for (int i = 0; i < 6; ++i) {
            double v;
            switch (sqlite3_column_type(s, i + 1)) {
                case SQLITE_NULL: continue;
                case SQLITE_INTEGER: v = static_cast<double>(sqlite3_column_int64(s, i + 1)); break;
                case SQLITE_FLOAT: v = sqlite3_column_double(s, i + 1); break;
                default: return std::nullopt;
            }
            bucket.means[i].sum += v;
            ++bucket.means[i].n;
            if (i == 2) {
                if (!bucket.lowest || v < *bucket.lowest) bucket.lowest = v;
                if (!bucket.highest || v > *bucket.highest) bucket.highest = v;
            }
        }
    }
    if (current) out.push_back(bucket.point(*current));
    return out;
}

}  // namespace

Result<std::vector<ChartPoint>> query_chart_backfill_bucketed(Database& db, const std::string& device_id,
                                                              std::int64_t from_ms, std::int64_t to_ms,
                                                              std::int64_t bucket_ms) {
    Conn c = db.read();
    // The grouped statement sorts every row by its bucket; the rows already come in bucket
    // order from the index, so one pass gives the same buckets and the same sums. A bucket
    // size below one (NULL or negative buckets) stays with the statement.
    if (bucket_ms > 0)
        if (auto points = one_pass_buckets(c, device_id, from_ms, to_ms, bucket_ms)) return std::move(*points);
    return grouped_buckets(c, device_id, from_ms, to_ms, bucket_ms);
}

void append_json_number(std::string& out, std::optional<double> v) {
    if (!v || !std::isfinite(*v)) {
        out += "null";
        return;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);
    std::string_view s(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
    out += s;
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

namespace {
// The members after the timestamp, in the order written, each key behind its comma.
constexpr std::pair<std::string_view, std::optional<double> ChartPoint::*> kChartSeries[] = {
    {",\"download\":", &ChartPoint::download},      {",\"upload\":", &ChartPoint::upload},
    {",\"latency\":", &ChartPoint::latency},        {",\"dropRate\":", &ChartPoint::drop_rate},
    {",\"power\":", &ChartPoint::power},            {",\"satellites\":", &ChartPoint::satellites},
    {",\"latencyMin\":", &ChartPoint::latency_min}, {",\"latencyMax\":", &ChartPoint::latency_max},
};
}  // namespace

std::string write_chart_points_json(const std::vector<ChartPoint>& points) {
    std::string out;
    out.reserve(128);
    out += '[';
    bool first = true;
    for (const ChartPoint& p : points) {
        if (!first) out += ',';
        first = false;
        out += "{\"timestamp\":";
        out += std::to_string(p.timestamp);
        for (const auto& [key, member] : kChartSeries) {
            out += key;
            append_json_number(out, p.*member);
        }
        out += '}';
    }
    out += ']';
    return out;
}

}  // namespace store
