// Statistics, VACUUM, backups, retention settings and retention runs on real database files.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "store/database.hpp"
#include "store/retention.hpp"
#include "store/stats.hpp"
#include "support/store_fixture.hpp"
#include "support/test_support.hpp"

using namespace store;
using testsupport::exec;
using testsupport::fresh_db;
using testsupport::query_int;
using testsupport::query_text;

namespace {

// Row ages are built by subtracting from this wall-clock value in epoch milliseconds. A test reads
// it once and passes the same number to the retention run, so that the distance between a row and
// the cutoff does not depend on how long the inserts took.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TEST(StoreStats, EmptyDatabase) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db", true);
    auto text = get_db_stats(*db);
    ASSERT_TRUE(text.has_value());
    // Measured after the statistics text was built: the comparison holds only while reading the
    // statistics leaves the database file and its companions at the same size.
    auto size = database_file_sizes(db->path());
    EXPECT_GT(size, 0u);
    // The whole text is compared, so member order and the absence of spaces count too. With no
    // telemetry rows both timestamps are null, while the summed session duration is 0 and not
    // null.
    EXPECT_EQ(*text, R"({"telemetryCount":0,"pingCount":0,"sessionCount":0,"markerCount":0,"outageCount":0,)"
                     R"("oldestTimestamp":null,"newestTimestamp":null,"dbSizeBytes":)" +
                         std::to_string(size) + R"(,"retentionDays":14,"totalSessionDurationMs":0})");
}

TEST(StoreStats, CountsLeaveSettingsRowsOut) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db", true);
    // Both settings are kept as rows of the sessions table. After the inserts below that table
    // holds four rows, of which only 'a' and '_b' may be counted.
    ASSERT_TRUE(set_retention_days(*db, 30).has_value());
    ASSERT_TRUE(set_session_retention_days(*db, 90).has_value());
    // The id '_b' begins with a single underscore and must still count as a session. It has no end
    // time and adds nothing to the total, which is 4000 - 1000 = 3000 from 'a' alone. The
    // telemetry rows go in newest first, so 30 and 70 can't come from insertion order.
    exec(*db,
         "INSERT INTO sessions (id, device_id, start_time, end_time) VALUES ('a', 'd', 1000, 4000), ('_b', 'd', 10, NULL);"
         "INSERT INTO session_markers (session_id, timestamp, type) VALUES ('a', 5, 'note');"
         "INSERT INTO outages (device_id, start_time) VALUES ('d', 1);"
         "INSERT INTO telemetry_samples (timestamp, device_id) VALUES (70, 'd'), (30, 'd');"
         "INSERT INTO ping_samples (device_id, timestamp, address, target_key) VALUES ('d', 1, 'a', 'k');");
    auto stats = nlohmann::json::parse(*get_db_stats(*db));
    EXPECT_EQ(stats["telemetryCount"], 2);
    EXPECT_EQ(stats["pingCount"], 1);
    EXPECT_EQ(stats["sessionCount"], 2);
    EXPECT_EQ(stats["markerCount"], 1);
    EXPECT_EQ(stats["outageCount"], 1);
    EXPECT_EQ(stats["oldestTimestamp"], 30);
    EXPECT_EQ(stats["newestTimestamp"], 70);
    EXPECT_EQ(stats["retentionDays"], 30);
    EXPECT_EQ(stats["totalSessionDurationMs"], 3000);
}

TEST(StoreStats, FileSizesCountCompanionsAndFollowLinks) {
    testsupport::TempDir tmp;
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // a size is taken.
    auto write = [&](const char* name, std::size_t n) { std::ofstream(tmp.path() / name) << std::string(n, 'x'); };
    write("a.db", 100);
    write("a.db-wal", 20);
    write("b.db", 7);
    write("b.db-shm", 3);
    std::filesystem::create_symlink(tmp.path() / "a.db", tmp.path() / "link.db");
    // The main file and its companions are added up: 100 + 20 and 7 + 3. Through the link the
    // target's 100 bytes count, but a companion is looked for beside the link's own name, so the
    // 20 bytes of a.db-wal stay out. A missing file is 0 and not an error.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"a.db", 120}, {"b.db", 10}, {"missing.db", 0}, {"link.db", 100}};
    for (auto [name, size] : cases) EXPECT_EQ(database_file_sizes(tmp.path() / name), size) << name;
}

TEST(StoreStats, VacuumReportsSizesAndAppliesIncrementalMode) {
    testsupport::TempDir tmp;
    const auto file = tmp.path() / "old.db";
    {
        // A database created without auto-vacuum.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        // A table has to exist before the store opens the file: once a database has tables, SQLite
        // changes between no auto-vacuum and incremental mode only when a VACUUM rebuilds the
        // file.
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    auto db = fresh_db(file, true);
    // Opening alone leaves the mode at 0 (none); the 2 (incremental) at the end of the test must
    // therefore come from vacuum_db.
    EXPECT_EQ(query_int(*db, "PRAGMA auto_vacuum"), 0);
    auto text = vacuum_db(*db);
    ASSERT_TRUE(text.has_value()) << text.error();
    auto j = nlohmann::json::parse(*text);
    // The member order is checked on the text, because the parsed object sorts its keys and would
    // hide it.
    EXPECT_EQ(text->rfind(R"({"afterBytes":)", 0), 0u) << *text;
    EXPECT_GT(j["beforeBytes"].get<std::uint64_t>(), 0u);
    EXPECT_GT(j["afterBytes"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(query_int(*db, "PRAGMA auto_vacuum"), 2);
}

// Rows that sit only in the write-ahead log (a reader keeps the checkpoint from copying
// them) must be in the backup.
TEST(StoreBackup, ContainsRowsStillInTheLog) {
    testsupport::TempDir tmp;
    const auto file = tmp.path() / "quilm.db";
    auto db = fresh_db(file, true);
    // SQLite now gives up after 50 ms on a lock held by another connection, so a checkpoint held
    // up by the reader below can't stall the test.
    exec(*db, "PRAGMA busy_timeout = 50");
    exec(*db, "INSERT INTO telemetry_samples (timestamp, device_id) VALUES (1, 'd')");

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
    // BEGIN alone takes no snapshot; the SELECT does. It has to run before the next insert, and
    // the transaction stays open until the COMMIT below, so that the log can't be folded
    // completely into the main file.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM telemetry_samples;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Adds timestamps 2 to 500, which with the row inserted before the reader makes 500.
    exec(*db,
         "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
         "INSERT INTO telemetry_samples (timestamp, device_id) SELECT i, 'd' FROM n");

    const auto downloads = tmp.path() / "Downloads";
    std::filesystem::create_directories(downloads);
    // The export runs while the reader still holds its snapshot. Its result is checked only after
    // the reader is closed, since a failing ASSERT returns at once and would leave that connection
    // open.
    auto name = export_db_backup(*db, downloads);
    // What a plain copy of the database file would have held.
    std::filesystem::copy_file(file, tmp.path() / "plain.db");
    {
        auto plain = fresh_db(tmp.path() / "plain.db", true);
        // Proves the set-up: if the main file already held all 500 rows, a plain file copy would
        // pass as a backup too.
        EXPECT_LT(query_int(*plain, "SELECT COUNT(*) FROM telemetry_samples"), 500);
    }
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ASSERT_TRUE(name.has_value()) << name.error();
    EXPECT_TRUE(std::regex_match(*name, std::regex(R"(quilm-backup-\d{4}-\d{2}-\d{2}\.db)"))) << *name;
    EXPECT_FALSE(std::filesystem::exists(downloads / (*name + ".tmp")));

    auto copy = fresh_db(downloads / *name, true);
    EXPECT_EQ(query_int(*copy, "SELECT COUNT(*) FROM telemetry_samples"), 500);
    Conn c = copy->lock();
    auto st = c.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(*st->col_text(0), "ok");

    // A second backup on the same day replaces the first.
    EXPECT_EQ(*export_db_backup(*db, downloads), *name);
    // A folder that does not exist is an error with this lead, not something the export creates.
    auto missing = export_db_backup(*db, tmp.path() / "nowhere");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().starts_with("Failed to get Downloads directory: ")) << missing.error();
}

TEST(StoreRetention, SettingsRowsAndDefaults) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db", true);
    EXPECT_EQ(read_retention_days(*db), 14);
    EXPECT_EQ(read_session_retention_days(*db), 0);
    ASSERT_TRUE(set_retention_days(*db, 30).has_value());
    ASSERT_TRUE(set_session_retention_days(*db, 90).has_value());
    EXPECT_EQ(read_retention_days(*db), 30);
    EXPECT_EQ(read_session_retention_days(*db), 90);
    // A changed name must survive the next call of the setter, which shows that saving over an
    // existing row updates the value and leaves the other columns alone.
    exec(*db, "UPDATE sessions SET name = 'kept' WHERE id = '__retention_config'");
    ASSERT_TRUE(set_retention_days(*db, -3).has_value());
    EXPECT_EQ(read_retention_days(*db), -3);
    // The connection is held until the end of the test, so it is taken only after the last
    // settings call.
    Conn c = db->lock();
    auto st = c.prepare(
        "SELECT device_id || '|' || name || '|' || start_time || '|' || status || '|' || type || '|' || summary_json "
        "FROM sessions WHERE id = '__retention_config'");
    ASSERT_TRUE(*st->step());
    // In SQL, joining with NULL gives NULL, so this one comparison also proves that none of the
    // six columns is null.
    EXPECT_EQ(*st->col_text(0), "__system|kept|0|system|system|-3");

}

TEST(StoreRetention, StoredTextThatIsNotANumberSwitchesDeletesOff) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db", true);
    exec(*db, "INSERT INTO sessions (id, device_id, start_time, status, type, summary_json) "
              "VALUES ('__retention_config', '__system', 0, 'system', 'system', 'abc')");
    // Text that is no number reads as 0, and days below one delete no samples. A number too large
    // for 32 bits, such as 99999999999, and a null both fall back to the default of 14.
    EXPECT_EQ(read_retention_days(*db), 0);
    exec(*db, "UPDATE sessions SET summary_json = '99999999999' WHERE id = '__retention_config'");
    EXPECT_EQ(read_retention_days(*db), 14);
    exec(*db, "UPDATE sessions SET summary_json = NULL WHERE id = '__retention_config'");
    EXPECT_EQ(read_retention_days(*db), 14);
}

// Thirty days of data, retention 14.
TEST(StoreRetention, RunDeletesTheRightRowsAndShrinksTheFile) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db", true);
    const std::int64_t now = now_ms();
    const std::int64_t hour = 3600000;
    ASSERT_TRUE(set_retention_days(*db, 14).has_value());
    // The session retention of one day does not decide this run: 'auto-new' is two days old and is
    // expected to stay, as the run goes by the 14 days it is given.
    ASSERT_TRUE(set_session_retention_days(*db, 1).has_value());
    // Counts i from 0 to 5999; i / 200 is the age in days, 0 to 29. The extra 1000 ms in the
    // inserts keep rows off the cutoff: the youngest row of day 14 is 14 days and one second old
    // and goes, while day 13 stays.
    const std::string gen =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 30 * 200 - 1) ";
    const std::string t = std::to_string(now);
    // 200 unsessioned samples, pings and router snapshots per day for 30 days.
    exec(*db, gen + "INSERT INTO telemetry_samples (timestamp, device_id, download) SELECT " + t +
                  " - (i / 200) * 86400000 - 1000 - i % 200, 'd', 1.0 FROM n");
    exec(*db, gen + "INSERT INTO ping_samples (device_id, timestamp, address, target_key) SELECT 'd', " + t +
                  " - (i / 200) * 86400000 - 1000 - i % 200, 'a', 'k' FROM n");
    // SQLite's printf repeats the character 500 times here, which gives the file enough bulk for
    // its shrinking to be measured.
    exec(*db, gen + "INSERT INTO router_snapshots (device_id, timestamp, router_json) SELECT 'd', " + t +
                  " - (i / 200) * 86400000 - 1000 - i % 200, printf('{\"pad\":\"%.500c\"}', 'x') FROM n");
    // Sessions: an old manual one, an old automatic one, a recent automatic one.
    const std::string old_start = std::to_string(now - 20 * 86400000LL);
    const std::string new_start = std::to_string(now - 2 * 86400000LL);
    // The sample of 'auto-new' is stamped 20 days back although its session is recent. It must
    // stay, because rows that belong to a session live and die with it and not by their own time.
    exec(*db, "INSERT INTO sessions (id, device_id, start_time, type) VALUES ('manual-old', 'd', " + old_start +
                  ", 'manual'), ('auto-old', 'd', " + old_start + ", 'auto'), ('auto-new', 'd', " + new_start + ", 'auto');"
                  "INSERT INTO session_markers (session_id, timestamp, type) VALUES ('auto-old', 1, 'm'), ('manual-old', 1, 'm');"
                  "INSERT INTO telemetry_samples (timestamp, device_id, session_id) VALUES (" + old_start + ", 'd', 'manual-old'), (" +
                  old_start + ", 'd', 'auto-old'), (" + old_start + ", 'd', 'auto-new');"
                  "INSERT INTO ping_samples (device_id, session_id, timestamp, address, target_key) VALUES ('d', 'auto-old', " +
                  old_start + ", 'a', 'k');"
                  "INSERT INTO router_snapshots (device_id, session_id, timestamp, router_json) VALUES ('d', 'auto-old', " +
                  old_start + ", '{}');");
    // The two rows lie an hour to each side of 48 hours. Only the younger one stays, whatever the
    // number of retention days.
    exec(*db, "INSERT INTO router_metrics (device_id, timestamp) VALUES ('d', " + std::to_string(now - 47 * hour) +
                  "), ('d', " + std::to_string(now - 49 * hour) + ")");
    // Without this, part of the data could still sit in the write-ahead log and the size taken
    // next would be too small to compare with.
    db->checkpoint(true);
    const auto before = std::filesystem::file_size(db->path());

    // The answer is 9600 + 4 = 9604. The marker of 'auto-old' and the old router metrics row are
    // deleted as well but are not part of that number.
    auto deleted = run_retention_cleanup(*db, read_retention_days(*db), now);
    ASSERT_TRUE(deleted.has_value()) << deleted.error();
    // Days 14..29 of each unsessioned kind go (16 days of 200 rows), plus the old automatic
    // session with its sample, ping and router snapshot.
    EXPECT_EQ(*deleted, 3 * 16 * 200 + 4);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM telemetry_samples WHERE session_id IS NULL"), 14 * 200);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM ping_samples WHERE session_id IS NULL"), 14 * 200);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM router_snapshots WHERE session_id IS NULL"), 14 * 200);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM telemetry_samples WHERE session_id IS NOT NULL AND session_id != 'auto-old'"), 2);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM telemetry_samples WHERE session_id = 'auto-old'"), 0);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM ping_samples WHERE session_id = 'auto-old'"), 0);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM router_snapshots WHERE session_id = 'auto-old'"), 0);
    // The two settings rows carry start time 0 and would be the oldest sessions of all, so the run
    // has to spare them.
    EXPECT_EQ(query_text(*db, "SELECT group_concat(id, ',') FROM (SELECT id FROM sessions ORDER BY id)"),
              "__retention_config,__session_retention_config,auto-new,manual-old");
    EXPECT_EQ(query_text(*db, "SELECT group_concat(session_id, ',') FROM session_markers"), "manual-old");
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM router_metrics"), 1);
    EXPECT_LT(std::filesystem::file_size(db->path()), before * 3 / 4);
    // Counting the companions as well shows that the bytes are gone and have not just moved into
    // the log.
    EXPECT_LT(database_file_sizes(db->path()), before * 3 / 4);

    // Nothing more to delete: no checkpoint or vacuum, answer 0.
    EXPECT_EQ(*run_retention_cleanup(*db, 14, now), 0);
}

TEST(StoreRetention, DaysBelowOneDeleteOnlyOldRouterMetrics) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db", true);
    const std::int64_t now = now_ms();
    exec(*db, "INSERT INTO router_metrics (device_id, timestamp) VALUES ('d', " + std::to_string(now - 49 * 3600000LL) +
                  "), ('d', " + std::to_string(now - 47 * 3600000LL) + ");"
                  "INSERT INTO telemetry_samples (timestamp, device_id) VALUES (1, 'd');");
    // The first pass does delete the 49-hour metrics row and still answers 0, since such rows are
    // left out of the count.
    for (std::int32_t days : {0, -5}) EXPECT_EQ(*run_retention_cleanup(*db, days, now), 0) << days;
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM router_metrics"), 1);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM telemetry_samples"), 1);

    ASSERT_TRUE(set_retention_days(*db, 14).has_value());
    // The report takes its days from the stored setting, now 14, so the telemetry row stamped 1
    // goes and is the one deleted row.
    auto report = run_retention_cleanup_report(*db);
    ASSERT_TRUE(report.has_value()) << report.error();
    auto j = nlohmann::json::parse(*report);
    EXPECT_EQ(j["deletedRows"], 1);
    EXPECT_TRUE(std::regex_match(*report, std::regex(R"(\{"afterBytes":\d+,"beforeBytes":\d+,"deletedRows":1\})"))) << *report;
}

TEST(StoreRetention, FailingDeleteStopsTheRunWithItsLead) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db", true);
    // A TEMP trigger exists only for the connection that created it, so this works because the run
    // deletes through the same connection. The trigger refuses the ping delete, which comes after
    // the telemetry delete.
    exec(*db, "INSERT INTO telemetry_samples (timestamp, device_id) VALUES (1, 'd');"
              "INSERT INTO ping_samples (device_id, timestamp, address, target_key) VALUES ('d', 1, 'a', 'k');"
              "CREATE TEMP TRIGGER no_ping_delete BEFORE DELETE ON ping_samples BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto r = run_retention_cleanup(*db, 1, now_ms());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Retention ping cleanup failed: refused");
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM telemetry_samples"), 0);  // the earlier delete stays done
}
