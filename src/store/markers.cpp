/*
 * Stores markers and diagnostic results in two SQLite tables and answers a session's rows as JSON
 * text. Inserts run on the locked writer connection and return the new rowid. Selects run on a
 * connection from Database::read and pass each row through a mapper that reads columns by
 * position. The get functions chain the steps: rows to structs, structs to ordered JSON, JSON to
 * text, with the first failure ending the chain.
 */
#include "store/markers.hpp"

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "store/json_out.hpp"

namespace store {

Result<std::int64_t> insert_session_marker_row(Database& db, const std::string& session_id, std::int64_t timestamp,
                                               const std::string& marker_type, const std::optional<std::string>& label,
                                               const std::optional<std::string>& color_name,
                                               const std::optional<std::string>& icon, std::optional<double> gps_lat,
                                               std::optional<double> gps_lon) {
    // `c` holds the writer lock until the return, so the rowid read at the end belongs to this
    // insert and not to another thread's. Being declared before `st`, it also outlives it: the
    // statement goes back to the cache while the lock is still held.
    Conn c = db.lock();
    auto st = c.cached(
        "INSERT INTO session_markers\n            (session_id, timestamp, type, label, color_name, icon, gps_lat, "
        "gps_lon)\n         VALUES (?1,?2,?3,?4,?5,?6,?7,?8)");
    // A failed prepare lands in the same `r` as a failed bind, so one message prefix covers
    // prepare, bind and run. Optionals without a value are bound as NULL.
    Result<void> r =
        st ? st->bind_all(session_id, timestamp, marker_type, label, color_name, icon, gps_lat, gps_lon) : fail(st.error());
    if (r) r = st->run();
    if (!r) return fail("Insert marker failed: " + r.error());
    return c.last_insert_rowid();
}

// Column numbers are positions in the SELECT list of select_session_markers, so both must change
// together. A value of a storage class the reader does not accept fails the row, and with it the
// whole select, since collect_rows returns no partial list.
Result<SessionMarker> map_session_marker_row(const Stmt& row) {
    SessionMarker m;
    auto id = row.col_i64(0);
    if (!id) return fail(id.error());
    m.id = *id;
    auto sid = row.col_text(1);
    if (!sid) return fail(sid.error());
    m.session_id = std::move(*sid);
    auto ts = row.col_i64(2);
    if (!ts) return fail(ts.error());
    m.timestamp = *ts;
    auto type = row.col_text(3);
    if (!type) return fail(type.error());
    m.type = std::move(*type);
    // Columns 4 to 6 in order: i = 1 reads column 5 into `color_name`. A wrong order here would
    // swap texts without an error, as all three share a type.
    std::optional<std::string>* texts[] = {&m.label, &m.color_name, &m.icon};
    for (int i = 0; i < 3; ++i) {
        auto t = row.col_opt_text(4 + i);
        if (!t) return fail(t.error());
        *texts[i] = std::move(*t);
    }
    auto lat = row.col_opt_f64(7);
    if (!lat) return fail(lat.error());
    m.gps_lat = *lat;
    auto lon = row.col_opt_f64(8);
    if (!lon) return fail(lon.error());
    m.gps_lon = *lon;
    return m;
}

// No matching row gives an empty vector, not a failure. Rows with equal timestamps have no set
// order among themselves.
Result<std::vector<SessionMarker>> select_session_markers(Database& db, const std::string& session_id) {
    Conn c = db.read();
    auto st = c.cached(
        "SELECT id, session_id, timestamp, type, label, color_name, icon, gps_lat, gps_lon\n             FROM "
        "session_markers WHERE session_id = ?1\n             ORDER BY timestamp ASC");
    if (!st) return fail("Prepare get markers failed: " + st.error());
    if (auto b = st->bind_all(session_id); !b) return fail("Get markers failed: " + b.error());
    auto rows = collect_rows(*st, map_session_marker_row);
    if (!rows) return fail("Row collection failed: " + rows.error());
    return std::move(*rows);
}

// A row stored without a session id holds NULL there, and `session_id = ?1` is never true for
// NULL, so select_session_diagnostics does not return it.
Result<std::int64_t> insert_diagnostic_result_row(Database& db, const std::string& device_id,
                                                  const std::optional<std::string>& session_id, std::int64_t timestamp,
                                                  const std::string& tool, const std::optional<std::string>& target,
                                                  const std::optional<std::string>& params_json,
                                                  const std::string& result_json) {
    Conn c = db.lock();
    auto st = c.cached(
        "INSERT INTO diagnostic_results\n            (device_id, session_id, timestamp, tool, target, params_json, "
        "result_json)\n         VALUES (?1,?2,?3,?4,?5,?6,?7)");
    Result<void> r = st ? st->bind_all(device_id, session_id, timestamp, tool, target, params_json, result_json)
                        : fail(st.error());
    if (r) r = st->run();
    if (!r) return fail("Insert diagnostic result failed: " + r.error());
    return c.last_insert_rowid();
}

Result<DiagnosticResultRow> map_diagnostic_row(const Stmt& row) {
    DiagnosticResultRow d;
    auto ts = row.col_i64(0);
    if (!ts) return fail(ts.error());
    d.timestamp = *ts;
    auto tool = row.col_text(1);
    if (!tool) return fail(tool.error());
    d.tool = std::move(*tool);
    auto target = row.col_opt_text(2);
    if (!target) return fail(target.error());
    d.target = std::move(*target);
    auto params = row.col_opt_text(3);
    if (!params) return fail(params.error());
    d.params_json = std::move(*params);
    auto result = row.col_text(4);
    if (!result) return fail(result.error());
    d.result_json = std::move(*result);
    return d;
}

Result<std::vector<DiagnosticResultRow>> select_session_diagnostics(Database& db, const std::string& session_id) {
    Conn c = db.read();
    auto st = c.cached(
        "SELECT timestamp, tool, target, params_json, result_json\n             FROM diagnostic_results\n             "
        "WHERE session_id = ?1\n             ORDER BY timestamp ASC");
    if (!st) return fail("Prepare diagnostics query failed: " + st.error());
    if (auto b = st->bind_all(session_id); !b) return fail("Diagnostics query failed: " + b.error());
    auto rows = collect_rows(*st, map_diagnostic_row);
    if (!rows) return fail("Diagnostics row collection failed: " + rows.error());
    return std::move(*rows);
}

std::string write_session_markers_json(const std::vector<SessionMarker>& markers) {
    // A default-constructed value would be JSON null; starting as an array makes an empty list
    // come out as `[]`.
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const auto& m : markers) {
        nlohmann::ordered_json o;
        o["id"] = m.id;
        o["sessionId"] = m.session_id;
        o["timestamp"] = m.timestamp;
        // json_text looks up length limits by key name and treats `type` as `markerType`, so
        // renaming a key can change how its text is capped.
        o["type"] = m.type;
        o["label"] = json_opt(m.label);
        o["colorName"] = json_opt(m.color_name);
        o["icon"] = json_opt(m.icon);
        o["gpsLat"] = json_num(m.gps_lat);
        o["gpsLon"] = json_num(m.gps_lon);
        arr.push_back(std::move(o));
    }
    return json_text(std::move(arr));
}

std::string write_diagnostics_json(const std::vector<DiagnosticResultRow>& rows) {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const auto& d : rows) {
        nlohmann::ordered_json o;
        o["timestamp"] = d.timestamp;
        o["tool"] = d.tool;
        o["target"] = json_opt(d.target);
        o["paramsJson"] = json_opt(d.params_json);
        // Goes in as a string, not as parsed JSON: {"a":1} is written as "{\"a\":1}", and the
        // receiver has to parse it again.
        o["resultJson"] = d.result_json;
        arr.push_back(std::move(o));
    }
    return json_text(std::move(arr));
}

Result<std::string> get_session_markers(Database& db, const std::string& session_id) {
    auto markers = select_session_markers(db, session_id);
    if (!markers) return fail(markers.error());
    return write_session_markers_json(*markers);
}

Result<std::int64_t> insert_diagnostic_result(Database& db, const std::string& device_id,
                                              const std::optional<std::string>& session_id, std::int64_t timestamp,
                                              const std::string& tool, const std::optional<std::string>& target,
                                              const std::optional<std::string>& params_json,
                                              const std::string& result_json) {
    // Checked before the insert takes the writer lock, so a refused id neither waits nor writes.
    // An absent id skips the check and is stored as NULL.
    if (session_id)
        if (auto v = base::validate_path_id(*session_id, "session ID"); !v) return fail(v.error());
    return insert_diagnostic_result_row(db, device_id, session_id, timestamp, tool, target, params_json, result_json);
}

Result<std::string> get_session_diagnostics(Database& db, const std::string& session_id) {
    if (auto v = base::validate_path_id(session_id, "session ID"); !v) return fail(v.error());
    auto rows = select_session_diagnostics(db, session_id);
    if (!rows) return fail(rows.error());
    return write_diagnostics_json(*rows);
}

}  // namespace store
