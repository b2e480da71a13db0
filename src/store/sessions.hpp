#pragma once
// Sessions: the row operations the collector and the bookmark commands share, and the
// session list, overview, range, summary, snapshot and speed-test answers.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/result.hpp"
#include "store/columns.hpp"
#include "store/database.hpp"

namespace store {

struct SessionRow {
    std::string id;
    std::string device_id;
    std::optional<std::string> name;
    std::int64_t start_time = 0;
    std::optional<std::int64_t> end_time;
    std::string status;
    std::string type;
    std::optional<std::int64_t> polling_interval_ms;
    std::optional<std::string> terminal_hardware;
    std::optional<std::string> settings_json;
    std::optional<std::string> summary_json;
};

// Present fields are set; absent ones keep their column's value.
struct SessionUpdate {
    std::optional<std::string> status;
    std::optional<std::int64_t> end_time;
    std::optional<std::string> name;
    std::optional<std::string> summary_json;
    std::optional<std::string> device_id;
    std::optional<std::string> terminal_hardware;
    std::optional<std::string> settings_json;
    std::optional<std::int64_t> polling_interval_ms;
    std::optional<std::string> type;
    std::optional<std::int64_t> start_time;
};

Result<void> insert_session_row(Database& db, const SessionRow& row);
// nullopt: no session has this id.
Result<std::optional<SessionRow>> get_session_row(Database& db, const std::string& id);
Result<void> update_session_fields(Database& db, const std::string& id, const SessionUpdate& update);
// First and last sample time of one dish; (0, 0) without samples.
Result<std::pair<std::int64_t, std::int64_t>> telemetry_time_bounds(Database& db, const std::string& device_id);
// The samples recorded in the session; 0 also when they cannot be counted.
std::int64_t session_sample_count(Database& db, const std::string& session_id);

// Command bodies (the database already obtained).
Result<void> create_session_bookmark(Database& db, const std::string& id, const std::string& device_id,
                                     const std::optional<std::string>& name, std::int64_t start_time,
                                     const std::optional<std::string>& session_type,
                                     std::optional<std::int64_t> polling_interval_ms,
                                     const std::optional<std::string>& terminal_hardware,
                                     const std::optional<std::string>& settings_json);
Result<void> update_session_bookmark(Database& db, const std::string& id, const std::optional<std::string>& status,
                                     std::optional<std::int64_t> end_time, const std::optional<std::string>& name,
                                     const std::optional<std::string>& summary_json);
Result<std::string> list_sessions(Database& db);
Result<void> delete_session(Database& db, const std::string& session_id);
Result<std::string> get_incomplete_sessions(Database& db);
// With Layout::columns the overview's chartData and gpsTrack, and the range's points, are
// written in columns.
Result<std::string> get_session_overview(Database& db, const std::string& session_id, Layout layout = Layout::rows);
Result<std::string> get_session_range(Database& db, const std::string& session_id, std::int64_t from_ts,
                                      std::int64_t to_ts, Layout layout = Layout::rows);
Result<std::string> get_session_summary(Database& db, const std::string& session_id);
Result<void> save_session_snapshot(Database& db, const std::string& session_id, const std::string& snapshot_json);
Result<std::optional<std::string>> get_session_snapshot(Database& db, const std::string& session_id);
Result<std::string> get_session_speed_tests(Database& db, const std::string& session_id);

// "%Y-%m-%dT%H:%M:%S.mmmZ" in UTC; empty outside the years -262143 to 262142.
std::string utc_iso_millis(std::int64_t ms);

}  // namespace store
