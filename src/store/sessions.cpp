// Sessions: the rows of the sessions table, the operations the collector and the bookmark
// commands share, and the answers of the session commands.
//
// The divisions of this file, in order:
//   row readers                 reading sessions, track points and speed tests from rows; the
//                               id checks
//   dates                       milliseconds as UTC ISO-8601 text
//   row operations              insert, read and update one session; a dish's first and last
//                               sample; a session's sample count
//   bookmarks and lists         bookmark create and update, the session list, deletion, the
//                               sessions left recording
//   overview, range, summary    the overview (bucketed figures, the GPS track, the session's
//                               facts), a time range's rows, the summary figures
//   snapshots and speed tests   the stored snapshot of a session, its speed tests

#include "store/sessions.hpp"

#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/json_text.hpp"
#include "store/charts.hpp"
#include "store/columns.hpp"
#include "store/json_out.hpp"
#include "store/markers.hpp"

namespace store {

// ---------------------------------------------------------------- row readers

namespace {

// Stands in for a NULL name when an answer is written. The stored row keeps its NULL, and a name
// stored as an empty string is passed on as it is.
constexpr const char* untitled = "Untitled Session";

// map_session_row reads these columns by position, so a column added, removed or moved here needs
// the same change there. snapshot_json is left out, so loading a session row does not bring its
// snapshot along; get_session_snapshot reads that column by itself.
constexpr const char* session_columns =
    "id, device_id, name, start_time, end_time, status, type, polling_interval_ms, terminal_hardware, "
    "settings_json, summary_json";

// Expects a statement that selects session_columns and stands on a row. The first column that
// cannot be read ends the mapping with its error, so a half-filled SessionRow is never returned.
// The columns read with the col_opt_ calls may be NULL and become empty optionals.
Result<SessionRow> map_session_row(const Stmt& row) {
    SessionRow s;
    auto id = row.col_text(0);
    if (!id) return fail(id.error());
    s.id = std::move(*id);
    auto dev = row.col_text(1);
    if (!dev) return fail(dev.error());
    s.device_id = std::move(*dev);
    auto name = row.col_opt_text(2);
    if (!name) return fail(name.error());
    s.name = std::move(*name);
    auto start = row.col_i64(3);
    if (!start) return fail(start.error());
    s.start_time = *start;
    auto end = row.col_opt_i64(4);
    if (!end) return fail(end.error());
    s.end_time = *end;
    auto status = row.col_text(5);
    if (!status) return fail(status.error());
    s.status = std::move(*status);
    auto type = row.col_text(6);
    if (!type) return fail(type.error());
    s.type = std::move(*type);
    auto poll = row.col_opt_i64(7);
    if (!poll) return fail(poll.error());
    s.polling_interval_ms = *poll;
    // The last three columns are all nullable text, so one loop fills them through pointers:
    // column 8 goes to terminal_hardware, 9 to settings_json and 10 to summary_json. The order of
    // the pointers has to follow session_columns.
    std::optional<std::string>* texts[] = {&s.terminal_hardware, &s.settings_json, &s.summary_json};
    for (int i = 0; i < 3; ++i) {
        auto t = row.col_opt_text(8 + i);
        if (!t) return fail(t.error());
        *texts[i] = std::move(*t);
    }
    return s;
}

// Settings live in rows whose id begins with "__"; pages must not write them as bookmarks.
Result<void> refuse_settings_id(const std::string& id) {
    // Both bookmark writers call this before touching the database. list_sessions hides the same
    // prefix in its WHERE clause, so the two have to change together.
    if (id.starts_with("__")) return fail("Invalid session ID");
    return {};
}

// Keeps the label in the error text the same for the functions here that check an id.
Result<void> check_session_id(const std::string& id) { return base::validate_path_id(id, "session ID"); }

// Latitude and longitude are plain doubles because the track query drops rows where either is
// NULL. The other readings can be missing from a sample and stay optional.
struct GpsTrackPoint {
    std::int64_t timestamp = 0;
    double lat = 0;
    double lon = 0;
    std::optional<double> alt, download, upload, latency, drop_rate;
};

// Reads columns by position in the order of the track query in get_session_overview: timestamp,
// latitude, longitude, then the five nullable readings.
Result<GpsTrackPoint> map_gps_track_row(const Stmt& row) {
    GpsTrackPoint p;
    auto ts = row.col_i64(0);
    if (!ts) return fail(ts.error());
    p.timestamp = *ts;
    auto lat = row.col_f64(1);
    if (!lat) return fail(lat.error());
    p.lat = *lat;
    auto lon = row.col_f64(2);
    if (!lon) return fail(lon.error());
    p.lon = *lon;
    // Columns 3 to 7 in query order. Swapping two pointers here would still compile and would
    // silently exchange two readings.
    std::optional<double>* rest[] = {&p.alt, &p.download, &p.upload, &p.latency, &p.drop_rate};
    for (int i = 0; i < 5; ++i) {
        auto v = row.col_opt_f64(3 + i);
        if (!v) return fail(v.error());
        *rest[i] = *v;
    }
    return p;
}

// One row of speed_test_results. Only the timestamp and the source must be present; a figure the
// test did not record stays empty and is kept apart from a measured 0.
struct SpeedTestRow {
    std::int64_t timestamp = 0;
    std::optional<std::int64_t> router_test_id;
    std::optional<double> download_avg, download_peak, upload_avg, upload_peak, latency;
    std::optional<std::int64_t> down_samples, up_samples, duration_ms;
    std::string source;
};

// The positions follow the SELECT in get_session_speed_tests: 0 timestamp, 1 router_test_id, 2 to
// 6 the floating-point figures, 7 to 9 the integer ones, 10 source.
Result<SpeedTestRow> map_speed_test_row(const Stmt& row) {
    SpeedTestRow t;
    auto ts = row.col_i64(0);
    if (!ts) return fail(ts.error());
    t.timestamp = *ts;
    auto id = row.col_opt_i64(1);
    if (!id) return fail(id.error());
    t.router_test_id = *id;
    std::optional<double>* floats[] = {&t.download_avg, &t.download_peak, &t.upload_avg, &t.upload_peak, &t.latency};
    for (int i = 0; i < 5; ++i) {
        auto v = row.col_opt_f64(2 + i);
        if (!v) return fail(v.error());
        *floats[i] = *v;
    }
    std::optional<std::int64_t>* ints[] = {&t.down_samples, &t.up_samples, &t.duration_ms};
    for (int i = 0; i < 3; ++i) {
        auto v = row.col_opt_i64(7 + i);
        if (!v) return fail(v.error());
        *ints[i] = *v;
    }
    auto source = row.col_text(10);
    if (!source) return fail(source.error());
    t.source = std::move(*source);
    return t;
}

// ---------------------------------------------------------------- dates

// Howard Hinnant's days-to-civil conversion, valid over the whole 64-bit millisecond range.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Counts days from 0000-03-01 instead of 1970-01-01. With the year starting in March, the leap
    // day is the last day of the year and needs no special case. Day 0 becomes 719468, which gives
    // era 4, day 135080 of the era, year 369 of the era and day 306 of that year: 1 January, and
    // the last step turns 1969 into 1970.
    z += 719468;
    // An era is 400 years, or 146097 days. Integer division rounds toward zero, so a negative z is
    // shifted first to round down: -1 gives era -1 and not 0, which keeps doe within 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on the final day of an
    // era: for doe 146096 the sum is 145999 and the year 399, where without it the result would be
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are numbered from March as 0, so 10 and 11 are January and February. The 153 is the
    // number of days in the five months from March to July, a pattern of month lengths that then
    // repeats.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so in the civil calendar they belong to the
    // next one.
    if (m <= 2) ++y;
}

}  // namespace

// Writes text such as 1970-01-01T00:00:00.000Z. Times before 1970 work too; a year outside the
// range checked below gives an empty string instead of an error, so a caller has to expect one.
std::string utc_iso_millis(std::int64_t ms) {
    constexpr std::int64_t day = 86400000;
    std::int64_t days = ms / day;
    std::int64_t rem = ms % day;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder. Borrowing a
    // day brings it back into 0..86399999: -1 ms becomes day -1 with 86399999 ms left, which is
    // 1969-12-31T23:59:59.999Z.
    if (rem < 0) {
        rem += day;
        --days;
    }
    std::int64_t y;
    unsigned mo, d;
    civil_from_days(days, y, mo, d);
    // A 64-bit millisecond count reaches years far beyond these limits, so this case can occur for
    // extreme input.
    if (y < -262143 || y > 262142) return "";
    const auto h = static_cast<int>(rem / 3600000), mi = static_cast<int>(rem / 60000 % 60),
               s = static_cast<int>(rem / 1000 % 60), milli = static_cast<int>(rem % 1000);
    // Fills with zeros up to the width and never cuts: 7 at width 3 gives 007, while a five-digit
    // year at width 4 keeps its five digits. The value must not be negative, or the zeros would
    // land before the minus sign; the year's sign is therefore written separately.
    auto pad = [](std::int64_t v, std::size_t width) {
        std::string t = std::to_string(v);
        return t.size() < width ? std::string(width - t.size(), '0') + t : t;
    };
    // Years outside 0..9999 carry their sign.
    std::string out = y >= 0 && y <= 9999 ? pad(y, 4) : std::string(y < 0 ? "-" : "+") + pad(y < 0 ? -y : y, 4);
    out += '-' + pad(mo, 2) + '-' + pad(d, 2) + 'T' + pad(h, 2) + ':' + pad(mi, 2) + ':' + pad(s, 2) + '.' +
           pad(milli, 3) + 'Z';
    return out;
}

// ---------------------------------------------------------------- row operations

Result<void> insert_session_row(Database& db, const SessionRow& r) {
    // Inserting is a write, so it takes db.lock(); the functions that only select take db.read().
    Conn c = db.lock();
    auto st = c.cached(
        "INSERT INTO sessions (id, device_id, name, start_time, end_time, status, type, polling_interval_ms, "
        "terminal_hardware, settings_json, summary_json) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    // A failed prepare is carried in res as well, so st is not used again after it, and prepare,
    // bind and run failures share the one message below. The arguments must stay in the order of
    // ?1 to ?11.
    Result<void> res = st ? st->bind_all(r.id, r.device_id, r.name, r.start_time, r.end_time, r.status, r.type,
                                         r.polling_interval_ms, r.terminal_hardware, r.settings_json, r.summary_json)
                          : fail(st.error());
    if (res) res = st->run();
    if (!res) return fail("Insert session failed: " + res.error());
    return {};
}

// Has three outcomes: an error when the query or the mapping fails, an empty optional when no row
// has this id, and the row itself. Callers must test both levels, as get_session_overview does.
Result<std::optional<SessionRow>> get_session_row(Database& db, const std::string& id) {
    Conn c = db.read();
    auto st = c.cached(std::string("SELECT ") + session_columns + " FROM sessions WHERE id = ?1");
    if (!st) return fail("Get session failed: " + st.error());
    if (auto b = st->bind_all(id); !b) return fail("Get session failed: " + b.error());
    auto row = st->step();
    if (!row) return fail("Get session failed: " + row.error());
    if (!*row) return std::optional<SessionRow>{};
    auto s = map_session_row(*st);
    if (!s) return fail("Get session failed: " + s.error());
    return std::optional<SessionRow>{std::move(*s)};
}

// Changes only the fields that are set in u, by building the UPDATE from them. An empty field
// means "leave the column alone", so this function cannot set a column back to NULL. The number of
// changed rows is not looked at, so an id without a row is not reported.
Result<void> update_session_fields(Database& db, const std::string& id, const SessionUpdate& u) {
    using Value = std::variant<std::string, std::int64_t>;
    std::vector<std::pair<const char*, Value>> sets;
    // The clauses are string literals, so the stored pointers stay valid and no caller text enters
    // the SQL; values go in only through bind. The variant covers the two kinds of value a column
    // takes here, text and integer.
    auto add = [&](const char* clause, const auto& v) {
        if (v) sets.emplace_back(clause, Value(*v));
    };
    add("status = ?", u.status);
    add("end_time = ?", u.end_time);
    add("name = ?", u.name);
    add("summary_json = ?", u.summary_json);
    add("device_id = ?", u.device_id);
    add("terminal_hardware = ?", u.terminal_hardware);
    add("settings_json = ?", u.settings_json);
    add("polling_interval_ms = ?", u.polling_interval_ms);
    add("type = ?", u.type);
    add("start_time = ?", u.start_time);
    // Without this the statement would read "UPDATE sessions SET  WHERE id = ?", which is a syntax
    // error. An update with nothing set counts as success and does not touch the database.
    if (sets.empty()) return {};
    std::string sql = "UPDATE sessions SET ";
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (i) sql += ", ";
        sql += sets[i].first;
    }
    sql += " WHERE id = ?";
    Conn c = db.lock();
    auto st = c.prepare(sql);
    if (!st) return fail("Update session failed: " + st.error());
    // Plain ? placeholders are numbered from 1 in the order they appear, so values are bound in
    // the order their clauses were added and the id comes last. With status and name set, the SQL
    // is "UPDATE sessions SET status = ?, name = ? WHERE id = ?" and the bindings are 1, 2 and 3.
    int idx = 0;
    for (const auto& [clause, v] : sets) {
        Result<void> b = std::visit([&](const auto& x) { return st->bind(++idx, x); }, v);
        if (!b) return fail("Update session failed: " + b.error());
    }
    if (auto b = st->bind(++idx, id); !b) return fail("Update session failed: " + b.error());
    if (auto r = st->run(); !r) return fail("Update session failed: " + r.error());
    return {};
}

// Returns the first and last sample times of a device. A device without samples yields the pair 0,
// 0 and no error, so a caller that must tell "no samples" apart has to treat that pair specially.
Result<std::pair<std::int64_t, std::int64_t>> telemetry_time_bounds(Database& db, const std::string& device_id) {
    Conn c = db.read();
    auto st = c.prepare(
        // MIN and MAX together in one statement walk the device's whole index range; apart,
        // each is one probe of it.
        "SELECT COALESCE((SELECT MIN(timestamp) FROM telemetry_samples WHERE device_id = ?1), 0), "
        "COALESCE((SELECT MAX(timestamp) FROM telemetry_samples WHERE device_id = ?1), 0)");
    if (!st) return fail("Telemetry bounds query failed: " + st.error());
    if (auto b = st->bind_all(device_id); !b) return fail("Telemetry bounds query failed: " + b.error());
    auto row = st->step();
    if (!row) return fail("Telemetry bounds query failed: " + row.error());
    if (!*row) return fail("Telemetry bounds query failed: the query returned no row");
    auto first = st->col_i64(0);
    if (!first) return fail("Telemetry bounds query failed: " + first.error());
    auto last = st->col_i64(1);
    if (!last) return fail("Telemetry bounds query failed: " + last.error());
    return std::pair{*first, *last};
}

// Any failure is reported as 0, the same as a session without samples. A caller must not take 0 as
// proof that the session is empty.
std::int64_t session_sample_count(Database& db, const std::string& session_id) {
    auto c = db.read();
    auto st = c.cached("SELECT COUNT(*) FROM telemetry_samples WHERE session_id = ?1");
    if (!st || !st->bind_all(session_id)) return 0;
    auto row = st->step();
    if (!row || !*row) return 0;
    auto n = st->col_i64(0);
    return n ? *n : 0;
}

// ---------------------------------------------------------------- bookmarks and lists

Result<void> create_session_bookmark(Database& db, const std::string& id, const std::string& device_id,
                                     const std::optional<std::string>& name, std::int64_t start_time,
                                     const std::optional<std::string>& session_type,
                                     std::optional<std::int64_t> polling_interval_ms,
                                     const std::optional<std::string>& terminal_hardware,
                                     const std::optional<std::string>& settings_json) {
    if (auto r = refuse_settings_id(id); !r) return r;
    // The same rule every other session command applies, or the row could never be deleted.
    if (auto v = check_session_id(id); !v) return v;
    // end_time and summary_json are not set, so they are stored as NULL. With the status
    // "recording", the new row shows up in get_incomplete_sessions until a later update changes
    // its status.
    SessionRow row;
    row.id = id;
    row.device_id = device_id;
    row.name = name;
    row.start_time = start_time;
    row.status = "recording";
    row.type = session_type.value_or("manual");
    row.polling_interval_ms = polling_interval_ms;
    row.terminal_hardware = terminal_hardware;
    row.settings_json = settings_json;
    return insert_session_row(db, row);
}

Result<void> update_session_bookmark(Database& db, const std::string& id, const std::optional<std::string>& status,
                                     std::optional<std::int64_t> end_time, const std::optional<std::string>& name,
                                     const std::optional<std::string>& summary_json) {
    if (auto r = refuse_settings_id(id); !r) return r;
    // Only these four fields can be changed through this command; the rest of SessionUpdate stays
    // empty, and update_session_fields leaves those columns as they are.
    SessionUpdate u;
    u.status = status;
    u.end_time = end_time;
    u.name = name;
    u.summary_json = summary_json;
    return update_session_fields(db, id, u);
}

Result<std::string> list_sessions(Database& db) {
    // The rows are gathered inside the block below so that the connection goes out of scope before
    // the answer is turned into text.
    std::vector<nlohmann::ordered_json> entries;
    {
        // An underscore is a wildcard in LIKE, so it is escaped: unescaped, the pattern would
        // match any id of two or more characters and hide nearly every session. A session without
        // an end time gets a duration of 0, because the subtraction yields NULL.
        Conn c = db.read();
        // Per-session counts come from the session indexes (the partial GPS index for the
        // located ones), so only the listed sessions' index entries are read.
        auto st = c.cached(
            "SELECT s.id, s.device_id, s.name, s.start_time, s.end_time, s.status, s.type, s.terminal_hardware, "
            "s.summary_json, "
            "(SELECT COUNT(*) FROM telemetry_samples t WHERE t.session_id = s.id) AS data_points, "
            "(SELECT COUNT(*) FROM telemetry_samples t WHERE t.session_id = s.id AND t.gps_lat IS NOT NULL) "
            "AS gps_points, "
            "COALESCE(s.end_time - s.start_time, 0) AS duration_ms "
            "FROM sessions s WHERE s.id NOT LIKE '\\_\\_%' ESCAPE '\\' ORDER BY s.start_time DESC");
        if (!st) return fail("Prepare list sessions enhanced failed: " + st.error());
        // The lambda reads columns by position in SELECT order. All of them are checked before the
        // object is filled, and one unreadable row fails the whole list instead of being skipped.
        auto rows = collect_rows(*st, [](Stmt& r) -> Result<nlohmann::ordered_json> {
            nlohmann::ordered_json o;
            auto id = r.col_text(0);
            if (!id) return fail(id.error());
            auto dev = r.col_text(1);
            if (!dev) return fail(dev.error());
            auto name = r.col_opt_text(2);
            if (!name) return fail(name.error());
            auto start = r.col_i64(3);
            if (!start) return fail(start.error());
            auto end = r.col_opt_i64(4);
            if (!end) return fail(end.error());
            auto status = r.col_text(5);
            if (!status) return fail(status.error());
            auto type = r.col_text(6);
            if (!type) return fail(type.error());
            auto hw = r.col_opt_text(7);
            if (!hw) return fail(hw.error());
            auto summary = r.col_opt_text(8);
            if (!summary) return fail(summary.error());
            auto points = r.col_i64(9);
            if (!points) return fail(points.error());
            auto gps = r.col_i64(10);
            if (!gps) return fail(gps.error());
            auto duration = r.col_i64(11);
            if (!duration) return fail(duration.error());
            o["id"] = *id;
            o["deviceId"] = *dev;
            o["name"] = name->value_or(untitled);
            o["startTime"] = *start;
            o["endTime"] = json_opt(*end);
            o["status"] = *status;
            o["type"] = *type;
            o["terminalHardware"] = json_opt(*hw);
            o["summaryJson"] = json_opt(*summary);
            o["dataPoints"] = *points;
            o["gpsPoints"] = *gps;
            o["durationMs"] = *duration;
            return o;
        });
        if (!rows) return fail("Row collection failed: " + rows.error());
        entries = std::move(*rows);
    }
    // Created explicitly as an array, so that an empty list is written as [] and not as null.
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (auto& e : entries) arr.push_back(std::move(e));
    return json_text(std::move(arr));
}

Result<void> delete_session(Database& db, const std::string& session_id) {
    if (auto v = check_session_id(session_id); !v) return v;
    // Held until the function returns, so BEGIN, both deletes and COMMIT or ROLLBACK run on the
    // same connection, as a transaction requires.
    Conn c = db.lock();
    // One transaction: a failure must not leave a session without its samples.
    if (auto r = c.exec("BEGIN IMMEDIATE"); !r) return fail("Delete session telemetry failed: " + r.error());
    // The result is dropped on purpose: the caller gets the error that caused the rollback, not
    // one from the rollback itself.
    auto rollback = [&] { (void)c.exec("ROLLBACK"); };
    // The first failure is stored here, and each later step runs only while it is empty. A failed
    // COMMIT lands here too and is followed by a rollback, so the connection is not left inside an
    // open transaction.
    std::optional<std::string> error;
    {
        Result<void> r = c.run("DELETE FROM telemetry_samples WHERE session_id = ?1", session_id);
        if (!r) error = "Delete session telemetry failed: " + r.error();
    }
    if (!error) {
        Result<void> r = c.run("DELETE FROM sessions WHERE id = ?1", session_id);
        if (!r) error = "Delete session failed: " + r.error();
    }
    if (!error) {
        if (auto r = c.exec("COMMIT"); !r) error = "Delete session failed: " + r.error();
    }
    if (error) {
        rollback();
        return fail(*error);
    }
    return {};
}

// Answers with the sessions whose status is still "recording", newest first. It looks at the
// status alone, so a row that has an end time but kept that status is included.
Result<std::string> get_incomplete_sessions(Database& db) {
    std::vector<SessionRow> rows;
    {
        Conn c = db.read();
        auto st = c.cached(std::string("SELECT ") + session_columns +
                           " FROM sessions WHERE status = 'recording' ORDER BY start_time DESC");
        if (!st) return fail("Prepare incomplete sessions failed: " + st.error());
        auto r = collect_rows(*st, map_session_row);
        if (!r) return fail("Row collection failed: " + r.error());
        rows = std::move(*r);
    }
    // The plain json type writes its keys in alphabetical order, unlike the ordered_json used by
    // list_sessions, so the order of the assignments below does not shape the text.
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& s : rows) {
        nlohmann::json o;
        // A start time as ISO text here, whereas list_sessions gives startTime in milliseconds.
        o["created"] = utc_iso_millis(s.start_time);
        o["id"] = s.id;
        o["name"] = s.name.value_or(untitled);
        o["status"] = s.status;
        o["terminalHardware"] = s.terminal_hardware ? nlohmann::json(*s.terminal_hardware) : nlohmann::json(nullptr);
        // device_id is read as a required column, so "no device" can only appear as an empty
        // string; the answer turns that into null.
        o["terminalId"] = s.device_id.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.device_id);
        arr.push_back(std::move(o));
    }
    return json_text(std::move(arr));
}

// ---------------------------------------------------------------- overview, range, summary

Result<std::string> get_session_overview(Database& db, const std::string& session_id, Layout layout) {
    if (auto v = check_session_id(session_id); !v) return fail(v.error());
    // Loads the session first, so that an unknown id is an error here and not an empty overview.
    // get_session_row uses a connection of its own, which is gone before the block below opens
    // another.
    auto session = get_session_row(db, session_id);
    if (!session) return fail(session.error());
    if (!*session) return fail("Session '" + session_id + "' not found");
    auto markers = select_session_markers(db, session_id);
    if (!markers) return fail(markers.error());

    // These stay 0 if the count or the bounds query fails, and that failure is not reported: the
    // chart is then left empty. Failures of the chart and track queries below do end the overview.
    std::int64_t count = 0, first = 0, last = 0;
    std::vector<ChartPoint> chart;
    std::vector<GpsTrackPoint> track;
    {
        Conn c = db.read();
        if (auto st = c.prepare("SELECT COUNT(*) FROM telemetry_samples WHERE session_id = ?1");
            st && st->bind_all(session_id)) {
            if (auto row = st->step(); row && *row) count = st->col_i64(0).value_or(0);
        }
        if (auto st = c.prepare("SELECT COALESCE((SELECT MIN(timestamp) FROM telemetry_samples WHERE session_id = ?1), 0), "
                                "COALESCE((SELECT MAX(timestamp) FROM telemetry_samples WHERE session_id = ?1), 0)");
            st && st->bind_all(session_id)) {
            if (auto row = st->step(); row && *row) {
                auto a = st->col_i64(0), b = st->col_i64(1);
                if (a && b) {
                    first = *a;
                    last = *b;
                }
            }
        }
        // A single sample, or several with the same timestamp, gives no span to divide, so the
        // chart stays empty while the count and the track are still answered.
        if (count != 0 && last != first) {
            // Aims at about 500 buckets: an hour, 3600000 ms, gives a width of 7200 ms. Buckets
            // start at multiples of the width and not at the first sample, so timestamp 1000000
            // falls into bucket 993600, and the first bucket can begin before the first sample.
            std::int64_t width = (last - first) / 500;
            // A span under 500 ms divides to 0, and SQLite yields NULL for a division by 0, which
            // would throw all samples into one group. With width 1, every distinct timestamp is
            // its own bucket.
            if (width < 2) width = 1;
            auto st = c.cached(
                "SELECT (timestamp / ?3) * ?3 AS bucket_ts, AVG(download), AVG(upload), AVG(latency), AVG(drop_rate), "
                "AVG(power), AVG(satellites), MIN(latency) AS latency_min, MAX(latency) AS latency_max "
                "FROM telemetry_samples WHERE session_id = ?1 AND timestamp >= ?2 AND timestamp <= ?4 "
                "GROUP BY bucket_ts ORDER BY bucket_ts ASC");
            if (!st) return fail("Prepare overview query failed: " + st.error());
            // The arguments go by parameter number, not by place in the text: ?1 session, ?2
            // first, ?3 width, ?4 last, although ?3 is the first to appear in the SQL.
            if (auto b = st->bind_all(session_id, first, width, last); !b)
                return fail("Overview query failed: " + b.error());
            auto rows = collect_rows(*st, map_chart_bucket_row);
            if (!rows) return fail("Overview row collection failed: " + rows.error());
            chart = std::move(*rows);
        }
        // Only samples with both coordinates make a track point: a latitude without a
        // longitude must not fail the whole overview.
        auto st = c.cached(
            "SELECT timestamp, gps_lat, gps_lon, gps_alt, download, upload, latency, drop_rate FROM telemetry_samples "
            "WHERE session_id = ?1 AND gps_lat IS NOT NULL AND gps_lon IS NOT NULL ORDER BY timestamp ASC");
        if (!st) return fail("Prepare GPS track query failed: " + st.error());
        if (auto b = st->bind_all(session_id); !b) return fail("GPS track query failed: " + b.error());
        auto rows = collect_rows(*st, map_gps_track_row);
        if (!rows) return fail("GPS track row collection failed: " + rows.error());
        track = std::move(*rows);
    }

    const SessionRow& s = **session;
    nlohmann::json summary;
    // A stored summary written before depth was checked must not bring the program down.
    if (s.summary_json && base::json_too_deep(*s.summary_json))
        return fail(std::string("Session overview failed: the stored summary is unreadable: ") + base::kJsonTooDeep);
    // With exceptions turned off, malformed text gives a discarded value instead of a throw. The
    // depth check has to come before this call. A missing or malformed summary is then replaced by
    // an object that holds only the sample count.
    if (s.summary_json) summary = nlohmann::json::parse(*s.summary_json, nullptr, false);
    if (!s.summary_json || summary.is_discarded()) summary = nlohmann::json{{"dataPoints", count}};

    // Ordered, because the text is spliced into the answer below. It is never empty, which the
    // comma written before it relies on.
    nlohmann::ordered_json tail;
    tail["name"] = s.name.value_or(untitled);
    tail["startTime"] = s.start_time;
    tail["endTime"] = json_opt(s.end_time);
    tail["dataPoints"] = count;
    tail["status"] = s.status;
    tail["terminalHardware"] = json_opt(s.terminal_hardware);
    tail["deviceId"] = s.device_id;
    std::string tail_text = json_text(std::move(tail));  // {"name":...}
    // What follows the track.
    std::string rest = ",\"summary\":";
    rest += json_text(std::move(summary));
    rest += ",\"markers\":";
    rest += write_session_markers_json(*markers);
    rest += ',';
    // Skips the opening brace, so the members of the tail join the outer object and its closing
    // brace ends the whole answer: {"name":"A"} contributes "name":"A"} after the comma.
    rest.append(tail_text, 1, std::string::npos);

    if (layout == Layout::columns) {
        static constexpr std::string_view names[] = {"timestamp", "lat",    "lon",     "alt",
                                                     "download",  "upload", "latency", "dropRate"};
        // The numbers passed below are positions in names, so both lists must keep the same order.
        // Each point writes to all eight columns, which keeps them equally long.
        ColumnsText gps(names, track.size());
        for (const auto& p : track) {
            gps.integer(0, p.timestamp);
            gps.number(1, p.lat);
            gps.number(2, p.lon);
            gps.number(3, p.alt);
            gps.number(4, p.download);
            gps.number(5, p.upload);
            gps.number(6, p.latency);
            gps.number(7, p.drop_rate);
        }
        // Text and columns are added to the frame in the order they have to appear in the answer:
        // the key first, then its columns, then the next key. The outer members are the same as in
        // the other layout.
        base::ColumnFrame frame;
        frame.text() += "{\"chartData\":";
        chart_points_columns(chart).finish_into(frame);
        frame.text() += ",\"gpsTrack\":";
        std::move(gps).finish_into(frame);
        frame.text() += rest;
        return std::move(frame).finish();
    }
    // The row layout: one object per track point, with the same keys as the column names above.
    nlohmann::ordered_json gps = nlohmann::ordered_json::array();
    for (const auto& p : track) {
        nlohmann::ordered_json o;
        o["timestamp"] = p.timestamp;
        o["lat"] = json_num(p.lat);
        o["lon"] = json_num(p.lon);
        o["alt"] = json_num(p.alt);
        o["download"] = json_num(p.download);
        o["upload"] = json_num(p.upload);
        o["latency"] = json_num(p.latency);
        o["dropRate"] = json_num(p.drop_rate);
        gps.push_back(std::move(o));
    }
    std::string out = "{\"chartData\":";
    out += write_chart_points_json(chart);
    out += ",\"gpsTrack\":";
    out += json_text(std::move(gps));
    out += rest;
    return out;
}

// Returns the samples as stored, without buckets and without a limit on their number, so a wide
// range can give a large answer. Both ends are included; a from_ts after to_ts matches nothing. An
// unknown session gives no points rather than an error, since the sessions table is not consulted.
Result<std::string> get_session_range(Database& db, const std::string& session_id, std::int64_t from_ts,
                                      std::int64_t to_ts, Layout layout) {
    if (auto v = check_session_id(session_id); !v) return fail(v.error());
    std::vector<ChartPoint> points;
    {
        Conn c = db.read();
        auto st = c.cached(
            "SELECT timestamp, download, upload, latency, drop_rate, power, satellites FROM telemetry_samples "
            "WHERE session_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 ORDER BY timestamp ASC");
        if (!st) return fail("Prepare session range query failed: " + st.error());
        if (auto b = st->bind_all(session_id, from_ts, to_ts); !b)
            return fail("Session range query failed: " + b.error());
        auto rows = collect_rows(*st, map_chart_point_row);
        if (!rows) return fail("Session range row collection failed: " + rows.error());
        points = std::move(*rows);
    }
    return layout == Layout::columns ? chart_points_columns(points).finish() : write_chart_points_json(points);
}

Result<std::string> get_session_summary(Database& db, const std::string& session_id) {
    nlohmann::json out;
    {
        Conn c = db.read();
        // bestLatency counts only values above 0: the CASE turns others into NULL, which MIN
        // skips. For latencies 0, 35 and 42 the best is 35, though the 0 still enters the average.
        // An aggregate without GROUP BY returns one row even without samples, so an empty session
        // gives dataPoints 0 and not an error.
        auto st = c.prepare(
            "SELECT COUNT(*), COALESCE(MAX(timestamp) - MIN(timestamp), 0), AVG(download), MAX(download), "
            "AVG(upload), MAX(upload), AVG(latency), MIN(CASE WHEN latency > 0 THEN latency END), AVG(drop_rate), "
            "MAX(drop_rate), AVG(power), MAX(power), AVG(obstruction), MAX(obstruction) FROM telemetry_samples "
            "WHERE session_id = ?1");
        if (!st) return fail("Session summary failed: " + st.error());
        if (auto b = st->bind_all(session_id); !b) return fail("Session summary failed: " + b.error());
        auto row = st->step();
        if (!row) return fail("Session summary failed: " + row.error());
        if (!*row) return fail("Session summary failed: the query returned no row");
        auto points = st->col_i64(0);
        if (!points) return fail("Session summary failed: " + points.error());
        auto duration = st->col_i64(1);
        if (!duration) return fail("Session summary failed: " + duration.error());
        out["dataPoints"] = *points;
        out["duration"] = *duration;
        // Ten keys for columns 2 to 11, in SELECT order. A figure without any measured value is
        // written as 0.0, unlike the two obstruction figures that follow.
        const char* keys[] = {"avgDownload", "peakDownload", "avgUpload",    "peakUpload", "avgLatency",
                              "bestLatency", "avgDropRate",  "peakDropRate", "avgPower",   "peakPower"};
        for (int i = 0; i < 10; ++i) {
            auto v = st->col_opt_f64(2 + i);
            if (!v) return fail("Session summary failed: " + v.error());
            out[keys[i]] = v->value_or(0.0);
        }
        // Obstruction is null when no sample measured it: a report must not show 0 for "not measured".
        for (int i = 0; i < 2; ++i) {
            // Columns 12 and 13 are the average and the maximum.
            auto v = st->col_opt_f64(12 + i);
            if (!v) return fail("Session summary failed: " + v.error());
            out[i == 0 ? "avgObstruction" : "peakObstruction"] = *v ? nlohmann::json(**v) : nlohmann::json(nullptr);
        }
    }
    return json_text(std::move(out));
}

// ---------------------------------------------------------------- snapshots and speed tests

Result<void> save_session_snapshot(Database& db, const std::string& session_id, const std::string& snapshot_json) {
    if (auto v = check_session_id(session_id); !v) return v;
    Conn c = db.lock();
    // Replaces any snapshot stored before. The number of changed rows is not checked, so saving
    // for an id without a session is not reported as an error.
    Result<void> r = c.run("UPDATE sessions SET snapshot_json = ?1 WHERE id = ?2", snapshot_json, session_id);
    if (!r) return fail("Save session snapshot failed: " + r.error());
    return {};
}

// An empty optional covers two cases, no such session and a session without a snapshot; a caller
// cannot tell them apart from this result.
Result<std::optional<std::string>> get_session_snapshot(Database& db, const std::string& session_id) {
    if (auto v = check_session_id(session_id); !v) return fail(v.error());
    Conn c = db.read();
    auto st = c.prepare("SELECT snapshot_json FROM sessions WHERE id = ?1");
    if (!st) return fail("Get session snapshot failed: " + st.error());
    if (auto b = st->bind_all(session_id); !b) return fail("Get session snapshot failed: " + b.error());
    auto row = st->step();
    if (!row) return fail("Get session snapshot failed: " + row.error());
    if (!*row) return std::optional<std::string>{};
    auto text = st->col_opt_text(0);
    if (!text) return fail("Get session snapshot failed: " + text.error());
    // The first test keeps a NULL column from being dereferenced. An oversized text is refused
    // whole with its size in the message, never cut, since a shortened JSON text could not be
    // parsed.
    if (*text && !cap_stored_text("snapshotJson", **text))
        return fail("Get session snapshot failed: the stored snapshot is larger than a snapshot may be (" +
                    std::to_string((*text)->size()) + " bytes)");
    return std::move(*text);
}

// Lists the tests of one session, oldest first. An unknown session, like one without tests, gives
// an empty array.
Result<std::string> get_session_speed_tests(Database& db, const std::string& session_id) {
    if (auto v = check_session_id(session_id); !v) return fail(v.error());
    std::vector<SpeedTestRow> tests;
    {
        Conn c = db.read();
        auto st = c.cached(
            "SELECT timestamp, router_test_id, download_avg, download_peak, upload_avg, upload_peak, latency, "
            "down_samples, up_samples, duration_ms, source FROM speed_test_results WHERE session_id = ?1 "
            "ORDER BY timestamp ASC");
        if (!st) return fail("Prepare speed test query failed: " + st.error());
        if (auto b = st->bind_all(session_id); !b) return fail("Speed test query failed: " + b.error());
        auto rows = collect_rows(*st, map_speed_test_row);
        if (!rows) return fail("Speed test row collection failed: " + rows.error());
        tests = std::move(*rows);
    }
    // Starts as an array so that no tests are written as [] and not as null.
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const auto& t : tests) {
        nlohmann::ordered_json o;
        o["timestamp"] = t.timestamp;
        o["routerTestId"] = json_opt(t.router_test_id);
        o["downloadAvg"] = json_num(t.download_avg);
        o["downloadPeak"] = json_num(t.download_peak);
        o["uploadAvg"] = json_num(t.upload_avg);
        o["uploadPeak"] = json_num(t.upload_peak);
        o["latency"] = json_num(t.latency);
        o["downSamples"] = json_opt(t.down_samples);
        o["upSamples"] = json_opt(t.up_samples);
        o["durationMs"] = json_opt(t.duration_ms);
        o["source"] = t.source;
        arr.push_back(std::move(o));
    }
    return json_text(std::move(arr));
}

}  // namespace store
