#include "store/charts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "store/columns.hpp"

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

// SQLite's AVG: the values summed as doubles in the order read, over their count. A roll-up
// row adds its mean times the number of samples it is over, so each sample weighs alike.
struct Mean {
    double sum = 0;
    std::int64_t n = 0;
    std::optional<double> value() const { return n > 0 ? std::optional<double>(sum / static_cast<double>(n)) : std::nullopt; }
};

// One bucket's aggregates, fed in time order.
struct Bucket {
    Mean means[6];  // download, upload, latency, drop_rate, power, satellites
    std::optional<double> lowest, highest;  // latency; the first of equal values stays

    void low_high(double lo, double hi) {
        if (!lowest || lo < *lowest) lowest = lo;
        if (!highest || hi > *highest) highest = hi;
    }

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

// The chart's buckets, reached in ascending time (one span after the other).
class Buckets {
public:
    explicit Buckets(std::int64_t bucket_ms) : bucket_ms_(bucket_ms) {}

    Bucket& at(std::int64_t ts) {
        const std::int64_t start = ts / bucket_ms_ * bucket_ms_;
        if (!current_ || start != *current_) {
            if (current_) out_.push_back(bucket_.point(*current_));
            bucket_ = Bucket{};
            current_ = start;
        }
        return bucket_;
    }

    std::vector<ChartPoint> finish() {
        if (current_) out_.push_back(bucket_.point(*current_));
        current_.reset();
        return std::move(out_);
    }

private:
    std::int64_t bucket_ms_;
    std::vector<ChartPoint> out_;
    Bucket bucket_;
    std::optional<std::int64_t> current_;
};

// Adds the samples of [from_ms, to_ms] in one pass over the rows in index order, which reach
// each bucket in turn. False when a value is not a plain number (text or blob, where SQLite's
// own conversions apply): the grouped statement answers those.
bool add_samples(Conn& c, Buckets& buckets, const std::string& device_id, std::int64_t from_ms, std::int64_t to_ms) {
    auto st = c.cached(
        "SELECT timestamp, download, upload, latency, drop_rate, power, satellites FROM telemetry_samples "
        "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 ORDER BY timestamp ASC");
    if (!st || !st->bind_all(device_id, from_ms, to_ms)) return false;
    sqlite3_stmt* s = st->get();
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_INTEGER) return false;
        Bucket& bucket = buckets.at(sqlite3_column_int64(s, 0));
        for (int i = 0; i < 6; ++i) {
            double v;
            switch (sqlite3_column_type(s, i + 1)) {
                case SQLITE_NULL: continue;
                case SQLITE_INTEGER: v = static_cast<double>(sqlite3_column_int64(s, i + 1)); break;
                case SQLITE_FLOAT: v = sqlite3_column_double(s, i + 1); break;
                default: return false;
            }
            bucket.means[i].sum += v;
            ++bucket.means[i].n;
            if (i == 2) bucket.low_high(v, v);
        }
    }
}

// ---- roll-ups

struct RollupTable {
    std::int64_t size_ms;
    const char* span_sql;  // ?1 device: first and last bucket start
    // ?1 device, [?2, ?3): bucket, sample count, six means, lowest and highest latency, then
    // how many samples each mean is over
    const char* rows_sql;
};

constexpr RollupTable kHourly{
    3'600'000,
    "SELECT (SELECT MIN(bucket_ts) FROM telemetry_hourly WHERE device_id = ?1), "
    "(SELECT MAX(bucket_ts) FROM telemetry_hourly WHERE device_id = ?1)",
    "SELECT bucket_ts, sample_count, avg_download, avg_upload, avg_latency, avg_drop_rate, avg_power, "
    "avg_satellites, min_latency, max_latency, download_count, upload_count, latency_count, drop_rate_count, "
    "power_count, satellites_count FROM telemetry_hourly "
    "WHERE device_id = ?1 AND bucket_ts >= ?2 AND bucket_ts < ?3 ORDER BY bucket_ts"};
constexpr RollupTable kFiveMinutes{
    300'000,
    "SELECT (SELECT MIN(bucket_ts) FROM telemetry_5min WHERE device_id = ?1), "
    "(SELECT MAX(bucket_ts) FROM telemetry_5min WHERE device_id = ?1)",
    "SELECT bucket_ts, sample_count, avg_download, avg_upload, avg_latency, avg_drop_rate, avg_power, "
    "avg_satellites, min_latency, max_latency, download_count, upload_count, latency_count, drop_rate_count, "
    "power_count, satellites_count FROM telemetry_5min "
    "WHERE device_id = ?1 AND bucket_ts >= ?2 AND bucket_ts < ?3 ORDER BY bucket_ts"};

// A roll-up table and the span [first, end) its rows cover for one dish.
struct Level {
    const RollupTable* table;
    std::int64_t first = 0, end = 0;
};

// Adds the roll-up rows of [from_ms, to_ms); false when a row cannot be read as written.
bool add_rollups(Conn& c, Buckets& buckets, const RollupTable& table, const std::string& device_id,
                 std::int64_t from_ms, std::int64_t to_ms) {
    auto st = c.cached(table.rows_sql);
    if (!st || !st->bind_all(device_id, from_ms, to_ms)) return false;
    for (;;) {
        auto row = st->step();
        if (!row) return false;
        if (!*row) return true;
        auto ts = st->col_i64(0);
        auto count = st->col_i64(1);
        if (!ts || !count) return false;
        if (*count <= 0) continue;
        Bucket& bucket = buckets.at(*ts);
        for (int i = 0; i < 6; ++i) {
            auto v = st->col_opt_f64(i + 2);
            auto n = st->col_opt_i64(i + 10);
            if (!v || !n) return false;
            // Rows rolled up before the counts were kept: every sample is taken to hold the measure.
            const std::int64_t weight = n->value_or(*count);
            if (!*v || weight <= 0) continue;
            bucket.means[i].sum += **v * static_cast<double>(weight);
            bucket.means[i].n += weight;
        }
        auto lo = st->col_opt_f64(8);
        auto hi = st->col_opt_f64(9);
        if (!lo || !hi) return false;
        if (*lo && *hi) bucket.low_high(**lo, **hi);
    }
}

std::int64_t ceil_to(std::int64_t v, std::int64_t step) { return (v + step - 1) / step * step; }

// Adds [from_ms, to_ms) from the coarsest level whose whole buckets lie inside it and inside
// what that level covers, and the rest around them from the finer levels; raw samples last.
bool add_span(Conn& c, Buckets& buckets, std::span<const Level> levels, const std::string& device_id,
              std::int64_t from_ms, std::int64_t to_ms) {
    if (from_ms >= to_ms) return true;
    if (levels.empty()) return add_samples(c, buckets, device_id, from_ms, to_ms - 1);
    const Level& level = levels.front();
    const std::int64_t size = level.table->size_ms;
    const std::int64_t inner_from = std::max(ceil_to(from_ms, size), level.first);
    const std::int64_t inner_to = std::min(to_ms / size * size, level.end);
    const auto finer = levels.subspan(1);
    if (inner_from >= inner_to) return add_span(c, buckets, finer, device_id, from_ms, to_ms);
    return add_span(c, buckets, finer, device_id, from_ms, inner_from) &&
           add_rollups(c, buckets, *level.table, device_id, inner_from, inner_to) &&
           add_span(c, buckets, finer, device_id, inner_to, to_ms);
}

// Buckets that are whole hours or whole five-minute spans, from the roll-up tables: each of
// their rows stands for the samples of its span, so the answer is the raw one (each mean
// weighted by the samples it is over, the lowest and highest as they were) from a fraction of the
// rows. Where the roll-ups stop (the newest buckets, written when they end) or do not reach,
// and at range ends inside a roll-up's span, the raw samples answer. Nothing when the bucket
// is not such a multiple or a row is not readable as written.
std::optional<std::vector<ChartPoint>> rollup_buckets(Conn& c, const std::string& device_id, std::int64_t from_ms,
                                                      std::int64_t to_ms, std::int64_t bucket_ms) {
    if (bucket_ms <= 0 || bucket_ms % kFiveMinutes.size_ms != 0 || from_ms < 0 || to_ms < from_ms ||
        to_ms == std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    std::vector<Level> levels;
    for (const RollupTable* table : {&kHourly, &kFiveMinutes}) {
        if (bucket_ms % table->size_ms != 0) continue;
        auto st = c.cached(table->span_sql);
        if (!st || !st->bind_all(device_id)) return std::nullopt;
        auto row = st->step();
        if (!row || !*row) return std::nullopt;
        auto first = st->col_opt_i64(0);
        auto last = st->col_opt_i64(1);
        if (!first || !last) return std::nullopt;
        if (*first && *last) levels.push_back({table, **first, **last + table->size_ms});
    }
    if (levels.empty()) return std::nullopt;
    Buckets buckets(bucket_ms);
    if (!add_span(c, buckets, levels, device_id, from_ms, to_ms + 1)) return std::nullopt;
    return buckets.finish();
}

}  // namespace

Result<std::vector<ChartPoint>> query_chart_backfill_bucketed(Database& db, const std::string& device_id,
                                                              std::int64_t from_ms, std::int64_t to_ms,
                                                              std::int64_t bucket_ms) {
    Conn c = db.read();
    if (auto points = rollup_buckets(c, device_id, from_ms, to_ms, bucket_ms)) return std::move(*points);
    // The grouped statement sorts every row by its bucket; the rows already come in bucket
    // order from the index, so one pass gives the same buckets and the same sums. A bucket
    // size below one (NULL or negative buckets) stays with the statement.
    if (bucket_ms > 0) {
        Buckets buckets(bucket_ms);
        if (add_samples(c, buckets, device_id, from_ms, to_ms)) return buckets.finish();
    }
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

ColumnsText chart_points_columns(const std::vector<ChartPoint>& points) {
    static constexpr std::string_view names[] = {"timestamp", "download",   "upload",     "latency",   "dropRate",
                                                 "power",     "satellites", "latencyMin", "latencyMax"};
    ColumnsText out(names, points.size());
    for (const ChartPoint& p : points) {
        out.integer(0, p.timestamp);
        std::size_t col = 1;
        for (const auto& series : kChartSeries) out.number(col++, p.*series.second);
    }
    return out;
}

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
