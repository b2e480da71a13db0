/*
 * Declares the row structs and the functions that carry them between two SQLite tables and JSON
 * text. The row functions each run one statement, the writers need no database, and the command
 * bodies join the two. Failures come back in Result with a text saying which step failed; an empty
 * list is a success.
 */
#pragma once
// Session markers and stored diagnostic tool results.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "store/database.hpp"

namespace store {

// An empty optional stands for NULL in the table and becomes null in the JSON, where the key is
// still written.
struct SessionMarker {
    std::int64_t id = 0;
    std::string session_id;
    std::int64_t timestamp = 0;
    std::string type;
    std::optional<std::string> label;
    std::optional<std::string> color_name;
    std::optional<std::string> icon;
    // A stored value that is not finite is also written as null.
    std::optional<double> gps_lat;
    std::optional<double> gps_lon;
};

// Carries no row, device or session id: the select does not read them, so the JSON lacks them too.
struct DiagnosticResultRow {
    std::int64_t timestamp = 0;
    std::string tool;
    std::optional<std::string> target;
    std::optional<std::string> params_json;
    std::string result_json;
};

Result<std::int64_t> insert_session_marker_row(Database& db, const std::string& session_id, std::int64_t timestamp,
                                               const std::string& marker_type, const std::optional<std::string>& label,
                                               const std::optional<std::string>& color_name,
                                               const std::optional<std::string>& icon, std::optional<double> gps_lat,
                                               std::optional<double> gps_lon);
Result<std::vector<SessionMarker>> select_session_markers(Database& db, const std::string& session_id);

// Stores `session_id` as given; insert_diagnostic_result is the variant that checks it first.
Result<std::int64_t> insert_diagnostic_result_row(Database& db, const std::string& device_id,
                                                  const std::optional<std::string>& session_id, std::int64_t timestamp,
                                                  const std::string& tool, const std::optional<std::string>& target,
                                                  const std::optional<std::string>& params_json,
                                                  const std::string& result_json);
Result<std::vector<DiagnosticResultRow>> select_session_diagnostics(Database& db, const std::string& session_id);

// The mappers need a statement whose last step() gave a row, and they neither step nor reset it.
// They fit only the column order of their own select.
Result<SessionMarker> map_session_marker_row(const Stmt& row);
Result<DiagnosticResultRow> map_diagnostic_row(const Stmt& row);

std::string write_session_markers_json(const std::vector<SessionMarker>& markers);
std::string write_diagnostics_json(const std::vector<DiagnosticResultRow>& rows);

// Command bodies (the database already obtained).
Result<std::string> get_session_markers(Database& db, const std::string& session_id);
// Checks a given session id first ("Invalid session ID").
Result<std::int64_t> insert_diagnostic_result(Database& db, const std::string& device_id,
                                              const std::optional<std::string>& session_id, std::int64_t timestamp,
                                              const std::string& tool, const std::optional<std::string>& target,
                                              const std::optional<std::string>& params_json,
                                              const std::string& result_json);
Result<std::string> get_session_diagnostics(Database& db, const std::string& session_id);

}  // namespace store
