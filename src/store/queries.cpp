#include "store/queries.hpp"

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "store/charts.hpp"
#include "store/json_out.hpp"
#include "store/sessions.hpp"

namespace store {

namespace {

// ---------------------------------------------------------------- column reading

template <class T>
Result<void> take(Result<T> value, T& out) {
    if (!value) return fail(value.error());
    out = std::move(*value);
    return {};
}
Result<void> read_col(const Stmt& r, int col, std::int64_t& out) { return take(r.col_i64(col), out); }
Result<void> read_col(const Stmt& r, int col, std::optional<std::int64_t>& out) { return take(r.col_opt_i64(col), out); }
Result<void> read_col(const Stmt& r, int col, std::optional<double>& out) { return take(r.col_opt_f64(col), out); }
Result<void> read_col(const Stmt& r, int col, std::string& out) { return take(r.col_text(col), out); }
Result<void> read_col(const Stmt& r, int col, std::optional<std::string>& out) { return take(r.col_opt_text(col), out); }

// Reads columns 0, 1, ... into `fields` in order; stops at the first failure.
template <class... Ts>
Result<void> read_cols(const Stmt& r, Ts&... fields) {
    int col = 0;
    Result<void> res;
    ((res = res ? read_col(r, col++, fields) : res), ...);
    return res;
}

// ---------------------------------------------------------------- JSON writing

// Writes one object's members straight into the answer's buffer.
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out) : out_(out) {}
    ~ObjectWriter() { out_ += first_ ? "{}" : "}"; }

    void member(const char* key, std::int64_t v) {
        open(key);
        out_ += std::to_string(v);
    }
    void member(const char* key, const std::optional<std::int64_t>& v) {
        open(key);
        out_ += v ? std::to_string(*v) : "null";
    }
    void member(const char* key, const std::optional<double>& v) {
        open(key);
        append_json_number(out_, v);
    }
    void member(const char* key, const std::string& v) {
        open(key);
        base::append_json_string(out_, v);
    }
    void member(const char* key, const std::optional<std::string>& v) {
        open(key);
        if (v)
            base::append_json_string(out_, *v);
        else
            out_ += "null";
    }
    void member(const char* key, bool v) {
        open(key);
        out_ += v ? "true" : "false";
    }

private:
    void open(const char* key) {
        out_ += first_ ? "{\"" : ",\"";
        first_ = false;
        out_ += key;
        out_ += "\":";
    }
    std::string& out_;
    bool first_ = true;
};

template <class T, class F>
std::string write_array(const std::vector<T>& rows, F&& write_one) {
    std::string out;
    // Sized once from the first row: growing a buffer of many megabytes step by step costs
    // more than writing it.
    if (!rows.empty()) {
        std::string first;
        {
            ObjectWriter w(first);
            write_one(w, rows.front());
        }
        out.reserve((first.size() + 1) * rows.size() * 9 / 8 + 2);
    }
    out += '[';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) out += ',';
        ObjectWriter w(out);
        write_one(w, rows[i]);
    }
    out += ']';
    return out;
}

// Binds ?1.. and collects the rows; the failure texts name the step.
struct Prefixes {
    const char* prepare;
    const char* query;
    const char* rows;
};

template <class F, class... Binds>
auto run_query(Conn& c, const char* sql, const Prefixes& p, F&& map, const Binds&... binds)
    -> Result<std::vector<typename std::invoke_result_t<F, Stmt&>::value_type>> {
    auto st = c.cached(sql);
    if (!st) return fail(p.prepare + st.error());
    if (auto b = st->bind_all(binds...); !b) return fail(p.query + b.error());
    auto rows = collect_rows(*st, map);
    if (!rows) return fail(p.rows + rows.error());
    return std::move(*rows);
}

// Runs the query with the connection's lock held, then writes the rows with `write` after
// releasing it.
template <class F, class W, class... Binds>
Result<std::string> query_json(Database& db, const char* sql, const Prefixes& p, F&& map, W&& write,
                               const Binds&... binds) {
    auto rows = [&] {
        Conn c = db.lock();
        return run_query(c, sql, p, map, binds...);
    }();
    if (!rows) return fail(rows.error());
    return write(*rows);
}

constexpr Prefixes kRangePrefixes{"Prepare failed: ", "Query failed: ", "Row mapping failed: "};

}  // namespace


// ---------------------------------------------------------------- row readers

Result<TelemetryRow> map_telemetry_row(const Stmt& row) {
    TelemetryRow t;
    auto r = read_cols(row, t.id, t.timestamp, t.device_id, t.session_id, t.download, t.upload, t.latency, t.drop_rate,
                       t.power, t.satellites, t.obstruction, t.gps_lat, t.gps_lon, t.gps_alt);
    if (!r) return fail(r.error());
    return t;
}

Result<RouterMetricsPoint> map_router_metrics_row(const Stmt& row) {
    RouterMetricsPoint m;
    auto r = read_cols(row, m.timestamp, m.dish_latency, m.pop_latency, m.pop_ipv6_latency, m.internet_latency,
                       m.dish_drop, m.pop_drop, m.pop_ipv6_drop, m.internet_drop);
    if (!r) return fail(r.error());
    return m;
}

Result<PingSampleRow> map_ping_sample_row(const Stmt& row) {
    PingSampleRow p;
    auto r = read_cols(row, p.id, p.timestamp, p.device_id, p.session_id, p.address, p.target_key, p.service,
                       p.location, p.latency_ms);
    if (!r) return fail(r.error());
    auto success = row.col_i32(9);
    if (!success) return fail(success.error());
    p.success = *success != 0;
    return p;
}

Result<PingBucket> map_ping_bucket_row(const Stmt& row) {
    PingBucket b;
    auto r = read_cols(row, b.bucket_ts, b.target_key, b.service, b.location, b.avg_latency_ms, b.success_count,
                       b.total_count);
    if (!r) return fail(r.error());
    return b;
}

namespace {
// A free-form object per row (keys in byte order: routerJson, then timestamp); the stored
// text is handed on unparsed.
Result<nlohmann::json> map_router_snapshot_row(const Stmt& row) {
    auto ts = row.col_i64(0);
    if (!ts) return fail(ts.error());
    auto text = row.col_text(1);
    if (!text) return fail(text.error());
    nlohmann::json o;
    o["timestamp"] = *ts;
    o["routerJson"] = std::move(*text);
    return o;
}
}  // namespace

// ---------------------------------------------------------------- writers

std::string write_telemetry_rows_json(const std::vector<TelemetryRow>& rows) {
    return write_array(rows, [](ObjectWriter& w, const TelemetryRow& t) {
        w.member("id", t.id);
        w.member("timestamp", t.timestamp);
        w.member("deviceId", t.device_id);
        w.member("sessionId", t.session_id);
        w.member("download", t.download);
        w.member("upload", t.upload);
        w.member("latency", t.latency);
        w.member("dropRate", t.drop_rate);
        w.member("power", t.power);
        w.member("satellites", t.satellites);
        w.member("obstruction", t.obstruction);
        w.member("gpsLat", t.gps_lat);
        w.member("gpsLon", t.gps_lon);
        w.member("gpsAlt", t.gps_alt);
    });
}

std::string write_router_metrics_json(const std::vector<RouterMetricsPoint>& rows) {
    return write_array(rows, [](ObjectWriter& w, const RouterMetricsPoint& m) {
        w.member("timestamp", m.timestamp);
        w.member("dishLatency", m.dish_latency);
        w.member("popLatency", m.pop_latency);
        w.member("popIpv6Latency", m.pop_ipv6_latency);
        w.member("internetLatency", m.internet_latency);
        w.member("dishDrop", m.dish_drop);
        w.member("popDrop", m.pop_drop);
        w.member("popIpv6Drop", m.pop_ipv6_drop);
        w.member("internetDrop", m.internet_drop);
    });
}

std::string write_ping_samples_json(const std::vector<PingSampleRow>& rows) {
    return write_array(rows, [](ObjectWriter& w, const PingSampleRow& p) {
        w.member("id", p.id);
        w.member("timestamp", p.timestamp);
        w.member("deviceId", p.device_id);
        w.member("sessionId", p.session_id);
        w.member("address", p.address);
        w.member("targetKey", p.target_key);
        w.member("service", p.service);
        w.member("location", p.location);
        w.member("latencyMs", p.latency_ms);
        w.member("success", p.success);
    });
}

std::string write_ping_buckets_json(const std::vector<PingBucket>& rows) {
    return write_array(rows, [](ObjectWriter& w, const PingBucket& b) {
        w.member("bucketTs", b.bucket_ts);
        w.member("targetKey", b.target_key);
        w.member("service", b.service);
        w.member("location", b.location);
        w.member("avgLatencyMs", b.avg_latency_ms);
        w.member("successCount", b.success_count);
        w.member("totalCount", b.total_count);
    });
}

// ---------------------------------------------------------------- queries

Result<std::string> query_telemetry(Database& db, const std::string& device_id, std::int64_t from_ms,
                                    std::int64_t to_ms, std::uint32_t limit) {
    return query_json(db,
                      "SELECT id, timestamp, device_id, session_id, download, upload, latency, drop_rate, power, "
                      "satellites, obstruction, gps_lat, gps_lon, gps_alt FROM telemetry_samples "
                      "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 "
                      "ORDER BY timestamp ASC LIMIT ?4",
                      {"Prepare query failed: ", "Query telemetry failed: ", "Row collection failed: "},
                      map_telemetry_row, write_telemetry_rows_json, device_id, from_ms, to_ms,
                      static_cast<std::int64_t>(limit));
}

Result<std::string> query_telemetry_bounds(Database& db, const std::string& device_id) {
    auto bounds = telemetry_time_bounds(db, device_id);
    if (!bounds) return fail(bounds.error());
    return "[" + std::to_string(bounds->first) + "," + std::to_string(bounds->second) + "]";
}

Result<std::string> query_router_metrics(Database& db, const std::string& device_id, std::int64_t from_ms,
                                         std::int64_t to_ms) {
    return query_json(db,
                      "SELECT timestamp, dish_latency, pop_latency, pop_ipv6_latency, internet_latency, dish_drop, "
                      "pop_drop, pop_ipv6_drop, internet_drop FROM router_metrics "
                      "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp < ?3 "
                      "ORDER BY timestamp LIMIT 90000",
                      kRangePrefixes, map_router_metrics_row, write_router_metrics_json, device_id, from_ms, to_ms);
}

Result<std::string> query_router_snapshots(Database& db, const std::string& device_id, std::int64_t from_ms,
                                           std::int64_t to_ms) {
    auto write = [](const std::vector<nlohmann::json>& rows) {
        std::string out = "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i) out += ',';
            out += json_text(rows[i]);
        }
        return out + ']';
    };
    return query_json(db,
                      "SELECT timestamp, router_json FROM router_snapshots "
                      "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp < ?3 "
                      "ORDER BY timestamp LIMIT 2000",
                      kRangePrefixes, map_router_snapshot_row, write, device_id, from_ms, to_ms);
}

Result<std::string> query_ping_samples(Database& db, const std::string& device_id, std::int64_t from_ms,
                                       std::int64_t to_ms) {
    return query_json(db,
                      "SELECT id, timestamp, device_id, session_id, address, target_key, service, location, "
                      "latency_ms, success FROM ping_samples "
                      "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 "
                      "ORDER BY timestamp ASC LIMIT 100000",
                      {"Prepare ping query failed: ", "Query ping samples failed: ", "Row collection failed: "},
                      map_ping_sample_row, write_ping_samples_json, device_id, from_ms, to_ms);
}

Result<std::string> query_ping_samples_bucketed(Database& db, const std::string& device_id, std::int64_t from_ms,
                                                std::int64_t to_ms, std::int64_t bucket_ms) {
    return query_json(db,
                      "SELECT (timestamp / ?4) * ?4 AS bucket_ts, target_key, service, location, "
                      "AVG(CASE WHEN success THEN latency_ms END) AS avg_latency_ms, "
                      "SUM(CASE WHEN success THEN 1 ELSE 0 END) AS success_count, COUNT(*) AS total_count "
                      "FROM ping_samples WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 "
                      "GROUP BY bucket_ts, target_key ORDER BY bucket_ts ASC",
                      {"Prepare bucketed ping query failed: ", "Bucketed ping query failed: ",
                       "Bucketed ping row collection failed: "},
                      map_ping_bucket_row, write_ping_buckets_json, device_id, from_ms, to_ms, bucket_ms);
}

}  // namespace store
