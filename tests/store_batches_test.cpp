// Retention and the roll-up catch-up on a seeded store run in short transactions: a
// statement issued meanwhile waits for one of them, not for the job, and the job leaves the
// store exactly as the one-statement form does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "collector/clock.hpp"
#include "collector/rollups.hpp"
#include "store/database.hpp"
#include "store/queries.hpp"
#include "store/retention.hpp"
#include "store/rollups.hpp"
#include "store/writers.hpp"
#include "support/store_fixture.hpp"
#include "support/test_support.hpp"

using namespace std::chrono;
using testsupport::exec;
using testsupport::fresh_db;
using testsupport::query_int;
using testsupport::query_text;

namespace {

constexpr std::int64_t H = 3'600'000;
constexpr std::int64_t D = 24 * H;
constexpr const char* dev = "dish";

// Three days at one sample a second, a ping every five seconds, a router snapshot every
// minute; an old automatic and an old manual session; two days of router metrics.
void seed(store::Database& db, std::int64_t now) {
    const std::string first = std::to_string(now / H * H - 3 * D);
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3 * 86400 - 1) "
             "INSERT INTO telemetry_samples (timestamp, device_id, session_id, download, upload, latency, drop_rate) "
             "SELECT " + first + " + i * 1000, 'dish', CASE WHEN i BETWEEN 3600 AND 7199 THEN 'auto-old' "
             "WHEN i BETWEEN 10000 AND 10999 THEN 'manual-old' END, (i * 7919) % 200, (i * 104729) % 30, "
             "CASE WHEN i % 97 = 0 THEN NULL ELSE 20 + (i * 31) % 60 END, CASE WHEN i % 1000 < 3 THEN 100.0 ELSE 0 END "
             "FROM n");
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3 * 86400 / 5 - 1) "
             "INSERT INTO ping_samples (device_id, session_id, timestamp, address, target_key, latency_ms, success) "
             "SELECT 'dish', CASE WHEN i BETWEEN 720 AND 1439 THEN 'auto-old' END, " + first +
             " + i * 5000, '127.0.0.1', 'k' || (i % 3), 10 + i % 40, i % 11 != 0 FROM n");
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3 * 1440 - 1) "
             "INSERT INTO router_snapshots (device_id, session_id, timestamp, router_json) "
             "SELECT 'dish', CASE WHEN i BETWEEN 60 AND 119 THEN 'auto-old' END, " + first +
             " + i * 60000, '{\"i\":' || i || '}' FROM n");
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3 * 1440 - 1) "
             "INSERT INTO router_metrics (device_id, timestamp, dish_latency) SELECT 'router', " + first +
             " + i * 60000, i FROM n");
    exec(db, "INSERT INTO sessions (id, device_id, start_time, type) VALUES ('auto-old', 'dish', " + first +
             " + 3600000, 'auto'), ('manual-old', 'dish', " + first + " + 10000000, 'manual');"
             "INSERT INTO session_markers (session_id, timestamp, type) VALUES ('auto-old', 1, 'm'), ('manual-old', 2, 'm');"
             "PRAGMA wal_checkpoint(TRUNCATE);");
}

// The same work as one statement per step, as the jobs once ran; answers the longest
// statement's time.
milliseconds one_statement_jobs(store::Database& db, std::int64_t now, std::int32_t days) {
    milliseconds longest{0};
    auto timed = [&](auto&& f) {
        auto t0 = steady_clock::now();
        f();
        longest = std::max(longest, duration_cast<milliseconds>(steady_clock::now() - t0));
    };
    const std::int64_t first = query_int(db, "SELECT MIN(timestamp) FROM telemetry_samples");
    const std::int64_t last = query_int(db, "SELECT MAX(timestamp) FROM telemetry_samples");
    const std::int64_t five_end = std::min(last + 1, now / 300'000 * 300'000);
    const std::int64_t hour_end = std::min(last + 1, now / H * H);
    timed([&] { ASSERT_TRUE(store::rollup_telemetry_5min(db, dev, first, five_end)); });
    timed([&] { ASSERT_TRUE(store::insert_hourly_telemetry(db, dev, first, hour_end)); });
    for (std::int64_t b = first / H * H; b < hour_end; b += H)
        EXPECT_TRUE(store::fill_p95_latency(db, dev, b, {"", ""}));
    const std::string cutoff = std::to_string(now - days * D);
    const std::string expiring = "(SELECT id FROM sessions WHERE type = 'auto' AND start_time < " + cutoff + ")";
    for (const std::string& sql : {
             "DELETE FROM router_metrics WHERE timestamp < " + std::to_string(now - store::ROUTER_METRICS_RETENTION_MS),
             "DELETE FROM telemetry_samples WHERE timestamp < " + cutoff + " AND session_id IS NULL",
             "DELETE FROM ping_samples WHERE timestamp < " + cutoff + " AND session_id IS NULL",
             "DELETE FROM router_snapshots WHERE timestamp < " + cutoff + " AND session_id IS NULL",
             "DELETE FROM telemetry_samples WHERE session_id IN " + expiring,
             "DELETE FROM ping_samples WHERE session_id IN " + expiring,
             "DELETE FROM router_snapshots WHERE session_id IN " + expiring,
             "DELETE FROM sessions WHERE type = 'auto' AND start_time < " + cutoff})
        timed([&] { exec(db, sql); });
    return longest;
}

// What the jobs leave behind, as text to compare.
std::string contents(store::Database& db) {
    std::string out;
    for (const char* sql : {
             "SELECT COUNT(*) || '/' || TOTAL(id) || '/' || TOTAL(timestamp) FROM telemetry_samples",
             "SELECT COUNT(*) || '/' || TOTAL(id) FROM ping_samples",
             "SELECT COUNT(*) || '/' || TOTAL(id) FROM router_snapshots",
             "SELECT COUNT(*) || '/' || TOTAL(id) FROM router_metrics",
             "SELECT group_concat(id) FROM (SELECT id FROM sessions ORDER BY id)",
             "SELECT group_concat(session_id) FROM (SELECT session_id FROM session_markers ORDER BY session_id)",
             "SELECT COUNT(*) || ':' || group_concat(r, ';') FROM (SELECT quote(bucket_ts) || ',' || sample_count || ',' || "
             "quote(avg_download) || ',' || quote(max_upload) || ',' || quote(avg_latency) || ',' || quote(min_latency) || ',' || "
             "quote(max_drop_rate) AS r FROM telemetry_5min ORDER BY device_id, bucket_ts)",
             "SELECT COUNT(*) || ':' || group_concat(r, ';') FROM (SELECT quote(bucket_ts) || ',' || sample_count || ',' || "
             "quote(avg_download) || ',' || quote(avg_latency) || ',' || quote(max_latency) || ',' || quote(p95_latency) || ',' || "
             "outage_count AS r FROM telemetry_hourly ORDER BY device_id, bucket_ts)"}) {
        out += query_text(db, sql);
        out += '\n';
    }
    return out;
}

}  // namespace

TEST(StoreBatches, MaintenanceLetsOtherStatementsInAndLeavesTheSameStore) {
    testsupport::TempDir tmp;
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::int32_t days = 1;
    {
        auto db = fresh_db(tmp.path() / "seed.db", true);
        seed(*db, now);
    }
    std::filesystem::copy_file(tmp.path() / "seed.db", tmp.path() / "reference.db");
    std::filesystem::copy_file(tmp.path() / "seed.db", tmp.path() / "quilm.db");

    milliseconds old_hold{0};
    std::string expected;
    {
        auto ref = fresh_db(tmp.path() / "reference.db", true);
        old_hold = one_statement_jobs(*ref, now, days);
        expected = contents(*ref);
    }
    ASSERT_FALSE(HasFailure());

    testing::internal::CaptureStderr();
    ASSERT_TRUE(store::open_database_at(tmp.path() / "quilm.db"));
    (void)testing::internal::GetCapturedStderr();
    store::Database& db = *store::peek_database();
    // The longest statement the jobs run, as SQLite times it.
    static std::atomic<std::int64_t> longest_statement_ns{0};
    sqlite3_trace_v2(
        db.lock().handle(), SQLITE_TRACE_PROFILE,
        [](unsigned, void*, void*, void* ns) {
            auto t = *static_cast<sqlite3_int64*>(ns);
            if (t > longest_statement_ns.load()) longest_statement_ns.store(t);
            return 0;
        },
        nullptr);

    // A page's trivial command every two milliseconds, from another thread.
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> longest_wait_us{0};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        while (!stop.load()) {
            auto t0 = steady_clock::now();
            {
                auto c = db.lock();
                auto waited = duration_cast<microseconds>(steady_clock::now() - t0).count();
                if (waited > longest_wait_us.load()) longest_wait_us.store(waited);
                auto st = c.cached("SELECT COUNT(*) FROM sessions");
                ASSERT_TRUE(st);
                ASSERT_TRUE(st->step());
            }
            ++polls;
            std::this_thread::sleep_for(milliseconds(2));
        }
    });
    collector::collector_clock().use_virtual(now);
    auto t0 = steady_clock::now();
    testing::internal::CaptureStderr();
    collector::aggregate_backfill();
    auto deleted = store::run_retention_cleanup(db, days, now);
    (void)testing::internal::GetCapturedStderr();
    auto job = duration_cast<milliseconds>(steady_clock::now() - t0);
    stop = true;
    poller.join();
    sqlite3_trace_v2(db.lock().handle(), 0, nullptr, nullptr);
    collector::collector_clock().use_real();
    ASSERT_TRUE(deleted) << deleted.error();

    EXPECT_EQ(contents(db), expected);
    const auto longest = duration_cast<milliseconds>(microseconds(longest_wait_us.load()));
    const auto longest_statement = duration_cast<milliseconds>(nanoseconds(longest_statement_ns.load()));
    std::cerr << "longest statement of the one-statement jobs: " << old_hold.count()
              << " ms; batched jobs: " << job.count() << " ms, longest statement " << longest_statement.count()
              << " ms, " << polls.load() << " polls, longest wait " << longest.count() << " ms\n";
    EXPECT_GT(old_hold, milliseconds(100)) << "the seeded store is too small to tell the forms apart";
    // Bounds far above the healthy figures (a few milliseconds) and below the one-statement
    // hold measured above on the same store: statement times grow with the machine's load
    // as that hold does; the poller's wait also carries its own scheduling, hence the wider one.
    EXPECT_LT(longest_statement, old_hold / 3);
    EXPECT_LT(longest, old_hold);
}

// The bounds by two index probes answer what the one-statement MIN/MAX answers: no rows, one
// row, rows stored out of order, and another device's rows around them.
TEST(StoreBatches, TimeBoundsEqualTheOneStatementForm) {
    testsupport::TempDir dir;
    auto db = fresh_db(dir.path() / "bounds.db", true);
    exec(*db, "INSERT INTO telemetry_samples (timestamp, device_id) VALUES (500, 'one'), (9000, 'many'), (-20, 'many'), "
              "(4000, 'many'), (1, 'other'), (99999, 'other')");
    for (const char* device : {"none", "one", "many", "other"}) {
        const std::string plain = query_text(*db, std::string("SELECT '[' || COALESCE(MIN(timestamp), 0) || ',' || "
                                                              "COALESCE(MAX(timestamp), 0) || ']' FROM telemetry_samples "
                                                              "WHERE device_id = '") + device + "'");
        auto probed = store::query_telemetry_bounds(*db, device);
        ASSERT_TRUE(probed) << probed.error();
        EXPECT_EQ(*probed, plain) << device;
    }
    EXPECT_EQ(*store::query_telemetry_bounds(*db, "many"), "[-20,9000]");
}

// The log is copied into the file on a connection of its own: it happens while another
// thread holds the store's lock, and closing the store
// still folds the log into the file and removes it.
TEST(StoreBatches, LogIsCopiedIntoTheFileWithoutTheLock) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "log.db";
    const auto wal = std::filesystem::path(file.string() + "-wal");
    auto db = fresh_db(file, true);
    const auto file_before = std::filesystem::file_size(file);
    // Well past CHECKPOINT_PAGES pages of log, in commits of a few hundred pages each.
    for (int round = 0; round < 8; ++round)
        exec(*db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
                  "INSERT INTO telemetry_samples (timestamp, device_id, download) SELECT " + std::to_string(round) +
                  " * 10000 + i, 'dish', i FROM n");
    {
        store::Conn held = db->lock();
        bool copied = false;
        for (int i = 0; i < 600 && !copied; ++i) {
            copied = std::filesystem::file_size(file) > file_before + 2 * 1024 * 1024;
            if (!copied) std::this_thread::sleep_for(milliseconds(50));
        }
        EXPECT_TRUE(copied) << "the file stayed at " << std::filesystem::file_size(file) << " bytes";
    }
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM telemetry_samples"), 80000);
    db.reset();
    EXPECT_FALSE(std::filesystem::exists(wal));
    auto reopened = fresh_db(file, true);
    EXPECT_EQ(query_int(*reopened, "SELECT COUNT(*) FROM telemetry_samples"), 80000);
}
