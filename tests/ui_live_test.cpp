// The live view in the real program, fed by the loopback dish and router through the collector
// and the telemetry feed: health score and label, health bar pills and restriction texts, the
// speed-test button with and without a router and its result banner, and the obstruction dialog
// of a known sky map. The page's own start-up shows the view when it is there; otherwise the
// test mounts the strip and the view and starts the feed the way start-up does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <regex>
#include <thread>
#include <vector>

#include "store/batch.hpp"
#include "support/store_fixture.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::device_fixture;
using testsupport::show_view;
using testsupport::UiApp;

bool wait_requests(fakes::DeviceServer& device, const std::string& command, std::size_t count, int timeout_ms = 20000) {
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        if (device.request_count(command) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string answer(const json& value) { return value.dump(); }

// The fixture's status with the given link figures and a health bar worth reading.
json dish_status(double latency_ms, double drop_fraction) {
    json status = device_fixture("dish", "get_status");
    auto& s = status["dishGetStatus"];
    s["popPingLatencyMs"] = latency_ms;
    s["popPingDropRate"] = drop_fraction;
    // A rev4 dish: its CADY flag reads false and is not shown.
    s["readyStates"] = {{"cady", false}, {"scp", true}, {"l1l2", true}, {"xphy", true}, {"aap", true}, {"rf", false}};
    s["disablementCode"] = "NO_ACTIVE_ACCOUNT";
    s["dlBandwidthRestrictedReason"] = "POLICY_LIMIT";
    s["ulBandwidthRestrictedReason"] = "NO_LIMIT";
    s["obstructionStats"] = {{"fractionObstructed", 0.034}, {"validS", 3725}, {"timeObstructed", 42},
                             {"patchesValid", 2876}, {"currentlyObstructed", true}};
    s["alignmentStats"] = {{"hasActuators", "HAS_ACTUATORS_NO"},
                           {"boresightAzimuthDeg", 359.0},
                           {"desiredBoresightAzimuthDeg", 1.0},
                           {"boresightElevationDeg", 10.0},
                           {"desiredBoresightElevationDeg", 4.0},
                           {"tiltAngleDeg", 12.5},
                           {"attitudeEstimationState", "FILTER_CONVERGED"}};
    s["initializationDurationSeconds"] = {{"rfReady", 12}, {"stableConnection", 95}, {"gpsValid", 0}};
    return status;
}

// A 40 x 40 sky map of known make-up: 1200 clear, 150 partial, 100 obstructed, 150 unmapped.
json obstruction_map() {
    json snr = json::array();
    for (int i = 0; i < 1600; ++i) {
        if (i < 1200) snr.push_back(i % 2 ? 0.75 : 1.0);
        else if (i < 1350) snr.push_back(0.5);
        else if (i < 1450) snr.push_back(i == 1400 ? 0.0 : 0.25);
        else snr.push_back(-1.0);
    }
    return {{"apiVersion", "25"},
            {"dishGetObstructionMap",
             {{"numRows", 40}, {"numCols", 40}, {"snr", snr}, {"minElevationDeg", 25.0}, {"maxThetaDeg", 65.0}}}};
}

// The strip and the live view without the page's start-up: the shared cards, the view's template,
// the feed, the charts and the router check of the splash.
const char* kMountLiveView = R"JS(
  const { initI18n, translatePage } = await import('/js/core/i18n.js');
  await initI18n('en');
  const config = await import('/js/core/config.js');
  await config.loadConfig();
  if (args[0]) await config.setNetworkSettings({ routerAbsent: true });
  for (const css of ['theme', 'foundation', 'components', 'charts', 'live']) {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = `css/${css}.css`;
    document.head.append(link);
  }
  const { BaseComponent } = await import('/js/core/base-component.js');
  const { appState } = await import('/js/core/state-store.js');
  BaseComponent.state = appState;
  (await import('/js/components/shared-elements.js')).registerSharedElements();
  document.body.style.margin = '0';
  document.body.innerHTML = `
    <div id="action-banner" role="status" hidden><span id="action-banner-text"></span>
      <button type="button" id="action-banner-dismiss">×</button></div>
    <div style="display:flex;height:100vh;background:var(--color-bg-primary)">
      <aside style="width:200px;flex:none;overflow:auto;padding:8px;display:flex;flex-direction:column;gap:8px">
        <div id="strip-terminal-name"></div>
        <metric-card id="strip-download" label="Download" colour="cyan" unit="Mbps" max="300"></metric-card>
        <metric-card id="strip-upload" label="Upload" colour="cyan" unit="Mbps" max="40"></metric-card>
        <metric-card id="strip-latency" label="Latency" colour="yellow" peak-glyph="▼" unit="ms" max="100" value="0"></metric-card>
        <metric-card id="strip-droprate" label="Drop Rate" colour="green" unit="%" max="10" value="0.00"></metric-card>
        <power-card id="strip-power" label="Power" max="150"></power-card>
        <metric-card id="strip-satellites" label="Satellites" colour="cyan" max="30"></metric-card>
        <obstruction-card id="strip-obstruction" label="Obstruction"></obstruction-card>
        <strip-footer id="strip-footer"></strip-footer>
      </aside>
      <div id="view-live" style="flex:1;min-width:0;height:100vh"></div>
    </div>`;
  const { loadTemplate, createTemplateFragment } = await import('/js/core/template-loader.js');
  document.getElementById('view-live').append(createTemplateFragment(await loadTemplate('views/live')));
  translatePage(document.body);
  (await import('/js/core/a11y.js')).initAnnouncer();
  (await import('/js/core/action-banner.js')).initActionBanner();
  window.__liveLog = [];
  const feed = await import('/js/features/feed/telemetry-feed.js');
  feed.installTelemetryFeed((await import('/js/app/feed-deps.js')).telemetryFeedDeps());
  const live = await import('/js/panels/live/view.js');
  const bridge = await import('/js/core/bridge.js');
  const charts = await import('/js/charts/index.js');
  charts.initLiveChartsView(document.getElementById('charts-container'));
  await live.initLiveView({ addLog: (level, message) => window.__liveLog.push({ level, message }) });
  live.setSpeedTestAvailable(args[0] ? false : await bridge.isRouterReachable().catch(() => false));
  await feed.resetDeviceChannels();
  await feed.startTelemetryFeed();
  return true;
)JS";

// The live view on screen: through the page's start-up (and its splash) when the page has one,
// else mounted by the test. `no_router` takes the splash's "Continue Without Router".
Result<json> show_live_view(UiApp& app, bool no_router) {
    auto page = app.run("return document.querySelector('view-panel#view-live') !== null;");
    if (!page) return page;
    if (*page == false) return app.run(kMountLiveView, json::array({no_router}));
    auto outcome = app.wait_for("document.querySelector('app-splash')?.dataset.outcome");
    if (!outcome) return outcome;
    if (outcome->is_string()) {
        auto clicked = app.click(no_router ? "app-splash [data-ref=without-router]" : "app-splash [data-ref=enter]");
        if (!clicked) return fail(clicked.error());
    }
    return app.wait_for("!document.querySelector('app-splash') && document.getElementById('health-score') !== null");
}

// The live view's own log lines (the page's activity log when there is one).
Result<json> log_messages(UiApp& app) {
    return app.run("if (window.__liveLog) return window.__liveLog.map((e) => e.message);\n"
                   "const { getLogs } = await import('/js/core/activity-log.js');\n"
                   "return getLogs().map((e) => e.message);");
}

Result<json> texts(UiApp& app, const std::string& selector) {
    return app.run("return [...document.querySelectorAll(args[0])].map((el) => el.textContent.trim());",
                   json::array({selector}));
}

Result<json> attribute(UiApp& app, const std::string& selector, const std::string& name) {
    return app.run("const el = document.querySelector(args[0]); return el ? el.getAttribute(args[1]) : null;",
                   json::array({selector, name}));
}

// A dish whose five charted figures move from one answer to the next, so that every chart draws
// a curve: a flat line moved by a pixel looks nearly the same. Each figure's highest value comes
// round every six answers, so a chart holding ten samples keeps the same axis top.
void vary_charted_figures(fakes::DeviceServer& dish) {
    struct Figures {
        double latency, drop, download_mbps, upload_mbps, power;
    };
    const Figures turns[] = {{32, 0.0, 90, 8, 44},   {48, 0.01, 140, 14, 52}, {40, 0.004, 110, 5, 47},
                             {57, 0.02, 60, 11, 58}, {36, 0.0, 130, 16, 41},  {52, 0.012, 100, 9, 55}};
    std::vector<std::string> statuses, histories;
    for (const Figures& f : turns) {
        json status = dish_status(f.latency, f.drop);
        status["dishGetStatus"]["downlinkThroughputBps"] = f.download_mbps * 1e6;
        status["dishGetStatus"]["uplinkThroughputBps"] = f.upload_mbps * 1e6;
        statuses.push_back(answer(status));
        // The present power is the history's entry at its `current` index: all three are it.
        json history = device_fixture("dish", "get_history");
        history["dishGetHistory"]["powerIn"] = {f.power, f.power, f.power};
        histories.push_back(answer(history));
    }
    dish.set_behaviour("get_status", fakes::Behaviour::in_turn(std::move(statuses)));
    dish.set_behaviour("get_history", fakes::Behaviour::in_turn(std::move(histories)));
}

// The program with a dish (steady at 40 ms and no drops, or with `moving` figures) and the live
// view on screen, the live charts' module at window.__lc for the charts' probes.
Result<std::unique_ptr<UiApp>> start_with_live_charts(bool moving = false) {
    auto started = UiApp::start();
    if (!started) return started;
    UiApp& app = **started;
    if (moving) vary_charted_figures(*app.dish());
    else app.dish()->set_behaviour("get_status", fakes::Behaviour::answer_json(answer(dish_status(40.0, 0.0))));
    auto shown = show_live_view(app, false);
    if (!shown) return fail(shown.error());
    if (*shown != true) return fail("the live view never showed");
    auto probe = app.run("window.__lc = await import('/js/charts/live-charts.js'); return true;");
    if (!probe) return fail(probe.error());
    return started;
}

}  // namespace

TEST(UiLive, HealthBarSpeedTestAndObstructionDialog) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    app.dish()->set_behaviour("get_status", fakes::Behaviour::answer_json(answer(dish_status(150.0, 0.05))));
    app.dish()->set_behaviour("dish_get_obstruction_map", fakes::Behaviour::answer_json(answer(obstruction_map())));
    app.router()->set_behaviour("start_speedtest",
                                fakes::Behaviour::answer_json(R"({"apiVersion":"25","startSpeedtest":{}})"));
    auto shown = show_live_view(app, false);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(*shown, true) << "the live view never showed";

    // Latency 150 ms and 5 % drops: 100 - 30 - 40.
    auto score = app.wait_for("document.getElementById('health-score').textContent === '30'");
    ASSERT_TRUE(score) << score.error();
    EXPECT_EQ(*score, true) << *app.text("#health-score");
    EXPECT_EQ(*app.text("#health-label"), "Poor");
    EXPECT_EQ(*attribute(app, "#health-indicator", "data-level"), "error");
    EXPECT_EQ(*app.text("#health-detail"), "Stable for 1d 0h");

    // Ready states as pills (the rev4 dish's false CADY is dropped), restriction reasons.
    EXPECT_EQ(*texts(app, "#subsystem-pills .hb-pill"), (json{"SCP", "L1L2", "XPHY", "AAP", "RF"}));
    EXPECT_EQ(*texts(app, "#subsystem-pills .hb-pill[data-level=error]"), (json{"RF"}));
    EXPECT_EQ(*attribute(app, ".hb-pill[data-key=scp]", "title"), "System Control Processor — main SoC readiness");
    EXPECT_EQ(*app.run("return document.getElementById('disablement-status').hidden;"), false);
    EXPECT_EQ(*app.text("#disablement-text"), "No active account");
    EXPECT_EQ(*app.text("#bw-down-status"), "POLICY_LIMIT");
    EXPECT_EQ(*attribute(app, "#bw-down-status", "data-level"), "warning");
    EXPECT_EQ(*app.text("#bw-up-status"), "Unrestricted");
    EXPECT_EQ(*attribute(app, "#bw-up-status", "data-level"), "success");
    EXPECT_EQ(*app.text("#eth-speed-status"), "1000 Mbps");
    EXPECT_EQ(*app.text("#actuator-status"), "—");

    // The strip: drop rate above 0.5 % in red, obstruction graded.
    EXPECT_EQ(*attribute(app, "#strip-droprate", "colour"), "red");
    EXPECT_EQ(*attribute(app, "#strip-droprate", "value"), "5.00");
    EXPECT_EQ(*attribute(app, "#strip-latency", "value"), "150");

    // Latency 60 ms and 0.5 % drops: 100 - 5 - 5.
    app.dish()->set_behaviour("get_status", fakes::Behaviour::answer_json(answer(dish_status(60.0, 0.005))));
    score = app.wait_for("document.getElementById('health-score').textContent === '90'");
    ASSERT_TRUE(score) << score.error();
    EXPECT_EQ(*score, true) << *app.text("#health-score");
    EXPECT_EQ(*app.text("#health-label"), "Excellent");
    EXPECT_EQ(*attribute(app, "#health-indicator", "data-level"), "success");
    app.keep_screenshot("live-view");

    // The router runs a speed test: the button waits, the collector reports the result.
    auto enabled = app.wait_for("!document.getElementById('btn-speedtest-live').disabled");
    ASSERT_TRUE(enabled) << enabled.error();
    ASSERT_EQ(*enabled, true);
    const std::size_t polled = app.router()->request_count("get_speedtest_status");
    json running = device_fixture("router", "get_speedtest_status");
    running["getSpeedtestStatus"]["status"] = {{"running", true}, {"id", 18}};
    app.router()->set_behaviour("get_speedtest_status", fakes::Behaviour::answer_json(answer(running)));
    ASSERT_TRUE(app.click("#btn-speedtest-live"));
    auto testing = app.wait_for("document.getElementById('btn-speedtest-live').disabled && "
                                 "document.querySelector('#btn-speedtest-live .live-btn-text').textContent === 'Testing...'");
    ASSERT_TRUE(testing) << testing.error();
    EXPECT_EQ(*testing, true);
    EXPECT_EQ(*app.text("#action-banner-text"), "Speed test started");
    ASSERT_TRUE(wait_requests(*app.router(), "start_speedtest", 1));
    ASSERT_TRUE(wait_requests(*app.router(), "get_speedtest_status", polled + 1)) << "the collector never looked";
    json finished = device_fixture("router", "get_speedtest_status");
    finished["getSpeedtestStatus"]["status"]["id"] = 18;
    app.router()->set_behaviour("get_speedtest_status", fakes::Behaviour::answer_json(answer(finished)));
    // Averages of the router's samples; the latency is the dish's present one.
    auto banner = app.wait_for("document.getElementById('action-banner-text').textContent.startsWith('Speed test:')",
                           30000);
    ASSERT_TRUE(banner) << banner.error();
    EXPECT_EQ(*app.text("#action-banner-text"), "Speed test: 168.6↓ 21.3↑ Mbps, 60ms");
    EXPECT_EQ(*attribute(app, "#action-banner", "class"), "banner-success");
    EXPECT_EQ(*app.run("return document.getElementById('btn-speedtest-live').disabled;"), false);
    auto logged = log_messages(app);
    ASSERT_TRUE(logged) << logged.error();
    EXPECT_NE(std::find(logged->begin(), logged->end(), "Speed test: 168.6↓ 21.3↑ Mbps, 60ms"), logged->end()) << *logged;

    // The obstruction dialog opens from the strip card and reads the dish's sky map.
    ASSERT_TRUE(app.click("#strip-obstruction [data-ref=card-wrapper]"));
    auto opened = app.wait_for("(() => { const m = document.getElementById('obstruction-modal');"
                                " return m && !m.hidden && document.getElementById('obs-modal-count-clear').textContent === '1,200'; })()");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, true) << *app.text("#obs-modal-count-clear");
    EXPECT_EQ(*texts(app, "#obs-modal-count-clear, #obs-modal-count-partial, #obs-modal-count-obstructed, #obs-modal-count-unmapped"),
              (json{"1,200", "150", "100", "150"}));
    EXPECT_EQ(*texts(app, "#obs-modal-snr-mean, #obs-modal-snr-min, #obs-modal-snr-max"),
              (json{"0.793", "0.000", "1.000"}));
    auto widths = app.run("return [...document.querySelectorAll('#obs-modal-coverage-bar .obs-cov')].map((el) => el.style.width);");
    EXPECT_EQ(*widths, (json{"75%", "9.4%", "6.3%", "9.4%"}));
    EXPECT_EQ(*app.text("#obs-modal-percent"), "3.4%");
    EXPECT_EQ(*app.text("#obs-modal-quality"), "Good");
    EXPECT_EQ(*app.text("#obs-modal-impact"), "Minor drops possible");
    EXPECT_EQ(*app.text("#obs-modal-live-text"), "Currently Obstructed");
    EXPECT_EQ(*app.text("#obs-modal-azimuth-delta"), "Δ2.0°");
    EXPECT_EQ(*attribute(app, "#obs-modal-azimuth-delta", "data-level"), "success");
    EXPECT_EQ(*app.text("#obs-modal-elevation-delta"), "Δ6.0°");
    EXPECT_EQ(*attribute(app, "#obs-modal-elevation-delta", "data-level"), "error");
    EXPECT_EQ(*app.text("#obs-modal-attitude"), "Converged");
    EXPECT_EQ(*app.text("#obs-modal-valid-s"), "1h 2m");
    EXPECT_EQ(*app.text("#obs-modal-min-elevation"), "25.0°");
    EXPECT_EQ(*texts(app, "#obs-modal-boot-tiles .obs-boot-tile"), (json{"12sRF Ready", "1m 35sStable Connection"}));
    EXPECT_EQ(*app.text("#obs-modal-boot-summary"), "Stable connection in 1m 35s");
    // The heat map drew the clear cells opaque and left the unmapped ones (the last rows) clear.
    auto pixels = app.run("const c = document.getElementById('obs-modal-heatmap').getContext('2d');\n"
                          "return [c.getImageData(140, 30, 1, 1).data[3], c.getImageData(140, 272, 1, 1).data[3]];");
    EXPECT_EQ(*pixels, (json{255, 0}));
    app.keep_screenshot("obstruction-dialog");

    auto closed = app.run("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));\n"
                          "return document.getElementById('obstruction-modal').hidden;");
    EXPECT_EQ(*closed, true);
}

TEST(UiLive, WithoutRouterSpeedTestIsUnavailable) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    app.router()->stop();
    auto shown = show_live_view(app, true);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(*shown, true);
    auto sampled = app.wait_for("document.getElementById('health-score').textContent !== '--'");
    ASSERT_TRUE(sampled) << sampled.error();
    ASSERT_EQ(*sampled, true);
    EXPECT_EQ(*app.run("return document.getElementById('btn-speedtest-live').disabled;"), true);
    EXPECT_EQ(*attribute(app, "#btn-speedtest-live", "title"), "Speed test unavailable — Starlink router not found");

    // Asked directly, the unreachable router stops the test before any request.
    auto skipped = app.run("const live = await import('/js/panels/live/view.js');\n"
                           "await live.onSpeedTest();\n"
                           "return document.getElementById('action-banner-text').textContent;");
    ASSERT_TRUE(skipped) << skipped.error();
    EXPECT_EQ(*skipped, "Speed test skipped — Starlink router not reachable");
    EXPECT_EQ(*attribute(app, "#action-banner", "class"), "banner-error");
    EXPECT_EQ(*app.run("return document.getElementById('btn-speedtest-live').disabled;"), true);
}

// The live charts stream only while their view is seen, all five on one shared clock and never
// on frame loops or data timers of their own: switched away, the clock stops while the samples
// still gather; shown again, it runs, the charts scroll and draw the samples of the meantime.
TEST(UiLive, ChartsPauseWhileHiddenAndCatchUp) {
    auto started = start_with_live_charts();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;

    // What the five streaming charts are doing: timers running, the newest point drawn and kept,
    // and how many drawn and kept points are newer than `args[0]`.
    auto status = [&](double since = 0) {
        return app.run("const charts = Object.values(window.__lc.getLiveCharts());\n"
                       "const ring = window.__lc.getLiveRing('download');\n"
                       "const drawn = charts[0]?.data.datasets[0].data ?? [];\n"
                       "return {\n"
                       "  frames: charts.filter((c) => c.scales.x.$realtime.frameRequestID).length,\n"
                       "  timers: charts.filter((c) => c.scales.x.$realtime.refreshTimerID).length,\n"
                       "  clock: window.__lc.liveStreamClock(),\n"
                       "  head: charts[0]?.scales.x.max ?? 0,\n"
                       "  drawnLast: drawn.at(-1)?.x ?? 0,\n"
                       "  ringLast: ring.at(-1)?.x ?? 0,\n"
                       "  drawnNewer: drawn.filter((p) => p.x > args[0]).length,\n"
                       "  ringNewer: ring.filter((p) => p.x > args[0]).length,\n"
                       "};",
                       json::array({since}));
    };
    const std::string all_running =
        "(() => { const c = Object.values(window.__lc.getLiveCharts()); const k = window.__lc.liveStreamClock();"
        " return c.length === 5 && k.charts === 5 && k.ticking && "
        "c.every((x) => !x.scales.x.$realtime.frameRequestID && !x.scales.x.$realtime.refreshTimerID && "
        "x.data.datasets[0].data.length >= 2); })()";
    auto streaming = app.wait_for(all_running);
    ASSERT_TRUE(streaming) << streaming.error();
    ASSERT_EQ(*streaming, true) << status()->dump();

    // Shown, the charts scroll: the visible window moves on with the clock.
    auto first = status();
    ASSERT_TRUE(first) << first.error();
    auto scrolled = app.wait_for("Object.values(window.__lc.getLiveCharts())[0].scales.x.max > " +
                                      std::to_string(static_cast<long long>((*first)["head"].get<double>())));
    ASSERT_TRUE(scrolled) << scrolled.error();
    ASSERT_EQ(*scrolled, true) << status()->dump();

    // Another view: the clock stops, with no chart on it.
    auto paused = show_view(app, "alerts",
                            "window.__lc.liveStreamClock().charts === 0 && !window.__lc.liveStreamClock().ticking && "
                            "Object.values(window.__lc.getLiveCharts()).every((x) => !x.scales.x.$realtime.frameRequestID && "
                            "!x.scales.x.$realtime.refreshTimerID)");
    ASSERT_TRUE(paused) << paused.error();
    ASSERT_EQ(*paused, true) << status()->dump();
    auto before = status();
    ASSERT_TRUE(before) << before.error();
    const double hidden_at = (*before)["drawnLast"].get<double>();

    // Samples keep arriving into the ring while nothing is drawn; the timers stay off.
    auto gathered = app.wait_for("window.__lc.getLiveRing('download').filter((p) => p.x > " +
                                      std::to_string(static_cast<long long>(hidden_at)) + ").length >= 3");
    ASSERT_TRUE(gathered) << gathered.error();
    ASSERT_EQ(*gathered, true) << status(hidden_at)->dump();
    auto hidden = status(hidden_at);
    ASSERT_TRUE(hidden) << hidden.error();
    EXPECT_EQ((*hidden)["frames"], 0);
    EXPECT_EQ((*hidden)["timers"], 0);
    EXPECT_EQ((*hidden)["clock"]["ticking"], false);
    EXPECT_EQ((*hidden)["head"], (*before)["head"]) << "a hidden chart still scrolled";
    EXPECT_EQ((*hidden)["drawnNewer"], 0) << hidden->dump();
    EXPECT_GE((*hidden)["ringNewer"].get<int>(), 3) << hidden->dump();

    // Back to the live view: running again, with the samples of the meantime drawn.
    auto resumed = show_view(app, "live", all_running);
    ASSERT_TRUE(resumed) << resumed.error();
    ASSERT_EQ(*resumed, true) << status()->dump();
    auto after = status(hidden_at);
    ASSERT_TRUE(after) << after.error();
    EXPECT_GE((*after)["drawnNewer"].get<int>(), (*hidden)["ringNewer"].get<int>()) << after->dump();
    EXPECT_GE((*after)["drawnLast"].get<double>(), (*hidden)["ringLast"].get<double>()) << after->dump();
}

// A streaming chart moves its picture by whole device pixels and draws only the strips that
// change (what comes into view; the end of the curve a new sample bends; the start of it where
// the oldest sample left): the picture must be the one a full draw gives at the same time.
// The rasteriser may shade an anti-aliased edge pixel a little differently when drawing a strip,
// so the check is that the moved picture is nearly the full draw: its differences from it are a
// small fraction of those between the full draw and the picture before the move (one to three
// pixels away), which is what a picture moved by a pixel too many or too few would show. With
// moving figures a one-pixel move of a flat curve leaves that fraction near a sixteenth, and a
// stretch of stale curve beside an edge shows as about a third.
TEST(UiLive, ChartsScrolledBetweenSamplesMatchAFullDraw) {
    auto started = start_with_live_charts(true);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto filled = app.wait_for("(() => { const c = Object.values(window.__lc.getLiveCharts());"
                               " return c.length === 5 && c.every((x) => x.data.datasets[0].data.length >= 10); })()");
    ASSERT_TRUE(filled) << filled.error();
    ASSERT_EQ(*filled, true) << "the charts never had ten points";

    // Each chart laid out afresh, then moved on by `args[0]` device pixels and a fraction (the
    // fraction waits for the next step), with a sample a second after the newest appended when
    // `args[1]` and the oldest dropped when `args[2]` (as the feed does); its picture then, and
    // after a full draw at that time.
    const std::string compare = R"JS(
      const report = [];
      for (const chart of Object.values(window.__lc.getLiveCharts())) {
        const { ctx, canvas } = chart;
        const realtime = chart.scales.x.$realtime;
        const { duration } = chart.options.scales.x.realtime;
        const picture = () => ctx.getImageData(0, 0, canvas.width, canvas.height).data;
        const data = chart.data.datasets[0].data;
        const samples = data.slice();
        chart.$stale = true;
        window.__lc.advanceLiveChart(chart, Date.now());
        const before = picture();
        const head = realtime.head;
        const pixelMs = duration / (chart.scales.x.width * chart.currentDevicePixelRatio);
        let moves = 0;
        const drawImage = ctx.drawImage;
        ctx.drawImage = function (source, ...rest) {
          if (source === canvas) moves += 1;
          return drawImage.call(this, source, ...rest);
        };
        const at = head + (args[0] + 0.4) * pixelMs;
        if (args[1]) {
          data.push({ x: Math.max(at, data.at(-1).x + 1000), y: 0 });
          chart.$appended = 1;
        }
        if (args[2]) {
          data.splice(0, 1);
          chart.$dropped = 1;
        }
        window.__lc.advanceLiveChart(chart, at);
        ctx.drawImage = drawImage;
        const scrolled = picture();
        chart.render();
        const full = picture();
        const difference = (a, b) => {
          let sum = 0;
          for (let i = 0; i < a.length; i += 1) sum += Math.abs(a[i] - b[i]);
          return sum;
        };
        report.push({
          key: chart.$series.key, moves, pixels: Math.round((realtime.head - head) / pixelMs),
          fromFull: difference(scrolled, full), beforeFromFull: difference(before, full),
        });
        // The feed's own samples again: a sample made up here, left in, would be followed by
        // the feed's next ones stamped before it, and the next comparison would draw a curve
        // that runs backwards.
        data.splice(0, data.length, ...samples);
        chart.$stale = true;
      }
      return report;
    )JS";
    for (const std::string range : {"15", "2"}) {
        ASSERT_TRUE(app.click("#live-time-range .live-range-btn[data-range=\"" + range + "\"]"));
        struct Step {
            int pixels;
            bool append, drop;
        };
        for (const Step step : {Step{1, false, false}, Step{3, false, false}, Step{1, true, false}, Step{3, true, true}}) {
            const int pixels = step.pixels;
            auto report = app.run(compare, json::array({pixels, step.append, step.drop}));
            ASSERT_TRUE(report) << report.error();
            ASSERT_EQ(report->size(), 5u) << report->dump();
            for (const auto& chart : *report) {
                SCOPED_TRACE(range + " min, " + std::to_string(pixels) + " px" + (step.append ? ", a sample" : "") +
                             (step.drop ? ", the oldest dropped" : "") + ": " + chart.dump());
                EXPECT_EQ(chart["moves"], 1) << "the picture was drawn afresh instead of moved";
                EXPECT_EQ(chart["pixels"], pixels);
                EXPECT_GT(chart["beforeFromFull"].get<double>(), 0) << "the picture did not change";
                EXPECT_LT(chart["fromFull"].get<double>() * 8, chart["beforeFromFull"].get<double>());
            }
        }
    }
}

// A dish that stops answering (its requests hang until their time-out): after three poll
// intervals without an answer the strip's figures are dimmed with their age and the "LIVE"
// badge turns grey, long before the time-outs declare the dish offline; its next answer makes
// them live again.
TEST(UiLive, ADishThatStopsAnsweringIsDimmedWithItsAgeUntilItAnswersAgain) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    ASSERT_TRUE(app.enter_dashboard());
    auto live = app.wait_for("document.getElementById('health-score')?.textContent !== '--'");
    ASSERT_TRUE(live) << live.error();
    constexpr const char* kLook = R"JS((() => {
        const strip = document.getElementById('telemetry-strip');
        return { stale: strip.classList.contains('is-stale'),
                 badge: document.getElementById('live-indicator').classList.contains('is-stale'),
                 age: document.getElementById('strip-stale-age').hidden ? null
                      : document.getElementById('strip-stale-age').textContent,
                 download: getComputedStyle(document.getElementById('strip-download')).opacity,
                 chart: getComputedStyle(document.getElementById('live-chart-download-value')).opacity,
                 location: getComputedStyle(document.getElementById('strip-location')).opacity }; })())JS";
    auto before = app.run(std::string("return ") + kLook + ";");
    ASSERT_TRUE(before) << before.error();
    EXPECT_EQ(*before, (json{{"stale", false}, {"badge", false}, {"age", nullptr}, {"download", "1"}, {"chart", "1"},
                             {"location", "1"}}));

    app.dish()->set_behaviour("get_status", fakes::Behaviour::silent());
    auto dimmed = app.wait_for(std::string("(() => { const l = ") + kLook + "; return l.stale && l.age && l; })()");
    ASSERT_TRUE(dimmed) << dimmed.error();
    ASSERT_TRUE(dimmed->is_object()) << *dimmed;
    EXPECT_EQ((*dimmed)["badge"], true);
    EXPECT_EQ((*dimmed)["download"], "0.4");
    EXPECT_EQ((*dimmed)["chart"], "0.4");
    EXPECT_EQ((*dimmed)["location"], "1") << "the position does not come from the dish's answers";
    EXPECT_TRUE(std::regex_match((*dimmed)["age"].get<std::string>(), std::regex("No answer for [0-9]+ s")))
        << (*dimmed)["age"];
    app.keep_screenshots("live-stale");

    app.dish()->set_behaviour("get_status", fakes::Behaviour{});
    auto back = app.wait_for(std::string("(() => { const l = ") + kLook + "; return !l.stale && !l.badge && !l.age; })()");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, true);
}

// A restart: the store holds the dish's last minutes, the dish's own history ring only its last
// seconds. The default 15-minute charts show the stored minutes from the start, without a
// switch of range.
TEST(UiLive, ChartsShowTheStoredLastMinutesAfterARestart) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    json samples = json::array();
    for (int i = 3; i <= 72; ++i)  // every 10 s from 12 minutes to 30 s ago
        samples.push_back({{"timestamp", now - i * 10'000}, {"download", 123.5}, {"upload", 12.5},
                           {"latency", 30.0}, {"dropRate", 0.25}, {"power", 45.0}});
    testsupport::UiAppOptions options;
    bool seeded = false;
    options.prepare_data = [&](const std::filesystem::path& dir) {
        auto db = testsupport::fresh_db(dir / "quilm.db", true);
        if (!db) return;
        auto inserted = store::insert_telemetry_batch(*db, "ut01000000-00000000-00f1ac3e", samples.dump());
        seeded = inserted && *inserted == samples.size();
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    ASSERT_TRUE(seeded);
    ASSERT_TRUE(app.enter_dashboard());
    auto filled = app.wait_for(R"JS((async () => {
        const charts = await import('/js/charts/live-charts.js');
        const drawn = charts.getLiveCharts().download?.data.datasets[0].data ?? [];
        const stored = drawn.filter((p) => p.y === 123.5);
        return stored.length >= 40 && { mode: charts.getLiveChartMode(), range: charts.getLiveTimeRange(),
                                         stored: stored.length, oldest: stored[0].x };
    })())JS");
    ASSERT_TRUE(filled) << filled.error();
    ASSERT_TRUE(filled->is_object()) << "the 15-minute charts never showed the stored minutes";
    EXPECT_EQ((*filled)["mode"], "stream");
    EXPECT_EQ((*filled)["range"], 15);
    EXPECT_EQ((*filled)["stored"], samples.size()) << *filled;
    EXPECT_EQ((*filled)["oldest"], now - 720'000);
    // The dish's answers keep coming after them.
    auto live = app.wait_for(R"JS((async () => {
        const drawn = (await import('/js/charts/live-charts.js')).getLiveCharts().download.data.datasets[0].data;
        return drawn.at(-1).y !== 123.5 && drawn.at(-1).y !== null;
    })())JS");
    ASSERT_TRUE(live) << live.error();
    EXPECT_EQ(*live, true);
}
