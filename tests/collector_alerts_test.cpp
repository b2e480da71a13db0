#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "collector/alerts.hpp"
#include "collector/clock.hpp"

using namespace collector;
using namespace std::chrono_literals;

namespace {

struct Sent {
    std::string title, body;
    bool operator==(const Sent&) const = default;
};

class Alerts : public testing::Test {
protected:
    void SetUp() override {
        reset_alerts_for_test();
        collector_clock().use_virtual(1'700'000'000'000);
        handle.notify = [this](const std::string& t, const std::string& b) { sent.push_back({t, b}); };
    }
    void TearDown() override {
        collector_clock().use_real();
        reset_alerts_for_test();
    }
    void config(const std::string& extra) {
        std::string text = R"({"enabled":true,"offlineText":{"title":"Off","body":"down {value}!"},)"
                           R"("onlineText":{"title":"On","body":"up{value}"},)"
                           R"("obstructionText":{"title":"Obs {value}","body":"at {value} / {value}"},)"
                           R"("latencyText":{"title":"Lat","body":"{value} ms"})" +
                           extra + "}";
        ASSERT_TRUE(set_collector_notifications(text)) << text;
    }
    // Evaluates one input after moving the clock by `step`.
    void at(std::chrono::milliseconds step, AlertInput in) {
        collector_clock().advance(step);
        evaluate_alerts(handle, in);
    }
    base::AppHandle handle;
    std::vector<Sent> sent;
};

}  // namespace

TEST_F(Alerts, DisabledByDefaultDoesNothing) {
    evaluate_alerts(handle, {0, 0, false});
    evaluate_alerts(handle, {100, 900, true});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(alert_state_copy().connectivity, ConnectivityState::Initial);
}

TEST_F(Alerts, ConnectivityWithConfirmation) {
    config(R"(,"connectivityOffline":true,"connectivityOnline":true,"onlineConfirmSeconds":30)");
    at(0ms, {0, 0, false});  // Initial -> Offline: nothing sent
    EXPECT_TRUE(sent.empty());
    at(1s, {0, 20, true});  // confirming
    at(10s, {0, 20, true});
    EXPECT_TRUE(sent.empty());
    at(1s, {0, 0, false});  // short return, offline again: a second offline notice
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{"Off", "down !"}));
    at(1s, {0, 20, true});
    at(30s, {0, 20, true});  // confirmed
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Sent{"On", "up"}));
    EXPECT_EQ(alert_state_copy().connectivity, ConnectivityState::Online);
}

TEST_F(Alerts, ConfirmZeroNeedsASecondOnlineSample) {
    config(R"(,"connectivityOffline":true,"connectivityOnline":true)");
    at(0ms, {0, 0, true});
    at(1s, {0, 0, false});
    at(1s, {0, 0, true});
    EXPECT_EQ(sent.size(), 1u);
    at(1s, {0, 0, true});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].title, "On");
}

TEST_F(Alerts, ObstructionHoldRoundingAndCooldown) {
    config(R"(,"obstructionHigh":true,"obstructionPercent":10,"obstructionCooldownMinutes":60)");
    at(0ms, {12.4, 0, true});  // run starts, nothing yet
    EXPECT_TRUE(sent.empty());
    at(1s, {12.5, 0, true});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{"Obs {value}", "at 13% / 13%"}));
    at(1s, {15, 0, true});  // same run: no repeat
    at(1s, {5, 0, true});   // run ends
    at(1s, {12.4, 0, true});
    at(1s, {12.4, 0, true});  // held back by the cool-down
    EXPECT_EQ(sent.size(), 1u);
    at(60min, {12.4, 0, true});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, "at 12% / 12%");
}

TEST_F(Alerts, LatencyHoldAndSuppression) {
    config(R"(,"latencyHigh":true,"latencyMs":100,"latencySustainSeconds":10,)"
           R"("onlyWhenInactive":true,"windowActive":true)");
    at(0ms, {0, 150, true});
    at(9s, {0, 150, true});
    at(1s, {0, 149.5, true});  // 149.5 still above: held 10 s, but suppressed
    EXPECT_TRUE(sent.empty());
    auto s = alert_state_copy();
    EXPECT_TRUE(s.latency_notified);
    EXPECT_TRUE(s.latency_last_sent.has_value());
    config(R"(,"latencyHigh":true,"latencyMs":100,"latencySustainSeconds":10)");
    at(1s, {0, 99, true});
    at(1s, {0, 250.5, true});
    at(10s, {0, 250.5, true});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "251 ms");
    reset_threshold_alerts();
    EXPECT_FALSE(alert_state_copy().latency_since.has_value());
    EXPECT_EQ(alert_state_copy().connectivity, ConnectivityState::Online);
}

TEST_F(Alerts, ConfigParsingAndEnabledLine) {
    const char* bad[] = {"[]", "{", R"({"enabled":1})", R"({"latencySustainSeconds":1.5})",
                         R"({"latencySustainSeconds":-1})", R"({"enabled":true,"enabled":false})",
                         R"({} x)", R"({"onlineText":{"title":3}})"};
    for (const char* text : bad) {
        auto r = set_collector_notifications(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().rfind("Bad notification config: ", 0), 0u);
    }
    testing::internal::CaptureStderr();
    ASSERT_TRUE(set_collector_notifications(R"({"enabled":true,"latencyMs":12.5,"x":1})"));
    ASSERT_TRUE(set_collector_notifications(R"({"enabled":true})"));
    ASSERT_TRUE(set_collector_notifications(R"({})"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Notify] Threshold notifications enabled\n[Notify] Threshold notifications disabled\n");
    EXPECT_EQ(notify_config_copy().latency_ms, 0.0);
    auto filled = fill_alert_template({"{value} t", "a{value}b{value}"}, "X");
    EXPECT_EQ(filled.title, "{value} t");
    EXPECT_EQ(filled.body, "aXbX");
}
