/*
 * Checks the collector's settings, its status text and its commands against the one state that
 * collector_state() hands out. Setters are called directly first, then reached through the command
 * table with JSON arguments, and the result is read back from the state or the status. That state
 * lives on from test to test, so the order of the tests matters: the first needs the initial
 * values, and later ones put back what they change where it counts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/command_table.hpp"
#include "collector/commands.hpp"
#include "collector/control.hpp"
#include "collector/state.hpp"

using namespace collector;
using nlohmann::json;

// Compares the whole text, so member names, their alphabetical order and the initial values are
// all fixed here. It holds only while no earlier test in the process has set an interval, a
// session or targets.
TEST(CollectorControl, StatusBeforeAnythingElse) {
    EXPECT_EQ(get_collector_status(),
              R"({"deviceId":"","pollIntervalMs":1000,"running":false,"sessionId":null,"storeFault":null,"targetCount":0})");
}

TEST(CollectorControl, PollIntervalClamps) {
    // Values are held to 500..5000 ms: 499 is raised to 500, 5001 lowered to 5000, and both bounds
    // pass unchanged. UINT64_MAX shows that the largest input does not wrap round.
    struct {
        std::uint64_t in, stored;
    } cases[] = {{0, 500}, {1, 500}, {499, 500}, {500, 500}, {2000, 2000},
                 {5000, 5000}, {5001, 5000}, {UINT64_MAX, 5000}};
    for (auto c : cases) {
        set_collector_intervals(c.in);
        EXPECT_EQ(collector_state().poll_interval_ms.load(), c.stored) << c.in;
    }
    // The interval is shared state, so the initial 1000 is put back for whatever runs next.
    set_collector_intervals(1000);
}

TEST(CollectorControl, SettingsAndStatus) {
    auto& st = collector_state();
    // An empty session id is kept as a present, empty string, whereas an empty weather key below
    // counts as no key.
    set_collector_session(std::string(""));
    EXPECT_EQ(st.session_id.get(), std::optional<std::string>(""));
    set_collector_session(std::string("s-1"));
    set_collector_weather_key(std::string(""));
    EXPECT_FALSE(st.weather_key.get().has_value());
    set_collector_weather_key(std::string("k"));
    EXPECT_EQ(st.weather_key.get(), "k");
    set_collector_weather_key(std::nullopt);
    EXPECT_FALSE(st.weather_key.get().has_value());
    set_collector_manual_gps(51.5, std::nullopt);
    EXPECT_EQ(st.manual_position.get().lat, 51.5);
    EXPECT_FALSE(st.manual_position.get().lon.has_value());

    // A line is printed only when a flag changes, so this block relies on UI events being on and
    // the router flag being false beforehand. Five calls give four lines.
    testing::internal::CaptureStderr();
    set_collector_ui_events(true);   // unchanged: no line
    set_collector_ui_events(false);
    set_collector_ui_events(true);
    set_collector_router_absent(true);
    set_collector_router_absent(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Collector] UI events muted (window hidden)\n[Collector] UI events resumed\n"
              "[Collector] Router absent flag \u2192 true\n[Collector] Router absent flag \u2192 false\n");

    // An unknown member such as "extra" is ignored, and a null location reads the same as a
    // missing one.
    ASSERT_TRUE(set_collector_ping_targets(
        R"([{"key":"a","address":"127.0.0.1","location":null,"extra":1},{"key":"b","address":"::1","service":"dns"}])"));
    auto targets = st.ping_targets.get();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_FALSE(targets[0].location.has_value());
    EXPECT_EQ(targets[1].service, "dns");
    auto status = json::parse(get_collector_status());
    EXPECT_EQ(status["targetCount"], 2);
    EXPECT_EQ(status["sessionId"], "s-1");
    set_collector_session(std::nullopt);
}

TEST(CollectorControl, BadPingTargetsLeaveTheListAlone) {
    ASSERT_TRUE(set_collector_ping_targets(R"([{"key":"keep","address":"127.0.0.1"}])"));
    // Covers text that is not JSON, a wrong outer type, missing members, a repeated member,
    // trailing text and wrong value types.
    const char* bad[] = {
        "not json",
        R"({"key":"a","address":"b"})",
        R"([{"key":"a"}])",
        R"([{"address":"x"}])",
        R"([{"key":"a","address":"b","key":"c"}])",
        R"([{"key":"a","address":"b"}] x)",
        R"([1])",
        R"([{"key":"a","address":7}])",
    };
    for (const char* text : bad) {
        auto r = set_collector_ping_targets(text);
        ASSERT_FALSE(r) << text;
        // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
        EXPECT_EQ(r.error().rfind("Invalid targets JSON: ", 0), 0u) << r.error();
    }
    auto r = set_collector_ping_targets(R"([{"key":"a","address":"b","key":"c"}])");
    EXPECT_NE(r.error().find("duplicate"), std::string::npos);
    auto targets = collector_state().ping_targets.get();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].key, "keep");
    // An empty array is valid input and clears the list, unlike the rejected texts above.
    ASSERT_TRUE(set_collector_ping_targets("[]"));
    EXPECT_TRUE(collector_state().ping_targets.get().empty());
}

TEST(CollectorCommands, DecodedThroughTheCommandTable) {
    collector::register_commands();
    auto call = [](const char* name, json args) {
        const base::Command* c = base::find_command(name);
        EXPECT_NE(c, nullptr) << name;
        return c->handler(base::Args(name, std::move(args)));
    };
    // The command goes through the same clamp as the direct setter, 7000 becoming 5000, and
    // answers null on success.
    EXPECT_EQ(*call("set_collector_intervals", {{"pollMs", 7000}}), json(nullptr));
    EXPECT_EQ(collector_state().poll_interval_ms.load(), 5000u);
    // An argument of the wrong type throws while being decoded; a well-typed string with bad
    // content, as below, comes back as an error value instead.
    EXPECT_THROW(call("set_collector_intervals", {{"pollMs", "x"}}), base::ArgError);
    auto bad = call("set_collector_ping_targets", {{"targetsJson", "[1]"}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("Invalid targets JSON: ", 0), 0u);
    auto status = call("get_collector_status", json::object());
    ASSERT_TRUE(status && status->is_string());
    EXPECT_EQ(json::parse(status->get<std::string>())["pollIntervalMs"], 5000);
    EXPECT_FALSE(call("set_collector_notifications", {{"configJson", "[]"}}));
    // An undecodable start changes nothing and starts no thread.
    ASSERT_EQ(base::find_command("start_collector")->mode, base::Mode::async);
    // The first call lacks pollMs and the second has a numeric deviceId. The first also carries a
    // valid device id and router flag, so the checks below would notice a start that stored some
    // fields before failing.
    EXPECT_THROW(call("start_collector", {{"deviceId", "ut-1"}, {"routerAbsent", true}}), base::ArgError);
    EXPECT_THROW(call("start_collector", {{"pollMs", 1000}, {"deviceId", 5}}), base::ArgError);
    EXPECT_FALSE(collector_state().running.load());
    EXPECT_EQ(collector_state().device_id.get(), "");
    EXPECT_FALSE(collector_state().router_absent.load());
    set_collector_intervals(1000);
}
