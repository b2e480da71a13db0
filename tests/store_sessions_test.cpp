// Sessions, markers and diagnostic results through the registered commands, on the
// process's own database in a temporary data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "base/command_table.hpp"
#include "shell/app.hpp"
#include "store/database.hpp"
#include "store/sessions.hpp"
#include "store/writers.hpp"
#include "support/test_support.hpp"

using nlohmann::json;
using namespace store;

namespace {

// Outcome of one command. On success `value` holds the handler's result and `error` is empty; on
// failure `value` is null and `error` holds the message, so a test can compare `error` without
// looking at `ok` first.
struct Answer {
    bool ok;
    json value;
    std::string error;
};

// The tests of this suite share one database and nothing clears it between them. Each test
// therefore works with session or device ids of its own and filters its counts by them; a new test
// must do the same.
class Sessions : public testing::Test {
protected:
    // The order matters: the home directory has to point at the temporary one before
    // get_database() is first called, and the commands have to be registered before call() looks
    // them up. Stderr is captured around the opening of the database so its output stays out of
    // the test log.
    static void SetUpTestSuite() {
        home_ = new testsupport::TempDir();
        testsupport::isolate_home(home_->path());
        shell::register_all_commands();
        testing::internal::CaptureStderr();
        auto db = get_database();
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(db.has_value()) << db.error();
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }

    // Looks the command up, wraps the payload in base::Args and runs the handler. An unknown name,
    // an error returned by the handler and a thrown ArgError all come back as a failed Answer, so
    // callers need no exception handling for bad arguments.
    static Answer call(const std::string& name, const json& payload) {
        const auto* cmd = base::find_command(name);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function must return an Answer. The null check below does the actual stopping.
        EXPECT_NE(cmd, nullptr) << name;
        if (!cmd) return {false, nullptr, "no such command"};
        try {
            auto r = cmd->handler(base::Args(name, payload));
            if (!r) return {false, nullptr, r.error()};
            return {true, *r, {}};
        } catch (const base::ArgError& e) {
            // Arguments that cannot be decoded arrive as an exception, other failures through the
            // returned result; from here on both look alike to the test.
            return {false, nullptr, e.message};
        }
    }
    // A "JSON text" answer, parsed.
    static json call_json(const std::string& name, const json& payload) {
        auto a = call(name, payload);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        // A null json has size 0 and is no array, so a failed command shows up in the caller's own
        // checks instead of as a parse exception.
        if (!a.ok || !a.value.is_string()) return nullptr;
        return json::parse(a.value.get<std::string>());
    }
    // Reads one number straight from the database, to check what a command really stored and not
    // merely what it answered. The Conn is held until the function returns.
    static std::int64_t count(const std::string& sql) {
        Conn c = (*get_database())->lock();
        auto st = c.prepare(sql);
        EXPECT_TRUE(st.has_value()) << st.error();
        // A COUNT(*) without GROUP BY yields exactly one row even when nothing matches, so the
        // first step must deliver a row.
        EXPECT_TRUE(*st->step());
        return *st->col_i64(0);
    }
    // Writes the session id into every sample, then sends the array as text, because the command
    // takes `samplesJson` as a string and not as nested JSON. A failed ASSERT here leaves this
    // helper, not the test that called it.
    static void samples(const std::string& session, const std::string& samples_json) {
        json arr = json::parse(samples_json);
        for (auto& s : arr) s["sessionId"] = session;
        auto a = call("insert_telemetry_batch_cmd", {{"deviceId", "dish-1"}, {"samplesJson", arr.dump()}});
        ASSERT_TRUE(a.ok) << a.error;
    }

    // A pointer, so that the directory is created in SetUpTestSuite and removed in
    // TearDownTestSuite, not during static construction and destruction.
    static testsupport::TempDir* home_;
};

testsupport::TempDir* Sessions::home_ = nullptr;

}  // namespace

// One long scenario in which later steps rely on earlier ones: the three samples and two markers
// inserted at the start are the figures checked in the list, the overview, the range and finally
// the delete.
TEST_F(Sessions, LifeOfASessionThroughThePage) {
    ASSERT_TRUE(call("create_session_bookmark", {{"id", "life"}, {"deviceId", "dish-1"}, {"startTime", 1000000}, {"terminalHardware", "rev4"}}).ok);
    // A second create with the same id must fail and leave the first row alone: the list further
    // down still shows device dish-1 and start 1000000, not "x" and 5.
    auto dup = call("create_session_bookmark", {{"id", "life"}, {"deviceId", "x"}, {"startTime", 5}});
    ASSERT_FALSE(dup.ok);
    EXPECT_TRUE(dup.error.starts_with("Insert session failed: ")) << dup.error;

    // The gaps are deliberate test data: the second sample has a latitude but no longitude, and
    // the third has no satellites. The list still counts three gpsPoints, while the overview's
    // track has two.
    samples("life", R"([
        {"timestamp":1000000,"download":10.0,"latency":30.0,"satellites":10,"gpsLat":1.5,"gpsLon":2.5,"gpsAlt":100},
        {"timestamp":1000500,"download":20.0,"latency":40.0,"satellites":12,"gpsLat":1.75},
        {"timestamp":1001000,"download":30.0,"latency":50.0,"gpsLat":2.0,"gpsLon":3.0}])");
    auto marker = call("insert_session_marker", {{"sessionId", "life"}, {"timestamp", 1000600}, {"markerType", "note"}});
    ASSERT_TRUE(marker.ok) << marker.error;
    // Inserted after the note but with an earlier timestamp, 1000100 against 1000600. Finding the
    // pin at index 0 below shows that markers are ordered by time, not by insertion.
    ASSERT_TRUE(call("insert_session_marker", {{"sessionId", "life"}, {"timestamp", 1000100}, {"markerType", "pin"},
                                               {"label", "first"}, {"colorName", "red"}, {"icon", "flag"}, {"gpsLat", 1.0}, {"gpsLon", 2}})
                    .ok);
    // The error text comes from the foreign key on the session, so this also proves that SQLite's
    // foreign key enforcement, a per-connection setting, is switched on.
    auto orphan = call("insert_session_marker", {{"sessionId", "nobody"}, {"timestamp", 1}, {"markerType", "x"}});
    ASSERT_FALSE(orphan.ok);
    EXPECT_TRUE(orphan.error.starts_with("Insert marker failed: FOREIGN KEY")) << orphan.error;

    auto markers = call_json("get_session_markers_cmd", {{"sessionId", "life"}});
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]["type"], "pin");
    // The id returned by the insert is spliced into the expected text. Optional fields that were
    // not given must be present as null, not left out. Both sides went through json, which sorts
    // keys, so key order is not tested here.
    EXPECT_EQ(markers[1].dump(), json::parse(R"({"id":)" + marker.value.dump() +
                                             R"(,"sessionId":"life","timestamp":1000600,"type":"note","label":null,"colorName":null,"icon":null,"gpsLat":null,"gpsLon":null})")
                                     .dump());

    // Rename and close.
    ASSERT_TRUE(call("update_session_bookmark", {{"id", "life"}, {"name", "Trip"}, {"status", "complete"}, {"endTime", 1001000}}).ok);
    // Passes nothing but the id and a null summary. The name, status and end time set by the
    // previous update must survive, as the list below confirms: keys missing from an update leave
    // their columns unchanged.
    ASSERT_TRUE(call("update_session_bookmark", {{"id", "life"}, {"summaryJson", nullptr}}).ok);

    // Searched as raw text, which pins the key order of an entry. A substring search is used
    // because sessions of other tests may be in the same list.
    const std::string list = call("list_sessions_cmd", json::object()).value.get<std::string>();
    EXPECT_NE(list.find(R"({"id":"life","deviceId":"dish-1","name":"Trip","startTime":1000000,"endTime":1001000,)"
                          R"("status":"complete","type":"manual","terminalHardware":"rev4","summaryJson":null,)"
                          R"("dataPoints":3,"gpsPoints":3,"durationMs":1000})"),
              std::string::npos)
        << list;

    auto overview = call("get_session_overview", {{"sessionId", "life"}});
    ASSERT_TRUE(overview.ok) << overview.error;
    const std::string text = overview.value.get<std::string>();
    auto o = json::parse(text);
    // Key order of the answer.
    const auto pos = [&](const char* k) { return text.find(std::string("\"") + k + "\":"); };
    // Checked on the raw text because parsing into json sorts keys by name and would lose this
    // order: "terminalHardware" comes before "deviceId" in the answer but after it in `o`.
    EXPECT_LT(pos("chartData"), pos("gpsTrack"));
    EXPECT_LT(pos("gpsTrack"), pos("summary"));
    EXPECT_LT(pos("markers"), pos("name"));
    EXPECT_LT(pos("terminalHardware"), pos("deviceId"));
    // Width 2 ms: three buckets.
    ASSERT_EQ(o["chartData"].size(), 3u);
    // The samples span 1000 ms, and 1000 / 500 gives the width 2. All three timestamps are even,
    // so each one is the start of its own bucket.
    EXPECT_EQ(o["chartData"][0]["timestamp"], 1000000);
    // json compares 12 and 12.0 as equal, so this line cannot tell an integer from a
    // floating-point value. The text search on the next line can.
    EXPECT_EQ(o["chartData"][1]["satellites"], 12.0);
    EXPECT_TRUE(text.find(R"("satellites":12.0)") != std::string::npos);
    // The sample with a latitude but no longitude is left out of the track.
    ASSERT_EQ(o["gpsTrack"].size(), 2u);
    // The altitude was sent as the integer 100 and comes back as 100.0. Readings the sample did
    // not have, such as upload, are null.
    EXPECT_EQ(o["gpsTrack"][0].dump(), R"({"alt":100.0,"download":10.0,"dropRate":null,"lat":1.5,"latency":30.0,"lon":2.5,"timestamp":1000000,"upload":null})");
    // With no summary text stored, the overview falls back to an object holding just the sample
    // count.
    EXPECT_EQ(o["summary"], json({{"dataPoints", 3}}));
    EXPECT_EQ(o["markers"].size(), 2u);
    EXPECT_EQ(o["name"], "Trip");
    EXPECT_EQ(o["dataPoints"], 3);
    EXPECT_EQ(o["endTime"], 1001000);

    // Stored summary text wins when it is JSON.
    ASSERT_TRUE(call("update_session_bookmark", {{"id", "life"}, {"summaryJson", R"({"z":1,"a":[true]})"}}).ok);
    // The stored text is parsed and written again, not copied: "z" was stored before "a", yet the
    // answer has the keys sorted.
    EXPECT_NE(call("get_session_overview", {{"sessionId", "life"}}).value.get<std::string>().find(R"("summary":{"a":[true],"z":1})"),
              std::string::npos);

    // Both bounds are inclusive: the samples at exactly 1000500 and 1001000 are both returned.
    auto range = call_json("get_session_range", {{"sessionId", "life"}, {"fromTs", 1000500}, {"toTs", 1001000}});
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0]["timestamp"], 1000500);
    EXPECT_EQ(range[1]["latencyMin"], nullptr);
    // A range whose end lies before its start gives an empty array, not an error.
    EXPECT_EQ(call_json("get_session_range", {{"sessionId", "life"}, {"fromTs", 5}, {"toTs", 4}}), json::array());

    // Snapshot round trip, byte for byte, also when it is not JSON.
    EXPECT_EQ(call("get_session_snapshot", {{"sessionId", "life"}}).value, nullptr);
    ASSERT_TRUE(call("save_session_snapshot", {{"sessionId", "life"}, {"snapshotJson", "{\"a\": 1}"}}).ok);
    // A second save replaces the first; the read below must return this text and nothing of the
    // earlier one.
    ASSERT_TRUE(call("save_session_snapshot", {{"sessionId", "life"}, {"snapshotJson", "not json \xc3\xa9"}}).ok);
    EXPECT_EQ(call("get_session_snapshot", {{"sessionId", "life"}}).value, "not json \xc3\xa9");
    // Saving a snapshot for a session that does not exist reports success, yet reading it back
    // gives null. Callers cannot take `ok` as proof that the session exists.
    ASSERT_TRUE(call("save_session_snapshot", {{"sessionId", "ghost"}, {"snapshotJson", "{}"}}).ok);
    EXPECT_EQ(call("get_session_snapshot", {{"sessionId", "ghost"}}).value, nullptr);

    // Speed tests and diagnostics.
    EXPECT_EQ(call("get_session_speed_tests", {{"sessionId", "life"}}).value, "[]");
    // Goes through the store function directly instead of a command. The nullopt arguments must
    // come back as null, and the answer names "manual" as the source although none is passed here.
    ASSERT_TRUE(*insert_speed_test_result(**get_database(), "dish-1", "life", 1000700, std::nullopt, 100.0, 150.5,
                                          std::nullopt, 20.0, 7, 8, std::nullopt));
    EXPECT_EQ(call("get_session_speed_tests", {{"sessionId", "life"}}).value,
              R"([{"timestamp":1000700,"routerTestId":null,"downloadAvg":100.0,"downloadPeak":150.5,"uploadAvg":null,)"
              R"("uploadPeak":20.0,"latency":null,"downSamples":7,"upSamples":8,"durationMs":null,"source":"manual"}])");
    // The result text is broken JSON on purpose: it is stored and returned as a plain string,
    // never parsed, so it cannot spoil the surrounding answer.
    auto diag = call("insert_diagnostic_result_cmd", {{"deviceId", "dish-1"}, {"sessionId", "life"}, {"timestamp", 9},
                                                      {"tool", "ping"}, {"resultJson", "{not json"}});
    ASSERT_TRUE(diag.ok) << diag.error;
    EXPECT_TRUE(diag.value.is_number_integer());
    // A diagnostic without a session is allowed. It must not appear in the list for "life", which
    // is compared as a whole below.
    ASSERT_TRUE(call("insert_diagnostic_result_cmd", {{"deviceId", "dish-1"}, {"timestamp", 3}, {"tool", "dns"}, {"resultJson", "{}"}}).ok);
    EXPECT_EQ(call("get_session_diagnostics", {{"sessionId", "life"}}).value,
              R"([{"timestamp":9,"tool":"ping","target":null,"paramsJson":null,"resultJson":"{not json"}])");

    // Delete: samples and markers go, speed tests and diagnostics stay.
    ASSERT_TRUE(call("delete_session_cmd", {{"sessionId", "life"}}).ok);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE session_id = 'life'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM session_markers WHERE session_id = 'life'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM speed_test_results WHERE session_id = 'life'"), 1);
    // The diagnostics query does not require the session row, so it still answers after the
    // delete, whereas the overview on the next line reports the session as not found.
    EXPECT_EQ(call_json("get_session_diagnostics", {{"sessionId", "life"}}).size(), 1u);
    EXPECT_EQ(call("get_session_overview", {{"sessionId", "life"}}).error, "Session 'life' not found");
    // Deleting a session that is already gone succeeds, so the command can be repeated.
    EXPECT_TRUE(call("delete_session_cmd", {{"sessionId", "life"}}).ok);
}

// Ids starting with two underscores are reserved for settings rows. The bookmark commands must
// refuse them and the lists must leave them out, while a single underscore, as in "_single", is an
// ordinary id.
TEST_F(Sessions, SettingsRowsStayHiddenAndCannotBeWrittenAsBookmarks) {
    ASSERT_TRUE(call("set_retention_config", {{"days", 30}}).ok);
    ASSERT_TRUE(call("create_session_bookmark", {{"id", "_single"}, {"deviceId", "d"}, {"startTime", 1}}).ok);
    auto create = call("create_session_bookmark", {{"id", "__retention_config"}, {"deviceId", "d"}, {"startTime", 1}});
    EXPECT_EQ(create.error, "Invalid session ID");
    auto update = call("update_session_bookmark", {{"id", "__retention_config"}, {"summaryJson", "0"}});
    EXPECT_EQ(update.error, "Invalid session ID");
    // Still 30: the refused update with summaryJson "0" has not touched the stored setting.
    EXPECT_EQ(call("get_retention_config", json::object()).value, 30);

    for (const auto& e : call_json("list_sessions_cmd", json::object())) EXPECT_FALSE(e["id"].get<std::string>().starts_with("__"));
    auto list = call_json("list_sessions_cmd", json::object());
    // The loop above would also pass on an empty list; finding "_single" shows that the filter has
    // not removed too much.
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const json& e) { return e["id"] == "_single"; }));
    for (const auto& e : call_json("get_incomplete_sessions_cmd", json::object())) EXPECT_NE(e["status"], "system");
}

TEST_F(Sessions, IncompleteSessionsAnswerTheirRecoveryShape) {
    // Covers the defaults checked below: an empty deviceId is answered as a null terminalId, a
    // missing name as "Untitled Session", and a null sessionType is stored as "manual".
    ASSERT_TRUE(call("create_session_bookmark", {{"id", "inc-a"}, {"deviceId", ""}, {"startTime", 10250}, {"sessionType", nullptr}}).ok);
    ASSERT_TRUE(call("create_session_bookmark", {{"id", "inc-b"}, {"deviceId", "dish"}, {"name", "B"}, {"startTime", 20000},
                                                 {"sessionType", "auto"}, {"terminalHardware", "hw"}})
                    .ok);
    auto text = call("get_incomplete_sessions_cmd", json::object()).value.get<std::string>();
    // startTime is in milliseconds since the epoch, so 20000 becomes 20 seconds past midnight on 1
    // January 1970.
    EXPECT_NE(text.find(R"({"created":"1970-01-01T00:00:20.000Z","id":"inc-b","name":"B","status":"recording","terminalHardware":"hw","terminalId":"dish"})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"({"created":"1970-01-01T00:00:10.250Z","id":"inc-a","name":"Untitled Session","status":"recording","terminalHardware":null,"terminalId":null})"),
              std::string::npos)
        << text;
    EXPECT_LT(text.find("inc-b"), text.find("inc-a"));  // newest first
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE id = 'inc-b' AND type = 'auto' AND polling_interval_ms IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE id = 'inc-a' AND type = 'manual'"), 1);
}

// Computes the expected figures from the same rows that are sent to the database, then compares
// the whole answer as text. The session starts at 0 but the duration must be 9500 - 5000 = 4500,
// so it is measured between the first and last sample.
TEST_F(Sessions, SummaryMatchesFiguresFromTheFixture) {
    ASSERT_TRUE(call("create_session_bookmark", {{"id", "sum"}, {"deviceId", "dish-1"}, {"startTime", 0}}).ok);
    struct Row {
        std::int64_t ts;
        std::optional<double> down, up, lat, drop, power, obstruction;
    };
    // The gaps differ by column so that each average needs its own divisor. Download has three
    // values, (100.5 + 200 + 50.25) / 3; dividing by the four rows would give a wrong figure.
    const std::vector<Row> rows = {
        {5000, 100.5, 10.25, 0.0, 0.0, 50.0, 25.0},
        {6000, 200.0, std::nullopt, 25.5, 1.5, 60.5, 12.5},
        {9000, std::nullopt, 30.75, 40.0, std::nullopt, std::nullopt, std::nullopt},
        {9500, 50.25, 20.0, std::nullopt, 3.0, 40.0, 0.0},
    };
    json arr = json::array();
    for (const auto& r : rows) {
        json s = {{"timestamp", r.ts}};
        // A missing reading is sent as an explicit null, not as an absent key.
        auto put = [&](const char* k, std::optional<double> v) { s[k] = v ? json(*v) : json(nullptr); };
        put("download", r.down);
        put("upload", r.up);
        put("latency", r.lat);
        put("dropRate", r.drop);
        put("power", r.power);
        put("obstruction", r.obstruction);
        arr.push_back(s);
    }
    samples("sum", arr.dump());

    // Gives the maximum when `max` is set, the minimum of the values above zero when
    // `positive_only` is set, and otherwise the average. For latency 0, 25.5 and 40 the best is
    // 25.5, as the zero is skipped, while the average still counts it: 65.5 / 3.
    auto agg = [&](auto field, bool max, bool positive_only = false) {
        double acc = 0, best = 0;
        int n = 0;
        for (const auto& r : rows) {
            auto v = r.*field;
            if (!v || (positive_only && *v <= 0)) continue;
            // The first accepted value seeds `best`. Starting from the initial 0 would make every
            // minimum come out as 0.
            best = n == 0 ? *v : (max ? std::max(best, *v) : std::min(best, *v));
            acc += *v;
            ++n;
        }
        return n == 0 ? 0.0 : (positive_only || max ? best : acc / n);
    };
    json expected = {
        {"dataPoints", 4},
        {"duration", 4500},
        {"avgDownload", agg(&Row::down, false)},
        {"peakDownload", agg(&Row::down, true)},
        {"avgUpload", agg(&Row::up, false)},
        {"peakUpload", agg(&Row::up, true)},
        {"avgLatency", agg(&Row::lat, false)},
        {"bestLatency", agg(&Row::lat, false, true)},
        {"avgDropRate", agg(&Row::drop, false)},
        {"peakDropRate", agg(&Row::drop, true)},
        {"avgPower", agg(&Row::power, false)},
        {"peakPower", agg(&Row::power, true)},
        {"avgObstruction", 12.5},
        {"peakObstruction", 25.0},
    };
    auto text = call("get_session_summary", {{"sessionId", "sum"}}).value.get<std::string>();
    // Comparing text requires the doubles to print alike to the last digit, the keys to be sorted
    // and no extra key to be present.
    EXPECT_EQ(text, expected.dump());
    // Obstruction nobody measured is null, not 0.
    EXPECT_EQ(call("get_session_summary", {{"sessionId", "nobody"}}).value,
              R"({"avgDownload":0.0,"avgDropRate":0.0,"avgLatency":0.0,"avgObstruction":null,"avgPower":0.0,"avgUpload":0.0,"bestLatency":0.0,)"
              R"("dataPoints":0,"duration":0,"peakDownload":0.0,"peakDropRate":0.0,"peakObstruction":null,"peakPower":0.0,"peakUpload":0.0})");
}

// The overview's bucket width: (last - first) / 500, at least 1 ms; buckets start at
// multiples of the width.
TEST_F(Sessions, OverviewChartBucketWidth) {
    // Worked through: 999 / 500 gives width 1, so the first bucket starts at 1000001 itself; 1000
    // / 500 gives 2 and 1000001 rounds down to 1000000; 600000 / 500 gives 1200 and 833 * 1200 =
    // 999600. With span 0 both samples share a timestamp and the chart is empty.
    const std::tuple<const char*, std::int64_t, std::int64_t, std::size_t> cases[] = {
        // id, span, first bucket start, points
        {"w999", 999, 1000001, 2},
        {"w1000", 1000, 1000000, 2},
        {"w600000", 600000, 999600, 2},
        {"w0", 0, 0, 0},
    };
    for (auto [id, span, first_bucket, points] : cases) {
        ASSERT_TRUE(call("create_session_bookmark", {{"id", id}, {"deviceId", "dish-1"}, {"startTime", 1}}).ok);
        samples(id, R"([{"timestamp":1000001},{"timestamp":)" + std::to_string(1000001 + span) + "}]");
        auto o = call_json("get_session_overview", {{"sessionId", id}});
        ASSERT_EQ(o["chartData"].size(), points) << id;
        if (points) {
            EXPECT_EQ(o["chartData"][0]["timestamp"], first_bucket) << id;
        }
        // Holds for span 0 too: two samples with the same timestamp are both kept, even though the
        // chart shows no point.
        EXPECT_EQ(o["dataPoints"], 2) << id;
    }
}

// A failure halfway through a delete leaves both the session and its samples.
TEST_F(Sessions, FailedDeleteKeepsSessionAndSamples) {
    ASSERT_TRUE(call("create_session_bookmark", {{"id", "keep"}, {"deviceId", "dish-1"}, {"startTime", 1}}).ok);
    samples("keep", R"([{"timestamp":1},{"timestamp":2}])");
    {
        Conn c = (*get_database())->lock();
        // The trigger makes the deletion of this one session row fail. RAISE(ABORT) undoes just
        // the statement that hit it, so samples removed by an earlier statement come back only if
        // the whole transaction is rolled back. A TEMP trigger exists solely on the connection
        // that made it, so the command must run on this same connection.
        ASSERT_TRUE(c.exec("CREATE TEMP TRIGGER keep_session BEFORE DELETE ON sessions WHEN OLD.id = 'keep' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    EXPECT_EQ(call("delete_session_cmd", {{"sessionId", "keep"}}).error, "Delete session failed: refused");
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE session_id = 'keep'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE id = 'keep'"), 1);
    {
        // The trigger has to go before the second delete, which then shows that the failed attempt
        // left the database usable. The braces end the Conn before the next command runs.
        Conn c = (*get_database())->lock();
        ASSERT_TRUE(c.exec("DROP TRIGGER temp.keep_session"));
    }
    EXPECT_TRUE(call("delete_session_cmd", {{"sessionId", "keep"}}).ok);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE session_id = 'keep'"), 0);
}

TEST_F(Sessions, InvalidSessionIdsAreRefused) {
    // The payload below holds the arguments of all these commands together, so none can fail for a
    // missing key and the session id is the one thing left to object to.
    const char* commands[] = {"delete_session_cmd", "get_session_overview", "save_session_snapshot",
                              "get_session_snapshot", "get_session_speed_tests", "get_session_diagnostics",
                              "get_session_range", "insert_diagnostic_result_cmd"};
    for (const char* bad : {"", "a/b", "..", "a\\b"}) {
        for (const char* cmd : commands) {
            json payload = {{"sessionId", bad}, {"snapshotJson", "{}"}, {"fromTs", 0}, {"toTs", 1}, {"deviceId", "d"},
                            {"timestamp", 1}, {"tool", "t"}, {"resultJson", "{}"}};
            auto a = call(cmd, payload);
            EXPECT_EQ(a.error, "Invalid session ID") << cmd << " with '" << bad << "'";
        }
    }
    // One of the refused commands is an insert; the count shows that the id is checked before
    // anything is written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM diagnostic_results WHERE tool = 't'"), 0);
    // Creation applies the same rule: no session is made that no other command could reach.
    for (const char* bad : {"a/../b", "..", "a\\b"}) {
        EXPECT_EQ(call("create_session_bookmark", {{"id", bad}, {"deviceId", "d"}, {"startTime", 1}}).error,
                  "Invalid session ID")
            << bad;
    }
    // SQL string literals have no backslash escapes, so the C++ literal 'a\\b' reaches SQLite as
    // a\b, the same id that was tried above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE id IN ('a/../b', '..', 'a\\b')"), 0);
}

TEST_F(Sessions, ArgumentsAreDecodedBeforeAnythingRuns) {
    EXPECT_EQ(call("get_session_overview", json::object()).error,
              "invalid args `sessionId` for command `get_session_overview`: command get_session_overview missing required key sessionId");
    // A fractional number for an integer argument is refused, not rounded to 1, and the count
    // below shows that no row was created.
    auto frac = call("create_session_bookmark", {{"id", "frac"}, {"deviceId", "d"}, {"startTime", 1.5}});
    EXPECT_TRUE(frac.error.starts_with("invalid args `startTime` for command `create_session_bookmark`: ")) << frac.error;
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE id = 'frac'"), 0);
}

TEST_F(Sessions, BatchCommandsThroughThePage) {
    // These samples carry no sessionId, which the batch command accepts. Its answer is the number
    // of samples, here 2.
    auto ok = call("insert_telemetry_batch_cmd", {{"deviceId", "batch-dev"}, {"samplesJson", R"([{"timestamp":1},{"timestamp":2,"download":12}])"}});
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.value, 2);
    // The columns count characters from 1 up to where parsing stopped: the end of the 17-character
    // text, the brace at 31 closing the object without a timestamp, and the closing quote of "12"
    // at 33.
    const std::pair<const char*, const char*> bad[] = {
        {"[{\"timestamp\":1},", "Invalid samples JSON: EOF while parsing a value at line 1 column 17"},
        {R"([{"timestamp":3},{"download":1}])", "Invalid samples JSON: missing field `timestamp` at line 1 column 31"},
        {R"([{"timestamp":4,"satellites":"12"}])", "Invalid samples JSON: invalid type: string \"12\", expected i64 at line 1 column 33"},
    };
    for (auto [samples_json, error] : bad) {
        auto a = call("insert_telemetry_batch_cmd", {{"deviceId", "batch-dev"}, {"samplesJson", samples_json}});
        EXPECT_EQ(a.error, error) << samples_json;
    }
    // Still the two rows of the first batch. The second bad batch began with a valid sample,
    // timestamp 3, which must not be stored either: a batch is taken whole or not at all.
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = 'batch-dev'"), 2);
    auto pings = call("insert_ping_batch_cmd", {{"deviceId", "batch-dev"}, {"samplesJson", R"([{"timestamp":1,"address":"a","targetKey":"k","success":1}])"}});
    // Column 57 is the digit after "success": the number 1 is not accepted in place of true.
    EXPECT_EQ(pings.error, "Invalid ping samples JSON: invalid type: integer `1`, expected a boolean at line 1 column 57");
    auto missing = call("insert_ping_batch_cmd", {{"deviceId", "batch-dev"}});
    EXPECT_EQ(missing.error, "invalid args `samplesJson` for command `insert_ping_batch_cmd`: command insert_ping_batch_cmd missing required key samplesJson");
}

TEST(SessionTime, UtcIsoMillis) {
    // Times before the epoch must round down, not towards zero: -1 is the last millisecond of
    // 1969. Years above 9999 get a plus sign and a fifth digit, and the millisecond before year 0
    // falls in year -0001.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {10250, "1970-01-01T00:00:10.250Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {1772841600123, "2026-03-07T00:00:00.123Z"},
        {253402300800000, "+10000-01-01T00:00:00.000Z"},
        {-62167219200001, "-0001-12-31T23:59:59.999Z"},
        {INT64_MAX, ""},
        {INT64_MIN, ""},
    };
    for (auto [ms, text] : cases) EXPECT_EQ(utc_iso_millis(ms), text) << ms;
}
