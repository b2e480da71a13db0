/*
 * Reports row counts and file sizes of the database, compacts it, and writes a dated copy of it
 * into a given directory. The first two answers are JSON text, the copy answers its file name.
 * File sizes come from the file system rather than from SQLite, so they can be taken before and
 * after a VACUUM without holding the connection. A statistic whose query fails falls back to a
 * default, whereas a failing VACUUM or copy is returned as an error.
 */
#include "store/stats.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>

#include "store/json_out.hpp"
#include "store/retention.hpp"

namespace store {

namespace {

std::uint64_t size_or_zero(const std::filesystem::path& p) {
    std::error_code ec;
    auto n = std::filesystem::file_size(p, ec);  // follows symbolic links
    return ec ? 0 : static_cast<std::uint64_t>(n);
}

// A one-value query; nullopt when it fails or the value is NULL.
std::optional<std::int64_t> one_value(Conn& c, const char* sql, std::optional<std::int64_t> param = {}) {
    // The statement is prepared for this one use; no row, a NULL and an error all look the same to
    // the caller, which picks its own default.
    auto st = c.prepare(sql);
    if (!st) return std::nullopt;
    if (param && !st->bind_all(*param)) return std::nullopt;
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    auto v = st->col_opt_i64(0);
    if (!v) return std::nullopt;
    return *v;
}

std::string local_date() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return std::string(buf, n);
}

}  // namespace

// The extension is replaced, not appended to, so the names match SQLite's companions only for a
// file ending in .db: data.db gives data.db-wal and data.db-shm.
std::uint64_t database_file_sizes(const std::filesystem::path& db_file) {
    auto wal = db_file, shm = db_file;
    wal.replace_extension("db-wal");
    shm.replace_extension("db-shm");
    return size_or_zero(db_file) + size_or_zero(wal) + size_or_zero(shm);
}

Result<std::string> get_db_stats(Database& db) {
    nlohmann::ordered_json out;
    {
        Conn c = db.read();
        out["telemetryCount"] = one_value(c, "SELECT COUNT(*) FROM telemetry_samples").value_or(0);
        out["pingCount"] = one_value(c, "SELECT COUNT(*) FROM ping_samples").value_or(0);
        // An underscore is a wildcard in LIKE, so both are escaped: only ids that start with two
        // real underscores, such as the retention setting's row, are left out of the count.
        out["sessionCount"] =
            one_value(c, "SELECT COUNT(*) FROM sessions WHERE id NOT LIKE '\\_\\_%' ESCAPE '\\'").value_or(0);
        out["markerCount"] = one_value(c, "SELECT COUNT(*) FROM session_markers").value_or(0);
        out["outageCount"] = one_value(c, "SELECT COUNT(*) FROM outages").value_or(0);
        out["oldestTimestamp"] = json_opt(one_value(c, "SELECT MIN(timestamp) FROM telemetry_samples"));
        out["newestTimestamp"] = json_opt(one_value(c, "SELECT MAX(timestamp) FROM telemetry_samples"));
        out["dbSizeBytes"] = database_file_sizes(db.path());
        // The retention setting lives in the summary_json of a reserved session row. A missing row
        // or a NULL there gives 14, while text that does not start with a number casts to 0.
        auto days = one_value(c,
                              "SELECT COALESCE((SELECT CAST(summary_json AS INTEGER) FROM sessions "
                              "WHERE id = '__retention_config'), ?1)",
                              14);
        // Values that do not fit 32 bits are replaced by 14 rather than cut down by the cast.
        out["retentionDays"] =
            days && *days >= INT32_MIN && *days <= INT32_MAX ? static_cast<std::int32_t>(*days) : 14;
        // Sessions still open add nothing: one from 1000 to 4000 and one without an end time total
        // 3000.
        out["totalSessionDurationMs"] =
            one_value(c,
                      "SELECT COALESCE(SUM(CASE WHEN end_time IS NOT NULL THEN end_time - start_time ELSE 0 END), 0) "
                      "FROM sessions WHERE id NOT LIKE '\\_\\_%' ESCAPE '\\'")
                .value_or(0);
    }
    return json_text(std::move(out));
}

Result<std::string> vacuum_db(Database& db) {
    const auto before = database_file_sizes(db.path());
    {
        // The lock covers just the VACUUM, which SQLite refuses to run inside a transaction.
        Conn c = db.lock();
        if (auto r = c.exec("VACUUM"); !r) return fail("VACUUM failed: " + r.error());
    }
    const auto after = database_file_sizes(db.path());
    nlohmann::json out;
    out["afterBytes"] = after;
    out["beforeBytes"] = before;
    return json_text(std::move(out));
}

Result<std::string> export_db_backup(Database& db, const std::filesystem::path& downloads_dir) {
    db.checkpoint(true);
    Conn c = db.lock();
    std::error_code ec;
    if (downloads_dir.empty() || !std::filesystem::is_directory(downloads_dir, ec))
        return fail("Failed to get Downloads directory: " +
                    (ec ? ec.message() : "not a directory: " + downloads_dir.string()));
    const std::string name = "quilm-backup-" + local_date() + ".db";
    const auto target = downloads_dir / name;
    // The copy is built beside its target and renamed at the end, so a failed copy never leaves a
    // partial file under the final name. A second backup on the same day replaces the first.
    const auto tmp = downloads_dir / (name + ".tmp");

    // SQLite's online backup reads committed pages from the database and its write-ahead log
    // alike, so the copy is complete even when the checkpoint above could not run.
    std::filesystem::remove(tmp, ec);
    sqlite3* dest = nullptr;
    // The message is read before the close because it belongs to the handle. SQLite can hand out a
    // handle even when opening fails, so that case is closed here too.
    auto copy_error = [&]() -> std::string {
        std::string msg = dest ? sqlite3_errmsg(dest) : "cannot open the backup file";
        sqlite3_close_v2(dest);
        dest = nullptr;
        std::error_code ignore;
        std::filesystem::remove(tmp, ignore);
        return "Failed to copy database: " + msg;
    };
    // The copy is as private as the database itself, whatever the file-mode mask.
    if (int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600); fd >= 0) ::close(fd);
    if (sqlite3_open_v2(tmp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(copy_error());
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", c.handle(), "main");
    if (!backup) return fail(copy_error());
    // A step of -1 copies all remaining pages in one call, and SQLITE_DONE is the one result that
    // means a complete copy.
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return fail(copy_error());
    // Closing comes before the rename, so the file gets its final name only once SQLite has let go
    // of it.
    if (sqlite3_close(dest) != SQLITE_OK) return fail(copy_error());
    dest = nullptr;
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return fail("Failed to copy database: " + ec.message());
    }
    return name;
}

}  // namespace store
