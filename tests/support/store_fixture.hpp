#pragma once
// Helpers for tests that look into a real database file directly.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "store/database.hpp"

namespace testsupport {

// Opens (creating when needed) the database at `file`; with `quiet` what opening writes to
// standard error is dropped.
std::unique_ptr<store::Database> fresh_db(const std::filesystem::path& file, bool quiet = false);

// The first column of the first row of `sql`.
std::int64_t query_int(store::Database& db, const std::string& sql);
// As query_int for a text; "<null>" for NULL.
std::string query_text(store::Database& db, const std::string& sql);

// Runs `sql` (one or more statements); a failure fails the test.
void exec(store::Database& db, const std::string& sql);

}  // namespace testsupport
