// The store's connection, schema, migrations, column readers, JSON writer, row writers,
// roll-up and batch decoding, against real SQLite files in temporary directories.
//
// In order: opening and migrating (StoreOpen), column readers (StoreReaders), the statement
// cache (StoreCache), the JSON writer (StoreJson), the roll-up and row writers (StoreWriters)
// and batch decoding (StoreBatch); the last test opens quilm.db in the data directory.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>

#include "store/batch.hpp"
#include "store/charts.hpp"
#include "store/database.hpp"
#include "store/json_out.hpp"
#include "store/rollups.hpp"
#include "store/writers.hpp"
#include "support/store_fixture.hpp"
#include "support/test_support.hpp"

using namespace store;
using testsupport::exec;
using testsupport::fresh_db;
using testsupport::query_int;
using testsupport::query_text;

namespace {

// Collects the names of one kind of schema object ("table" or "index") as a set, so the order of
// creation plays no part in a comparison. The NOT LIKE filter drops SQLite's own entries, such as
// the sqlite_autoindex_ ones it makes for UNIQUE and non-integer PRIMARY KEY constraints.
std::set<std::string> names_of(Database& db, const std::string& type) {
    Conn c = db.lock();
    auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'");
    EXPECT_TRUE(st.has_value());
    EXPECT_TRUE(st->bind_all(type).has_value());
    std::set<std::string> out;
    while (*st->step()) out.insert(*st->col_text(0));
    return out;
}

// Captures what the code under test writes to standard error.
struct StderrCapture {
    // Capturing starts with construction, so the object must exist before the call whose output is
    // wanted. GoogleTest allows one stderr capture at a time, so take() must be called before
    // another StderrCapture is made.
    StderrCapture() { testing::internal::CaptureStderr(); }
    std::string take() { return testing::internal::GetCapturedStderr(); }
};

}  // namespace

TEST(StoreOpen, FreshDatabaseHasSchemaAndSettings) {
    testsupport::TempDir tmp;
    StderrCapture cap;
    auto db = fresh_db(tmp.path() / "quilm.db");
    std::string log = cap.take();
    // Compared whole, not searched: a fresh open must write this one line and nothing else, so a
    // new log message during opening fails here.
    EXPECT_EQ(log, "[Database] Weather backfill: skipped (no NULL rows)\n");

    // Set equality works in both directions, so a table added to the schema fails this test until
    // it is listed here, just as a dropped one does.
    const std::set<std::string> tables{
        "telemetry_samples", "sessions",         "session_markers",  "outages",          "ping_samples",
        "router_snapshots",  "router_metrics",   "weather_snapshots", "telemetry_5min",  "telemetry_hourly",
        "ping_hourly",       "firmware_events",  "connection_events", "speed_test_results", "obstruction_snapshots",
        "diagnostic_results", "app_meta"};
    EXPECT_EQ(names_of(*db, "table"), tables);
    // Only the indexes the schema names itself. Those behind its UNIQUE and PRIMARY KEY
    // constraints are left out by names_of.
    const std::set<std::string> indexes{
        "idx_telemetry_device_time", "idx_telemetry_time", "idx_telemetry_session_time", "idx_telemetry_session_gps",
        "idx_markers_session", "idx_outages_device", "idx_ping_time", "idx_router_snapshots_session",
        "idx_router_metrics_device_time", "idx_weather_snapshots_session", "idx_weather_device_time",
        "idx_telemetry_5min_device_time", "idx_telemetry_hourly_device_time", "idx_ping_hourly_device_time",
        "idx_firmware_events_device", "idx_connection_events_device", "idx_speed_test_device",
        "idx_obstruction_snapshots_device", "idx_diagnostic_device", "idx_diagnostic_session"};
    EXPECT_EQ(names_of(*db, "index"), indexes);

    // The value 2 is incremental auto-vacuum and synchronous 1 is NORMAL. auto_vacuum,
    // user_version and the WAL mode are kept in the file, while foreign_keys and synchronous
    // belong to the connection and must be set at each opening.
    EXPECT_EQ(query_int(*db, "PRAGMA auto_vacuum"), 2);
    EXPECT_EQ(query_int(*db, "PRAGMA user_version"), 1);
    EXPECT_EQ(query_int(*db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(query_int(*db, "PRAGMA synchronous"), 1);
    EXPECT_EQ(query_text(*db, "PRAGMA journal_mode"), "wal");

    // Defaults of a bare session row.
    exec(*db, "INSERT INTO sessions (id, device_id, start_time) VALUES ('s', 'd', 5)");
    // In SQL, joining with NULL gives NULL, so one missing default would turn the whole string
    // into NULL and fail the comparison. All three defaults are thus checked at once.
    EXPECT_EQ(query_text(*db, "SELECT status || '/' || type || '/' || polling_interval_ms FROM sessions"),
              "recording/manual/1000");
}

TEST(StoreOpen, SecondOpenOfSameFileChangesNothingAndLogsSkip) {
    testsupport::TempDir tmp;
    { auto db = fresh_db(tmp.path() / "quilm.db"); exec(*db, "INSERT INTO app_meta VALUES ('k', 'v')"); }
    // The first connection was closed at the end of its block, so this is a true reopening.
    // fresh_db keeps what the file holds: the row written before must still be there.
    auto db = fresh_db(tmp.path() / "quilm.db");
    EXPECT_EQ(query_text(*db, "SELECT value FROM app_meta WHERE key = 'k'"), "v");
}

TEST(StoreOpen, NotADatabaseFailsAndPublishesNothing) {
    testsupport::TempDir tmp;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the store opens it. A file of x bytes lacks the SQLite header.
    std::ofstream(tmp.path() / "quilm.db") << std::string(4096, 'x');
    auto db = open_connection(tmp.path() / "quilm.db");
    ASSERT_FALSE(db.has_value());
    EXPECT_TRUE(db.error().starts_with("Failed to open database: ") ||
                db.error().starts_with("Failed to set pragmas: "))
        << db.error();
}

// An older database: weather rows without a device column, sessions without snapshot_json.
TEST(StoreOpen, MigratesOlderShapeAndBackfillsWeatherDevices) {
    testsupport::TempDir tmp;
    const auto file = tmp.path() / "quilm.db";
    {
        // The old shape is written through a bare SQLite handle, because opening the file with the
        // store would create the current schema first.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        // Besides the two gaps named above the test, telemetry_hourly here has no count column for
        // its means. The sample, hourly and weather times are chosen so that each step of the
        // device backfill gets at least one row.
        const char* old = R"(
            CREATE TABLE sessions (id TEXT PRIMARY KEY, device_id TEXT NOT NULL, name TEXT,
                start_time INTEGER NOT NULL, end_time INTEGER, status TEXT NOT NULL DEFAULT 'recording',
                type TEXT NOT NULL DEFAULT 'manual', polling_interval_ms INTEGER DEFAULT 1000,
                terminal_hardware TEXT, settings_json TEXT, summary_json TEXT);
            INSERT INTO sessions (id, device_id, name, start_time) VALUES ('old', 'dishA', 'Old one', 100);
            CREATE TABLE weather_snapshots (id INTEGER PRIMARY KEY, session_id TEXT,
                timestamp INTEGER NOT NULL, weather_json TEXT NOT NULL);
            CREATE TABLE telemetry_samples (id INTEGER PRIMARY KEY, timestamp INTEGER NOT NULL,
                device_id TEXT NOT NULL, session_id TEXT, download REAL, upload REAL, latency REAL,
                drop_rate REAL, power REAL, satellites INTEGER, obstruction REAL, gps_lat REAL,
                gps_lon REAL, gps_alt REAL);
            INSERT INTO telemetry_samples (timestamp, device_id) VALUES (1000, 'dishA'), (2000, 'dishB');
            CREATE TABLE telemetry_hourly (id INTEGER PRIMARY KEY, device_id TEXT NOT NULL,
                bucket_ts INTEGER NOT NULL, sample_count INTEGER NOT NULL, avg_download REAL,
                max_download REAL, avg_upload REAL, max_upload REAL, avg_latency REAL, min_latency REAL,
                max_latency REAL, p95_latency REAL, avg_drop_rate REAL, max_drop_rate REAL, avg_power REAL,
                avg_satellites REAL, avg_obstruction REAL, max_obstruction REAL,
                outage_count INTEGER DEFAULT 0, UNIQUE (device_id, bucket_ts));
            INSERT INTO telemetry_hourly (device_id, bucket_ts, sample_count) VALUES ('dishH', 500, 1);
            INSERT INTO telemetry_hourly (device_id, bucket_ts, sample_count, avg_download, min_latency, max_latency)
                VALUES ('dishH', 7200000, 4, 10.0, 20.0, 40.0), ('dishH', 10800000, 2, 40.0, 15.0, 30.0);
            INSERT INTO weather_snapshots (timestamp, weather_json) VALUES
                (1500, '{"w":1}'), (2500, '{"w":2}'), (2000, '{"w":3}'), (700, '{"w":4}'), (100, '{"w":5}');
        )";
        ASSERT_EQ(sqlite3_exec(raw, old, nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the store opens the file, so that no second connection is present while
        // the schema is being changed.
        sqlite3_close(raw);
    }
    StderrCapture cap;
    // Migration and backfill both run inside this call, so the capture brackets it and the log
    // below belongs to this opening alone.
    auto db = fresh_db(tmp.path() / "quilm.db");
    std::string log = cap.take();

    EXPECT_EQ(query_text(*db, "SELECT name FROM sessions WHERE id = 'old'"), "Old one");
    EXPECT_EQ(query_text(*db, "SELECT snapshot_json FROM sessions WHERE id = 'old'"), "<null>");
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM telemetry_samples"), 2);
    // This index covers the device column that the old table lacked, so it can be created only
    // after the column has been added.
    EXPECT_EQ(names_of(*db, "index").count("idx_weather_device_time"), 1u);

    // Roll-ups written before each mean's sample count was kept: the columns are added, a new
    // roll-up fills them, and a chart over the old rows weighs each by its sample count.
    auto rolled = insert_hourly_telemetry(*db, "dishA", 0, 3'600'000);
    ASSERT_TRUE(rolled) << rolled.error();
    // Only dishA's sample at 1000 lies in the hour from 0, which gives one bucket. dishB's sample
    // falls in the same hour but belongs to another device.
    EXPECT_EQ(*rolled, 1);
    // The sample has no latency, so its count is 0 and not NULL. A row written by the new roll-up
    // therefore differs from an old one, whose added column was never filled.
    EXPECT_EQ(query_int(*db, "SELECT latency_count FROM telemetry_hourly WHERE device_id = 'dishA'"), 0);
    // The chart bucket is two hours wide, so the hourly rows at 7200000 and 10800000 both fall
    // into the one starting at 7200000. The row at 500 lies before the window.
    auto chart = query_chart_backfill_bucketed(*db, "dishH", 7'200'000, 14'399'999, 7'200'000);
    ASSERT_TRUE(chart) << chart.error();
    ASSERT_EQ(chart->size(), 1u);
    EXPECT_EQ((*chart)[0].timestamp, 7'200'000);
    // A plain mean of the two hourly means would give 25, so this value shows that the weighting
    // took place.
    EXPECT_EQ((*chart)[0].download, 20.0);  // (10 x 4 + 40 x 2) / 6
    // The extremes are not weighted: the lower of 20 and 15, and the higher of 40 and 30.
    EXPECT_EQ((*chart)[0].latency_min, 15.0);
    EXPECT_EQ((*chart)[0].latency_max, 40.0);

    // Newest sample at or before the time, else newest hourly bucket, else the single hourly
    // device (exactly one here).
    const std::pair<const char*, const char*> expected[] = {
        {"1", "dishA"}, {"2", "dishB"}, {"3", "dishB"}, {"4", "dishH"}, {"5", "dishH"}};
    // Row 1 at 1500 takes dishA's sample at 1000. Row 2 at 2500 and row 3 at exactly 2000 take
    // dishB's at 2000. Row 4 at 700 precedes both samples and takes the hourly bucket at 500. Row
    // 5 at 100 precedes everything and falls to dishH, the only hourly device during the opening;
    // the roll-up above added dishA to that table later.
    for (auto [w, dev] : expected)
        EXPECT_EQ(query_text(*db, std::string("SELECT device_id FROM weather_snapshots WHERE json_extract(weather_json, '$.w') = ") + w), dev)
            << "weather row " << w;
    // Each pass handles only the rows the passes before it left over: 3 + 1 + 1 make up the 5.
    // With none left at the end, no line about unmatched rows appears.
    EXPECT_EQ(log,
              "[Database] Weather backfill: 5 rows to process\n"
              "[Database] Weather backfill: 3 rows updated via telemetry_samples\n"
              "[Database] Weather backfill: 1 rows updated via telemetry_hourly\n"
              "[Database] Weather backfill: 1 rows updated via single-device fallback\n"
              "[Database] Weather backfill: complete\n");
}

TEST(StoreOpen, BackfillWithTwoHourlyDevicesMarksUnmatchedUnknown) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    // Both weather rows are older than either bucket and there are no samples, so neither lookup
    // by time can match. One device is NULL and the other an empty string, and the backfill must
    // treat both as missing.
    exec(*db, "INSERT INTO telemetry_hourly (device_id, bucket_ts, sample_count) VALUES ('a', 5000, 1), ('b', 6000, 1);"
              "INSERT INTO weather_snapshots (device_id, timestamp, weather_json) VALUES (NULL, 10, '{}'), ('', 20, '{}')");
    StderrCapture cap;
    // The backfill runs at each opening, so opening the file again is what triggers it. The first
    // connection is still open meanwhile.
    auto again = fresh_db(tmp.path() / "quilm.db");
    std::string log = cap.take();
    EXPECT_EQ(query_int(*again, "SELECT COUNT(*) FROM weather_snapshots WHERE device_id = 'unknown'"), 2);
    EXPECT_NE(log.find("0 rows updated via telemetry_samples"), std::string::npos) << log;
    // With two hourly devices there is no single one to fall back on, and that step logs nothing.
    // The samples step, in contrast, reports its zero.
    EXPECT_EQ(log.find("single-device fallback"), std::string::npos) << log;
    EXPECT_NE(log.find("2 rows could not be matched (set to 'unknown')"), std::string::npos) << log;
}

// Every reader kind against every storage class.
TEST(StoreReaders, AcceptOnlyTheirStorageClasses) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    Conn c = db->lock();
    // One row with a column for each storage class, in the order of Case::ok, so the column number
    // indexes the expectations. The sixth column, 2^32, is used only by the range checks at the
    // end.
    auto st = c.prepare("SELECT NULL, 7, 2.5, 'txt', x'00ff', 4294967296");
    ASSERT_TRUE(st.has_value());
    ASSERT_TRUE(*st->step());
    enum { N, I, R, T, B };
    struct Case {
        const char* reader;
        std::array<bool, 5> ok;  // NULL, INTEGER, REAL, TEXT, BLOB
    };
    const Case cases[] = {
        {"i64", {false, true, false, false, false}},     {"i32", {false, true, false, false, false}},
        {"opt_i64", {true, true, false, false, false}},  {"f64", {false, true, true, false, false}},
        {"opt_f64", {true, true, true, false, false}},   {"text", {false, false, false, true, false}},
        {"opt_text", {true, false, false, true, false}},
    };
    // The readers work on the same current row without stepping, so a refused read must leave the
    // statement usable for the next one.
    for (const auto& cs : cases) {
        for (int col = 0; col < 5; ++col) {
            // Made a std::string so that == compares the characters; on two const char pointers it
            // would compare addresses. The readers return different types, and has_value() brings
            // them all down to a bool.
            std::string r = cs.reader;
            bool ok = r == "i64"        ? st->col_i64(col).has_value()
                      : r == "i32"      ? st->col_i32(col).has_value()
                      : r == "opt_i64"  ? st->col_opt_i64(col).has_value()
                      : r == "f64"      ? st->col_f64(col).has_value()
                      : r == "opt_f64"  ? st->col_opt_f64(col).has_value()
                      : r == "text"     ? st->col_text(col).has_value()
                                        : st->col_opt_text(col).has_value();
            EXPECT_EQ(ok, cs.ok[col]) << cs.reader << " on column " << col;
        }
    }
    // The outer star unwraps the Result and the inner one the optional. The integer 7 is widened
    // to 7.0.
    EXPECT_EQ(**st->col_opt_f64(1), 7.0);
    // 4294967296 is one more than 32 bits can hold and would be cut to 0. The reader must fail
    // rather than return that, while col_i64 gives the full value.
    EXPECT_FALSE(st->col_i32(5).has_value());
    EXPECT_EQ(*st->col_i64(5), 4294967296LL);
}

TEST(StoreReaders, RefuseTextThatIsNotUtf8) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    Conn c = db->lock();
    // CAST turns a blob into TEXT without checking its bytes, which is how malformed text gets
    // past SQLite. In c3 28 the second byte is no continuation byte; c3 a9 is a valid two-byte
    // character and must pass unchanged.
    auto st = c.prepare("SELECT CAST(x'c328' AS TEXT), CAST(x'c3a9' AS TEXT), CAST(x'eda080' AS TEXT)");
    ASSERT_TRUE(*st->step());
    EXPECT_FALSE(st->col_text(0).has_value());
    EXPECT_EQ(*st->col_text(1), "\xc3\xa9");
    EXPECT_FALSE(st->col_opt_text(2).has_value());  // an encoded surrogate
}

// A cached statement dropped in the middle of its rows must not keep a read transaction
// open: otherwise the checkpoint and VACUUM fail.
TEST(StoreCache, StatementsAreResetWhenDroppedMidway) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    // More than one row is needed, so that the statement is still in the middle of its result
    // after a single step.
    std::vector<TelemetrySample> rows(50);
    for (int i = 0; i < 50; ++i) rows[i].timestamp = i;
    ASSERT_TRUE(insert_telemetry_samples(*db, "d", rows).has_value());
    {
        // The block ends with the statement and then the connection being given up, in reverse
        // order of declaration. The lock is thus free again when it is taken below.
        Conn c = db->lock();
        auto st = c.cached("SELECT timestamp FROM telemetry_samples ORDER BY timestamp");
        ASSERT_TRUE(st.has_value());
        ASSERT_TRUE(*st->step());
    }
    Conn c = db->lock();
    // SQLite refuses VACUUM while another statement on the connection is still running, so success
    // here shows that the dropped one was reset.
    EXPECT_TRUE(c.exec("VACUUM").has_value()) << c.errmsg();
    // The same SQL text as before, so that the cache can hand back the statement left at its first
    // row. Without a reset its next step would give timestamp 1, not 0.
    auto again = c.cached("SELECT timestamp FROM telemetry_samples ORDER BY timestamp");
    ASSERT_TRUE(again.has_value());
    ASSERT_TRUE(*again->step());
    EXPECT_EQ(*again->col_i64(0), 0);  // starts from the first row again
}

// Reads take a connection of their own, opened on the file by its path; where none can be
// opened (the file moved away under the program) the writer answers them.
TEST(StoreCache, ReadsFallBackToTheWriterWhenNoReaderOpens) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    exec(*db, "INSERT INTO app_meta VALUES ('k', 'v')");
    // The writer keeps its open file handle and still reaches the data under the new name, whereas
    // a new connection would look for the old path and find nothing there.
    std::filesystem::rename(tmp.path() / "quilm.db", tmp.path() / "moved.db");
    // Run twice, so that the fallback is shown to hold on a later read too, and the first read to
    // have given its connection back.
    for (int i = 0; i < 2; ++i) {
        Conn c = db->read();
        auto st = c.prepare("SELECT value FROM app_meta WHERE key = 'k'");
        ASSERT_TRUE(st) << st.error();
        auto row = st->step();
        // Tests two things: the step did not fail, and it produced a row.
        ASSERT_TRUE(row && *row);
        EXPECT_EQ(*st->col_text(0), "v");
    }
}

TEST(StoreJson, RecordsAndMaps) {
    // ordered_json keeps the order of insertion, so a record's fields come out as they were
    // assigned: zeta before alpha.
    nlohmann::ordered_json rec;
    rec["zeta"] = 12.0;
    // JSON has no notation for NaN or infinity, so json_num turns both into null. json_opt does
    // the same for an empty optional.
    rec["alpha"] = json_num(std::nan(""));
    rec["mid"] = json_num(std::numeric_limits<double>::infinity());
    rec["tenth"] = 0.1;
    rec["opt"] = json_opt(std::optional<std::int64_t>{});
    // A lone ff byte is not valid UTF-8, and the library's default dump throws on it. json_text
    // must write the replacement character, the bytes EF BF BD, in its place.
    rec["txt"] = "bad \xff";
    // The expected text is in three pieces because a raw string literal does not interpret \x
    // escapes; the middle one is an ordinary literal for that reason. Note that 12.0 keeps its
    // fraction and stays recognisable as a floating-point number.
    EXPECT_EQ(json_text(rec), R"({"zeta":12.0,"alpha":null,"mid":null,"tenth":0.1,"opt":null,"txt":"bad )"
                              "\xEF\xBF\xBD"
                              R"("})");
    // The plain json type sorts its keys by byte value, so capital B comes before a, and a before
    // b, whatever the order of insertion.
    nlohmann::json map;
    map["b"] = 1;
    map["B"] = 2;
    map["a"] = 1e21;
    EXPECT_EQ(json_text(map), R"({"B":2,"a":1e+21,"b":1})");
}

TEST(StoreWriters, RollupMatchesKnownBuckets) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    // Builds a sample from the fields that vary. The drop rate is the same everywhere, so its mean
    // must be 0.5 in each bucket.
    auto s = [](std::int64_t ts, std::optional<double> down, std::optional<double> lat, std::optional<std::int64_t> sats) {
        TelemetrySample x;
        x.timestamp = ts;
        x.download = down;
        x.latency = lat;
        x.satellites = sats;
        x.drop_rate = 0.5;
        return x;
    };
    // The times sit on the edges of five-minute buckets of 300000 ms: 899999 is the last
    // millisecond of the bucket at 600000, and 900000 the first of the next. 1200000 is the end of
    // the window and must stay out; its 99.0 would stand out in the result.
    ASSERT_EQ(*insert_telemetry_samples(*db, "d",
                                        {s(600000, 10.0, 20.0, 10), s(899999, 20.5, 40.0, 13), s(900000, 7.25, std::nullopt, std::nullopt),
                                         s(1200000, 99.0, 1.0, 1)}),
              4u);
    // Another device's sample inside the first bucket. If the roll-up did not filter by device,
    // the count there would be 3 and the means would shift.
    ASSERT_EQ(*insert_telemetry_samples(*db, "other", {s(600001, 1.0, 1.0, 1)}), 1u);
    auto n = rollup_telemetry_5min(*db, "d", 600000, 1200000);
    ASSERT_TRUE(n.has_value()) << n.error();
    EXPECT_EQ(*n, 2);
    // First bucket: (10 + 20.5) / 2 = 15.25, (20 + 40) / 2 = 30 and (10 + 13) / 2 = 11.5. In the
    // second, latency and satellites have no values and stay NULL. IFNULL is needed because one
    // NULL would void the joined string and group_concat would then skip the row.
    EXPECT_EQ(query_text(*db,
                         "SELECT group_concat(bucket_ts || ':' || sample_count || ':' || avg_download || ':' || max_download || ':' "
                         "|| IFNULL(avg_latency, 'N') || ':' || IFNULL(min_latency, 'N') || ':' || IFNULL(max_latency, 'N') || ':' "
                         "|| IFNULL(avg_satellites, 'N') || ':' || avg_drop_rate, ' ') FROM (SELECT * FROM telemetry_5min ORDER BY bucket_ts)"),
              "600000:2:15.25:20.5:30.0:20.0:40.0:11.5:0.5 900000:1:7.25:7.25:N:N:N:N:0.5");
    // Rolling up the same window again adds nothing and reports 0, so a repeated run is harmless.
    // A window without samples gives 0 as well, not an error.
    EXPECT_EQ(*rollup_telemetry_5min(*db, "d", 600000, 1200000), 0);
    EXPECT_EQ(*rollup_telemetry_5min(*db, "d", 0, 1000), 0);
}

TEST(StoreWriters, FailingRecordRollsBackTheWholeBatch) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    // Temporary triggers exist only on the connection that created them, so they act here because
    // the writers use the same one as exec. They abort at timestamp 3, after rows 1 and 2 have
    // gone in, which leaves something to roll back.
    exec(*db,
         "CREATE TEMP TRIGGER boom BEFORE INSERT ON telemetry_samples WHEN NEW.timestamp = 3 BEGIN SELECT RAISE(ABORT, 'boom'); END;"
         "CREATE TEMP TRIGGER boom2 BEFORE INSERT ON ping_samples WHEN NEW.timestamp = 3 BEGIN SELECT RAISE(ABORT, 'boom'); END;"
         "CREATE TEMP TRIGGER boom3 BEFORE INSERT ON router_snapshots WHEN NEW.timestamp = 3 BEGIN SELECT RAISE(ABORT, 'boom'); END;"
         "CREATE TEMP TRIGGER boom4 BEFORE INSERT ON router_metrics WHEN NEW.timestamp = 3 BEGIN SELECT RAISE(ABORT, 'boom'); END;");
    std::vector<TelemetrySample> t(4);
    std::vector<PingSample> p(4);
    std::vector<RouterSnapshotRow> rs(4);
    std::vector<RouterMetricsRow> rm(4);
    for (int i = 0; i < 4; ++i) t[i].timestamp = p[i].timestamp = rs[i].timestamp = rm[i].timestamp = i + 1;
    // The inserts run while this array is being initialised, one after the other, and the loop
    // only inspects the stored results. Each later writer therefore starts right after the failure
    // of the one before it.
    struct Case {
        Result<std::size_t> r;
        const char* lead;
        const char* table;
    } cases[] = {
        {insert_telemetry_samples(*db, "d", t), "Insert sample failed: boom", "telemetry_samples"},
        {insert_ping_samples(*db, "d", p), "Insert ping sample failed: boom", "ping_samples"},
        {insert_router_snapshots(*db, "d", std::nullopt, rs), "Insert router snapshot failed: boom", "router_snapshots"},
        {insert_router_metrics(*db, "d", rm), "Router metrics insert failed: boom", "router_metrics"},
    };
    for (auto& cs : cases) {
        ASSERT_FALSE(cs.r.has_value()) << cs.table;
        EXPECT_EQ(cs.r.error(), cs.lead);
        // Rows 1 and 2 had been accepted before the abort, so a count of 0 proves that they were
        // undone.
        EXPECT_EQ(query_int(*db, std::string("SELECT COUNT(*) FROM ") + cs.table), 0) << cs.table;
    }
    // The connection is usable afterwards (no transaction left open).
    t.resize(2);
    // Only timestamps 1 and 2 remain, so the trigger, still in place, does not fire.
    EXPECT_EQ(*insert_telemetry_samples(*db, "d", t), 2u);
    // An empty batch is a success with a count of 0.
    EXPECT_EQ(*insert_telemetry_samples(*db, "d", {}), 0u);
}

// What a failed batch met, in the terms the user is told of it; after each fault is mended the
// same connection writes again.
TEST(StoreWriters, FailedBatchesSayWhatTheyMet) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    // Some 60000 bytes of session ids, so the batch cannot fit into existing pages and has to
    // enlarge the file. The page limit case depends on this.
    std::vector<TelemetrySample> rows(200);
    for (int i = 0; i < 200; ++i) {
        rows[i].timestamp = i;
        rows[i].session_id = std::string(300, 'a' + i % 26);  // more than the free room of a page
    }
    // Each case has the SQL that causes the fault and the SQL that removes it. The page limit is
    // computed when the array is built, from the size the file has at that moment, which leaves no
    // page to grow into.
    struct Case {
        const char* name;
        std::string make, mend;
        WriteFault fault;
        const char* error;
    } cases[] = {
        {"read-only connection", "PRAGMA query_only = 1", "PRAGMA query_only = 0", WriteFault::read_only,
         "attempt to write a readonly database"},
        {"no room to grow", "PRAGMA max_page_count = " + std::to_string(query_int(*db, "PRAGMA page_count")),
         "PRAGMA max_page_count = 1000000", WriteFault::disk_full, "database or disk is full"},
        {"a refusal of the store itself",
         "CREATE TEMP TRIGGER no BEFORE INSERT ON telemetry_samples BEGIN SELECT RAISE(ABORT, 'no'); END",
         "DROP TRIGGER no", WriteFault::other, "no"},
    };
    for (const auto& cs : cases) {
        exec(*db, cs.make);
        auto r = insert_telemetry_samples(*db, "d", rows);
        ASSERT_FALSE(r) << cs.name;
        EXPECT_NE(r.error().find(cs.error), std::string::npos) << cs.name << ": " << r.error();
        // Read straight after the failed insert, since it tells of the latest batch and the insert
        // below is another one.
        EXPECT_EQ(last_batch_fault(), cs.fault) << cs.name;
        exec(*db, cs.mend);
        EXPECT_EQ(*insert_telemetry_samples(*db, "d", {rows[0]}), 1u) << cs.name;
        // Empties the table, so that the next case starts without rows from this one.
        exec(*db, "DELETE FROM telemetry_samples");
    }
}

// A store made read-only under the open connection (the files and their directory immutable, as
// an administrator might) fails its writes as I/O errors; the files say it is read-only.
TEST(StoreWriters, StoreMadeImmutableUnderTheConnectionReadsAsReadOnly) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    std::vector<TelemetrySample> rows(3);
    for (int i = 0; i < 3; ++i) rows[i].timestamp = i + 1;
    // This first batch shows that the connection can write, and makes sure the -wal file exists
    // before it is to be locked.
    ASSERT_EQ(*insert_telemetry_samples(*db, "d", rows), 3u);
    // Not the -shm: the connection maps it, and an immutable mapping ends the writer with SIGBUS.
    const std::vector<std::filesystem::path> files{tmp.path() / "quilm.db-wal", tmp.path() / "quilm.db", tmp.path()};
    // Records the paths that were really locked, so that exactly those are unlocked again, also
    // when the loop stops halfway.
    std::vector<std::filesystem::path> locked;
    for (const auto& f : files) {
        if (!testsupport::set_immutable(f, true)) break;
        locked.push_back(f);
    }
    if (locked.size() != files.size()) {
        // Undone before the skip, because GTEST_SKIP leaves the function and the temporary
        // directory could not be deleted while parts of it are immutable.
        for (const auto& f : locked) testsupport::set_immutable(f, false);
        GTEST_SKIP() << "this file system or user cannot make files immutable";
    }
    // Moves the times to 11, 12 and 13, apart from the rows already stored.
    for (auto& row : rows) row.timestamp += 10;
    auto r = insert_telemetry_samples(*db, "d", rows);
    // The fault is saved and the locks are removed before the first ASSERT. A failing ASSERT
    // returns at once and would leave an immutable directory behind.
    const WriteFault fault = last_batch_fault();
    for (const auto& f : locked) EXPECT_TRUE(testsupport::set_immutable(f, false)) << f;
    ASSERT_FALSE(r);
    EXPECT_EQ(fault, WriteFault::read_only) << r.error();
    // The same batch on the same connection succeeds once the files are writable, so the failure
    // left no lasting state.
    EXPECT_EQ(*insert_telemetry_samples(*db, "d", rows), 3u);
}

TEST(StoreWriters, SingleRowWriters) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    ASSERT_TRUE(insert_connection_event(*db, "d", 10, "offline", "probe_timeout").has_value());
    ASSERT_TRUE(insert_connection_event(*db, "d", 20, "online", std::nullopt).has_value());
    // The caller passes no source: the writer itself fills in "collector". An absent cause is
    // stored as NULL.
    EXPECT_EQ(query_text(*db, "SELECT group_concat(event_type || '/' || source || '/' || IFNULL(cause, 'N'), ' ') FROM connection_events"),
              "offline/collector/probe_timeout online/collector/N");

    // Varies only the optional id and keeps everything else the same, so the results below depend
    // on the id alone.
    auto st = [&](std::optional<std::int64_t> id) {
        return insert_speed_test_result(*db, "d", "s1", 5, id, 100.5, 200.0, 10.0, 20.0, 3, 4, 15000);
    };
    // The value tells whether a row was written. A repeated id 42 is no error but gives false,
    // while rows without an id never count as duplicates of each other. That leaves one row for 42
    // and two without an id.
    EXPECT_EQ(*st(42), true);
    EXPECT_EQ(*st(42), false);
    EXPECT_EQ(*st(std::nullopt), true);
    EXPECT_EQ(*st(std::nullopt), true);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM speed_test_results"), 3);
    // DISTINCT folds the three rows into one only if they agree, so this checks the "manual"
    // source and the NULL latency on all of them.
    EXPECT_EQ(query_text(*db, "SELECT DISTINCT source || '/' || IFNULL(latency, 'N') FROM speed_test_results"), "manual/N");

    std::vector<PingSample> p(1);
    p[0].timestamp = 1;
    p[0].address = "1.1.1.1";
    p[0].target_key = "cf";
    ASSERT_TRUE(insert_ping_samples(*db, "d", p).has_value());
    // Fields that were never set keep their defaults: success is stored as 0 and the latency as
    // NULL.
    EXPECT_EQ(query_text(*db, "SELECT success || '/' || IFNULL(latency_ms, 'N') FROM ping_samples"), "0/N");
}

TEST(StoreWriters, BackfillRowReaders) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    Conn c = db->lock();
    // The second row has NULL in the middle column, which both readers take as an integer.
    auto st = c.prepare("SELECT 'dev', 5, 9 UNION ALL SELECT 'dev', NULL, 1");
    ASSERT_TRUE(*st->step());
    auto range = map_device_range_row(*st);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(*range, std::make_tuple(std::string("dev"), std::int64_t{5}, std::int64_t{9}));
    // Reads the same row again, as neither reader steps the statement. This one uses the first two
    // columns and ignores the third.
    EXPECT_EQ(*map_device_bucket_row(*st), std::make_pair(std::string("dev"), std::int64_t{5}));
    ASSERT_TRUE(*st->step());
    // A NULL start of the range is refused and not turned into 0.
    EXPECT_FALSE(map_device_range_row(*st).has_value());
}

// The strict decoding of batch text: (input, count or the failure text expected).
TEST(StoreBatch, DecodesTelemetryStrictly) {
    struct Case {
        const char* json;
        const char* error;  // nullptr: decodes
        std::size_t count;
    };
    // Columns count from 1 and name the last byte read. In the download-only record the closing
    // brace is byte 17, and only there is the timestamp known to be missing; a wrong value is
    // reported at its own last byte. Unknown fields are skipped, nested ones included, and names
    // are case-sensitive. An integer is accepted for a floating-point field, but 12.0 and 1e3 are
    // not accepted for an integer one.
    const Case cases[] = {
        {"[]", nullptr, 0},
        {" [ ] \n", nullptr, 0},
        {R"([{"timestamp":1}])", nullptr, 1},
        {R"([{"timestamp":1,"download":12,"extra":{"deep":[1,2,{"x":null}]},"Download":"ignored"}])", nullptr, 1},
        {R"([[1,null,1.5,null,null,null,null,12,null,null,null,null]])", nullptr, 1},
        {R"([{"download":1.0}])", "missing field `timestamp` at line 1 column 17", 0},
        {R"([{"timestamp":1,"satellites":12.5}])", "invalid type: floating point `12.5`, expected i64 at line 1 column 33", 0},
        {R"([{"timestamp":1e3}])", "invalid type: floating point `1000.0`, expected i64 at line 1 column 17", 0},
        {R"([{"timestamp":12.0}])", "invalid type: floating point `12.0`, expected i64 at line 1 column 18", 0},
        {R"([{"timestamp":9223372036854775808}])", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 33", 0},
        {R"([{"timestamp":"5"}])", "invalid type: string \"5\", expected i64 at line 1 column 17", 0},
        {R"([{"timestamp":1,"download":"5"}])", "invalid type: string \"5\", expected f64 at line 1 column 30", 0},
        {R"([{"timestamp":1,"timestamp":2}])", "duplicate field `timestamp` at line 1 column 28", 0},
        {R"([[1,null]])", "invalid length 2, expected struct TelemetrySample with 12 elements at line 1 column 9", 0},
        {R"([5])", "invalid type: integer `5`, expected struct TelemetrySample at line 1 column 2", 0},
        {R"({"timestamp":1})", "invalid type: map, expected a sequence at line 1 column 15", 0},
        {R"([{"timestamp":1}] x)", "trailing characters at line 1 column 19", 0},
        {"[{\"timestamp\":1},\n {\"timestamp\":-2,\n \"sessionId\":7}]", "invalid type: integer `7`, expected a string at line 3 column 14", 0},
        {"", "EOF while parsing a value at line 1 column 0", 0},
        {"[{\"timestamp\":1}", "EOF while parsing a list at line 1 column 16", 0},
    };
    for (const auto& cs : cases) {
        auto r = decode_telemetry_samples(cs.json);
        if (!cs.error) {
            ASSERT_TRUE(r.has_value()) << cs.json << ": " << r.error();
            EXPECT_EQ(r->size(), cs.count) << cs.json;
        } else {
            ASSERT_FALSE(r.has_value()) << cs.json;
            EXPECT_EQ(r.error(), cs.error) << cs.json;
        }
    }
    // A record may also be an array, with its values matched by position: the session id is
    // second, satellites eighth and the altitude twelfth. The integer -3 becomes -3.0.
    auto arr = decode_telemetry_samples(R"([[1,"s",1.5,null,null,null,null,12,null,null,null,-3]])");
    ASSERT_TRUE(arr.has_value());
    EXPECT_EQ((*arr)[0].session_id, "s");
    EXPECT_EQ((*arr)[0].satellites, 12);
    EXPECT_EQ((*arr)[0].gps_alt, -3.0);
    auto esc = decode_telemetry_samples(R"([{"timestamp":1,"sessionId":"a\u00e9\ud83d\ude00\n"}])");
    ASSERT_TRUE(esc.has_value());
    EXPECT_EQ((*esc)[0].session_id, "a\xc3\xa9\xf0\x9f\x98\x80\n");
}

TEST(StoreBatch, DecodesPingsStrictly) {
    // success must be a real boolean: 1 and null are both refused. Optional fields may be left out
    // of an object, but the array form needs all eight places, with null for the empty ones.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"timestamp":1,"address":"a","targetKey":"k","success":false}])", nullptr},
        {R"([[1,null,"a","k",null,null,2.5,true]])", nullptr},
        {R"([{"timestamp":1,"targetKey":"k","success":true}])", "missing field `address` at line 1 column 47"},
        {R"([{"timestamp":1,"address":"a","targetKey":"k","success":1}])", "invalid type: integer `1`, expected a boolean at line 1 column 57"},
        {R"([{"timestamp":1,"address":"a","targetKey":"k","success":null}])", "invalid type: null, expected a boolean at line 1 column 60"},
        {R"([[1,null,"a"]])", "invalid length 3, expected struct PingSample with 8 elements at line 1 column 13"},
    };
    for (auto [json, error] : cases) {
        auto r = decode_ping_samples(json);
        if (!error) {
            EXPECT_TRUE(r.has_value()) << json << ": " << r.error();
        } else {
            ASSERT_FALSE(r.has_value()) << json;
            EXPECT_EQ(r.error(), error) << json;
        }
    }
}

TEST(StoreBatch, InsertsOrWritesNothing) {
    testsupport::TempDir tmp;
    auto db = fresh_db(tmp.path() / "quilm.db");
    // The device id is an empty string, which is stored as such: quote() shows it as '' where a
    // NULL would read NULL. The integer 12 arrives in the table as the real 12.0, and the absent
    // upload as NULL.
    auto n = insert_telemetry_batch(*db, "", R"([{"timestamp":1,"download":12},{"timestamp":2,"satellites":9}])");
    ASSERT_TRUE(n.has_value()) << n.error();
    EXPECT_EQ(*n, 2u);
    EXPECT_EQ(query_text(*db, "SELECT quote(device_id) || typeof(download) || download || IFNULL(upload, 'N') FROM telemetry_samples WHERE timestamp = 1"),
              "''real12.0N");
    // The first record is valid and the second is not. Decoding covers the whole text before a row
    // is written, so the count stays at 2.
    auto bad = insert_telemetry_batch(*db, "d", R"([{"timestamp":3},{"download":1}])");
    ASSERT_FALSE(bad.has_value());
    EXPECT_TRUE(bad.error().starts_with("Invalid samples JSON: missing field `timestamp`")) << bad.error();
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM telemetry_samples"), 2);

    auto pings = insert_ping_batch(*db, "d", R"([{"timestamp":1,"address":"a","targetKey":"k","success":true,"latencyMs":3}])");
    EXPECT_EQ(*pings, 1u);
    auto bad_ping = insert_ping_batch(*db, "d", "[1]");
    ASSERT_FALSE(bad_ping.has_value());
    EXPECT_EQ(bad_ping.error(), "Invalid ping samples JSON: invalid type: integer `1`, expected struct PingSample at line 1 column 2");
}

// The process-wide slot: a failed open publishes nothing and the next call tries again.
TEST(StoreOpen, GetDatabaseOpensQuilmDbInTheDataDirectory) {
    testsupport::TempDir tmp;
    // Has to run before the first get_database call, because the data directory is looked up under
    // the home directory set here.
    testsupport::isolate_home(tmp.path());
    const auto dir = tmp.path() / ".local/share" / QUILM_APP_IDENTIFIER;
    // A plain file at this path makes creating the directory fail. That needs the parent directory
    // to exist already, or the stream could not create the file.
    std::ofstream(dir) << "a file where the directory belongs";
    // The slot is shared by the whole process, so this holds only if no earlier test has filled
    // it. The other tests open their own connections instead, and nothing here empties the slot
    // again.
    ASSERT_EQ(peek_database(), nullptr);
    auto first = get_database();
    ASSERT_FALSE(first.has_value());
    EXPECT_TRUE(first.error().starts_with("Failed to create app data dir: ")) << first.error();
    EXPECT_EQ(peek_database(), nullptr);

    // With the obstacle gone the next call succeeds, which shows that the earlier error was not
    // remembered.
    std::filesystem::remove(dir);
    auto db = get_database();
    ASSERT_TRUE(db.has_value()) << db.error();
    EXPECT_EQ((*db)->path(), dir / "quilm.db");
    EXPECT_TRUE(std::filesystem::exists(dir / "quilm.db"));
    EXPECT_EQ(peek_database(), *db);
    // Opening once more while the slot is filled succeeds and does not replace the connection: the
    // next line still gets the same one.
    EXPECT_TRUE(open_database().has_value());
    EXPECT_EQ(*get_database(), *db);
}
