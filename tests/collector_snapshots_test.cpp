/*
 * Tests the collector's periodic snapshots: the automatic daily session, the weather rows and the
 * obstruction maps. The fixture puts the process-wide collector state and the virtual clock to a
 * known start before each test, and the steps under test then read that state and write to a real
 * database. Progress between ticks lives in a CollectorLoopState owned by the test, so a fresh one
 * acts like a restarted program. The database is shared by the tests of the process, which is why
 * they use different device ids. Results are checked through the stored rows and the captured log
 * text.
 */
#include <gtest/gtest.h>

#include <zstd.h>

#include <bit>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <nlohmann/json.hpp>

#include "collector/async_wait.hpp"
#include "collector/clock.hpp"
#include "collector/snapshots.hpp"
#include "collector/state.hpp"
#include "fakes/http_server.hpp"
#include "platform/service_urls.hpp"
#include "position/latest_fix.hpp"
#include "store/database.hpp"
#include "store/sessions.hpp"
#include "store/writers.hpp"
#include "support/test_support.hpp"

using namespace collector;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Opened on first use and kept for the rest of the process, so rows written by one test are
// visible to the next.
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

// The query must have exactly one parameter, ?1, which is bound as text, and must answer with an
// integer in its first column.
std::int64_t count(const std::string& sql, const std::string& arg) {
    auto c = db().lock();
    auto st = c.prepare(sql);
    EXPECT_TRUE(st && st->bind_all(arg));
    auto row = st->step();
    EXPECT_TRUE(row && *row) << sql;
    return *st->col_i64(0);
}

// 2026-12-14T23:59:50Z
constexpr std::int64_t before_midnight = 1'797'292'790'000;

// Collector state, latest fix and clock are globals that outlive a test, so SetUp clears the
// values these tests depend on instead of trusting what the test before left behind.
class Snapshots : public testing::Test {
protected:
    void SetUp() override {
        // Session ids come from the local date, so the time zone is pinned to make local midnight
        // the UTC one. The tzset call makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        (void)db();
        // Ten seconds before midnight, so that a test changes the day by advancing the clock a few
        // seconds.
        collector_clock().use_virtual(before_midnight);
        auto& st = collector_state();
        st.session_id.set(std::nullopt);
        st.device_id.set("");
        st.weather_key.set(std::nullopt);
        position::latest_fix().fix.set({});
        st.manual_position.set({});
    }
    void TearDown() override { collector_clock().use_real(); }

    // Runs one tick's worth of the automatic-session step after moving the clock.
    std::string tick(CollectorLoopState& ls, std::chrono::milliseconds step = 0ms) {
        // The clock moves first and the loop's tick time is read from it afterwards, so both agree
        // when the step runs. The capture encloses just the step, which makes the returned text
        // exactly what that step logged.
        collector_clock().advance(step);
        ls.tick_now = collector_clock().steady_now();
        testing::internal::CaptureStderr();
        maintain_auto_session(ls);
        return testing::internal::GetCapturedStderr();
    }
};

// A failed read is reported as a test failure, while a session that does not exist is a normal
// empty answer that callers can check for.
std::optional<store::SessionRow> session(const std::string& id) {
    auto r = store::get_session_row(db(), id);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : std::nullopt;
}

// Stores n samples one millisecond apart, going back from the current virtual time. It returns
// nothing because ASSERT_TRUE needs a void function; a failure leaves this helper but not the
// calling test.
void add_samples(const std::string& device, const std::string& session_id, int n) {
    std::vector<store::TelemetrySample> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        rows[static_cast<std::size_t>(i)].timestamp = now_ms() - i;
        rows[static_cast<std::size_t>(i)].session_id = session_id;
    }
    ASSERT_TRUE(store::insert_telemetry_samples(db(), device, rows));
}

}  // namespace

// The day is padded to two digits in the id but not in the name: 3 January 2027 gives "2027-01-03"
// in one and "3 January 2027" in the other.
TEST(AutoSessionNames, IdAndNameFromTheLocalDate) {
    using namespace std::chrono;
    struct Case {
        year_month_day date;
        const char* id;
        const char* name;
    } cases[] = {{2026y / December / 14, "auto_2026-12-14_ABC", "14 December 2026"},
                 {2027y / January / 3, "auto_2027-01-03_ABC", "3 January 2027"},
                 {2024y / February / 29, "auto_2024-02-29_ABC", "29 February 2024"}};
    for (const auto& c : cases) {
        EXPECT_EQ(auto_session_id(c.date, "ABC"), c.id);
        EXPECT_EQ(auto_session_name(c.date), c.name);
    }
}

TEST_F(Snapshots, AutoSessionCreatedClosedAtMidnightAndResumed) {
    auto& st = collector_state();
    st.device_id.set("ABC");
    // Expected back as the polling interval of the session row.
    st.poll_interval_ms.store(2000);
    // The same loop state goes through all ticks up to the simulated restart, as it would in one
    // run of the program.
    CollectorLoopState ls;

    EXPECT_EQ(tick(ls), "[Collector] Auto-session created: auto_2026-12-14_ABC\n");
    auto first = session("auto_2026-12-14_ABC");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "14 December 2026");
    EXPECT_EQ(first->status, "recording");
    EXPECT_EQ(first->type, "auto");
    EXPECT_EQ(first->device_id, "ABC");
    EXPECT_EQ(first->start_time, before_midnight);
    EXPECT_EQ(first->polling_interval_ms, 2000);
    // Both flags are false because SetUp left the weather key and the positions empty.
    EXPECT_EQ(first->settings_json, R"({"weatherEnabled":false,"gpsEnabled":false})");
    EXPECT_FALSE(first->end_time);
    EXPECT_EQ(st.session_id.get(), "auto_2026-12-14_ABC");
    // These are the samples that the closing summary has to count.
    add_samples("ABC", "auto_2026-12-14_ABC", 3);

    EXPECT_EQ(tick(ls, 5s), "");  // same day: kept without touching the store

    // Local midnight passes: yesterday's session is closed with its count, today's opened.
    EXPECT_EQ(tick(ls, 6s),
              "[Collector] Auto-session closed: auto_2026-12-14_ABC (3 samples)\n"
              "[Collector] Auto-session created: auto_2026-12-15_ABC\n");
    auto closed = session("auto_2026-12-14_ABC");
    EXPECT_EQ(closed->status, "complete");
    // The end time is that of the tick that noticed the new day, 5 s + 6 s = 11,000 ms after the
    // start, and not midnight itself.
    EXPECT_EQ(closed->end_time, before_midnight + 11'000);
    EXPECT_EQ(closed->summary_json, R"({"dataPoints":3})");
    EXPECT_EQ(st.session_id.get(), "auto_2026-12-15_ABC");

    // A restart of the program on the same day resumes the open session instead of adding one.
    store::SessionUpdate complete;
    // Marks today's session as finished by hand, so the test can see that resuming turns it back
    // to "recording".
    complete.status = "complete";
    ASSERT_TRUE(store::update_session_fields(db(), "auto_2026-12-15_ABC", complete));
    st.session_id.set(std::nullopt);
    // With a new loop state and no session id in the shared state, the open day can be found again
    // only through the store.
    CollectorLoopState restarted;
    EXPECT_EQ(tick(restarted), "[Collector] Auto-session resumed: auto_2026-12-15_ABC\n");
    EXPECT_EQ(session("auto_2026-12-15_ABC")->status, "recording");
    // One session for the 14th and one for the 15th; the resume added no third.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE device_id = ?1", "ABC"), 2);
    EXPECT_EQ(st.session_id.get(), "auto_2026-12-15_ABC");
}

TEST_F(Snapshots, UserSessionIsLeftAloneAndTheAutomaticOneIsNotLeftRecording) {
    auto& st = collector_state();
    st.device_id.set("USR");
    CollectorLoopState ls;
    EXPECT_EQ(tick(ls), "[Collector] Auto-session created: auto_2026-12-14_USR\n");

    // The user's session takes the place of the automatic one in the shared state, while the loop
    // state still comes from the tick that opened the automatic one.
    st.session_id.set("my-drive");
    EXPECT_EQ(tick(ls, 1s), "");
    // The clock now stands at 00:00:11 on the 15th, yet no session for that day may appear while
    // the user's own is active.
    EXPECT_EQ(tick(ls, 20s), "");  // a new day, still the user's session: nothing opened or closed
    EXPECT_EQ(st.session_id.get(), "my-drive");
    EXPECT_FALSE(session("auto_2026-12-15_USR"));

    // The user's session ends: yesterday's automatic session does not stay "recording".
    st.session_id.set(std::nullopt);
    // The day change is caught up on the first tick after the user's session ends, closing before
    // opening. The count is 0 because no samples were stored under the automatic id.
    EXPECT_EQ(tick(ls, 1s),
              "[Collector] Auto-session closed: auto_2026-12-14_USR (0 samples)\n"
              "[Collector] Auto-session created: auto_2026-12-15_USR\n");
    EXPECT_EQ(session("auto_2026-12-14_USR")->status, "complete");
    EXPECT_EQ(st.session_id.get(), "auto_2026-12-15_USR");
}

// SetUp leaves the device id empty, and without one the step neither logs nor sets a session.
TEST_F(Snapshots, NoDeviceNoSession) {
    CollectorLoopState ls;
    EXPECT_EQ(tick(ls), "");
    EXPECT_FALSE(collector_state().session_id.get());
}

TEST_F(Snapshots, WeatherRowsPositionsAndFailures) {
    // Distinctive enough to be searched for in the log output at the end.
    const std::string key = "wk-5ec7e7-91";
    fakes::HttpServer http;
    // The handler captures this by reference, so changing it later changes what the server answers
    // from then on.
    int status = 200;
    http.server().Get("/data/2.5/weather", [&](const httplib::Request& req, httplib::Response& res) {
        http.record(req);
        res.status = status;
        res.set_content(R"({"main":{"temp":3.5}})", "application/json");
    });
    http.start();
    platform::set_service_url(platform::Service::weather, http.base_url());
    auto& st = collector_state();

    // Runs one weather snapshot to its end and returns its log. Each call has its own io_context
    // and loop state; context.run() returns once the coroutine has nothing left to do.
    auto run = [&] {
        asio::io_context context(1);
        RuntimeScope scope(context);
        CollectorLoopState ls;
        ls.tick_now = collector_clock().steady_now();
        testing::internal::CaptureStderr();
        asio::co_spawn(context, weather_snapshot(ls), asio::detached);
        context.run();
        // The time of the attempt is recorded in each outcome tried here: skipped, stored or
        // refused.
        EXPECT_EQ(ls.weather_at, ls.tick_now);
        return testing::internal::GetCapturedStderr();
    };
    auto rows = [] { return count("SELECT COUNT(*) FROM weather_snapshots WHERE device_id = ?1", "unknown"); };

    // No key, or a key without any position: no request at all.
    st.manual_position.set({51.5, std::nullopt});
    EXPECT_EQ(run(), "");
    st.weather_key.set(key);
    // The manual position has a latitude of 51.5 but no longitude, which does not count as a
    // position.
    EXPECT_EQ(run(), "");
    EXPECT_TRUE(http.requests().empty());

    // The manual position stands in for a missing GPS fix; no device id stores "unknown".
    st.manual_position.set({-33.25, 151});
    std::string out = run();
    EXPECT_EQ(out, "[Collector] Background weather polling active\n");
    EXPECT_EQ(rows(), 1);
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].params.find("lat")->second, "-33.25");
    EXPECT_EQ(http.requests()[0].params.find("appid")->second, key);
    EXPECT_EQ(count("SELECT COUNT(*) FROM weather_snapshots WHERE weather_json = ?1", R"({"main":{"temp":3.5}})"), 1);

    // A GPS fix wins over the manual position.
    position::latest_fix().fix.set({10.5, 20.25, std::nullopt});
    (void)run();
    // The fix has latitude 10.5 and the manual position is still -33.25, so the parameter tells
    // which of them was used.
    EXPECT_EQ(http.requests().back().params.find("lat")->second, "10.5");
    EXPECT_EQ(rows(), 2);

    status = 401;
    out = run();
    // A 401 is logged as a bad key and stores no row, so the count stays at 2.
    EXPECT_EQ(out, "[Collector] Weather fetch failed: Invalid API key\n");
    EXPECT_EQ(rows(), 2);
    // The key travels in the request as the appid parameter, so an error message that quoted the
    // request would put it into the log.
    EXPECT_EQ(out.find(key), std::string::npos);
}

// Six values become six 32-bit floats, 24 bytes before compression. Null and the string turn into
// -1, while a real 0 and a negative number keep their value.
TEST(ObstructionGrid, FloatsInOrderOtherValuesAsMinusOne) {
    auto grid = compress_snr_grid(json::parse(R"([1, null, 2.5, "x", 0, -3])"));
    ASSERT_TRUE(grid) << grid.error();
    EXPECT_EQ(grid->raw_size, 24u);
    // The frame itself carries the uncompressed size, so a reader can size its buffer from the
    // blob alone.
    ASSERT_EQ(ZSTD_getFrameContentSize(grid->blob.data(), grid->blob.size()), 24u);
    std::string raw(24, '\0');
    ASSERT_EQ(ZSTD_decompress(raw.data(), raw.size(), grid->blob.data(), grid->blob.size()), 24u);
    const float expected[] = {1.0f, -1.0f, 2.5f, -1.0f, 0.0f, -3.0f};
    for (std::size_t i = 0; i < 6; ++i) {
        // Puts the four bytes together from the lowest up, which checks for little-endian storage
        // whatever the byte order of the machine running the test.
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw[i * 4 + b])) << (8 * b);
        EXPECT_EQ(std::bit_cast<float>(bits), expected[i]) << i;
    }
    // The second value, -1.0f, has the bits 0xBF800000 and so is stored as 00 00 80 BF. The
    // explicit length is needed because the literal starts with zero bytes.
    EXPECT_EQ(raw.substr(4, 4), std::string("\x00\x00\x80\xbf", 4));
}

TEST_F(Snapshots, ObstructionMapStoredOrSkipped) {
    // The obstructed fraction of the stored row comes from the collector state; the map's JSON has
    // no such field.
    collector_state().obstruction_fraction.set(0.125);
    auto stored = store_obstruction_map(
        "OBS", R"({"dishGetObstructionMap":{"numRows":3,"numCols":2,"snr":[1,null,2.5,"x",0,-3],)"
               R"("minElevationDeg":25.5}})");
    ASSERT_TRUE(stored) << stored.error();
    {
        auto c = db().lock();
        auto st = c.prepare(
            "SELECT timestamp, fraction_obstructed, num_rows, num_cols, snr_data, min_elevation_deg, "
            "max_theta_deg FROM obstruction_snapshots WHERE device_id = 'OBS'");
        ASSERT_TRUE(st);
        ASSERT_TRUE(*st->step());
        EXPECT_EQ(*st->col_i64(0), before_midnight);
        EXPECT_EQ(*st->col_opt_f64(1), 0.125);
        EXPECT_EQ(*st->col_i64(2), 3);
        EXPECT_EQ(*st->col_i64(3), 2);
        // Built from pointer and length, since the compressed data may contain zero bytes.
        std::string blob(static_cast<const char*>(sqlite3_column_blob(st->get(), 4)),
                         static_cast<std::size_t>(sqlite3_column_bytes(st->get(), 4)));
        EXPECT_EQ(blob, stored->blob);
        EXPECT_EQ(*st->col_opt_f64(5), 25.5);
        // The JSON gives no maximum theta, so the column is NULL instead of 0.
        EXPECT_FALSE(*st->col_opt_f64(6));
        EXPECT_FALSE(*st->step());
    }

    // An snr that is an object is treated like a missing one. The empty array has its own message
    // although 0 x 0 = 0 would fit its length, so that check cannot be left to the size
    // comparison. The last case has no wrapper object, and its row count written as 2.0 is read as
    // 0, which gives 0 x 1 = 0 against two values.
    struct Case {
        const char* answer;
        const char* reason;
    } cases[] = {
        {R"({"dishGetObstructionMap":{"numRows":3,"numCols":2}})", "missing snr array"},
        {R"({"dish_get_obstruction_map":{"snr":{}}})", "missing snr array"},
        {R"({"dishGetObstructionMap":{"numRows":0,"numCols":0,"snr":[]}})", "empty SNR data"},
        {R"({"dishGetObstructionMap":{"numRows":3,"numCols":2,"snr":[1,2,3,4,5]}})",
         "SNR array length 5 != 3\u00d72 = 6"},
        {R"({"num_rows":2.0,"num_cols":1,"snr":[1,2]})", "SNR array length 2 != 0\u00d71 = 0"},
    };
    for (const auto& c : cases) {
        auto r = store_obstruction_map("OBS", c.answer);
        ASSERT_FALSE(r) << c.answer;
        EXPECT_EQ(r.error(), c.reason);
    }
    auto bad = store_obstruction_map("OBS", "{not json");
    ASSERT_FALSE(bad);
    // What follows the prefix is left open, as it is the parser's own wording.
    EXPECT_TRUE(bad.error().starts_with("bad JSON: ")) << bad.error();
    // Just the first map was stored; the rejected answers left no row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM obstruction_snapshots WHERE device_id = ?1", "OBS"), 1);
}

// A capture falls due one day, 86,400 s, after the previous one. A snapshot 10 hours old leaves
// 86,400 - 36,000 = 50,400 s to wait. One that is older than a day, lies in the future or does not
// exist gives a full day from the start.
TEST_F(Snapshots, StoredSnapshotBackDatesTheFirstCapture) {
    // Age of the newest stored snapshot -> seconds after start when the capture falls due.
    struct Case {
        const char* device;
        std::int64_t age_ms;
        std::int64_t due_after_s;
    } cases[] = {{"D-2s", 86'398'000, 2},
                 {"D-10h", 36'000'000, 86'400 - 36'000},
                 {"D-30h", 108'000'000, 86'400},
                 {"D-future", -5'000, 86'400},
                 {"D-none", 0, 86'400}};
    for (const auto& c : cases) {
        std::string device = c.device;
        // This device gets no row at all, which covers the case without a stored snapshot.
        if (device != "D-none") {
            auto conn = db().lock();
            auto st = conn.prepare("INSERT INTO obstruction_snapshots (device_id, timestamp) VALUES (?1, ?2)");
            ASSERT_TRUE(st && st->bind_all(device, now_ms() - c.age_ms) && st->run());
        }
        collector_state().device_id.set(device);
        CollectorLoopState ls;
        SteadyInstant start = collector_clock().steady_now();
        // The loop starts with its last capture set to now; the check below moves that back by the
        // age of the stored snapshot where it applies.
        ls.obstruction_at = ls.tick_now = start;
        EXPECT_FALSE(obstruction_capture_due(ls)) << device;  // not before the check
        check_stored_obstruction(ls);
        ASSERT_TRUE(ls.obstruction_checked);
        // Tested one second before and exactly at the due time, so the limit itself counts as due.
        ls.tick_now = start + std::chrono::seconds(c.due_after_s - 1);
        EXPECT_FALSE(obstruction_capture_due(ls)) << device;
        ls.tick_now = start + std::chrono::seconds(c.due_after_s);
        EXPECT_TRUE(obstruction_capture_due(ls)) << device;
        // An offline dish holds back a capture that is otherwise due, and clearing the flag makes
        // it due again.
        ls.dish_offline = true;
        EXPECT_FALSE(obstruction_capture_due(ls)) << device;
        ls.dish_offline = false;
        ls.obstruction_retry_at = ls.tick_now + 60s;  // a failed capture waits a minute
        EXPECT_FALSE(obstruction_capture_due(ls)) << device;
        // The tick time now equals the retry time, which is enough for the capture to be due
        // again.
        ls.tick_now += 60s;
        EXPECT_TRUE(obstruction_capture_due(ls)) << device;
    }
    // Without a device id the check waits for one.
    collector_state().device_id.set("");
    CollectorLoopState ls;
    check_stored_obstruction(ls);
    // The flag stays false, so the check is still open for a later tick that has a device id.
    EXPECT_FALSE(ls.obstruction_checked);
}
