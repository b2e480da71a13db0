/*
 * Runs the hourly rollup and the aggregate backfill against a real SQLite database in a temporary
 * directory and reads the resulting buckets back with SQL. The tests share that database for the
 * whole process, so each writes under device ids of its own and filters on them. Raw samples go in
 * through the store's writers, with timestamps built from a fixed whole hour so that bucket
 * borders are exact. The rollup is given its time as an argument, while the backfill takes it from
 * the collector clock, which its test makes virtual and sets back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "collector/clock.hpp"
#include "collector/rollups.hpp"
#include "store/database.hpp"
#include "store/writers.hpp"
#include "support/test_support.hpp"

using namespace collector;

namespace {

// One hour in milliseconds, the unit of the timestamps here.
constexpr std::int64_t H = 3'600'000;
constexpr std::int64_t base_hour = 480'000 * H;  // a whole hour, far from zero

// Opens the database on the first call and hands out the same handle afterwards. The directory is
// set up first because the database path lies inside it. Rows stay for later tests.
store::Database& db() {
    static testsupport::TempDir* dir = [] {
        static testsupport::TempDir d;
        return &d;
    }();
    static store::Database* handle = [] {
        auto r = store::open_database_at(dir->path() / "quilm.db");
        EXPECT_TRUE(r) << (r ? "" : r.error());
        return store::peek_database();
    }();
    return *handle;
}

// Runs a query that answers one row; the columns as optional doubles.
std::vector<std::optional<double>> row(const std::string& sql) {
    auto c = db().lock();
    auto st = c.prepare(sql);
    EXPECT_TRUE(st) << st.error();
    // A query without a row is reported as a failure, and rows after the first are ignored. A NULL
    // column comes back as an empty optional.
    auto step = st->step();
    EXPECT_TRUE(step && *step) << sql;
    std::vector<std::optional<double>> out;
    for (int i = 0; i < sqlite3_column_count(st->get()); ++i) out.push_back(*st->col_opt_f64(i));
    return out;
}

// The value passes through a double, which is exact for counts and millisecond timestamps of this
// size. The column must not be NULL, because the optional is dereferenced unchecked.
std::int64_t count(const std::string& sql) { return static_cast<std::int64_t>(*row(sql)[0]); }

// Download and upload are constant, so the average upload of a bucket is exactly 10.5 however many
// samples it holds.
store::TelemetrySample sample(std::int64_t ts, std::optional<double> latency, double drop = 0) {
    store::TelemetrySample s;
    s.timestamp = ts;
    s.latency = latency;
    s.download = 100.0;
    s.upload = 10.5;
    s.drop_rate = drop;
    return s;
}

}  // namespace

TEST(HourlyRollup, AveragesPercentileOutagesPingsAndPruning) {
    const std::string dev = "hourly-dev";
    std::vector<store::TelemetrySample> rows;
    std::vector<double> lat;
    // Latencies 1.5, 3.0 up to 30.0, which add up to 315.
    for (int i = 1; i <= 20; ++i) {
        rows.push_back(sample(base_hour + i * 1000, i * 1.5));
        lat.push_back(i * 1.5);
    }
    // A drop rate of 50.0 counts as an outage and the 49.9 of the next sample does not, hence the
    // expected outage count of 1.
    rows.push_back(sample(base_hour + 30'000, 0.0, 50.0));  // counts in avg/min, not in p95
    rows.push_back(sample(base_hour + 31'000, std::nullopt, 49.9));  // counts only in the count
    // Were this sample rolled into the earlier bucket, the maximum would be 999 instead of 30 and
    // the count 23 instead of 22.
    rows.push_back(sample(base_hour + H, 999.0));  // the current hour: not rolled
    ASSERT_TRUE(store::insert_telemetry_samples(db(), dev, rows));

    std::vector<store::PingSample> pings;
    auto ping = [&](const char* key, bool ok, std::optional<double> ms) {
        store::PingSample p;
        p.timestamp = base_hour + 5000;
        p.address = "127.0.0.1";
        p.target_key = key;
        p.success = ok;
        p.latency_ms = ms;
        p.service = "svc";
        pings.push_back(p);
    };
    // Target "a" has two answers and one failure: the average is (10 + 20) / 2 = 15 and the
    // success rate 2/3. Target "b" never answers, so its average is NULL and its rate 0.
    ping("a", true, 10.0);
    ping("a", true, 20.0);
    ping("a", false, std::nullopt);
    ping("b", false, std::nullopt);
    ASSERT_TRUE(store::insert_ping_samples(db(), dev, pings));

    const std::int64_t now = base_hour + H + 120'000;
    store::RouterMetricsRow old_row, new_row;
    // Router metrics are kept for 48 hours, 172,800,000 ms. The first row is one millisecond too
    // old and the second is a second inside. They belong to another device than the one rolled up,
    // so pruning has to cover all devices.
    old_row.timestamp = now - 172'800'001;
    new_row.timestamp = now - 172'799'000;
    ASSERT_TRUE(store::insert_router_metrics(db(), "other-dev", {old_row, new_row}));

    run_hourly_rollups(db(), dev, now);

    // The divisor is 21: the twenty positive latencies and the zero count, the missing one does
    // not. 315 / 21 = 15.
    double avg = (std::accumulate(lat.begin(), lat.end(), 0.0) + 0.0) / 21.0;
    auto h = row("SELECT sample_count, avg_latency, min_latency, max_latency, p95_latency, outage_count, "
                 "avg_upload, max_drop_rate FROM telemetry_hourly WHERE device_id = 'hourly-dev' "
                 "AND bucket_ts = " + std::to_string(base_hour));
    EXPECT_EQ(h[0], 22.0);
    EXPECT_DOUBLE_EQ(*h[1], avg);
    EXPECT_EQ(h[2], 0.0);
    EXPECT_EQ(h[3], 30.0);
    EXPECT_EQ(h[4], 30.0);  // 20 positive latencies: offset 19, the largest
    EXPECT_EQ(h[5], 1.0);
    EXPECT_EQ(h[6], 10.5);
    EXPECT_EQ(h[7], 50.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_hourly WHERE device_id = 'hourly-dev'"), 1);

    auto a = row("SELECT avg_latency_ms, min_latency_ms, max_latency_ms, success_rate, sample_count "
                 "FROM ping_hourly WHERE device_id = 'hourly-dev' AND target_key = 'a'");
    EXPECT_EQ(a[0], 15.0);
    EXPECT_EQ(a[1], 10.0);
    EXPECT_EQ(a[2], 20.0);
    EXPECT_DOUBLE_EQ(*a[3], 2.0 / 3.0);
    EXPECT_EQ(a[4], 3.0);
    auto b = row("SELECT avg_latency_ms, success_rate FROM ping_hourly WHERE target_key = 'b'");
    EXPECT_FALSE(b[0].has_value());
    EXPECT_EQ(b[1], 0.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM router_metrics WHERE device_id = 'other-dev'"), 1);

    // An existing bucket is left as it is, its percentile included.
    {
        auto c = db().lock();
        // Plants values the rollup would not compute itself, so that a rewrite of the bucket by
        // the second run would show.
        ASSERT_TRUE(c.exec("UPDATE telemetry_hourly SET sample_count = 7, p95_latency = NULL "
                           "WHERE device_id = 'hourly-dev'"));
    }
    run_hourly_rollups(db(), dev, now);
    auto again = row("SELECT sample_count, p95_latency FROM telemetry_hourly WHERE device_id = 'hourly-dev'");
    EXPECT_EQ(again[0], 7.0);
    EXPECT_FALSE(again[1].has_value());
}

// The expected values match the zero-based offset floor(0.95 * n) into the sorted latencies. For n
// = 40 that is offset 38, the value 39; for n = 100 it is offset 95, the value 96; for n = 1 it is
// offset 0.
TEST(HourlyRollup, PercentileOffsets) {
    struct {
        int n;
        double want;  // latencies are 1..n
    } cases[] = {{1, 1}, {10, 10}, {40, 39}, {100, 96}};
    for (auto c : cases) {
        std::string dev = "p95-" + std::to_string(c.n);
        std::vector<store::TelemetrySample> rows;
        // Inserted from the largest down, so reading the offset in insertion order would give a
        // wrong value for the bigger cases.
        for (int i = c.n; i >= 1; --i) rows.push_back(sample(base_hour + i * 10, double(i)));
        ASSERT_TRUE(store::insert_telemetry_samples(db(), dev, rows));
        // The time is exactly the end of the hour, at which point the hour already counts as
        // complete.
        run_hourly_rollups(db(), dev, base_hour + H);
        auto p = row("SELECT p95_latency FROM telemetry_hourly WHERE device_id = '" + dev + "'");
        EXPECT_EQ(p[0], c.want) << c.n;
    }
}

TEST(AggregateBackfill, RestoresExactlyTheMissingBucketsOnce) {
    // The current hour is number 10 from base_hour. The sampled hours 2, 7 and 8 therefore lie 8,
    // 3 and 2 hours back, each with three samples 20 minutes apart, in three different five-minute
    // buckets.
    const std::int64_t now = base_hour + 10 * H + 7 * 60'000;  // 7 minutes into an hour
    collector_clock().use_virtual(now);
    const std::string dev = "backfill-dev";
    std::vector<store::TelemetrySample> rows;
    // Hours 0, 2 and 3 before the current one, plus samples in the current hour and bucket.
    for (std::int64_t hour : {2, 7, 8})
        for (int m = 0; m < 60; m += 20) rows.push_back(sample(base_hour + hour * H + m * 60'000, 10.0 + m));
    // Minute 3 of the hour falls into the finished bucket of minutes 0 to 5. The next sample, one
    // second before minute 7, falls into the bucket still running.
    rows.push_back(sample(now - 4 * 60'000, 5.0));  // current hour, previous 5-min bucket
    rows.push_back(sample(now - 1000, 5.0));    // current 5-min bucket
    ASSERT_TRUE(store::insert_telemetry_samples(db(), dev, rows));
    {
        auto c = db().lock();
        // Hour 7 already has a bucket, with a count that its three samples could not give. The
        // backfill must leave it alone.
        auto st = c.prepare("INSERT INTO telemetry_hourly (device_id, bucket_ts, sample_count) VALUES (?1, ?2, 999)");
        ASSERT_TRUE(st->bind_all(dev, base_hour + 7 * H));
        ASSERT_TRUE(st->run());
    }
    auto hourly = [&] { return count("SELECT COUNT(*) FROM telemetry_hourly WHERE device_id = 'backfill-dev'"); };
    auto five = [&] { return count("SELECT COUNT(*) FROM telemetry_5min WHERE device_id = 'backfill-dev'"); };

    // Other tests of this process may leave rows of their own devices to restore as well.
    auto all_five = [&] { return count("SELECT COUNT(*) FROM telemetry_5min"); };
    auto all_hourly = [&] { return count("SELECT COUNT(*) FROM telemetry_hourly"); };
    // The logged totals cover all devices, so they are compared with the growth of the whole
    // tables and not with this device's rows.
    const std::int64_t five_before = all_five(), hourly_before = all_hourly();
    testing::internal::CaptureStderr();
    aggregate_backfill();
    std::string first = testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("[Collector] Aggregate backfill: restored " + std::to_string(all_five() - five_before) +
                         " five-minute and " + std::to_string(all_hourly() - hourly_before) +
                         " hourly bucket(s) from raw history\n"),
              std::string::npos)
        << first;
    // Hours 2 and 8 were restored, and hour 7 was there before.
    EXPECT_EQ(hourly(), 3);
    EXPECT_EQ(five(), 10);  // 9 in the old hours, 1 in the current hour; not the current bucket
    EXPECT_EQ(count("SELECT sample_count FROM telemetry_hourly WHERE device_id = 'backfill-dev' AND bucket_ts = " +
                    std::to_string(base_hour + 7 * H)),
              999);
    // Latencies of 10, 30 and 50 give offset floor(0.95 * 3) = 2, the largest.
    EXPECT_EQ(count("SELECT p95_latency FROM telemetry_hourly WHERE device_id = 'backfill-dev' AND bucket_ts = " +
                    std::to_string(base_hour + 8 * H)),
              50);
    EXPECT_EQ(count("SELECT CAST(value AS INTEGER) FROM app_meta WHERE key = 'aggregate_backfill_floor'"), now);

    // With nothing left to restore, the second run adds no bucket and logs nothing.
    testing::internal::CaptureStderr();
    aggregate_backfill();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(hourly(), 3);
    EXPECT_EQ(five(), 10);
    collector_clock().use_real();
}
