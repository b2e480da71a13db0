// Chart, archive, telemetry, router and ping queries through the registered commands, on
// the process's own database in a temporary data directory. Expected answers are computed
// here from the fixture rows, not by the store's SQL.
//
// The divisions of this file, in order: an independent model of the answers, the fixture,
// chart queries, archive, row reading, telemetry rows and bounds, router queries, ping
// queries, and the chart commands through the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/column_frame.hpp"
#include "base/command_table.hpp"
#include "platform/bridge.hpp"
#include "shell/app.hpp"
#include "shell/dispatcher.hpp"
#include "store/charts.hpp"
#include "store/database.hpp"
#include "store/queries.hpp"
#include "store/rollups.hpp"
#include "store/writers.hpp"
#include "support/test_support.hpp"
#include "support/ui_app.hpp"

using nlohmann::json;
using namespace store;

namespace {

constexpr std::int64_t kMin = 60'000;
// Bucket starts are multiples of the bucket size counted from the epoch. As this is a whole hour,
// at(0), at(60) and so on lie on an edge for every bucket size that divides an hour, which keeps
// the expected stamps below easy to work out.
constexpr std::int64_t kBase = 1'699'999'200'000;  // a whole hour
constexpr std::int64_t at(std::int64_t minutes) { return kBase + minutes * kMin; }

// The outcome of a command in one shape: `value` counts only when `ok` is true, and `error` is
// empty then.
struct Answer {
    bool ok;
    json value;
    std::string error;
};

// Runs the handler directly on the calling thread, past the dispatcher, so the command's mode
// plays no part here. Arguments of the wrong shape are reported by an exception and store failures
// by the returned result; both become the same kind of failed answer, so tests can compare
// sentences without caring which it was.
Answer call(const std::string& name, const json& payload) {
    const auto* cmd = base::find_command(name);
    EXPECT_NE(cmd, nullptr) << name;
    if (!cmd) return {false, nullptr, "no such command"};
    try {
        auto r = cmd->handler(base::Args(name, payload));
        if (!r) return {false, nullptr, r.error()};
        return {true, *r, {}};
    } catch (const base::ArgError& e) {
        return {false, nullptr, e.message};
    }
}

// The answer's JSON text, or "" (with a test failure) when the call failed.
std::string call_text(const std::string& name, const json& payload) {
    // The commands answer JSON as one string inside the reply, so a value of another type is a
    // failure as well. Returning an empty text lets the caller go on to its own checks.
    auto a = call(name, payload);
    EXPECT_TRUE(a.ok) << name << " " << payload.dump() << ": " << a.error;
    if (!a.ok) return "";
    EXPECT_TRUE(a.value.is_string()) << a.value.dump();
    return a.value.is_string() ? a.value.get<std::string>() : "";
}

// After a failed call this gives a null value instead of parsing an empty text, which would throw
// and hide the failure already recorded.
json call_json(const std::string& name, const json& payload) {
    auto text = call_text(name, payload);
    return text.empty() ? json() : json::parse(text);
}

// Usable only once the suite's set-up has seen the database open, since a failed open is not
// checked here.
Database& db() { return **get_database(); }

// The connection is released on return, so a command called next is not held up by it. The ASSERT
// leaves only this helper: the test goes on after a failed statement.
void exec(const std::string& sql) {
    Conn c = db().lock();
    auto r = c.exec(sql);
    ASSERT_TRUE(r.has_value()) << r.error();
}

// ---------------------------------------------------------------- an independent model

// Fixture values are exact in binary so that means computed here and by the database agree.
TelemetrySample make_sample(std::int64_t ts, double offset) {
    // The number of ten-second steps since kBase. The measures depend only on this number and the
    // offset, so a test can rebuild an expected row from its time alone. Times less than ten
    // seconds apart can share a step and then have equal measures.
    const std::int64_t i = (ts - kBase) / 10'000;
    TelemetrySample s;
    s.timestamp = ts;
    s.download = offset + 100.0 + static_cast<double>(i % 7) * 0.5;
    s.upload = offset + 10.0 + static_cast<double>(i % 3) * 0.25;
    // Latency is absent at one step in 13 and satellites at one in 9, so that means have absent
    // values to skip. At at(100) the step is 600, where 600 % 13 = 2 and 600 % 9 = 6, so both are
    // present; some tests rely on that.
    if (i % 13 != 5) s.latency = 20.0 + static_cast<double>(i % 11);
    s.drop_rate = i % 4 == 0 ? 0.5 : 0.0;
    s.power = 40.0 + static_cast<double>(i % 5) * 0.5;
    if (i % 9 != 2) s.satellites = 10 + i % 6;
    return s;
}

// The lowest and highest latency are left unset, because a point made from a single sample has no
// band.
ChartPoint as_point(const TelemetrySample& s) {
    ChartPoint p;
    p.timestamp = s.timestamp;
    p.download = s.download;
    p.upload = s.upload;
    p.latency = s.latency;
    p.drop_rate = s.drop_rate;
    p.power = s.power;
    if (s.satellites) p.satellites = static_cast<double>(*s.satellites);
    return p;
}

// Unbucketed points of [from, to].
std::vector<ChartPoint> raw_points(const std::vector<TelemetrySample>& samples, std::int64_t from, std::int64_t to) {
    // Both ends belong to the range. Points keep the order of the input, so the samples have to be
    // passed in ascending time.
    std::vector<ChartPoint> out;
    for (const auto& s : samples)
        if (s.timestamp >= from && s.timestamp <= to) out.push_back(as_point(s));
    return out;
}

// Groups points into epoch-aligned buckets: means skip absent values, latencyMin and
// latencyMax come from each input's own (or, for samples, its latency).
std::vector<ChartPoint> group(const std::vector<ChartPoint>& in, std::int64_t bucket, bool samples) {
    struct Acc {
        double sum[6] = {};
        int n[6] = {};
        std::optional<double> lo, hi;
    };
    // The ordered map is what makes the answer ascend by time, whatever the order of the input.
    std::map<std::int64_t, Acc> groups;
    for (const auto& p : in) {
        // Integer division rounds towards zero, which is the start of the bucket for the fixture's
        // positive times. With one-minute buckets a sample at 100:30 lands in 100:00, even if the
        // range asked for begins at 100:30.
        Acc& a = groups[(p.timestamp / bucket) * bucket];
        const std::optional<double> v[6] = {p.download, p.upload, p.latency, p.drop_rate, p.power, p.satellites};
        // Each input counts once per measure it holds. When the inputs are five-minute rows, the
        // result is the plain mean of their means, without weight for the number of samples behind
        // each row.
        for (int k = 0; k < 6; ++k)
            if (v[k]) a.sum[k] += *v[k], ++a.n[k];
        auto lo = samples ? p.latency : p.latency_min;
        auto hi = samples ? p.latency : p.latency_max;
        if (lo) a.lo = a.lo ? std::min(*a.lo, *lo) : *lo;
        if (hi) a.hi = a.hi ? std::max(*a.hi, *hi) : *hi;
    }
    std::vector<ChartPoint> out;
    for (const auto& [ts, a] : groups) {
        ChartPoint p;
        p.timestamp = ts;
        // The order has to match the array `v` above, since sums and counts are joined to their
        // fields by index alone. A measure with no value in the bucket stays absent and must be
        // answered as null.
        std::optional<double>* f[6] = {&p.download, &p.upload, &p.latency, &p.drop_rate, &p.power, &p.satellites};
        for (int k = 0; k < 6; ++k)
            if (a.n[k]) *f[k] = a.sum[k] / a.n[k];
        p.latency_min = a.lo;
        p.latency_max = a.hi;
        out.push_back(p);
    }
    return out;
}

std::vector<ChartPoint> raw_buckets(const std::vector<TelemetrySample>& samples, std::int64_t from, std::int64_t to,
                                    std::int64_t bucket) {
    return group(raw_points(samples, from, to), bucket, true);
}

// Five-minute rows whose start is in [from, to), stamped at start + `shift`.
std::vector<ChartPoint> five_minute(const std::vector<ChartPoint>& rows, std::int64_t from, std::int64_t to,
                                    std::int64_t shift) {
    // The range test uses the unshifted start, so a row starting just before `to` is included even
    // when its shifted stamp falls past `to`. Callers pass 150000, half of five minutes, where
    // rows are expected at the middle of their span, and 0 where they are grouped again.
    std::vector<ChartPoint> out;
    for (auto p : rows)
        if (p.timestamp >= from && p.timestamp < to) {
            p.timestamp += shift;
            out.push_back(p);
        }
    return out;
}

std::vector<ChartPoint> concat(std::vector<ChartPoint> a, const std::vector<ChartPoint>& b) {
    // Nothing is sorted or merged here: the first list has to end before the second begins, as the
    // answers must ascend.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void expect_number(const json& got, std::optional<double> want, const std::string& what) {
    if (!want) {
        EXPECT_TRUE(got.is_null()) << what << ": " << got.dump();
        return;
    }
    ASSERT_TRUE(got.is_number()) << what << ": " << got.dump();
    // The tolerance is relative with a tiny absolute part, so that large values and zero both
    // work. It allows for rounding differences from another order of adding or dividing, and for
    // nothing larger.
    EXPECT_NEAR(got.get<double>(), *want, std::abs(*want) * 1e-12 + 1e-12) << what;
}

void expect_points(const json& got, const std::vector<ChartPoint>& want, const std::string& ctx) {
    ASSERT_TRUE(got.is_array()) << ctx;
    ASSERT_EQ(got.size(), want.size()) << ctx << ": " << got.dump().substr(0, 600);
    for (std::size_t i = 0; i < want.size(); ++i) {
        const json& g = got[i];
        const ChartPoint& w = want[i];
        const std::string where = ctx + " point " + std::to_string(i);
        // Nine members are the timestamp and eight measures. The check catches extra members,
        // which the look-ups by name below would pass over.
        ASSERT_EQ(g.size(), 9u) << where;
        ASSERT_TRUE(g["timestamp"].is_number_integer()) << where;
        EXPECT_EQ(g["timestamp"].get<std::int64_t>(), w.timestamp) << where;
        expect_number(g["download"], w.download, where + " download");
        expect_number(g["upload"], w.upload, where + " upload");
        expect_number(g["latency"], w.latency, where + " latency");
        expect_number(g["dropRate"], w.drop_rate, where + " dropRate");
        expect_number(g["power"], w.power, where + " power");
        expect_number(g["satellites"], w.satellites, where + " satellites");
        expect_number(g["latencyMin"], w.latency_min, where + " latencyMin");
        expect_number(g["latencyMax"], w.latency_max, where + " latencyMax");
    }
}

// ---------------------------------------------------------------- the fixture

// "arc-a": samples every 10 s over [0, 80) and [100, 120] minutes (a gap between); the
// first 90 minutes rolled up into five-minute rows, then the raw samples before minute 61
// deleted, as retention does. "arc-b": raw samples only, every 20 s over [30, 120] minutes.
class Queries : public testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new testsupport::TempDir();
        // The home folder is redirected before the first get_database, because the database must
        // be created under the temporary folder and not in the data of whoever runs the tests.
        testsupport::isolate_home(home_->path());
        shell::register_all_commands();
        // What opening the database writes to standard error is captured and dropped, to keep it
        // out of the test output.
        testing::internal::CaptureStderr();
        auto opened = get_database();
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened.has_value()) << opened.error();

        std::vector<TelemetrySample> all_a;
        for (std::int64_t ts = at(0); ts < at(80); ts += 10'000) all_a.push_back(make_sample(ts, 0));
        // This part includes its last minute, unlike the loop above, so a query ending at minute
        // 120 has a sample exactly on its end.
        for (std::int64_t ts = at(100); ts <= at(120); ts += 10'000) all_a.push_back(make_sample(ts, 0));
        // The offset of 1000 sets these downloads far away from those of the first device, so a
        // row of the wrong device can't pass for a right one.
        for (std::int64_t ts = at(30); ts <= at(120); ts += 20'000) arc_b_.push_back(make_sample(ts, 1000));
        ASSERT_TRUE(insert_telemetry_samples(db(), "arc-a", all_a).has_value());
        ASSERT_TRUE(insert_telemetry_samples(db(), "arc-b", arc_b_).has_value());
        auto rolled = rollup_telemetry_5min(db(), "arc-a", at(0), at(90));
        ASSERT_TRUE(rolled.has_value()) << rolled.error();
        // Eighty minutes of samples make 80 / 5 = 16 rows. Minutes 80 to 90 were rolled up too,
        // but spans without samples get no row.
        ASSERT_EQ(*rolled, 16);
        // This has to follow the roll-up, which reads the raw rows. Afterwards minutes 0 to 61
        // exist only as five-minute rows, while the row of minute 60 still covers the raw samples
        // that begin at 61.
        exec("DELETE FROM telemetry_samples WHERE device_id = 'arc-a' AND timestamp < " + std::to_string(at(61)));

        std::vector<ChartPoint> before_roll_up;
        // Grouped from the samples as they were before the delete, because that is what the
        // roll-up saw.
        for (const auto& s : all_a)
            if (s.timestamp < at(90)) before_roll_up.push_back(as_point(s));
        five_min_a_ = group(before_roll_up, 300'000, true);
        for (const auto& s : all_a)
            if (s.timestamp >= at(61)) arc_a_.push_back(s);
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }

    // One folder and one database serve the whole suite. Rows inserted by one test are still there
    // for the next, so a test that adds rows uses device ids of its own, and 'nobody' must stay
    // without rows.
    static testsupport::TempDir* home_;
    static std::vector<TelemetrySample> arc_a_, arc_b_;  // raw samples left in the table
    static std::vector<ChartPoint> five_min_a_;           // five-minute rows, stamped at start
};

testsupport::TempDir* Queries::home_ = nullptr;
std::vector<TelemetrySample> Queries::arc_a_, Queries::arc_b_;
std::vector<ChartPoint> Queries::five_min_a_;

json range(const std::string& device, std::int64_t from, std::int64_t to) {
    return {{"deviceId", device}, {"fromTs", from}, {"toTs", to}};
}
// Adds the bucket size. Tests use the shorter form above with bucket commands to leave the
// required key out.
json range(const std::string& device, std::int64_t from, std::int64_t to, std::int64_t bucket) {
    return {{"deviceId", device}, {"fromTs", from}, {"toTs", to}, {"bucketMs", bucket}};
}

}  // namespace

// ---------------------------------------------------------------- chart queries

// On a store of weeks these take seconds: they must never hold the window's thread.
TEST_F(Queries, ReadsOfManyRowsAndMaintenanceRunOnTheBlockingPool) {
    for (const char* name :
         {"query_telemetry_cmd", "query_chart_backfill_cmd", "query_chart_backfill_bucketed_cmd", "query_chart_archive_cmd",
          "query_ping_samples_cmd", "query_ping_samples_bucketed_cmd", "query_router_metrics_cmd",
          "query_router_snapshots_cmd", "list_sessions_cmd", "get_incomplete_sessions_cmd", "get_session_overview",
          "get_session_summary", "get_session_range", "get_session_markers_cmd", "get_session_snapshot",
          "get_db_stats_cmd", "vacuum_db_cmd", "run_retention_cleanup_cmd", "export_db_backup_cmd"}) {
        const auto* cmd = base::find_command(name);
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->mode, base::Mode::blocking) << name;
    }
}

TEST_F(Queries, ChartBackfillAnswersEverySampleOfTheClosedRange) {
    // Both ends are samples; "arc-b" has samples in the same range and must not appear.
    const auto got = call_json("query_chart_backfill_cmd", range("arc-a", at(100), at(101)));
    expect_points(got, raw_points(arc_a_, at(100), at(101)), "arc-a");
    // Sixty seconds at ten-second steps with both ends included give 60 / 10 + 1 = 7. The fixed
    // number also guards against the model and the answer being empty together.
    ASSERT_EQ(got.size(), 7u);
    expect_points(call_json("query_chart_backfill_cmd", range("arc-b", at(100), at(101))),
                  raw_points(arc_b_, at(100), at(101)), "arc-b");

    // Whole satellites keep ".0"; single samples have no latency band.
    const std::string text = call_text("query_chart_backfill_cmd", range("arc-a", at(100), at(100)));
    // The text is compared instead of the parsed value, since 10 and 10.0 are equal once parsed.
    // The sample is rebuilt from its time, which works only because both optional measures are
    // present at this step.
    const auto s = make_sample(at(100), 0);
    ASSERT_TRUE(s.latency && s.satellites);
    EXPECT_EQ(text, "[{\"timestamp\":" + std::to_string(at(100)) + ",\"download\":" + json(*s.download).dump() +
                        ",\"upload\":" + json(*s.upload).dump() + ",\"latency\":" + json(*s.latency).dump() +
                        ",\"dropRate\":" + json(*s.drop_rate).dump() + ",\"power\":" + json(*s.power).dump() +
                        ",\"satellites\":" + std::to_string(*s.satellites) +
                        ".0,\"latencyMin\":null,\"latencyMax\":null}]");

    // Three ways to have no rows: the ends swapped, a device without data, and the ten minutes
    // inside the gap of the fixture. Each is an empty list, not an error.
    for (const auto& payload : {range("arc-a", at(101), at(100)), range("nobody", at(0), at(120)),
                                range("arc-a", at(85), at(95))})
        EXPECT_EQ(call_text("query_chart_backfill_cmd", payload), "[]") << payload.dump();
}

TEST_F(Queries, BucketedBackfillGroupsOnTheEpochGrid) {
    // The model rounds with `model_bucket`, which differs from the requested size only for the
    // negative one.
    struct Case {
        std::int64_t from, to, bucket, model_bucket;
    };
    const Case cases[] = {
        {at(100) + 30'000, at(110), kMin, kMin},  // first point stamped at 100:00, holding 100:30 on
        {at(100) + 30'000, at(110), -kMin, kMin},  // a negative size groups like its magnitude
        {at(61), at(120), 900'000, 900'000},
        {at(61), at(120), 7'000, 7'000},
    };
    for (const auto& c : cases) {
        // A bucket of 7 seconds divides neither a minute nor the sample distance, so it matches
        // the model only if buckets are counted from the epoch and not from `from`.
        const auto got = call_json("query_chart_backfill_bucketed_cmd", range("arc-a", c.from, c.to, c.bucket));
        const auto want = raw_buckets(arc_a_, c.from, c.to, c.model_bucket);
        ASSERT_FALSE(want.empty());
        expect_points(got, want, "bucket " + std::to_string(c.bucket));
        for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1]["timestamp"], got[i]["timestamp"]);
    }
    EXPECT_EQ(call_json("query_chart_backfill_bucketed_cmd", range("arc-a", at(100) + 30'000, at(110), kMin))[0]
                  ["timestamp"],
              at(100));

    // A size of zero is no error as long as no row has to be grouped. SQLite divides by zero to
    // NULL, and that surfaces only when a row gives a null bucket time, as the next call shows
    // with samples in range.
    EXPECT_EQ(call_text("query_chart_backfill_bucketed_cmd", range("arc-a", at(110), at(100), kMin)), "[]");
    EXPECT_EQ(call_text("query_chart_backfill_bucketed_cmd", range("arc-a", at(85), at(95), 0)), "[]");
    auto zero = call("query_chart_backfill_bucketed_cmd", range("arc-a", at(100), at(101), 0));
    ASSERT_FALSE(zero.ok);
    EXPECT_TRUE(zero.error.starts_with("Bucketed backfill row collection failed: ")) << zero.error;

    auto missing = call("query_chart_backfill_bucketed_cmd", range("arc-a", at(100), at(101)));
    // The full sentence is compared here, because a missing argument has to be named together with
    // its command.
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error,
              "invalid args `bucketMs` for command `query_chart_backfill_bucketed_cmd`: command "
              "query_chart_backfill_bucketed_cmd missing required key bucketMs");
    auto fraction = call("query_chart_backfill_cmd", {{"deviceId", "arc-a"}, {"fromTs", 1.5}, {"toTs", 2}});
    ASSERT_FALSE(fraction.ok);
    EXPECT_TRUE(fraction.error.starts_with("invalid args `fromTs` for command `query_chart_backfill_cmd`"))
        << fraction.error;
}

// The bucketed answer is built in one pass over the rows; it must be byte for byte what the
// grouped statement answers: sums of values that are not exact in binary (so the order
// they are added in shows), whole numbers, absent values, rows stored out of time order,
// samples on and just before bucket edges, negative times, an empty range, one row, and
// bucket sizes the one pass leaves to the statement.
TEST_F(Queries, BucketedAnswerIsTheGroupedStatementsAnswer) {
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
         "INSERT INTO telemetry_samples (timestamp, device_id, download, upload, latency, drop_rate, power, satellites) "
         "SELECT 7000000 + ((i * 7919) % 3000) * 1237 - 3600000, 'same-a', (i * 0.1) / 3.0, i % 7, "
         "CASE WHEN i % 5 = 0 THEN NULL ELSE 20.3 + (i % 17) * 1.1 END, CASE WHEN i % 2 = 0 THEN 0 ELSE 0.7 END, "
         "1e15 / (i + 1), CASE WHEN i % 3 = 0 THEN NULL ELSE i % 9 END FROM n");
    exec("INSERT INTO telemetry_samples (timestamp, device_id, download, latency) VALUES "
         "(3599999, 'same-edge', 0.1, 1.5), (3600000, 'same-edge', 0.2, NULL), (7199999, 'same-edge', 0.3, 2), "
         "(-1, 'same-edge', 0.7, 3.0), (-3600000, 'same-edge', 0.9, 3), (0, 'same-edge', 1.3, NULL), "
         "(5000, 'same-one', 2.5, 30.25), (1000, 'same-text', 1.0, 1.0), (2000, 'same-text', 'abc', 2.0)");
    // The reference answer: the plain grouped statement, run on the same table and written by the
    // same JSON writer. Failures come back under the lead the command uses, so the comparison
    // covers them as well. The connection is released on return, before the command needs one.
    auto grouped = [](const std::string& device, std::int64_t from, std::int64_t to, std::int64_t bucket) {
        Conn c = db().lock();
        auto st = c.prepare(
            "SELECT (timestamp / ?4) * ?4 AS bucket_ts, AVG(download), AVG(upload), AVG(latency), AVG(drop_rate), "
            "AVG(power), AVG(satellites), MIN(latency), MAX(latency) FROM telemetry_samples "
            "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 GROUP BY bucket_ts ORDER BY bucket_ts ASC");
        EXPECT_TRUE(st && st->bind_all(device, from, to, bucket));
        auto rows = collect_rows(*st, map_chart_bucket_row);
        return rows ? write_chart_points_json(*rows) : "Bucketed backfill row collection failed: " + rows.error();
    };
    struct Case {
        const char* device;
        std::int64_t from, to, bucket;
    };
    constexpr std::int64_t H = 3'600'000;
    // With hour buckets, 3599999 falls into hour 0 and 3600000 into hour 1. SQLite divides towards
    // zero, so -1 gives bucket 0 and shares it with time 0, while -3600000 gets its own. AVG
    // counts text that is no number as 0, so 'same-text' answers 0.5 for 1.0 and 'abc'. The size
    // of zero compares the failure sentences.
    const Case cases[] = {
        {"same-a", 0, 20 * H, H},          {"same-a", 0, 20 * H, 300'000},   {"same-a", 0, 20 * H, 7},
        {"same-a", 4 * H, 4 * H + 5, H},   {"same-a", 0, 20 * H, 20 * H},    {"same-a", -H, 2 * H, H},
        {"same-edge", -10 * H, 10 * H, H}, {"same-edge", 0, H - 1, H},       {"same-edge", H, 2 * H - 1, H},
        {"same-edge", -H, -1, H},          {"same-one", 0, 10'000, H},       {"same-one", 5000, 5000, 1},
        {"same-none", 0, 10 * H, H},       {"same-a", 10 * H, 0, H},         {"same-a", 0, 20 * H, 0},
        {"same-a", 0, 20 * H, -H},         {"same-text", 0, 5000, H},
    };
    for (const Case& c : cases) {
        // Texts are compared and not numbers, so a sum that differs in its last bit through
        // another order of adding is seen.
        const std::string expected = grouped(c.device, c.from, c.to, c.bucket);
        auto a = call("query_chart_backfill_bucketed_cmd", range(c.device, c.from, c.to, c.bucket));
        const std::string got = a.ok ? a.value.get<std::string>() : a.error;
        EXPECT_EQ(got, expected) << c.device << " [" << c.from << ", " << c.to << "] by " << c.bucket;
    }
    // The rows above are not all alike: the pass is compared on real sums, not empty answers.
    EXPECT_GT(json::parse(grouped("same-a", 0, 20 * H, 300'000)).size(), 10u);
}

TEST_F(Queries, NullMeasuresAndFractionalSatellites) {
    // Rows whose measures are all absent still make points, with null for each measure.
    exec("INSERT INTO telemetry_samples (timestamp, device_id) VALUES (1000, 'nulls'), (61000, 'nulls')");
    exec("INSERT INTO telemetry_samples (timestamp, device_id, download, satellites) VALUES (62000, 'nulls', 4.0, 3)");
    EXPECT_EQ(call_text("query_chart_backfill_cmd", range("nulls", 0, 1000)),
              R"([{"timestamp":1000,"download":null,"upload":null,"latency":null,"dropRate":null,"power":null,)"
              R"("satellites":null,"latencyMin":null,"latencyMax":null}])");
    // The bucket at 60000 holds the empty row of 61000 and the row of 62000. Its mean download is
    // 4.0 and not 2.0, because the empty row is left out of the count as well as the sum.
    EXPECT_EQ(call_text("query_chart_backfill_bucketed_cmd", range("nulls", 0, 70000, kMin)),
              R"([{"timestamp":0,"download":null,"upload":null,"latency":null,"dropRate":null,"power":null,)"
              R"("satellites":null,"latencyMin":null,"latencyMax":null},)"
              R"({"timestamp":60000,"download":4.0,"upload":null,"latency":null,"dropRate":null,"power":null,)"
              R"("satellites":3.0,"latencyMin":null,"latencyMax":null}])");

    // INTEGER affinity keeps 12.5 as REAL: single samples refuse it, bucket means take it.
    exec("INSERT INTO telemetry_samples (timestamp, device_id, satellites) VALUES (5000, 'frac', 12.5)");
    auto single = call("query_chart_backfill_cmd", range("frac", 0, 10000));
    ASSERT_FALSE(single.ok);
    EXPECT_TRUE(single.error.starts_with("Chart backfill row collection failed: ")) << single.error;
    // The row at 5000 lies in the bucket starting at 0 and is its only count, so the mean is the
    // stored 12.5.
    EXPECT_EQ(call_json("query_chart_backfill_bucketed_cmd", range("frac", 0, 10000, 10000))[0]["satellites"], 12.5);
    auto rows = call("query_telemetry_cmd", range("frac", 0, 10000));
    ASSERT_FALSE(rows.ok);
    EXPECT_TRUE(rows.error.starts_with("Row collection failed: ")) << rows.error;
}

// Buckets of whole five-minute spans or hours are answered from the roll-ups, with the raw
// samples' figures: means over the samples that hold each measure (some samples lack latency
// or satellites), lowest and highest exact, range ends inside a roll-up's span and the newest
// samples (not rolled up yet) from the raw rows.
TEST_F(Queries, WholeRollUpBucketsAnswerTheRawFiguresFromTheRollUps) {
    std::vector<TelemetrySample> samples;
    // Leaves out minutes 250 to 262. The spans starting at 250 and 255 then have no samples at all
    // and the one at 260 is filled only in part, inside an hour that is also rolled up.
    for (std::int64_t ts = at(170); ts <= at(475); ts += 10'000)
        if (ts < at(250) || ts >= at(262)) samples.push_back(make_sample(ts, 0));
    ASSERT_TRUE(insert_telemetry_samples(db(), "roll-x", samples).has_value());
    // The five-minute rows stop at minute 460, so the samples of the last fifteen minutes have no
    // roll-up yet.
    ASSERT_TRUE(rollup_telemetry_5min(db(), "roll-x", at(170), at(460)).has_value());
    auto hours = insert_hourly_telemetry(db(), "roll-x", at(180), at(420));
    ASSERT_TRUE(hours.has_value()) << hours.error();
    // The hours starting at minutes 180, 240, 300 and 360. The parts before 180 and after 420 are
    // covered by five-minute rows at most.
    ASSERT_EQ(*hours, 4);

    struct Case {
        std::int64_t from, to, bucket;
        bool rolled;  // minutes 185 to 415 come from the roll-ups
    };
    // Some ranges begin or end inside a five-minute span: 171:05, 469:50 and 175:10. A roll-up
    // holds the whole span, so the part in range has to come from the raw rows there.
    const Case cases[] = {
        {at(170), at(475), 300'000, true},
        {at(171) + 5'000, at(470) - 10'000, 600'000, true},
        {at(170), at(475), 900'000, true},
        {at(170), at(475), 3'600'000, true},
        {at(175) + 10'000, at(470), 7'200'000, true},
        {at(300), at(301), 3'600'000, false},  // inside one five-minute span
        {at(170), at(475), 240'000, false},    // not whole five-minute spans
    };
    std::vector<json> before;
    for (const auto& c : cases) {
        const auto got = call_json("query_chart_backfill_bucketed_cmd", range("roll-x", c.from, c.to, c.bucket));
        // The model groups all the raw samples, so a bucket put together from roll-ups must weight
        // each one by its samples; a plain mean of means would be off where a span is only partly
        // filled.
        const auto want = raw_buckets(samples, c.from, c.to, c.bucket);
        ASSERT_FALSE(want.empty());
        expect_points(got, want, "bucket " + std::to_string(c.bucket) + " from " + std::to_string(c.from));
        before.push_back(got);
    }

    // The rolled-up samples changed under their roll-ups: the whole buckets keep the figures
    // the roll-ups hold, the others see the change; samples outside every roll-up show it too.
    exec("UPDATE telemetry_samples SET download = download + 1000 WHERE device_id = 'roll-x' AND timestamp >= " +
         std::to_string(at(185)) + " AND timestamp < " + std::to_string(at(415)));
    // The update covers minutes 185 to 415 only, clear of the spans cut by the ranges' ends, which
    // are read raw. The rolled cases must therefore repeat their first answer exactly, and any
    // change there means raw rows were read in the middle.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto got = call_json("query_chart_backfill_bucketed_cmd", range("roll-x", c.from, c.to, c.bucket));
        if (c.rolled)
            EXPECT_EQ(got, before[i]) << "case " << i;
        else
            EXPECT_NE(got, before[i]) << "case " << i;
    }
    exec("UPDATE telemetry_samples SET download = download + 1000 WHERE device_id = 'roll-x' AND timestamp >= " +
         std::to_string(at(465)));
    // The samples from minute 465 on have just been raised by 1000, and the last bucket, at 475,
    // holds nothing else. Original downloads lie between 100 and 103, so 1000 separates changed
    // from unchanged, and the first bucket must still show the old figure.
    const auto tail = call_json("query_chart_backfill_bucketed_cmd", range("roll-x", at(170), at(475), 300'000));
    ASSERT_FALSE(tail.empty());
    EXPECT_GT(tail.back()["download"].get<double>(), 1000.0);
    EXPECT_LT(tail[0]["download"].get<double>(), 1000.0);
}

// ---------------------------------------------------------------- answers that never wait

namespace {

// Records the answer of one dispatched call, which may come from any thread.
class Waiter : public platform::Responder {
public:
    void resolve(json value) override { finish(std::move(value), {}); }
    void reject(std::string sentence) override { finish(nullptr, std::move(sentence)); }

    // Waits for the answer; a call that never answers fails the test instead of hanging it.
    bool wait() {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping as well, so an answer that came before this call
        // is not missed.
        return cv_.wait_for(lock, std::chrono::seconds(60), [this] { return answered_; });
    }
    // Looks without waiting. A false answer says something only while the caller holds what the
    // command is waiting for.
    bool answered() {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    json value() {
        std::lock_guard lock(mutex_);
        return value_;
    }
    std::string error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void finish(json value, std::string error) {
        {
            // The flag and the results are set under one lock, so a thread that sees `answered_`
            // also sees the value or the error. The lock is given up before the notification, so
            // the woken thread does not run straight into it.
            std::lock_guard lock(mutex_);
            answered_ = true;
            value_ = std::move(value);
            error_ = std::move(error);
        }
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool answered_ = false;
    json value_;
    std::string error_;
};

// Dispatches as the page does; answers the responder, which the call answers later.
std::shared_ptr<Waiter> dispatch(const std::string& name, json payload) {
    // Shared between the request and the test: a command that answers after the test has stopped
    // waiting still finds a live object.
    auto waiter = std::make_shared<Waiter>();
    EXPECT_TRUE(shell::invoke_handler(platform::InvokeRequest{name, std::move(payload), "main", waiter})) << name;
    return waiter;
}

// A failed expectation does not stop here. If no answer came, the null value is returned and the
// caller's comparison may fail too.
json answer_of(const std::shared_ptr<Waiter>& w, const std::string& name) {
    EXPECT_TRUE(w->wait()) << name << " was never answered";
    EXPECT_EQ(w->error(), "") << name;
    return w->value();
}

}  // namespace

// A chart of weeks of raw rows holds its connection for a second or more. The window's
// thread runs no store command, and a quick read is answered while another read and a
// write hold their connections.
TEST_F(Queries, StoreCommandsNeverWaitOnTheWindowsThreadNorBehindAnotherQuery) {
    for (const char* name :
         {"get_retention_config", "get_session_retention_config", "query_telemetry_bounds_cmd", "set_retention_config",
          "set_session_retention_config", "insert_telemetry_batch_cmd", "insert_ping_batch_cmd", "delete_session_cmd",
          "create_session_bookmark", "update_session_bookmark", "save_session_snapshot", "insert_session_marker",
          "insert_diagnostic_result_cmd"}) {
        const auto* cmd = base::find_command(name);
        ASSERT_NE(cmd, nullptr) << name;
        // Only the synchronous mode is ruled out, since these commands need not all share one
        // mode.
        EXPECT_NE(cmd->mode, base::Mode::sync) << name;
    }

    // Both reference answers are taken before the connections below are held, because call() runs
    // the handler on this very thread, which could then end up waiting for itself.
    const std::string expected_chart = call_text("query_chart_backfill_bucketed_cmd", range("arc-b", at(30), at(120), 600'000));
    const std::int32_t days_before = call("get_retention_config", json::object()).value.get<std::int32_t>();
    std::shared_ptr<Waiter> write;
    {
        // From here to the end of the block this thread keeps one reading connection and the
        // writer. The three queries must be answered from other connections in the meantime; if
        // they shared either of these, the waits would run into their time limit.
        Conn long_read = db().read();
        Conn long_write = db().lock();
        auto retention = dispatch("get_retention_config", json::object());
        auto bounds = dispatch("query_telemetry_bounds_cmd", {{"deviceId", "arc-b"}});
        auto chart = dispatch("query_chart_backfill_bucketed_cmd", range("arc-b", at(30), at(120), 600'000));
        write = dispatch("set_retention_config", {{"days", days_before + 7}});
        EXPECT_EQ(answer_of(retention, "get_retention_config"), days_before);
        EXPECT_EQ(answer_of(bounds, "query_telemetry_bounds_cmd"),
                  "[" + std::to_string(at(30)) + "," + std::to_string(at(120)) + "]");
        EXPECT_EQ(answer_of(chart, "query_chart_backfill_bucketed_cmd"), expected_chart);
        // The write waits for the writer, which this thread holds, on a thread of its own.
        EXPECT_FALSE(write->answered());
    }
    // The block has ended and released the writer, so the write can finish now. It answers null,
    // and the setting read next shows that it took effect.
    EXPECT_EQ(answer_of(write, "set_retention_config"), nullptr);
    EXPECT_EQ(call("get_retention_config", json::object()).value, days_before + 7);
    ASSERT_TRUE(call("set_retention_config", {{"days", days_before}}).ok);

    // Writes keep the order they were called in.
    std::vector<std::shared_ptr<Waiter>> writes;
    // All twenty are sent without waiting for an answer. The stored value ends at the last number
    // only if they ran in order: had any earlier write run last, the setting would be below
    // days_before + 20.
    for (int d = 1; d <= 20; ++d) writes.push_back(dispatch("set_retention_config", {{"days", days_before + d}}));
    for (auto& w : writes) answer_of(w, "set_retention_config");
    EXPECT_EQ(call("get_retention_config", json::object()).value, days_before + 20);
    // The original setting is put back, because the database is shared with the tests that follow.
    ASSERT_TRUE(call("set_retention_config", {{"days", days_before}}).ok);
}

// ---------------------------------------------------------------- archive

TEST_F(Queries, ArchiveCombinesFiveMinuteRowsWithRawSamples) {
    const auto& five = five_min_a_;
    const auto& raw = arc_a_;
    // The expected points are built by a function per case, so each case spells out which source
    // covers which part of the range, and the work is done only when the case runs.
    struct Case {
        const char* name;
        std::string device;
        std::int64_t from, to, bucket;
        std::function<std::vector<ChartPoint>()> want;
    };
    const Case cases[] = {
        // Coarse: five-minute rows re-bucketed up to 75 min; raw tail from 75 + 15.
        {"coarse with raw tail", "arc-a", at(0), at(120), 900'000,
         [&] {
             // The five-minute rows fill the buckets at 0, 15, 30, 45, 60 and 75 minutes. The next
             // bucket starts at 90, and the raw samples of minutes 100 to 120 make the buckets at
             // 90, 105 and 120. Raw samples of minutes 75 to 80 are not counted a second time.
             return concat(group(five_minute(five, at(0), at(120), 0), 900'000, false),
                           raw_buckets(raw, at(90), at(120), 900'000));
         }},
        // Last re-bucketed point at 60 min, so the tail would start at 120 = to: none,
        // although raw samples exist after the last five-minute row.
        {"coarse, aggregates only", "arc-a", at(0), at(120), 3'600'000,
         [&] { return group(five_minute(five, at(0), at(120), 0), 3'600'000, false); }},
        // Half-open: the five-minute row starting at `to` stays out, and the tail would
        // start at 30 + 15 = to, so there is none.
        {"coarse, half-open aggregate range", "arc-a", at(0), at(45), 900'000,
         [&] {
             // The five-minute rows of minutes 0 to 40 give the buckets at 0, 15 and 30. The
             // second list is empty, as the raw samples that are left begin at minute 61.
             return concat(group(five_minute(five, at(0), at(45), 0), 900'000, false),
                           raw_buckets(raw, at(45), at(45), 900'000));
         }},
        {"coarse without five-minute rows", "arc-b", at(0), at(120), 900'000,
         [&] { return raw_buckets(arc_b_, at(0), at(120), 900'000); }},
        // Fine: raw data begins at 61 min; the gap before it comes from five-minute rows
        // stamped at their middle, and the row of 60 min (stamped 62.5) gives way.
        {"fine with gap fill", "arc-a", at(0), at(120), kMin,
         [&] { return concat(five_minute(five, at(0), at(60), 150'000), raw_buckets(raw, at(0), at(120), kMin)); }},
        {"unbucketed with gap fill", "arc-a", at(30), at(100), 0,
         [&] { return concat(five_minute(five, at(30), at(60), 150'000), raw_points(raw, at(30), at(100))); }},
        {"negative bucket is unbucketed", "arc-a", at(61), at(62), -5,
         [&] { return raw_points(raw, at(61), at(62)); }},
        // Raw samples reach back to the start (within one bucket): raw only.
        {"fine, raw reaches the start", "arc-a", at(100) + 50'000, at(110), kMin,
         [&] { return raw_buckets(raw, at(100) + 50'000, at(110), kMin); }},
        {"fine, no raw sample in range", "arc-a", at(0), at(50), kMin,
         [&] { return five_minute(five, at(0), at(50), 150'000); }},
        {"no data", "nobody", at(0), at(120), kMin, [] { return std::vector<ChartPoint>{}; }},
        {"no data, coarse", "nobody", at(0), at(120), 900'000, [] { return std::vector<ChartPoint>{}; }},
    };
    for (const auto& c : cases) {
        const auto want = c.want();
        const auto got = call_json("query_chart_archive_cmd", range(c.device, c.from, c.to, c.bucket));
        expect_points(got, want, c.name);
        // Strictly ascending also at the seam between the two sources, where a bucket answered by
        // both would show up as a repeated time.
        for (std::size_t i = 1; i < got.size(); ++i)
            EXPECT_LT(got[i - 1]["timestamp"], got[i]["timestamp"]) << c.name << " at " << i;
    }
    // The fixture does exercise the dropped gap point: row 60 exists and sits past raw 61.
    ASSERT_EQ(five_minute(five, at(60), at(61), 150'000).size(), 1u);
    EXPECT_EQ(call_text("query_chart_archive_cmd", range("nobody", 0, 1, 0)), "[]");
}

// ---------------------------------------------------------------- row reading

TEST_F(Queries, UnreadableValuesFailTheWholeQuery) {
    // Each device gets values that its reader can't take. A REAL column in SQLite keeps text such
    // as 'abc' as text, so these rows can be stored and fail only when they are read.
    exec("INSERT INTO telemetry_samples (timestamp, device_id, download) VALUES (1000, 'bad-text', 1.0), "
         "(2000, 'bad-text', 'abc')");
    exec("INSERT INTO telemetry_5min (device_id, bucket_ts, sample_count, avg_download) VALUES ('bad-5min', 0, 1, "
         "'abc')");
    exec("INSERT INTO router_metrics (device_id, timestamp, dish_latency) VALUES ('bad-text', 1000, 'abc')");
    exec("INSERT INTO router_snapshots (device_id, timestamp, router_json) VALUES ('bad-text', 1000, "
         "CAST(X'7B22FF227D' AS TEXT)), ('bad-blob', 1000, X'7B7D')");
    // The flag 4294967296 is 2 to the power of 32. Cut down to 32 bits it would be 0 and pass for
    // a failed ping, so it has to be refused as out of range.
    exec("INSERT INTO ping_samples (device_id, timestamp, address, target_key, latency_ms, success) VALUES "
         "('bad-text', 1000, 'a', 'k', 'abc', 1), ('bad-success', 1000, 'a', 'k', 1.0, 4294967296)");
    struct Case {
        const char* command;
        json payload;
        const char* prefix;
    };
    // The lead of the sentence tells which reader failed. The archive command appears twice: once
    // it fails on a raw sample, and once on a five-minute row, which it reads because 'bad-5min'
    // has no raw samples.
    const Case cases[] = {
        {"query_chart_backfill_cmd", range("bad-text", 0, 5000), "Chart backfill row collection failed: "},
        {"query_chart_archive_cmd", range("bad-text", 0, 5000, 0), "Chart backfill row collection failed: "},
        {"query_chart_archive_cmd", range("bad-5min", 0, 600'000, kMin), "Row mapping failed: "},
        {"query_telemetry_cmd", range("bad-text", 0, 5000), "Row collection failed: "},
        {"query_router_metrics_cmd", range("bad-text", 0, 5000), "Row mapping failed: "},
        {"query_router_snapshots_cmd", range("bad-text", 0, 5000), "Row mapping failed: "},
        {"query_router_snapshots_cmd", range("bad-blob", 0, 5000), "Row mapping failed: "},
        {"query_ping_samples_cmd", range("bad-text", 0, 5000), "Row collection failed: "},
        {"query_ping_samples_cmd", range("bad-success", 0, 5000), "Row collection failed: "},
    };
    for (const auto& c : cases) {
        auto a = call(c.command, c.payload);
        ASSERT_FALSE(a.ok) << c.command << " " << c.payload.dump() << " answered " << a.value.dump();
        // Only the lead is compared; the rest of the sentence describes the value and is left
        // free.
        EXPECT_TRUE(a.error.starts_with(c.prefix)) << c.command << ": " << a.error;
    }
    // The first row alone still reads (the failure is the row's, not the query's set-up),
    // and the connection is free again after every failure.
    EXPECT_EQ(call_json("query_chart_backfill_cmd", range("bad-text", 0, 1000)).size(), 1u);
}

// ---------------------------------------------------------------- telemetry rows and bounds

TEST_F(Queries, TelemetryRowsWithLimits) {
    std::vector<TelemetrySample> rows;
    // The rows are one second apart and fall into the same ten-second step, so all four have equal
    // measures and differ in time and in the members set below.
    for (std::int64_t i = 0; i < 4; ++i) rows.push_back(make_sample(at(200) + i * 1000, 0));
    rows[0].session_id = "s-1";
    rows[0].obstruction = 0.25;
    rows[0].gps_lat = -33.5;
    rows[0].gps_lon = 151.25;
    rows[0].gps_alt = 12.0;
    ASSERT_TRUE(insert_telemetry_samples(db(), "tele", rows).has_value());
    // The id is given by the database and depends on what earlier tests inserted, so it is looked
    // up. The inner block releases the connection before the commands are called.
    std::int64_t first_id = 0;
    {
        Conn c = db().lock();
        auto st = c.prepare("SELECT MIN(id) FROM telemetry_samples WHERE device_id = 'tele'");
        ASSERT_TRUE(st && *st->step());
        first_id = *st->col_i64(0);
    }
    const auto& r = rows[0];
    ASSERT_TRUE(r.latency && r.satellites);
    const std::string first_row = "{\"id\":" + std::to_string(first_id) + ",\"timestamp\":" +
                                  std::to_string(r.timestamp) + ",\"deviceId\":\"tele\",\"sessionId\":\"s-1\"," +
                                  "\"download\":" + json(*r.download).dump() + ",\"upload\":" + json(*r.upload).dump() +
                                  ",\"latency\":" + json(*r.latency).dump() + ",\"dropRate\":" +
                                  json(*r.drop_rate).dump() + ",\"power\":" + json(*r.power).dump() +
                                  ",\"satellites\":" + std::to_string(*r.satellites) +
                                  ",\"obstruction\":0.25,\"gpsLat\":-33.5,\"gpsLon\":151.25,\"gpsAlt\":12.0}";
    const std::string one = call_text("query_telemetry_cmd", range("tele", at(200), at(200)));
    EXPECT_EQ(one, "[" + first_row + "]");

    // A discarded JSON value marks the case in which the key is left out entirely, as opposed to a
    // limit that is present and null. Both must answer all the rows.
    auto with_limit = [](json limit) {
        json p = range("tele", at(200), at(200) + 3000);
        if (!limit.is_discarded()) p["limit"] = limit;
        return p;
    };
    struct Case {
        json limit;
        std::vector<std::int64_t> offsets;  // answered timestamps, as offsets from at(200)
    };
    const Case cases[] = {
        {json(json::value_t::discarded), {0, 1000, 2000, 3000}},  // missing; `toTs` itself included
        {nullptr, {0, 1000, 2000, 3000}},
        {0, {}},
        {2, {0, 1000}},  // the oldest rows of the range
        {4294967295u, {0, 1000, 2000, 3000}},
    };
    for (const auto& c : cases) {
        const auto got = call_json("query_telemetry_cmd", with_limit(c.limit));
        ASSERT_TRUE(got.is_array());
        std::vector<std::int64_t> ts;
        for (const auto& row : got) {
            EXPECT_EQ(row.size(), 14u);
            ts.push_back(row["timestamp"].get<std::int64_t>() - at(200));
        }
        EXPECT_EQ(ts, c.offsets) << "limit " << c.limit.dump();
    }
    // The limit is an unsigned 32-bit number: 4294967295 above is the largest accepted and
    // 4294967296 the first refused. Fractions, negative numbers and digits in a string are refused
    // and not converted.
    for (const json& bad : {json(-1), json(1.5), json(4294967296LL), json("10")}) {
        auto a = call("query_telemetry_cmd", with_limit(bad));
        ASSERT_FALSE(a.ok) << bad.dump();
        EXPECT_TRUE(a.error.starts_with("invalid args `limit` for command `query_telemetry_cmd`: ")) << a.error;
    }
    EXPECT_EQ(call_text("query_telemetry_cmd", range("tele", at(201), at(200))), "[]");

    // The oldest and newest time as a pair. A device without rows gives zeros and not nulls, so
    // [0,0] does not say whether a sample at time 0 exists.
    EXPECT_EQ(call_text("query_telemetry_bounds_cmd", {{"deviceId", "tele"}}),
              "[" + std::to_string(at(200)) + "," + std::to_string(at(200) + 3000) + "]");
    EXPECT_EQ(call_text("query_telemetry_bounds_cmd", {{"deviceId", "nobody"}}), "[0,0]");
}

// Telemetry rows are written straight from the columns; the answer must be byte for byte
// what the record readers and writer answer for the same statement, failures included:
// numbers whose shortest form is tricky, text that needs escaping or is not UTF-8, values
// of a storage class a member does not take, absent values, limits and empty ranges.
TEST_F(Queries, TelemetryRowsAreTheRecordWritersAnswer) {
    exec("INSERT INTO telemetry_samples (id, timestamp, device_id, session_id, download, upload, latency, drop_rate, "
         "power, satellites, obstruction, gps_lat, gps_lon, gps_alt) VALUES "
         "(9223372036854775807, 10, 'enc-num', NULL, 0.1, 1e21, 1e15, 1e16, -0.0, -9223372036854775808, 5e-324, "
         "1.7976931348623157e308, 123456789.125, 1e-7), "
         "(-5, 11, 'enc-num', 's', 1e999, -1e999, 100, '7', 2.5e-5, 0, 0.30000000000000004, 1e100, -1.5, 12345678901234567890), "
         "(3, 12, 'enc-num', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
         "(4, -7, 'enc-num', 'caf" "\xc3\xa9" " \xf0\x9f\x9b\xb0', 1, 2, 3, 4, 5, 6.0, 7, 8, 9, 10)");
    // Text that must be escaped: quotes, backslashes, every kind of control character.
    exec("INSERT INTO telemetry_samples (timestamp, device_id, session_id) VALUES "
         "(20, 'enc-\"q\"\\', 'a' || char(1) || char(8) || char(9) || char(10) || char(12) || char(13) || char(31) || "
         "char(127) || '\"\\z'), (21, 'enc-\"q\"\\', '')");
    // 'enc-bad' has a good row at 30 and a broken text at 31, so the range up to 30 is answered
    // and the longer one fails as a whole. For 'enc-text-ts' the refused value is the download,
    // not the timestamp.
    exec("INSERT INTO telemetry_samples (timestamp, device_id, session_id, download, satellites) VALUES "
         "(30, 'enc-bad', 'fine', 1.0, 2), (31, 'enc-bad', CAST(X'61FF62' AS TEXT), 1.0, 2), "
         "(40, 'enc-frac', NULL, NULL, 12.5), (50, 'enc-blob', X'00', NULL, NULL), "
         "(60, 'enc-text-ts', NULL, 'abc', NULL)");
    // Here the device id itself is not valid UTF-8. The failure message further down prints the id
    // and the range instead of dumping the payload, because the JSON library throws when it dumps
    // such text.
    exec("INSERT INTO telemetry_samples (timestamp, device_id, session_id) VALUES "
         "(70, CAST(X'656E632D6261642DFF' AS TEXT), NULL)");
    // Ids far apart and out of time order, as after a backfill: the guess at the row count
    // that sizes the answer is then far off either way (negative ids: the suite's other rows
    // take the small positive ones).
    exec("INSERT INTO telemetry_samples (id, timestamp, device_id, download) VALUES "
         "(-4000000, 1, 'enc-span', 1.5), (-9000000, 2, 'enc-span', 2.5), (-1000, 3, 'enc-span', 3.5), "
         "(-3000000, 4, 'enc-span', 4.5)");
    // Rows far longer than the first, which sizes the answer: it must grow on the way.
    exec("INSERT INTO telemetry_samples (timestamp, device_id, session_id, download) "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
         "SELECT 100 + i, 'enc-grow', CASE WHEN i = 1 THEN NULL ELSE replace(hex(zeroblob(1500)), '0', 'g') || i END, "
         "i * 0.1 FROM n");

    // The reference path: each row is read into its record first, and then all the records are
    // written. A bad row gives the sentence under the command's lead, so both outcomes come back
    // as text that can be compared directly.
    auto records = [](const std::string& device, std::int64_t from, std::int64_t to, std::int64_t limit) {
        Conn c = db().lock();
        auto st = c.prepare(
            "SELECT id, timestamp, device_id, session_id, download, upload, latency, drop_rate, power, satellites, "
            "obstruction, gps_lat, gps_lon, gps_alt FROM telemetry_samples "
            "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3 ORDER BY timestamp ASC LIMIT ?4");
        EXPECT_TRUE(st && st->bind_all(device, from, to, limit));
        auto rows = collect_rows(*st, map_telemetry_row);
        return rows ? write_telemetry_rows_json(*rows) : "Row collection failed: " + rows.error();
    };
    struct Case {
        std::string device;
        std::int64_t from, to, limit;
    };
    // The limits below the row count (2, 0 and 30) stop the answer early. The parts of 'enc-span'
    // start and end on different ids, so a row count guessed from the first and last id is wrong
    // by a different amount each time.
    const Case cases[] = {
        {"enc-num", -100, 100, 100},   {"enc-num", 10, 10, 100},      {"enc-num", 12, 12, 100},
        {"enc-num", -100, 100, 2},     {"enc-num", -100, 100, 0},     {"enc-num", 100, -100, 100},
        {"enc-\"q\"\\", 0, 100, 100},  {"enc-bad", 0, 30, 100},       {"enc-bad", 0, 100, 100},
        {"enc-frac", 0, 100, 100},     {"enc-blob", 0, 100, 100},     {"enc-text-ts", 0, 100, 100},
        {"enc-bad-\xff", 0, 100, 100}, {"enc-nobody", 0, 100, 100},  {"enc-grow", 0, 1000, 100},
        {"enc-grow", 0, 1000, 30},     {"enc-span", 0, 10, 100000},   {"enc-span", 0, 2, 100000},
        {"enc-span", 2, 4, 100000},
    };
    for (const Case& c : cases) {
        const std::string expected = records(c.device, c.from, c.to, c.limit);
        auto a = call("query_telemetry_cmd",
                      {{"deviceId", c.device}, {"fromTs", c.from}, {"toTs", c.to}, {"limit", c.limit}});
        const std::string got = a.ok ? a.value.get<std::string>() : a.error;
        EXPECT_EQ(got, expected) << c.device << " [" << c.from << ", " << c.to << "] limit " << c.limit;
    }
    // The table holds what it is meant to: the numbers row and the escaped texts are answered,
    // the refused values fail.
    const std::string numbers = records("enc-num", -100, 100, 100);
    // These pieces pin the reference itself, because two equal but wrong texts would pass the loop
    // above. The text '7' becomes 7.0 through the column's REAL type and 6.0 becomes the integer
    // 6. The altitude is too large for a 64-bit integer, so it is stored as the nearest double,
    // 12345678901234567168.0.
    for (const char* piece : {"\"download\":0.1,", "\"upload\":1e+21,", "\"latency\":1e+15,", "\"power\":0.0,",
                              "\"gpsAlt\":12345678901234567168.0}",
                              "\"download\":null,\"upload\":null,", "\"satellites\":-9223372036854775808,",
                              "\"id\":9223372036854775807,", "\"satellites\":6,", "\"dropRate\":7.0,"})
        EXPECT_NE(numbers.find(piece), std::string::npos) << piece << " in " << numbers;
    EXPECT_NE(records("enc-\"q\"\\", 0, 100, 100).find(R"("a\u0001\b\t\n\f\r\u001f)" "\x7f" R"(\"\\z")"),
              std::string::npos);
    // The hex of 1500 zero bytes is 3000 characters, so 59 of the 60 rows carry at least that much
    // text while the first carries none.
    EXPECT_GT(records("enc-grow", 0, 1000, 100).size(), 59u * 3000u);
    for (const char* device : {"enc-frac", "enc-blob", "enc-text-ts"})
        EXPECT_TRUE(records(device, 0, 100, 100).starts_with("Row collection failed: ")) << device;
}

// Router metrics and ping samples are written straight from the statement too: the same text
// as reading each row into its record and writing the records, refused values included.
TEST_F(Queries, RouterAndPingRowsAreTheRecordWritersAnswer) {
    exec("INSERT INTO router_metrics (device_id, timestamp, dish_latency, pop_latency, pop_ipv6_latency, "
         "internet_latency, dish_drop, pop_drop, pop_ipv6_drop, internet_drop) VALUES "
         "('rm', 10, 0.1, 1e21, 1e15, 1e16, -0.0, 5e-324, 1.7976931348623157e308, 123456789.125), "
         "('rm', 11, 1e999, -1e999, 100, 7, 2.5e-5, 0.30000000000000004, NULL, 12345678901234567890), "
         "('rm', 12, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
         "('rm', 13, 35.123451232910156, 0.049999999999999996, 9007199254740993, -1.5, 0, 1, 2, 3), "
         "('rm-text', 10, 1.0, 2.0, NULL, NULL, NULL, NULL, NULL, NULL), ('rm-text', 11, 'abc', NULL, NULL, NULL, "
         "NULL, NULL, NULL, NULL), ('rm-ts', 1.5, 1.0, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    // The flags -2147483648 and 2147483647 are the ends of the 32-bit range and both count as
    // success, being nonzero. The flag 1.5 is refused, while 1.0 is stored as the integer 1. The
    // address 5 becomes the text '5' in its column, so 'pg-affinity' is answered, but blobs keep
    // their class and are refused.
    exec("INSERT INTO ping_samples (device_id, session_id, timestamp, address, target_key, service, location, "
         "latency_ms, success) VALUES "
         "('pg', NULL, 10, '1.1.1.1', 'cloudflare', NULL, NULL, 12.5, 1), "
         "('pg', 's\"q\\', 11, '::1', 'k' || char(1) || char(10) || char(127), 'DNS', 'caf" "\xc3\xa9', NULL, 0), "
         "('pg', '', 12, '', '', '', '', 0.30000000000000004, -2147483648), "
         "('pg', NULL, 13, 'h', 't', NULL, NULL, 1e999, 2147483647), "
         "('pg-bad', NULL, 10, 'a', 'k', NULL, NULL, 1.0, 1), "
         "('pg-bad', NULL, 11, CAST(X'61FF62' AS TEXT), 'k', NULL, NULL, 1.0, 1), "
         "('pg-flag', NULL, 10, 'a', 'k', NULL, NULL, 1.0, 1.5), "
         "('pg-blob', NULL, 10, X'61', 'k', NULL, NULL, 1.0, 1), "
         "('pg-opt-blob', NULL, 10, 'a', 'k', X'37', NULL, 1.0, 1), "
         "('pg-affinity', NULL, 10, 5, 'k', 7, NULL, 1, 1.0)");
    // The first address is one character long and the other 39 are 3000, so a buffer sized by the
    // first row has to grow.
    exec("INSERT INTO ping_samples (device_id, timestamp, address, target_key, latency_ms, success) "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
         "SELECT 'pg-grow', i, CASE WHEN i = 1 THEN 'a' ELSE replace(hex(zeroblob(1500)), '0', 'a') END, 'k', "
         "i * 0.1, i % 2 FROM n");

    // The statements here have no time range or row cap. That is fine because the test rows are
    // few and lie well inside the -100 to 100 that the command is asked for.
    auto records = [](const char* command, const std::string& device) -> std::string {
        Conn c = db().lock();
        const bool router = std::string_view(command) == "query_router_metrics_cmd";
        auto st = c.prepare(router ? "SELECT timestamp, dish_latency, pop_latency, pop_ipv6_latency, internet_latency, "
                                     "dish_drop, pop_drop, pop_ipv6_drop, internet_drop FROM router_metrics "
                                     "WHERE device_id = ?1 ORDER BY timestamp"
                                   : "SELECT id, timestamp, device_id, session_id, address, target_key, service, "
                                     "location, latency_ms, success FROM ping_samples WHERE device_id = ?1 "
                                     "ORDER BY timestamp ASC");
        EXPECT_TRUE(st && st->bind_all(device));
        if (router) {
            auto rows = collect_rows(*st, map_router_metrics_row);
            return rows ? write_router_metrics_json(*rows) : "Row mapping failed: " + rows.error();
        }
        auto rows = collect_rows(*st, map_ping_sample_row);
        return rows ? write_ping_samples_json(*rows) : "Row collection failed: " + rows.error();
    };
    // `answered` states the expected outcome separately, since comparing texts alone would also
    // accept a value that both paths wrongly refuse or wrongly take.
    struct Case {
        const char* command;
        const char* device;
        bool answered;  // else the query fails
    };
    const Case cases[] = {
        {"query_router_metrics_cmd", "rm", true},       {"query_router_metrics_cmd", "rm-text", false},
        {"query_router_metrics_cmd", "rm-ts", false},    {"query_router_metrics_cmd", "rm-nobody", true},
        {"query_ping_samples_cmd", "pg", true},         {"query_ping_samples_cmd", "pg-bad", false},
        {"query_ping_samples_cmd", "pg-flag", false},   {"query_ping_samples_cmd", "pg-blob", false},
        {"query_ping_samples_cmd", "pg-opt-blob", false}, {"query_ping_samples_cmd", "pg-affinity", true},
        {"query_ping_samples_cmd", "pg-grow", true},    {"query_ping_samples_cmd", "pg-nobody", true},
    };
    for (const Case& c : cases) {
        const std::string expected = records(c.command, c.device);
        auto a = call(c.command, range(c.device, -100, 100));
        EXPECT_EQ(a.ok, c.answered) << c.command << " " << c.device << ": " << (a.ok ? a.value.dump() : a.error);
        const std::string got = a.ok ? a.value.get<std::string>() : a.error;
        EXPECT_EQ(got, expected) << c.command << " " << c.device;
    }
    // The rows hold what they are meant to.
    const std::string router = records("query_router_metrics_cmd", "rm");
    // 9007199254740993 is one more than 2 to the power of 53 and has no exact double, so it is
    // answered as 9007199254740992.0. The -0.0 that went in is expected back as 0.0.
    for (const char* piece : {"\"dishLatency\":0.1,", "\"popLatency\":1e+21,", "\"dishDrop\":0.0,",
                              "\"dishLatency\":null,\"popLatency\":null,", "\"internetDrop\":12345678901234567168.0}",
                              "\"popIpv6Latency\":9007199254740992.0,"})
        EXPECT_NE(router.find(piece), std::string::npos) << piece << " in " << router;
    const std::string pings = records("query_ping_samples_cmd", "pg");
    for (const char* piece : {R"("sessionId":"s\"q\\")", R"("targetKey":"k\u0001\n)", "\"success\":true}",
                              "\"success\":false}", "\"latencyMs\":null,"})
        EXPECT_NE(pings.find(piece), std::string::npos) << piece << " in " << pings;
}

namespace {

using ojson = nlohmann::ordered_json;

// The same figure: both null, equal texts or flags, or numbers that read back as the same
// double (negative zero included), integers exactly.
bool same_value(const ojson& a, const ojson& b) {
    if (a.is_number() && b.is_number()) {
        // Integers are compared as integers: as doubles, neighbouring ids beyond 2 to the power of
        // 53 would look equal.
        if (!a.is_number_float() && !b.is_number_float()) return a == b;
        const double x = a.get<double>(), y = b.get<double>();
        // Needed because 0.0 == -0.0 is true; only the sign bit tells the two apart.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    return a == b;
}

// The rows a columns answer stands for, members in the order its "columns" names them; a
// failure names what is malformed.
ojson rows_of_columns(const ojson& v) {
    if (!v.is_object() || !v.contains("columns") || !v["columns"].is_array()) throw std::runtime_error("no columns");
    const ojson& names = v["columns"];
    // One extra member is the list of names itself. Anything beyond that would be a column the
    // list does not mention, which a reader going by the names would miss.
    if (v.size() != names.size() + 1) throw std::runtime_error("members beside the named columns");
    std::size_t n = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const ojson& col = v.at(names[k].get<std::string>());
        if (!col.is_array()) throw std::runtime_error("a column that is not an array");
        // The first column sets the number of rows and the others must match it. A name without a
        // column makes at() throw, which the caller turns into a test failure in the same way as
        // the errors thrown here.
        if (k == 0) n = col.size();
        if (col.size() != n) throw std::runtime_error("columns of different lengths");
    }
    ojson rows = ojson::array();
    for (std::size_t i = 0; i < n; ++i) {
        ojson row = ojson::object();
        for (const auto& name : names) row[name.get<std::string>()] = v[name.get<std::string>()][i];
        rows.push_back(std::move(row));
    }
    return rows;
}

void expect_same_rows(const ojson& rows, const ojson& columns, const std::string& what) {
    ojson from_columns;
    // A malformed answer is reported as a failure with its first 400 characters, so the remaining
    // cases still run.
    try {
        from_columns = rows_of_columns(columns);
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what() << " in " << columns.dump().substr(0, 400);
        return;
    }
    ASSERT_TRUE(rows.is_array()) << what;
    ASSERT_EQ(from_columns.size(), rows.size()) << what;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ojson& want = rows[i];
        const ojson& got = from_columns[i];
        ASSERT_EQ(got.size(), want.size()) << what << " row " << i;
        // Both rows are walked in step, so the order of the members is compared along with their
        // values. The size check just before keeps `g` from running past its end.
        auto g = got.begin();
        for (auto w = want.begin(); w != want.end(); ++w, ++g) {
            EXPECT_EQ(g.key(), w.key()) << what << " row " << i;
            EXPECT_TRUE(same_value(g.value(), w.value()))
                << what << " row " << i << " " << w.key() << ": " << g.value().dump() << " for " << w.value().dump();
        }
    }
}

}  // namespace

// Every big answer the page asks for in columns holds the row answer's figures: the same rows
// in the same order, the same members, each number the same double, the texts the same,
// failures the same sentence; past a few rows the column text is the smaller.
TEST_F(Queries, ColumnsAnswerTheRowsFiguresInEveryCommand) {
    exec("INSERT INTO telemetry_samples (id, timestamp, device_id, session_id, download, upload, latency, drop_rate, "
         "power, satellites, obstruction, gps_lat, gps_lon, gps_alt) VALUES "
         "(-9223372036854775807, 10, 'col-num', NULL, 0.1, 1e21, 1e15, 1e16, -0.0, -9223372036854775808, 5e-324, "
         "1.7976931348623157e308, 123456789.125, 1e-7), "
         "(-7, 11, 'col-num', 's', 1e999, -1e999, 100, 0, 2.5e-5, 0, 0.30000000000000004, 1e100, -1.5, "
         "12345678901234567890), "
         "(-8, 12, 'col-num', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    // Values only the record reader takes (a number as text, a whole REAL count): the
    // columns come from the records there, as the rows do.
    exec("INSERT INTO telemetry_samples (timestamp, device_id, session_id, drop_rate, satellites) VALUES "
         "(20, 'col-rec', 'caf" "\xc3\xa9" " \"q\" \\', '7', 6.0), (21, 'col-rec', 'a' || char(1) || char(10), 0.5, 3)");
    // A fractional count that the reader refuses: the columns form has to fail with the same
    // sentence as the rows form.
    exec("INSERT INTO telemetry_samples (timestamp, device_id, satellites) VALUES (30, 'col-frac', 12.5)");
    exec("INSERT INTO router_metrics (device_id, timestamp, dish_latency, pop_latency, pop_ipv6_latency, "
         "internet_latency, dish_drop, pop_drop, pop_ipv6_drop, internet_drop) VALUES "
         "('col-rm', 10, 0.1, 1e21, 1e15, 1e16, -0.0, 5e-324, 1.7976931348623157e308, 123456789.125), "
         "('col-rm', 11, 1e999, -1e999, 100, 7, 2.5e-5, 0.30000000000000004, NULL, 12345678901234567890), "
         "('col-rm', 12, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
         "('col-rm-rec', 13, '35.5', 1, 2, 3, 4, 5, 6, 7), ('col-rm-bad', 10, 'abc', NULL, NULL, NULL, NULL, NULL, "
         "NULL, NULL)");
    exec("INSERT INTO ping_samples (device_id, session_id, timestamp, address, target_key, service, location, "
         "latency_ms, success) VALUES "
         "('col-pg', NULL, 10, '1.1.1.1', 'cloudflare', NULL, NULL, 12.5, 1), "
         "('col-pg', 's\"q\\', 11, '::1', 'k' || char(1) || char(10), 'DNS', 'caf" "\xc3\xa9', NULL, 0), "
         "('col-pg', '', 12, '', '', '', '', 0.30000000000000004, -2147483648), "
         "('col-pg', NULL, 13, 'h', 't', NULL, NULL, 1e999, 2147483647), "
         "('col-pg-bad', NULL, 10, 'a', 'k', NULL, NULL, 'x', 1)");
    // A recorded session: a sample a second, some without a position or a latency.
    std::vector<TelemetrySample> recorded;
    // Counts the samples that have both coordinates, which is how many points the overview's track
    // must have.
    std::size_t tracked = 0;
    for (int i = 0; i < 1200; ++i) {
        TelemetrySample t = make_sample(kBase + i * 1000, 0.125);
        t.session_id = "col-s";
        if (i % 10 != 3) t.gps_lat = 47.0 + i * 1e-5;
        // Longitude is also absent where i % 17 is 4, so some samples have a latitude alone. Those
        // must not appear in the track.
        if (i % 10 != 3 && i % 17 != 4) t.gps_lon = 8.0 - i * 1e-5;
        if (i % 5 != 1) t.gps_alt = 400.0 + (i % 7) * 0.5;
        if (t.gps_lat && t.gps_lon) ++tracked;
        recorded.push_back(std::move(t));
    }
    ASSERT_TRUE(insert_telemetry_samples(db(), "col-dish", recorded).has_value());
    // The session's end is the time of the last of the 1200 samples, 1199 seconds after the start.
    exec("INSERT INTO sessions (id, device_id, name, start_time, end_time, status, summary_json) VALUES "
         "('col-s', 'col-dish', 'Columns', " + std::to_string(kBase) + ", " + std::to_string(kBase + 1'199'000) +
         ", 'complete', '{\"dataPoints\":1200}')");

    struct Case {
        std::string command;
        json args;
    };
    const std::int64_t end = kBase + 1'199'000;
    // Among the session ranges, one is half a second wide and another lies long before the
    // session, so very short and empty column answers are compared too.
    const Case cases[] = {
        {"query_telemetry_cmd", range("col-num", -100, 100)},
        {"query_telemetry_cmd", {{"deviceId", "col-num"}, {"fromTs", 0}, {"toTs", 100}, {"limit", 2}}},
        {"query_telemetry_cmd", range("col-rec", 0, 100)},
        {"query_telemetry_cmd", range("col-frac", 0, 100)},
        {"query_telemetry_cmd", range("col-nobody", 0, 100)},
        {"query_telemetry_cmd", range("col-dish", kBase, end)},
        {"query_ping_samples_cmd", range("col-pg", 0, 100)},
        {"query_ping_samples_cmd", range("col-pg-bad", 0, 100)},
        {"query_router_metrics_cmd", range("col-rm", 0, 100)},
        {"query_router_metrics_cmd", range("col-rm", 11, 12)},
        {"query_router_metrics_cmd", range("col-rm-rec", 0, 100)},
        {"query_router_metrics_cmd", range("col-rm-bad", 0, 100)},
        {"get_session_range", {{"sessionId", "col-s"}, {"fromTs", kBase}, {"toTs", end}}},
        {"get_session_range", {{"sessionId", "col-s"}, {"fromTs", kBase + 300'500}, {"toTs", kBase + 301'000}}},
        {"get_session_range", {{"sessionId", "col-s"}, {"fromTs", 0}, {"toTs", 10}}},
        {"get_session_overview", {{"sessionId", "col-s"}}},
        {"get_session_overview", {{"sessionId", "col-nobody"}}},
    };
    for (const Case& c : cases) {
        const std::string what = c.command + " " + c.args.dump();
        // The two calls differ in this one flag only, so any difference between the answers comes
        // from the form of the answer.
        json columns_args = c.args;
        columns_args["columns"] = true;
        const Answer rows = call(c.command, c.args);
        const Answer columns = call(c.command, columns_args);
        ASSERT_EQ(columns.ok, rows.ok) << what << ": " << rows.error << columns.error;
        // A failed case ends here once the two sentences agree. 'col-nobody' has no session and is
        // expected to take this way, since the checks on the overview's chart further down could
        // not hold for it.
        if (!rows.ok) {
            EXPECT_EQ(columns.error, rows.error) << what;
            continue;
        }
        const std::string rows_text = rows.value.get<std::string>();
        // Columns come as a frame of binary columns; its JSON form is what the reply carries.
        ASSERT_TRUE(columns.value.is_binary()) << what;
        // A reference into `columns`, and the text view handed on below points at the same bytes,
        // so `columns` has to outlive both.
        const auto& frame = columns.value.get_binary();
        const auto expanded =
            base::frame_json_text({reinterpret_cast<const char*>(frame.data()), frame.size()});
        ASSERT_TRUE(expanded) << what;
        const std::string& columns_text = *expanded;
        // The ordered JSON type is needed here, because the plain one sorts its keys and would
        // lose the order of members that is compared below.
        const ojson want = ojson::parse(rows_text);
        const ojson got = ojson::parse(columns_text);
        if (c.command != "get_session_overview") {
            expect_same_rows(want, got, what);
            // Columns save space by writing each name once instead of once per row. With a handful
            // of rows the extra list of names can outweigh that, so sizes are compared from ten
            // rows on.
            if (want.size() >= 10) {
                EXPECT_LT(columns_text.size(), rows_text.size()) << what;
            }
            continue;
        }
        // The overview's chart and track in columns; every other member as it was.
        ASSERT_EQ(got.size(), want.size()) << what;
        // The members of the overview are walked in step as well, which pins their order for both
        // forms.
        auto g = got.begin();
        for (auto w = want.begin(); w != want.end(); ++w, ++g) {
            ASSERT_EQ(g.key(), w.key()) << what;
            if (w.key() == "chartData" || w.key() == "gpsTrack")
                expect_same_rows(w.value(), g.value(), what + " " + w.key());
            else
                EXPECT_EQ(g.value(), w.value()) << what << " " << w.key();
        }
        // Makes sure that the chart comparison above ran on real points and not on two empty
        // lists.
        EXPECT_GT(want["chartData"].size(), 400u) << what;
        EXPECT_EQ(want["gpsTrack"].size(), tracked) << what;
    }
    // Not a flag: refused by name, as any argument of the wrong type.
    auto wrong = call("get_session_range", {{"sessionId", "col-s"}, {"fromTs", 0}, {"toTs", 10}, {"columns", 1}});
    // The number 1 is not taken for true.
    ASSERT_FALSE(wrong.ok);
    EXPECT_TRUE(wrong.error.starts_with("invalid args `columns` for command `get_session_range`")) << wrong.error;
}

TEST_F(Queries, TelemetryDefaultLimitKeepsTheOldestHundredThousand) {
    // One row more than the default limit, with nothing but the time set. The times run from
    // 1000000 to 1100000.
    std::vector<TelemetrySample> rows(100'001);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].timestamp = 1'000'000 + static_cast<std::int64_t>(i);
    ASSERT_TRUE(insert_telemetry_samples(db(), "many", rows).has_value());
    const auto got = call_json("query_telemetry_cmd", range("many", 0, 2'000'000));
    ASSERT_EQ(got.size(), 100'000u);
    // The last row kept is the second newest, so the limit cuts at the new end of the range and
    // not at the old one.
    EXPECT_EQ(got.back()["timestamp"], 1'000'000 + 99'999);
}

// ---------------------------------------------------------------- router queries

TEST_F(Queries, RouterRowsAreHalfOpenAndCapped) {
    // One row above the cap of 90000, and the snapshots below are one above theirs of 2000, so
    // each cap shows as exactly one missing row.
    std::vector<RouterMetricsRow> metrics(90'001);
    for (std::size_t i = 0; i < metrics.size(); ++i) metrics[i].timestamp = 10'000 + static_cast<std::int64_t>(i);
    metrics[0].dish_latency = 1.5;
    metrics[0].internet_drop = 0.25;
    metrics[0].pop_ipv6_latency = 30.0;
    ASSERT_TRUE(insert_router_metrics(db(), "router-a", metrics).has_value());
    RouterMetricsRow other;
    other.timestamp = 10'000;
    // Another device has a row at the same time as the first one here, which must not turn up in
    // its answers.
    ASSERT_TRUE(insert_router_metrics(db(), "router-b", {other}).has_value());

    std::vector<RouterSnapshotRow> snaps(2001);
    for (std::size_t i = 0; i < snaps.size(); ++i)
        snaps[i] = {10'000 + static_cast<std::int64_t>(i), "{\"n\":" + std::to_string(i) + "}"};
    // The stored JSON text is answered as a string inside JSON, so its quotes and backslashes are
    // escaped a second time. The quotes, the backslash and the letter beyond ASCII are there to
    // test that.
    snaps[0].router_json = "{\"name\":\"caf\xc3\xa9\",\"q\":\"a\\\\b\"}";
    ASSERT_TRUE(insert_router_snapshots(db(), "router-a", std::nullopt, snaps).has_value());

    EXPECT_EQ(call_text("query_router_metrics_cmd", range("router-a", 10'000, 10'001)),
              R"([{"timestamp":10000,"dishLatency":1.5,"popLatency":null,"popIpv6Latency":30.0,)"
              R"("internetLatency":null,"dishDrop":null,"popDrop":null,"popIpv6Drop":null,"internetDrop":0.25}])");
    EXPECT_EQ(call_text("query_router_snapshots_cmd", range("router-a", 10'000, 10'001)),
              "[{\"routerJson\":\"{\\\"name\\\":\\\"caf\xc3\xa9\\\",\\\"q\\\":\\\"a\\\\\\\\b\\\"}\",\"timestamp\":10000}]");
    const auto parsed = call_json("query_router_snapshots_cmd", range("router-a", 10'000, 10'001));
    // After one parse the text must be exactly what was stored, without being reformatted on the
    // way.
    EXPECT_EQ(parsed[0]["routerJson"].get<std::string>(), snaps[0].router_json);

    struct Case {
        const char* command;
        std::int64_t from, to;
        std::size_t count;
        std::int64_t last;
    };
    // From 10000 to 10005 gives the times 10000 to 10004. With the whole range asked for, the caps
    // keep the oldest rows, so the last metrics row is 10000 + 89999 and the newest one is left
    // out.
    const Case cases[] = {
        {"query_router_metrics_cmd", 10'000, 10'005, 5, 10'004},  // the row at `toTs` is left out
        {"query_router_metrics_cmd", 0, 1'000'000, 90'000, 10'000 + 89'999},
        {"query_router_snapshots_cmd", 10'000, 10'005, 5, 10'004},
        {"query_router_snapshots_cmd", 0, 1'000'000, 2'000, 10'000 + 1'999},
    };
    for (const auto& c : cases) {
        const auto got = call_json(c.command, range("router-a", c.from, c.to));
        ASSERT_EQ(got.size(), c.count) << c.command;
        EXPECT_EQ(got.front()["timestamp"], 10'000) << c.command;
        EXPECT_EQ(got.back()["timestamp"], c.last) << c.command;
    }
    for (const char* command : {"query_router_metrics_cmd", "query_router_snapshots_cmd"}) {
        // With equal ends a half-open range holds nothing, even though a row sits at exactly
        // 10000. The telemetry and ping queries include their end and would answer such a row.
        EXPECT_EQ(call_text(command, range("router-a", 10'000, 10'000)), "[]");
        EXPECT_EQ(call_text(command, range("router-a", 20'000, 10'000)), "[]");
        EXPECT_EQ(call_text(command, range("nobody", 0, 1'000'000)), "[]");
    }
}

// ---------------------------------------------------------------- ping queries

TEST_F(Queries, PingSamplesAndBuckets) {
    std::vector<PingSample> pings;
    // Address and service are derived from the target key, so a row given to the wrong target
    // shows in several members at once.
    auto add = [&](std::int64_t ts, const char* key, std::optional<double> latency, bool ok) {
        PingSample p;
        p.timestamp = ts;
        p.address = std::string(key) + ".example";
        p.target_key = key;
        p.service = std::string("svc-") + key;
        p.location = "loc";
        p.latency_ms = latency;
        p.success = ok;
        pings.push_back(p);
    };
    add(60'000, "a", 10.0, true);   // exactly `fromTs`
    add(65'000, "a", 20.5, true);
    add(70'000, "a", std::nullopt, true);  // a success without a latency
    add(75'000, "b", 99.0, false);
    add(80'000, "b", std::nullopt, false);
    add(120'000, "a", 30.0, true);  // exactly `toTs`, its own bucket
    pings[0].session_id = "sess";
    ASSERT_TRUE(insert_ping_samples(db(), "pinger", pings).has_value());
    // Inserted by SQL because the record holds the flag as a bool and can't carry a 2. Any value
    // but zero is a success, and in the bucket it must count as one success and not as two.
    exec("INSERT INTO ping_samples (device_id, timestamp, address, target_key, latency_ms, success) "
         "VALUES ('pinger', 130000, 'c.example', 'c', 7.5, 2)");
    exec("INSERT INTO ping_samples (device_id, timestamp, address, target_key, success) "
         "VALUES ('other', 60000, 'a.example', 'a', 1)");

    // The ping at 130000 is outside the range, so six rows remain, with one on each end.
    const auto samples = call_json("query_ping_samples_cmd", range("pinger", 60'000, 120'000));
    ASSERT_EQ(samples.size(), 6u);
    std::int64_t first_id = samples[0]["id"].get<std::int64_t>();
    // Dumped texts are compared because 10 and 10.0 are equal as JSON values but differ as text.
    // Both sides have sorted keys, so the order of the members is not tested here.
    EXPECT_EQ(samples[0].dump(), json::parse(R"({"id":)" + std::to_string(first_id) +
                                             R"(,"timestamp":60000,"deviceId":"pinger","sessionId":"sess",)"
                                             R"("address":"a.example","targetKey":"a","service":"svc-a",)"
                                             R"("location":"loc","latencyMs":10.0,"success":true})")
                                     .dump());
    EXPECT_EQ(samples[4]["latencyMs"], nullptr);
    EXPECT_EQ(samples[4]["success"], false);
    EXPECT_EQ(samples[5]["timestamp"], 120'000);
    const auto two = call_json("query_ping_samples_cmd", range("pinger", 130'000, 130'000));
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0]["success"], true);
    EXPECT_EQ(two[0]["service"], nullptr);

    const std::string bucketed = call_text("query_ping_samples_bucketed_cmd", range("pinger", 60'000, 130'000, kMin));
    auto buckets = json::parse(bucketed);
    // Inside one bucket the target order is not fixed.
    std::sort(buckets.begin(), buckets.end(), [](const json& x, const json& y) {
        return std::pair(x["bucketTs"].get<std::int64_t>(), x["targetKey"].get<std::string>()) <
               std::pair(y["bucketTs"].get<std::int64_t>(), y["targetKey"].get<std::string>());
    });
    // In the first bucket of 'a' the mean is (10.0 + 20.5) / 2 = 15.25: the success without a
    // latency counts in successCount but not in the mean. The failed ping of 'b' does carry 99.0,
    // yet its mean is null, as only successes contribute.
    EXPECT_EQ(buckets, json::parse(R"([
        {"bucketTs":60000,"targetKey":"a","service":"svc-a","location":"loc","avgLatencyMs":15.25,"successCount":3,"totalCount":3},
        {"bucketTs":60000,"targetKey":"b","service":"svc-b","location":"loc","avgLatencyMs":null,"successCount":0,"totalCount":2},
        {"bucketTs":120000,"targetKey":"a","service":"svc-a","location":"loc","avgLatencyMs":30.0,"successCount":1,"totalCount":1},
        {"bucketTs":120000,"targetKey":"c","service":null,"location":null,"avgLatencyMs":7.5,"successCount":1,"totalCount":1}])"));
    EXPECT_EQ(bucketed.find(' '), std::string::npos);
    // Checked on the text, since the comparison above would take 30 for 30.0.
    EXPECT_NE(bucketed.find(R"("avgLatencyMs":30.0,)"), std::string::npos) << bucketed;

    for (const char* command : {"query_ping_samples_cmd", "query_ping_samples_bucketed_cmd"}) {
        // The range is backwards. The bucket size is passed to the plain command too, which does
        // not need it and must not mind it.
        json p = range("pinger", 121'000, 60'000, kMin);
        EXPECT_EQ(call_text(command, p), "[]");
        // Ends one millisecond before the first ping at 60000.
        p = range("pinger", 0, 59'999, kMin);
        EXPECT_EQ(call_text(command, p), "[]");
    }
    // As with charts, a bucket size of zero fails only when there is a row to group.
    EXPECT_EQ(call_text("query_ping_samples_bucketed_cmd", range("pinger", 0, 59'999, 0)), "[]");
    auto zero = call("query_ping_samples_bucketed_cmd", range("pinger", 60'000, 61'000, 0));
    ASSERT_FALSE(zero.ok);
    EXPECT_TRUE(zero.error.starts_with("Bucketed ping row collection failed: ")) << zero.error;
}

// ---------------------------------------------------------------- through the page

TEST(QueriesThroughThePage, ChartCommandsAnswerAscendingPoints) {
    auto started = testsupport::UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;

    // Forty samples 15 s apart: four per minute, so each minute's mean is known exactly.
    constexpr std::int64_t base = 1'700'000'040'000;  // a whole minute
    // The downloads rise by 0.5 per sample, and the latencies repeat 20, 21, 22, 23, so each
    // minute holds one full round of them.
    json samples = json::array();
    for (int i = 0; i < 40; ++i)
        samples.push_back({{"timestamp", base + i * 15'000}, {"download", 100.0 + i * 0.5}, {"latency", 20 + i % 4}});
    auto inserted = app.invoke("insert_telemetry_batch_cmd", {{"deviceId", "page-dish"}, {"samplesJson", samples.dump()}});
    ASSERT_TRUE(inserted) << inserted.error();
    ASSERT_EQ(*inserted, 40);

    auto parsed = [&](const std::string& command, std::int64_t bucket) -> json {
        // The last sample is at 39 * 15000 = 585000, exactly on the end of the closed range.
        auto a = app.invoke(command, range("page-dish", base, base + 585'000, bucket));
        EXPECT_TRUE(a) << command << ": " << a.error();
        if (!a) return nullptr;
        EXPECT_TRUE(a->is_string()) << a->dump();
        return a->is_string() ? json::parse(a->get<std::string>()) : json();
    };
    // The archive query runs on the blocking pool; with raw samples from the start it answers
    // the same points as the bucketed query.
    for (const char* command : {"query_chart_backfill_bucketed_cmd", "query_chart_archive_cmd"}) {
        const json points = parsed(command, kMin);
        ASSERT_EQ(points.size(), 10u) << command;
        for (int m = 0; m < 10; ++m) {
            const json& p = points[static_cast<std::size_t>(m)];
            EXPECT_EQ(p["timestamp"], base + m * kMin) << command;
            // Minute m holds samples 4m to 4m + 3, whose mean index is 4m + 1.5. For minute 0 the
            // downloads are 100, 100.5, 101 and 101.5, with mean 100.75. The latencies average
            // 21.5 in every minute.
            EXPECT_EQ(p["download"], 100.0 + (4 * m + 1.5) * 0.5) << command;
            EXPECT_EQ(p["latency"], 21.5) << command;
            EXPECT_EQ(p["latencyMin"], 20.0) << command;
            EXPECT_EQ(p["latencyMax"], 23.0) << command;
        }
    }
    // A bucket size of zero asks the archive command for the samples as they are, so all forty
    // come back.
    const json raw = parsed("query_chart_archive_cmd", 0);
    ASSERT_EQ(raw.size(), 40u);
    for (std::size_t i = 1; i < raw.size(); ++i) EXPECT_LT(raw[i - 1]["timestamp"], raw[i]["timestamp"]);

    // The key is left out on purpose. The refusal has to reach the page with the same lead as it
    // has in a direct call of the handler.
    auto missing = app.invoke("query_chart_archive_cmd", range("page-dish", base, base + 1));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("invalid args `bucketMs` for command `query_chart_archive_cmd`"))
        << missing.error();
}
