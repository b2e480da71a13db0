// The outages and alerts view and the Notifications settings in the real program: a dish history
// with two events and two outages listed newest first with their counts and filters, and the
// alert settings reaching the collector as the user changes them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

constexpr long long kNsPerSecond = 1000000000LL;
// The Unix time at which GPS time starts, 6 January 1980. Outage starts count from there, so it is
// subtracted from the wall clock.
constexpr long long kGpsEpochUnixSeconds = 315964800LL;

long long unix_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The dish's history with two events and two outages, `ago` in seconds before now.
json history_with_alerts() {
    // Only the event log and the outages are replaced; the rest of the fixture's history stays as
    // it is.
    json answer = testsupport::device_fixture("dish", "get_history");
    // Events are dated on the dish's own clock, and the log carries its current reading for
    // comparison. The value is therefore free to choose: an event 1800 s ago starts at 4,998,200
    // s, whatever the wall clock says.
    const long long dish_clock = 5000000LL * kNsPerSecond;
    // Nanosecond times are written as strings, the way protobuf's JSON form writes 64-bit
    // integers, which a JavaScript number could not hold exactly.
    auto event = [&](const char* severity, const char* reason, long long ago) {
        return json{{"severity", severity}, {"reason", reason},
                    {"startTimestampNs", std::to_string(dish_clock - ago * kNsPerSecond)},
                    {"durationNs", std::to_string(4 * kNsPerSecond)}};
    };
    // Unlike events, outages carry an absolute start in GPS time, so this one depends on the
    // moment the history is built.
    auto outage = [&](const char* cause, long long ago, bool switched) {
        const long long start = unix_now_ns() - ago * kNsPerSecond - kGpsEpochUnixSeconds * kNsPerSecond;
        return json{{"cause", cause}, {"startTimestampNs", std::to_string(start)},
                    {"durationNs", std::to_string(90 * kNsPerSecond)}, {"didSwitch", switched}};
    };
    // Both lists are given oldest first and their ages interleave (3 h and 30 min here, 2 h and 10
    // min below), so the view has to merge and sort them to show newest first.
    answer["dishGetHistory"]["eventLog"] = {
        {"currentTimestampNs", std::to_string(dish_clock)},
        {"events", json::array({event("EVENT_SEVERITY_WARNING", "EVENT_REASON_OUTAGE_OBSTRUCTED", 3 * 3600),
                                event("EVENT_SEVERITY_ADVISORY", "EVENT_REASON_OUTAGE_OBSTRUCTED", 1800)})}};
    answer["dishGetHistory"]["outages"] = json::array({outage("NO_SCHEDULE", 2 * 3600, false), outage("OBSTRUCTED", 600, true)});
    return answer;
}

// Reads the file anew on each call, so it shows what has been saved so far. With exceptions off, a
// missing or half-written file gives a discarded value instead of a parse error.
json read_settings(UiApp& app) {
    std::ifstream in(app.data_dir() / "config.json");
    return json::parse(in, nullptr, false);
}

}  // namespace

TEST(UiAlerts, DishHistoryListedNewestFirstWithCountsAndFilters) {
    testsupport::UiAppOptions options;
    // Built once, before the program starts, and copied into the callback, so the callback depends
    // on no local of this test.
    const std::string history = history_with_alerts().dump();
    options.prepare_devices = [history](fakes::DeviceServer& dish, fakes::DeviceServer&) {
        dish.set_behaviour("get_history", fakes::Behaviour::answer_json(history));
    };
    auto launched = UiApp::start(std::move(options));
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();

    ASSERT_TRUE(testsupport::show_view(app, "alerts"));
    auto counted = app.wait_for("document.getElementById('alerts-count')?.textContent === '0 events, 4 outages'");
    ASSERT_TRUE(counted && *counted == true) << *app.text("#alerts-count");
    // Expected from the top: 10 min, 30 min, 2 h and 3 h ago. The second and fourth rows come from
    // the event log. "ObstructedSwitched" is the cause followed by the mark for `didSwitch`, which
    // `textContent` joins without a space.
    auto rows = app.run(R"JS(
      return [...document.querySelectorAll('#alerts-table-body tr')].map((tr) => [...tr.cells].slice(0, 2).map((c) => c.textContent));
    )JS");
    ASSERT_TRUE(rows) << rows.error();
    // The event-log entries that report an outage are shown and counted as outages, in words.
    EXPECT_EQ(*rows, json::parse(R"([["Outage", "ObstructedSwitched"], ["Outage", "Obstructed"],
                                      ["Outage", "No schedule"], ["Outage", "Obstructed"]])"));
    // The total covers all four entries: two of 4 s and two of 90 s make 188 s, or 3m 8s.
    auto status = app.text("#alerts-status-text");
    EXPECT_EQ(*status, "No recent alerts (3m 8s total downtime)");
    auto seen = read_settings(app)["lastAlertsViewedAt"];
    EXPECT_GT(seen.get<double>(), 0) << "showing the view marks the alerts seen";
    app.keep_screenshots("alerts-view");

    // Everything in this history counts as an outage, so this filter keeps all four rows and the
    // same count; the pressed state shows that the click took effect.
    ASSERT_TRUE(app.user_click(".alerts-filter-btn[data-filter=outages]"));
    auto filtered = app.run(R"JS(
      return [document.querySelectorAll('#alerts-table-body tr').length, document.getElementById('alerts-count').textContent,
              document.querySelector('.alerts-filter-btn[data-filter=outages]').getAttribute('aria-pressed')];
    )JS");
    EXPECT_EQ(*filtered, json::array({4, "0 events, 4 outages", "true"}));
    // The opposite filter has nothing left to show, and the count gives way to a sentence of its
    // own.
    ASSERT_TRUE(app.user_click(".alerts-filter-btn[data-filter=events]"));
    auto events = app.wait_for("document.getElementById('alerts-count').textContent === 'No events recorded'");
    EXPECT_TRUE(events && *events == true) << *app.text("#alerts-count");
}

TEST(UiAlerts, NotificationSettingsReachTheCollector) {
    auto launched = UiApp::start();
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();
    // Recording must be on before any setting changes, because the checks below read the commands
    // it collects.
    ASSERT_TRUE(app.record_commands());
    ASSERT_TRUE(app.run("(await import('/js/core/event-bus.js')).eventBus.emit('settings:open-geolocation');"));
    auto opened = app.wait_for("!document.getElementById('settings-geolocation')?.hidden");
    ASSERT_TRUE(opened && *opened == true) << "the settings view did not open";
    ASSERT_TRUE(app.user_click("#settings-nav [data-target=settings-notifications]"));
    // Waits for the default of 150 to appear, so that the values typed below cannot be overwritten
    // by the section's first load.
    auto loaded = app.wait_for("document.getElementById('threshold-latency-ms')?.value === '150'");
    ASSERT_TRUE(loaded && *loaded == true) << "the section never loaded its values";
    EXPECT_EQ(*app.text("#notifications-latency-description"), "Pop ping latency exceeds threshold for 2+ minutes");

    // Each push carries the whole configuration as JSON text, not just the changed setting. The
    // list is fetched again on every call, so `sent().back()` is the latest push.
    auto sent = [&] {
        json configs = json::array();
        for (const auto& args : app.sent_args("set_collector_notifications")) configs.push_back(json::parse(args["configJson"].get<std::string>()));
        return configs;
    };
    // Typed text and the whole number kept for it: 12.9 loses its fraction, 0 returns to the
    // default 150, and -5 is raised to the minimum of 1.
    const std::vector<std::pair<std::string, int>> typed = {{"12.9", 12}, {"0", 150}, {"-5", 1}};
    for (const auto& [text, stored] : typed) {
        // The number of pushes so far lets the wait below tell the new one from those of earlier
        // rounds.
        const std::size_t before = sent().size();
        // Setting `value` from a script fires no event, so the change event is sent by hand; it
        // bubbles to reach listeners on parent elements too.
        ASSERT_TRUE(app.run("const el = document.getElementById('threshold-latency-ms');\n"
                            "el.value = args[0];\n"
                            "el.dispatchEvent(new Event('change', { bubbles: true }));",
                            json::array({text})));
        auto pushed = app.wait_for("(window.__sentCommands || []).filter((c) => c.command === 'set_collector_notifications').length > " +
                                   std::to_string(before));
        ASSERT_TRUE(pushed && *pushed == true) << "no push after typing " << text;
        EXPECT_EQ(sent().back()["latencyMs"], stored) << text;
        EXPECT_EQ(read_settings(app)["notifications"]["thresholds"]["latencyMs"], stored) << text;
    }
    auto last = sent().back();
    EXPECT_EQ(last["windowActive"], true);
    EXPECT_EQ(last["onlyWhenInactive"], true);
    // The `{value}` placeholder is sent unfilled, since the page does not know the measured
    // latency when it pushes the settings.
    EXPECT_EQ(last["latencyText"], json({{"title", "High latency"}, {"body", "Latency at {value} ms"}}));

    // Slow download: off by default, a switch and a threshold of its own, sent to the collector
    // that watches the samples for it.
    EXPECT_EQ(last["downloadSlow"], false);
    EXPECT_EQ(last["downloadMbps"], 10);
    EXPECT_EQ(last["downloadText"], json({{"title", "Slow download speed"}, {"body", "Download at {value} Mbps"}}));
    EXPECT_EQ(*app.text("#notifications-slow-download-description"), "Download throughput drops below threshold for 60+ seconds");
    std::size_t before = sent().size();
    // Clicks the visible switch around the input, found through the input's id.
    ASSERT_TRUE(app.user_click(".settings-switch:has(#notifications-slow-download)"));
    ASSERT_TRUE(app.run("const el = document.getElementById('threshold-download-mbps');\n"
                        "el.value = '25';\n"
                        "el.dispatchEvent(new Event('change', { bubbles: true }));"));
    // The switch and the threshold change one after the other, so a push may hold the switch on
    // with the old 10 Mbps. The wait looks for one push that has both new values.
    auto slow = app.wait_for("(window.__sentCommands || []).filter((c) => c.command === 'set_collector_notifications')"
                             ".some((c) => { const n = JSON.parse(c.args.configJson); return n.downloadSlow && n.downloadMbps === 25; })");
    ASSERT_TRUE(slow && *slow == true) << "the slow-download alert never reached the collector";
    EXPECT_GT(sent().size(), before);
    EXPECT_EQ(read_settings(app)["notifications"]["download"]["slow"], true);
    EXPECT_EQ(read_settings(app)["notifications"]["thresholds"]["downloadMbps"], 25);

    // Weather impact: with notifications allowed while the window is in front, a change of the
    // weather's risk notifies; switched off, the next change does not.
    ASSERT_TRUE(app.user_click(".settings-switch:has(#notifications-only-inactive)"));
    auto front = app.wait_for("document.getElementById('notifications-only-inactive').checked === false");
    ASSERT_TRUE(front && *front == true);
    // Emits one risk event for each level passed in, in order.
    const char* kRisk = "const { eventBus } = await import('/js/core/event-bus.js');\n"
                        "for (const level of args) eventBus.emit('weather:risk', { level });";
    // Two different levels guarantee a change, whatever risk the page held before.
    ASSERT_TRUE(app.run(kRisk, json::array({"warning", "danger"})));
    auto notified = app.wait_for("(window.__sentCommands || []).some((c) => c.command === 'plugin:notification|notify')");
    ASSERT_TRUE(notified && *notified == true) << "a change of the weather's risk did not notify";
    ASSERT_TRUE(app.user_click(".settings-switch:has(#notifications-weather)"));
    auto weather_off = app.wait_for("document.getElementById('notifications-weather').checked === false");
    ASSERT_TRUE(weather_off && *weather_off == true);
    // The checkbox changes before the file is written, so the file is polled, up to 50 times 100
    // ms, or about five seconds.
    for (int i = 0; i < 50 && read_settings(app)["notifications"]["weather"]["impact"] != false; ++i)
        (void)app.run("await new Promise((r) => setTimeout(r, 100)); return true;");
    EXPECT_EQ(read_settings(app)["notifications"]["weather"]["impact"], false);
    // Notifications sent so far, including the one just caused; the next two risk changes must not
    // add to it.
    before = app.sent_args("plugin:notification|notify").size();
    // The risk last stood at danger, so going to normal and back makes two real changes. An absent
    // notification gives nothing to wait for, hence the fixed half second before counting.
    ASSERT_TRUE(app.run(kRisk, json::array({"normal", "danger"})));
    (void)app.run("await new Promise((r) => setTimeout(r, 500)); return true;");
    EXPECT_EQ(app.sent_args("plugin:notification|notify").size(), before) << "weather impact notified while switched off";

    // The first switch of the section's first group, which turns all notifications on or off; it
    // is reached by position rather than by an id.
    auto switched = app.user_click("[data-settings-slot=settings-notifications] .settings-group:first-child .settings-row:first-of-type .settings-switch");
    ASSERT_TRUE(switched) << switched.error();
    // Looks for any push with `enabled` false, as the pushes recorded earlier stay in the list.
    auto off = app.wait_for("(window.__sentCommands || []).filter((c) => c.command === 'set_collector_notifications')"
                            ".some((c) => JSON.parse(c.args.configJson).enabled === false)");
    EXPECT_TRUE(off && *off == true) << "switching notifications off was not sent";
    EXPECT_EQ(read_settings(app)["notifications"]["enabled"], false);
    // With notifications off the page raises nothing of its own either.
    auto raised = app.run("return await (await import('/js/features/notifications/index.js')).notifySessionFinished({ name: 'x' });");
    // The call goes straight to the page's own notification module, past the collector, and its
    // answer of false says that nothing was raised.
    EXPECT_EQ(*raised, false);
    app.keep_screenshots("notification-settings");
}
