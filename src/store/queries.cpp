// Range queries over the stored dish, router and ping rows, answered as JSON text.
//
// The divisions of this file, in order:
//   column reading          several typed columns of a row at once
//   JSON writing            an object writer, arrays of records, running a query under the
//                           lock and writing its rows after it
//   rows straight to text   the raw-row answers written from the statement's columns, sized
//                           once from the range's first and last ids
//   row readers             telemetry, router metrics, ping samples and buckets, router
//                           snapshots
//   writers                 the JSON arrays of those records
//   queries                 the commands' bodies: telemetry and its bounds, router metrics and
//                           snapshots, ping samples raw and bucketed

#include "store/queries.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "store/charts.hpp"
#include "store/columns.hpp"
#include "store/float_text.hpp"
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
        Conn c = db.read();
        return run_query(c, sql, p, map, binds...);
    }();
    if (!rows) return fail(rows.error());
    return write(*rows);
}

constexpr Prefixes kRangePrefixes{"Prepare failed: ", "Query failed: ", "Row mapping failed: "};

// ---------------------------------------------------------------- rows straight to text

// How a column is written, with the storage classes its record reader accepts.
enum class Kind {
    integer,       // INTEGER
    opt_integer,   // INTEGER or NULL
    opt_float,     // INTEGER, REAL or NULL; not finite as null
    text,          // TEXT, valid UTF-8
    opt_text,      // TEXT or NULL
    flag,          // a 32-bit INTEGER, written as true or false
};

// One member: its text up to the value (",\"key\":", the first with "{") and its kind. The
// text is kept padded so it is copied as one fixed-size block, not byte by byte.
struct Member {
    static constexpr std::size_t kRoom = 24;
    consteval Member(std::string_view text, Kind k) : size(text.size()), kind(k) {
        if (text.size() > kRoom) throw "a member's opening is longer than its room";
        std::copy(text.begin(), text.end(), opening);
    }
    char* put(char* p) const {
        std::memcpy(p, opening, kRoom);
        return p + size;
    }
    // The key alone: the opening without its '{"' or ',"' and its '":'.
    constexpr std::string_view name() const { return {opening + 2, size - 4}; }
    char opening[kRoom] = {};
    std::size_t size;
    Kind kind;
};

// The longest a number takes: 20 characters for an integer, 24 for a float and its ".0".
constexpr std::size_t kNumberRoom = 32;

// A buffer written through a pointer: room is made before each piece, not checked per
// byte, and growing it never clears the new part.
class TextBuffer {
public:
    char* room(std::size_t n) {
        if (buf_.size() - used_ < n) grow(used_ + n);
        return buf_.data() + used_;
    }
    void advance(char* to) { used_ = static_cast<std::size_t>(to - buf_.data()); }
    void put(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        used_ += s.size();
    }
    std::size_t used() const { return used_; }
    // At least `n` bytes in all, without moving again until they are used up.
    void grow(std::size_t n) {
        n = std::max(n, buf_.size() + buf_.size() / 2);
        // Only the bytes before used_ are ever read; the rest is written first.
        buf_.resize_and_overwrite(n, [](char*, std::size_t size) { return size; });
    }
    std::string take() && {
        buf_.resize(used_);
        return std::move(buf_);
    }

private:
    std::string buf_;
    std::size_t used_ = 0;
};

char* put_integer(char* p, std::int64_t v) { return std::to_chars(p, p + kNumberRoom, v).ptr; }

// As append_json_number: shortest round-trip form, ".0" kept for integral values.
char* put_float(char* p, double v) {
    if (!std::isfinite(v)) return std::copy_n("null", 4, p);
    if (v == 0) return std::signbit(v) ? std::copy_n("-0.0", 4, p) : std::copy_n("0.0", 3, p);  // most drop rates
    char* end = write_shortest(p, p + kNumberRoom, v);
    for (char* q = p; q < end; ++q)
        if (*q == '.' || *q == 'e') return end;
    end[0] = '.';
    end[1] = '0';
    return end + 2;
}

// As base::append_json_string, into room for six bytes per byte of `text` and two quotes.
char* put_string(char* p, const unsigned char* text, std::size_t n) {
    static constexpr char hex[] = "0123456789abcdef";
    *p++ = '"';
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = text[i];
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = static_cast<char>(c);
            continue;
        }
        *p++ = '\\';
        switch (c) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case '\b': *p++ = 'b'; break;
            case '\f': *p++ = 'f'; break;
            case '\n': *p++ = 'n'; break;
            case '\r': *p++ = 'r'; break;
            case '\t': *p++ = 't'; break;
            default:
                p = std::copy_n("u00", 3, p);
                *p++ = hex[c >> 4];
                *p++ = hex[c & 0xF];
        }
    }
    *p++ = '"';
    return p;
}

// Writes the statement's rows as a JSON array of objects, reading each column once and
// writing it straight into the answer. `rows` is about how many rows the statement will give,
// to size the buffer once from the first row: growing many megabytes step by step costs more
// than writing them (a wrong guess only costs a later growth). Answers nothing where the
// record readers would refuse a value, or when stepping fails: the caller then runs the record
// path, which answers the same rows or names the fault in its own words.
std::optional<std::string> write_rows_direct(Stmt& st, std::span<const Member> members, std::int64_t rows) {
    sqlite3_stmt* s = st.get();
    const std::size_t fixed = 2 + members.size() * (Member::kRoom + kNumberRoom);
    TextBuffer out;
    out.grow(fixed * 4);
    out.put("[");
    for (std::int64_t row = 0;; ++row) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return std::nullopt;
        if (row == 1 && rows > 1) {
            // Rows vary (absent values, longer texts): an eighth more.
            const auto each = static_cast<double>(out.used());
            out.grow(static_cast<std::size_t>(each * 1.125 * static_cast<double>(rows)) + fixed);
        }
        char* p = out.room(fixed);
        if (row > 0) *p++ = ',';
        int col = 0;
        for (const Member& m : members) {
            const int type = sqlite3_column_type(s, col);
            if (type == SQLITE_TEXT && (m.kind == Kind::text || m.kind == Kind::opt_text)) {
                const auto* text = sqlite3_column_text(s, col);
                const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s, col));
                if (!valid_utf8({reinterpret_cast<const char*>(text), n})) return std::nullopt;
                out.advance(p);
                // The members after this one still fit in `fixed`.
                p = out.room(Member::kRoom + 6 * n + 2 + fixed);
                p = m.put(p);
                p = put_string(p, text, n);
                ++col;
                continue;
            }
            p = m.put(p);
            if (type == SQLITE_NULL && m.kind != Kind::integer && m.kind != Kind::text && m.kind != Kind::flag) {
                p = std::copy_n("null", 4, p);
            } else if (type == SQLITE_INTEGER && m.kind == Kind::flag) {
                const std::int64_t v = sqlite3_column_int64(s, col);
                if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                    return std::nullopt;
                p = v != 0 ? std::copy_n("true", 4, p) : std::copy_n("false", 5, p);
            } else if (type == SQLITE_INTEGER && (m.kind == Kind::integer || m.kind == Kind::opt_integer)) {
                p = put_integer(p, sqlite3_column_int64(s, col));
            } else if (type == SQLITE_INTEGER && m.kind == Kind::opt_float) {
                p = put_float(p, static_cast<double>(sqlite3_column_int64(s, col)));
            } else if (type == SQLITE_FLOAT && m.kind == Kind::opt_float) {
                p = put_float(p, sqlite3_column_double(s, col));
            } else {
                return std::nullopt;
            }
            ++col;
        }
        *p++ = '}';
        out.advance(p);
    }
    out.put("]");
    return std::move(out).take();
}

// As write_rows_direct, in columns (see ColumnsText).
std::optional<std::string> write_columns_direct(Stmt& st, std::span<const Member> members, std::int64_t rows) {
    sqlite3_stmt* s = st.get();
    std::vector<std::string_view> names;
    for (const Member& m : members) names.push_back(m.name());
    ColumnsText out(names, static_cast<std::size_t>(std::max<std::int64_t>(rows, 0)));
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return std::nullopt;
        for (std::size_t col = 0; col < members.size(); ++col) {
            const Kind kind = members[col].kind;
            const int i = static_cast<int>(col);
            const int type = sqlite3_column_type(s, i);
            if (type == SQLITE_TEXT && (kind == Kind::text || kind == Kind::opt_text)) {
                const std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                            static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
                if (!valid_utf8(text)) return std::nullopt;
                out.text(col, text);
            } else if (type == SQLITE_NULL && kind != Kind::integer && kind != Kind::text && kind != Kind::flag) {
                out.null(col);
            } else if (type == SQLITE_INTEGER && kind == Kind::flag) {
                const std::int64_t v = sqlite3_column_int64(s, i);
                if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                    return std::nullopt;
                out.flag(col, v != 0);
            } else if (type == SQLITE_INTEGER && (kind == Kind::integer || kind == Kind::opt_integer)) {
                out.integer(col, sqlite3_column_int64(s, i));
            } else if (type == SQLITE_INTEGER && kind == Kind::opt_float) {
                out.number(col, static_cast<double>(sqlite3_column_int64(s, i)));
            } else if (type == SQLITE_FLOAT && kind == Kind::opt_float) {
                out.number(col, sqlite3_column_double(s, i));
            } else {
                return std::nullopt;
            }
        }
    }
    return std::move(out).finish();
}

// A guess at how many rows of `table` match `where`, at most `limit` (SQL text, as in the
// statement's LIMIT): the distance between the ids of the first and the last of them in time,
// two index probes where counting walks every entry of the range (8 ms for a day at 1 Hz).
// Rows are stored in time order, so the guess is close; rows of other devices in between only
// make it larger.
std::string id_span_sql(std::string_view table, std::string_view where, std::string_view limit) {
    const std::string probe = std::string("(SELECT id FROM ").append(table).append(" WHERE ").append(where);
    return std::string("SELECT MIN(")
        .append(limit)
        .append(", ")
        .append(probe)
        .append(" ORDER BY timestamp DESC LIMIT 1) - ")
        .append(probe)
        .append(" ORDER BY timestamp ASC LIMIT 1) + 1)");
}

// query_json for rows that can be written directly; `span_sql` (same bindings, see
// id_span_sql) sizes the answer. The record path `map` and `write` answers whatever the
// direct writer leaves.
// `write` is the record path's writer of `layout`.
template <class F, class W, class... Binds>
Result<std::string> query_json_direct(Database& db, const char* sql, std::string_view span_sql, const Prefixes& p,
                                      std::span<const Member> members, Layout layout, F&& map, W&& write,
                                      const Binds&... binds) {
    {
        Conn c = db.read();
        std::int64_t rows = 0;
        if (auto span = c.cached(span_sql); span && span->bind_all(binds...) && span->step().value_or(false))
            rows = std::max<std::int64_t>(span->col_i64(0).value_or(0), 0);
        auto st = c.cached(sql);
        if (st && st->bind_all(binds...)) {
            auto text = layout == Layout::columns ? write_columns_direct(*st, members, rows)
                                                  : write_rows_direct(*st, members, rows);
            if (text) return std::move(*text);
        }
    }
    return query_json(db, sql, p, map, write, binds...);
}

constexpr Member kTelemetryMembers[] = {
    {"{\"id\":", Kind::integer},         {",\"timestamp\":", Kind::integer},
    {",\"deviceId\":", Kind::text},      {",\"sessionId\":", Kind::opt_text},
    {",\"download\":", Kind::opt_float}, {",\"upload\":", Kind::opt_float},
    {",\"latency\":", Kind::opt_float},  {",\"dropRate\":", Kind::opt_float},
    {",\"power\":", Kind::opt_float},    {",\"satellites\":", Kind::opt_integer},
    {",\"obstruction\":", Kind::opt_float}, {",\"gpsLat\":", Kind::opt_float},
    {",\"gpsLon\":", Kind::opt_float},   {",\"gpsAlt\":", Kind::opt_float},
};

constexpr Member kRouterMetricsMembers[] = {
    {"{\"timestamp\":", Kind::integer},         {",\"dishLatency\":", Kind::opt_float},
    {",\"popLatency\":", Kind::opt_float},      {",\"popIpv6Latency\":", Kind::opt_float},
    {",\"internetLatency\":", Kind::opt_float}, {",\"dishDrop\":", Kind::opt_float},
    {",\"popDrop\":", Kind::opt_float},         {",\"popIpv6Drop\":", Kind::opt_float},
    {",\"internetDrop\":", Kind::opt_float},
};

constexpr Member kPingSampleMembers[] = {
    {"{\"id\":", Kind::integer},           {",\"timestamp\":", Kind::integer},
    {",\"deviceId\":", Kind::text},        {",\"sessionId\":", Kind::opt_text},
    {",\"address\":", Kind::text},         {",\"targetKey\":", Kind::text},
    {",\"service\":", Kind::opt_text},     {",\"location\":", Kind::opt_text},
    {",\"latencyMs\":", Kind::opt_float},  {",\"success\":", Kind::flag},
};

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

std::string write_telemetry_rows_columns(const std::vector<TelemetryRow>& rows) {
    static constexpr std::string_view names[] = {"id",         "timestamp", "deviceId",    "sessionId", "download",
                                                 "upload",     "latency",   "dropRate",    "power",     "satellites",
                                                 "obstruction", "gpsLat",   "gpsLon",      "gpsAlt"};
    ColumnsText out(names, rows.size());
    for (const TelemetryRow& t : rows) {
        out.integer(0, t.id);
        out.integer(1, t.timestamp);
        out.text(2, t.device_id);
        out.text(3, t.session_id);
        out.number(4, t.download);
        out.number(5, t.upload);
        out.number(6, t.latency);
        out.number(7, t.drop_rate);
        out.number(8, t.power);
        out.integer(9, t.satellites);
        out.number(10, t.obstruction);
        out.number(11, t.gps_lat);
        out.number(12, t.gps_lon);
        out.number(13, t.gps_alt);
    }
    return std::move(out).finish();
}

std::string write_router_metrics_columns(const std::vector<RouterMetricsPoint>& rows) {
    static constexpr std::string_view names[] = {"timestamp", "dishLatency", "popLatency", "popIpv6Latency",
                                                 "internetLatency", "dishDrop", "popDrop", "popIpv6Drop",
                                                 "internetDrop"};
    ColumnsText out(names, rows.size());
    for (const RouterMetricsPoint& m : rows) {
        out.integer(0, m.timestamp);
        out.number(1, m.dish_latency);
        out.number(2, m.pop_latency);
        out.number(3, m.pop_ipv6_latency);
        out.number(4, m.internet_latency);
        out.number(5, m.dish_drop);
        out.number(6, m.pop_drop);
        out.number(7, m.pop_ipv6_drop);
        out.number(8, m.internet_drop);
    }
    return std::move(out).finish();
}

std::string write_ping_samples_columns(const std::vector<PingSampleRow>& rows) {
    static constexpr std::string_view names[] = {"id",      "timestamp", "deviceId",  "sessionId", "address",
                                                 "targetKey", "service", "location", "latencyMs", "success"};
    ColumnsText out(names, rows.size());
    for (const PingSampleRow& p : rows) {
        out.integer(0, p.id);
        out.integer(1, p.timestamp);
        out.text(2, p.device_id);
        out.text(3, p.session_id);
        out.text(4, p.address);
        out.text(5, p.target_key);
        out.text(6, p.service);
        out.text(7, p.location);
        out.number(8, p.latency_ms);
        out.flag(9, p.success);
    }
    return std::move(out).finish();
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
                                    std::int64_t to_ms, std::uint32_t limit, Layout layout) {
    static const std::string span =
        id_span_sql("telemetry_samples", "device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3", "?4");
    return query_json_direct(db,
                             "SELECT id, timestamp, device_id, session_id, download, upload, latency, drop_rate, "
                             "power, satellites, obstruction, gps_lat, gps_lon, gps_alt FROM telemetry_samples "
                             "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 "
                             "ORDER BY timestamp ASC LIMIT ?4",
                             span, {"Prepare query failed: ", "Query telemetry failed: ", "Row collection failed: "},
                             kTelemetryMembers, layout, map_telemetry_row,
                             layout == Layout::columns ? write_telemetry_rows_columns : write_telemetry_rows_json,
                             device_id, from_ms, to_ms, static_cast<std::int64_t>(limit));
}

Result<std::string> query_telemetry_bounds(Database& db, const std::string& device_id) {
    auto bounds = telemetry_time_bounds(db, device_id);
    if (!bounds) return fail(bounds.error());
    return "[" + std::to_string(bounds->first) + "," + std::to_string(bounds->second) + "]";
}

Result<std::string> query_router_metrics(Database& db, const std::string& device_id, std::int64_t from_ms,
                                         std::int64_t to_ms, Layout layout) {
    static const std::string span =
        id_span_sql("router_metrics", "device_id = ?1 AND timestamp >= ?2 AND timestamp < ?3", "90000");
    return query_json_direct(db,
                             "SELECT timestamp, dish_latency, pop_latency, pop_ipv6_latency, internet_latency, "
                             "dish_drop, pop_drop, pop_ipv6_drop, internet_drop FROM router_metrics "
                             "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp < ?3 "
                             "ORDER BY timestamp LIMIT 90000",
                             span, kRangePrefixes, kRouterMetricsMembers, layout, map_router_metrics_row,
                             layout == Layout::columns ? write_router_metrics_columns : write_router_metrics_json,
                             device_id, from_ms, to_ms);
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
                                       std::int64_t to_ms, Layout layout) {
    static const std::string span =
        id_span_sql("ping_samples", "device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3", "100000");
    return query_json_direct(db,
                             "SELECT id, timestamp, device_id, session_id, address, target_key, service, location, "
                             "latency_ms, success FROM ping_samples "
                             "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 "
                             "ORDER BY timestamp ASC LIMIT 100000",
                             span, {"Prepare ping query failed: ", "Query ping samples failed: ", "Row collection failed: "},
                             kPingSampleMembers, layout, map_ping_sample_row,
                             layout == Layout::columns ? write_ping_samples_columns : write_ping_samples_json,
                             device_id, from_ms, to_ms);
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
