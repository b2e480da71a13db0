/*
 * Feeds samples to the alert evaluator on a virtual clock and checks which notices come out and
 * what state is left behind. A fixture clears the shared alert state, records notices through a
 * callback and loads settings as JSON text; a test then advances time and evaluates one sample per
 * step. Samples are positional: obstruction percent, latency in ms, online flag and an optional
 * download rate in Mbps. Settings, alert state and clock live outside the fixture, so setup and
 * teardown have to restore them around each test.
 */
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
    // Lets a test compare title and body in one EXPECT_EQ.
    bool operator==(const Sent&) const = default;
};

class Alerts : public testing::Test {
protected:
    void SetUp() override {
        reset_alerts_for_test();
        collector_clock().use_virtual(1'700'000'000'000);
        handle.notify = [this](const std::string& t, const std::string& b) { sent.push_back({t, b}); };
    }
    // The clock is shared by the process, so leaving it virtual would freeze time for later tests.
    void TearDown() override {
        collector_clock().use_real();
        reset_alerts_for_test();
    }
    // The base text stops before its closing brace, so `extra` must begin with a comma. Each load
    // replaces the settings as a whole: a switch missing from `extra` is off again. A failed
    // ASSERT here leaves this helper but not the calling test.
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

// No settings are loaded, so even connectivity stays at Initial: the disabled check comes before
// any state is touched.
TEST_F(Alerts, DisabledByDefaultDoesNothing) {
    evaluate_alerts(handle, {0, 0, false, std::nullopt});
    evaluate_alerts(handle, {100, 900, true, std::nullopt});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(alert_state_copy().connectivity, ConnectivityState::Initial);
}

TEST_F(Alerts, ConnectivityWithConfirmation) {
    config(R"(,"connectivityOffline":true,"connectivityOnline":true,"onlineConfirmSeconds":30)");
    at(0ms, {0, 0, false, std::nullopt});  // Initial -> Offline: nothing sent
    EXPECT_TRUE(sent.empty());
    at(1s, {0, 20, true, std::nullopt});  // confirming
    at(10s, {0, 20, true, std::nullopt});
    EXPECT_TRUE(sent.empty());
    at(1s, {0, 0, false, std::nullopt});  // short return, offline again: a second offline notice
    ASSERT_EQ(sent.size(), 1u);
    // Connectivity notices have no figure, so {value} becomes empty text and "down {value}!" reads
    // "down !".
    EXPECT_EQ(sent[0], (Sent{"Off", "down !"}));
    at(1s, {0, 20, true, std::nullopt});
    // The 30 s count from the online sample just before, and exactly 30 s is enough. The earlier
    // 11 s online were dropped by the offline sample.
    at(30s, {0, 20, true, std::nullopt});  // confirmed
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Sent{"On", "up"}));
    EXPECT_EQ(alert_state_copy().connectivity, ConnectivityState::Online);
}

// Without onlineConfirmSeconds the wait is 0 s, yet the first online sample merely starts the
// confirmation and the next one completes it. The single notice before that is the offline one.
TEST_F(Alerts, ConfirmZeroNeedsASecondOnlineSample) {
    config(R"(,"connectivityOffline":true,"connectivityOnline":true)");
    at(0ms, {0, 0, true, std::nullopt});
    at(1s, {0, 0, false, std::nullopt});
    at(1s, {0, 0, true, std::nullopt});
    EXPECT_EQ(sent.size(), 1u);
    at(1s, {0, 0, true, std::nullopt});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].title, "On");
}

TEST_F(Alerts, ObstructionHoldRoundingAndCooldown) {
    config(R"(,"obstructionHigh":true,"obstructionPercent":10,"obstructionCooldownMinutes":60)");
    at(0ms, {12.4, 0, true, std::nullopt});  // run starts, nothing yet
    EXPECT_TRUE(sent.empty());
    at(1s, {12.5, 0, true, std::nullopt});
    ASSERT_EQ(sent.size(), 1u);
    // 12.5 is rounded up to 13 and gets its percent sign from the code. Placeholders are filled in
    // the body, while the title keeps its {value} as written.
    EXPECT_EQ(sent[0], (Sent{"Obs {value}", "at 13% / 13%"}));
    at(1s, {15, 0, true, std::nullopt});  // same run: no repeat
    at(1s, {5, 0, true, std::nullopt});   // run ends
    at(1s, {12.4, 0, true, std::nullopt});
    at(1s, {12.4, 0, true, std::nullopt});  // held back by the cool-down
    EXPECT_EQ(sent.size(), 1u);
    // The notice went out at 1 s, so the 60 minutes have passed by now. The run that began at 4 s
    // was held back, not marked as notified, and can still fire.
    at(60min, {12.4, 0, true, std::nullopt});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, "at 12% / 12%");
}

TEST_F(Alerts, LatencyHoldAndSuppression) {
    config(R"(,"latencyHigh":true,"latencyMs":100,"latencySustainSeconds":10,)"
           R"("onlyWhenInactive":true,"windowActive":true)");
    at(0ms, {0, 150, true, std::nullopt});
    at(9s, {0, 150, true, std::nullopt});
    at(1s, {0, 149.5, true, std::nullopt});  // 149.5 still above: held 10 s, but suppressed
    EXPECT_TRUE(sent.empty());
    auto s = alert_state_copy();
    // Suppression drops the notice but still records it as sent, so the run is used up and the
    // cool-down time is set.
    EXPECT_TRUE(s.latency_notified);
    EXPECT_TRUE(s.latency_last_sent.has_value());
    config(R"(,"latencyHigh":true,"latencyMs":100,"latencySustainSeconds":10)");
    at(1s, {0, 99, true, std::nullopt});
    // 99 ended the old run, so a fresh 10 s hold starts here. These settings name no cool-down, so
    // the suppressed alert 12 s before the next notice does not block it.
    at(1s, {0, 250.5, true, std::nullopt});
    at(10s, {0, 250.5, true, std::nullopt});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "251 ms");
    // Clears the threshold runs but leaves connectivity alone, so the next online sample is not
    // taken for a first one.
    reset_threshold_alerts();
    EXPECT_FALSE(alert_state_copy().latency_since.has_value());
    EXPECT_EQ(alert_state_copy().connectivity, ConnectivityState::Online);
}

// Throughput alerts fire on the way down: below the threshold for the hold time, once per run,
// not again inside the cool-down; a sample without a measured throughput never counts as slow.
TEST_F(Alerts, SlowDownloadHoldCooldownAndMissingSamples) {
    config(R"(,"downloadSlow":true,"downloadMbps":10,"downloadSustainSeconds":60,"downloadCooldownMinutes":30,)"
           R"("downloadText":{"title":"Slow","body":"{value} Mbps"})");
    at(0ms, {0, 30, true, 4.4});  // run starts
    at(30s, {0, 30, true, 9.9});
    at(29s, {0, 30, true, std::nullopt});  // nothing measured: the run ends
    // This is 60 s after the first slow sample; had the gap not ended the run, the alert would
    // fire here instead of 60 s later.
    at(1s, {0, 30, true, 3.0});
    at(59s, {0, 30, true, 3.0});
    EXPECT_TRUE(sent.empty());
    at(1s, {0, 30, true, 2.5});  // held 60 s
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{"Slow", "3 Mbps"}));
    at(1s, {0, 30, true, 0});  // same run
    at(1s, {0, 30, true, 10});  // at the threshold is not slow: the run ends
    at(1s, {0, 30, true, 1});
    at(60s, {0, 30, true, 1});  // held again, but inside the cool-down
    EXPECT_EQ(sent.size(), 1u);
    // The notice went out at 120 s and this sample is at 1983 s, past the 1800 s cool-down. The
    // run begun at 123 s is still open, so it fires without a new hold.
    at(30min, {0, 30, true, 1});
    ASSERT_EQ(sent.size(), 2u);
    at(1s, {0, 0, false, std::nullopt});  // offline: no throughput alert, the run is over
    EXPECT_FALSE(alert_state_copy().download_since.has_value());
    // Switched off, the same samples raise nothing.
    config(R"(,"downloadMbps":10,"downloadText":{"title":"Slow","body":"{value} Mbps"})");
    at(1s, {0, 30, true, 1});
    at(5min, {0, 30, true, 1});
    EXPECT_EQ(sent.size(), 2u);
    // The last send time goes too, so a cool-down does not outlive this reset.
    reset_threshold_alerts();
    EXPECT_FALSE(alert_state_copy().download_last_sent.has_value());
}

TEST_F(Alerts, ConfigParsingAndEnabledLine) {
    // Covers a non-object, cut-off text, wrong types, a fractional and a negative duration, a
    // repeated key, and text after the object.
    const char* bad[] = {"[]", "{", R"({"enabled":1})", R"({"latencySustainSeconds":1.5})",
                         R"({"latencySustainSeconds":-1})", R"({"enabled":true,"enabled":false})",
                         R"({} x)", R"({"onlineText":{"title":3}})"};
    for (const char* text : bad) {
        auto r = set_collector_notifications(text);
        ASSERT_FALSE(r) << text;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(r.error().rfind("Bad notification config: ", 0), 0u);
    }
    testing::internal::CaptureStderr();
    // The unknown key "x" is accepted. The log line appears when the enabled flag changes: the
    // second load prints nothing, and the empty object turns the flag off.
    ASSERT_TRUE(set_collector_notifications(R"({"enabled":true,"latencyMs":12.5,"x":1})"));
    ASSERT_TRUE(set_collector_notifications(R"({"enabled":true})"));
    ASSERT_TRUE(set_collector_notifications(R"({})"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Notify] Threshold notifications enabled\n[Notify] Threshold notifications disabled\n");
    // The last load named no latencyMs, so the 12.5 from the first load is gone.
    EXPECT_EQ(notify_config_copy().latency_ms, 0.0);
    auto filled = fill_alert_template({"{value} t", "a{value}b{value}"}, "X");
    EXPECT_EQ(filled.title, "{value} t");
    EXPECT_EQ(filled.body, "aXbX");
}
