/*
 * Writes weather answers and obstruction maps to their tables and reads back the time of a
 * device's newest map. Each function takes the connection lock first and holds it until it
 * returns, so preparing, binding and stepping a cached statement form one uninterrupted use of the
 * connection. The first failing step ends the work, and its error goes back to the caller.
 */
#include "store/snapshots.hpp"

namespace store {

Result<void> insert_weather_snapshot(Database& db, const std::string& device_id, std::int64_t timestamp,
                                     const std::string& weather_json) {
    auto c = db.lock();
    auto stmt = c.cached(
        "INSERT INTO weather_snapshots (device_id, session_id, timestamp, weather_json) "
        "VALUES (?1, NULL, ?2, ?3)");
    Result<void> r = stmt ? stmt->bind_all(device_id, timestamp, weather_json) : fail(stmt.error());
    if (r) r = stmt->run();
    return r;
}

Result<void> insert_obstruction_snapshot(Database& db, const ObstructionSnapshot& s) {
    auto c = db.lock();
    auto st = c.cached(
        "INSERT INTO obstruction_snapshots (device_id, timestamp, fraction_obstructed, num_rows, "
        "num_cols, snr_data, min_elevation_deg, max_theta_deg) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!st) return fail(st.error());
    Result<void> b = st->bind_all(s.device_id, s.timestamp, s.fraction_obstructed, s.num_rows, s.num_cols);
    if (!b) return b;
    // The first five parameters are bound above, so the grid is number 6. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the view need not outlive this call.
    if (sqlite3_bind_blob64(st->get(), 6, s.snr_data.data(), s.snr_data.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        return fail(c.errmsg());
    if (b = st->bind(7, s.min_elevation_deg); !b) return b;
    if (b = st->bind(8, s.max_theta_deg); !b) return b;
    return st->run();
}

Result<std::optional<std::int64_t>> newest_obstruction_snapshot_time(Database& db, const std::string& device_id) {
    auto c = db.lock();
    auto st = c.cached(
        "SELECT timestamp FROM obstruction_snapshots WHERE device_id = ?1 "
        "ORDER BY timestamp DESC LIMIT 1");
    Result<void> r = st ? st->bind_all(device_id) : fail(st.error());
    if (!r) return fail(r.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    // A device without snapshots is a success with an empty optional, not an error.
    if (!*row) return std::optional<std::int64_t>{};
    auto ts = st->col_i64(0);
    if (!ts) return fail(ts.error());
    return std::optional<std::int64_t>{*ts};
}

}  // namespace store
