#pragma once
// Database statistics, VACUUM, backups and the file sizes they report.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.hpp"
#include "store/database.hpp"

namespace store {

// Size of the database file plus its -wal and -shm companions; missing files count 0.
std::uint64_t database_file_sizes(const std::filesystem::path& db_file);

// JSON text of DbStats.
Result<std::string> get_db_stats(Database& db);
// VACUUM; JSON text {"afterBytes":..,"beforeBytes":..}.
Result<std::string> vacuum_db(Database& db);
// Writes "quilm-backup-<local date>.db" into `downloads_dir`; answers the file name.
Result<std::string> export_db_backup(Database& db, const std::filesystem::path& downloads_dir);

}  // namespace store
