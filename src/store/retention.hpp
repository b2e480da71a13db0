#pragma once
// Retention: unsessioned data and automatic sessions older than the configured days go,
// router metrics older than 48 hours go whatever the setting. The settings live in two
// pseudo rows of `sessions`.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "store/database.hpp"

namespace store {

inline constexpr std::int64_t ROUTER_METRICS_RETENTION_MS = 172800000;
inline constexpr std::int64_t DAY_MS = 86400000;

// Days to keep unsessioned data (14 when unset or unreadable).
std::int32_t read_retention_days(Database& db);
Result<void> set_retention_days(Database& db, std::int32_t days);
// Days to keep sessions, stored for the interface only (0 when unset).
std::int32_t read_session_retention_days(Database& db);
Result<void> set_session_retention_days(Database& db, std::int32_t days);

// One cleanup run at `now_ms`; answers the rows deleted by the time-based deletes.
Result<std::int64_t> run_retention_cleanup(Database& db, std::int32_t days, std::int64_t now_ms);
Result<std::int64_t> run_retention_cleanup(Database& db, std::int32_t days);

// The on-demand run: JSON text {"afterBytes":..,"beforeBytes":..,"deletedRows":..}.
Result<std::string> run_retention_cleanup_report(Database& db);

// Thread bodies: one run at start-up; one run every 86,400 s, forever.
void startup_retention();
void daily_retention_loop();
// Starts both threads, detached (setup calls this once the database is open).
void start_retention_threads();

}  // namespace store
