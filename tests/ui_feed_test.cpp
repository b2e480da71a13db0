// The telemetry feed and the charts inside the real program, against the loopback dish and a
// real store: collector events reaching LiveTelemetry, the lost/restored banner, a dish switch,
// streaming points and the history backfill, bucketed snapshots and the archive with its zoom.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/ui_app.hpp"

using nlohmann::json;

namespace {

constexpr const char* kFixtureDish = "ut01000000-00000000-00f1ac3e";

// Page set-up shared by both scenarios: translations, components, a dark page with the chart
// container and the archive controls the live view normally carries.
constexpr const char* kPageSetup = R"JS(
  const { initI18n } = await import('/js/core/i18n.js');
  await initI18n('en');
  const { initFoundation } = await import('/js/app/foundation.js');
  initFoundation();
  document.body.style.cssText = 'margin:0;background:#0a0f16;color:#f0f4f8;font-family:sans-serif';
  const wrap = document.createElement('div');
  wrap.style.cssText = 'position:relative;width:760px;padding:12px';
  wrap.innerHTML = '<select id="archive-terminal-select" hidden></select>' +
    '<button id="archive-reset-btn" hidden>Reset</button><span id="live-indicator">LIVE</span>' +
    '<div id="charts-container"></div>';
  document.body.appendChild(wrap);
  const charts = await import('/js/charts/index.js');
  charts.initLiveChartsView(document.getElementById('charts-container'));
  window.__sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  return charts.getLiveChartMode();
)JS";

// A failed screenshot is skipped silently, so pictures have no influence on a test's result.
void save_shot(testsupport::UiApp& app, const std::string& name) {
    const char* dir = std::getenv("QUILM_SHOT_DIR");
    if (!dir) return;
    auto png = app.screenshot_png();
    if (png) std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << *png;
}

}  // namespace

// Follows one program through its stages, where the later ones rely on state the earlier ones left
// behind. The page is set up, a listener is added and the feed is started; then the dish's answers
// are changed from C++ while scripts poll the page for the effect. The sleep helper and the
// collected updates live on window because a script's own constants end with it.
TEST(UiFeed, CollectorEventsReachTelemetryChartsBannerAndDishSwitch) {
    auto started = testsupport::UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto* dish = app.dish();
    ASSERT_NE(dish, nullptr);

    // A ring of four with `current` 1: the oldest value is at index 1.
    dish->set_behaviour("get_history", fakes::Behaviour::answer_json(R"({"dishGetHistory":{
        "current":"1",
        "downlinkThroughputBps":[4000000,1000000,2000000,3000000],
        "uplinkThroughputBps":[400000,100000,200000,300000],
        "popPingLatencyMs":[40,10,20,30],
        "popPingDropRate":[0,0,0,0.5],
        "powerIn":[40,10,20,30]}})"));

    // Defines __sleep and the chart container used by the scripts below, so it has to run first.
    // The charts are in stream mode before the feed has been started.
    auto mode = app.run(kPageSetup);
    ASSERT_TRUE(mode) << mode.error();
    EXPECT_EQ(*mode, "stream");

    // Listeners are in place before the collector starts; the first dish event arrives as text.
    auto start = app.run(R"JS(
        const { eventBus } = await import('/js/core/event-bus.js');
        window.__updates = [];
        eventBus.on('telemetry:update', (t) => window.__updates.push(JSON.parse(JSON.stringify(t))));
        const feed = await import('/js/features/feed/telemetry-feed.js');
        return await feed.startTelemetryFeed();)JS");
    // The listener stores a JSON copy of each update, so later changes to a telemetry object
    // cannot alter what was collected.
    ASSERT_TRUE(start) << start.error();
    EXPECT_EQ(*start, true);

    // Polls for up to 20 seconds. An update counts only when the dish is online and its id is
    // known, so incomplete early ones are passed over. The throw turns a timeout into an error
    // that the ASSERT prints.
    auto first = app.run(R"JS(
        for (let i = 0; i < 200; i += 1) {
          const u = window.__updates.find((x) => x.dishOnline && x.device && x.device.id);
          if (u) return u;
          await window.__sleep(100);
        }
        throw new Error('no dish sample');)JS");
    ASSERT_TRUE(first) << first.error();
    const json& t = *first;
    // The status carries single-precision floats: 125000000.5 and 9000000.25 arrive as whole numbers.
    EXPECT_DOUBLE_EQ(t["download"].get<double>(), 125.0);
    // Single precision has 24 significant bits. Near 9,000,000 neighbouring values are 1 apart and
    // near 125,000,000 they are 8 apart, so the added fractions are lost before the division by a
    // million gives 9 and 125.
    EXPECT_DOUBLE_EQ(t["upload"].get<double>(), 9.0);
    EXPECT_DOUBLE_EQ(t["latency"].get<double>(), 31.5);
    EXPECT_DOUBLE_EQ(t["dropRate"].get<double>(), 0.0);
    // Compared with a number: a JSON string "86400" would not be equal to it, so the feed must
    // have converted the text.
    EXPECT_EQ(t["device"]["uptimeSeconds"], 86400) << "uptime arrives as a 64-bit string";
    EXPECT_EQ(t["device"]["id"], kFixtureDish);
    EXPECT_EQ(t["device"]["softwareVersion"], "2026.10.01");
    EXPECT_EQ(t["countryCode"], "DE");
    EXPECT_EQ(t["satellites"], 13);
    EXPECT_DOUBLE_EQ(t["obstruction"]["fractionObstructed"].get<double>(), 1.25);
    EXPECT_EQ(t["actuatorState"], "UNKNOWN");

    // The dish id was handed to the collector.
    auto handed = app.run(R"JS(
        const bridge = await import('/js/core/bridge.js');
        for (let i = 0; i < 50; i += 1) {
          const s = JSON.parse(await bridge.invoke('get_collector_status'));
          if (s.deviceId) return s;
          await window.__sleep(100);
        }
        return JSON.parse(await bridge.invoke('get_collector_status'));)JS");
    // The status command answers with JSON as text, hence the parse in the script. After about
    // five seconds the script returns the latest status instead of throwing, so a missing id fails
    // with the actual value printed.
    ASSERT_TRUE(handed) << handed.error();
    EXPECT_EQ((*handed)["deviceId"], kFixtureDish);
    EXPECT_EQ((*handed)["running"], true);

    // Streaming points reach the live chart; the backfill puts the rotated ring in front.
    auto points = app.run(R"JS(
        const charts = await import('/js/charts/index.js');
        const data = () => charts.getLiveCharts().download.data.datasets[0].data;
        for (let i = 0; i < 100 && data().filter((p) => p.y !== null).length < 2; i += 1) await window.__sleep(100);
        const pushed = data().filter((p) => p.y !== null).map((p) => p.y);
        const feed = await import('/js/features/feed/telemetry-feed.js');
        const result = await feed.backfillLiveChartsAtStart();
        const ring = charts.getLiveRing('download').filter((p) => p.y !== null);
        const newest = ring[ring.length - 1].x;
        return { pushed, success: result.success, power: result.power, telemetryPower: feed.getTelemetry().power,
                 ring: ring.slice(-4).map((p) => p.y), spacing: ring.slice(-4).map((p) => Math.round((newest - p.x) / 1000)),
                 xType: charts.getLiveCharts().download.options.scales.x.type,
                 label: charts.getLiveCharts().download.canvas.getAttribute('aria-label') };)JS");
    // The streamed values are copied before the backfill runs, because the backfill changes the
    // live data. Null entries are gaps and are filtered out.
    ASSERT_TRUE(points) << points.error();
    // The wait in the script ends after about ten seconds even with fewer points, so the size is
    // checked before the first element is used.
    ASSERT_GE((*points)["pushed"].size(), 2u);
    EXPECT_DOUBLE_EQ((*points)["pushed"][0].get<double>(), 125.0);
    EXPECT_EQ((*points)["success"], true);
    // The power ring is [40, 10, 20, 30] with its oldest value at index 1. Read from there and
    // wrapped round, it is 10, 20, 30, 40. Taking the last array element as it stands would give
    // 30.
    EXPECT_EQ((*points)["power"], 40) << "last rotated powerIn";
    EXPECT_EQ((*points)["telemetryPower"], 40);
    // The newest four are the dish ring, oldest first (the store may hold older seeded rows).
    EXPECT_EQ((*points)["ring"], json::array({1, 2, 3, 4})) << points->dump();
    // The download ring [4, 1, 2, 3] million becomes 1, 2, 3, 4 Mbps in the same way, with samples
    // one second apart. Distances to the newest point are rounded to whole seconds, which absorbs
    // small differences in milliseconds.
    EXPECT_EQ((*points)["spacing"], json::array({3, 2, 1, 0}));
    EXPECT_EQ((*points)["xType"], "realtime");
    EXPECT_TRUE((*points)["label"].get<std::string>().starts_with("Download from ")) << (*points)["label"];

    save_shot(app, "ui-feed-live-charts");

    // The chart dialog enlarges the live download chart with its figures below.
    auto dialog = app.run(R"JS(
        const charts = await import('/js/charts/index.js');
        charts.initCharts();
        const opened = await charts.openChartModal('download', 'live');
        await window.__sleep(300);
        const modal = document.getElementById('chart-modal');
        const big = charts.getChartModalChart();
        const out = { opened, open: modal.isOpen(), title: modal.getAttribute('title'),
                      stats: [...modal.querySelectorAll('.chart-modal-stat-label')].map((n) => n.textContent),
                      current: modal.querySelector('.chart-modal-stat-value').textContent,
                      points: big.data.datasets[0].data.length, streaming: charts.isStreaming(big) };
        return out;)JS");
    ASSERT_TRUE(dialog) << dialog.error();
    EXPECT_EQ((*dialog)["opened"], true);
    EXPECT_EQ((*dialog)["open"], true);
    EXPECT_EQ((*dialog)["title"], "Download (Mbps) · Last 15 minutes");
    EXPECT_EQ((*dialog)["stats"], json::array({"Current", "Min", "Max", "Average"}));
    EXPECT_TRUE((*dialog)["current"].get<std::string>().ends_with(" Mbps")) << (*dialog)["current"];
    // More than two points show that existing data was carried into the dialog, and the streaming
    // check shows that the enlarged chart keeps running.
    EXPECT_GT((*dialog)["points"].get<int>(), 2);
    EXPECT_EQ((*dialog)["streaming"], true);
    save_shot(app, "ui-feed-chart-dialog");
    auto closed = app.run(R"JS(
        const charts = await import('/js/charts/index.js');
        charts.closeChartModal();
        return { open: document.getElementById('chart-modal').isOpen(), chart: charts.getChartModalChart() };)JS");
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_EQ((*closed)["open"], false);
    EXPECT_TRUE((*closed)["chart"].is_null());

    // The dish stops answering: the lost banner, then the restored one once it answers again.
    dish->set_behaviour("get_status", fakes::Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "dish down"));
    // Waits up to 30 seconds. The banner element can exist while hidden or with another message,
    // so visibility and text are both tested before it is read.
    auto lost = app.run(R"JS(
        for (let i = 0; i < 300; i += 1) {
          const b = document.getElementById('offline-banner');
          if (b && !b.hidden && b.textContent.includes('Connection Lost')) return b.querySelector('.offline-banner-text').textContent;
          await window.__sleep(100);
        }
        throw new Error('no lost banner');)JS");
    ASSERT_TRUE(lost) << lost.error();
    EXPECT_EQ(*lost, "Connection Lost — Dish Offline");
    auto offline_points = app.run(R"JS(
        const charts = await import('/js/charts/index.js');
        const feed = await import('/js/features/feed/telemetry-feed.js');
        const data = charts.getLiveCharts().download.data.datasets[0].data;
        return { online: feed.getTelemetry().dishOnline, lastY: data[data.length - 1].y };)JS");
    ASSERT_TRUE(offline_points) << offline_points.error();
    EXPECT_EQ((*offline_points)["online"], false);
    // A null leaves a gap in the line, where a zero would look like a measured speed.
    EXPECT_TRUE((*offline_points)["lastY"].is_null()) << "offline samples break the line";

    // A default behaviour puts the ordinary answer back. This has to come after the offline
    // checks, which depend on the failure.
    dish->set_behaviour("get_status", fakes::Behaviour{});
    auto restored = app.run(R"JS(
        for (let i = 0; i < 300; i += 1) {
          const b = document.getElementById('offline-banner');
          if (b && !b.hidden && b.classList.contains('reconnected')) return b.querySelector('.offline-banner-text').textContent;
          await window.__sleep(100);
        }
        throw new Error('no restored banner');)JS");
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(*restored, "Connection Restored");

    // Another dish answers: the feed switches the collector to it.
    dish->set_behaviour("get_status", fakes::Behaviour::answer_json(
        R"({"dishGetStatus":{"deviceInfo":{"id":"ut-second-dish","hardwareVersion":"mini1_prod1"},"downlinkThroughputBps":"50000000"}})"));
    // The new id reaches the telemetry and the collector separately, so the script waits up to 20
    // seconds until both show it. Checking only one could catch the moment in between.
    auto switched = app.run(R"JS(
        const bridge = await import('/js/core/bridge.js');
        for (let i = 0; i < 200; i += 1) {
          const s = JSON.parse(await bridge.invoke('get_collector_status'));
          const feed = await import('/js/features/feed/telemetry-feed.js');
          const t = feed.getTelemetry();
          if (s.deviceId === 'ut-second-dish' && t.device.id === 'ut-second-dish') {
            return { deviceId: s.deviceId, download: t.download };
          }
          await window.__sleep(100);
        }
        throw new Error('collector not switched');)JS");
    ASSERT_TRUE(switched) << switched.error();
    EXPECT_EQ((*switched)["deviceId"], "ut-second-dish");
    EXPECT_DOUBLE_EQ((*switched)["download"].get<double>(), 50.0);
}

// Works from rows it writes itself and does not start the telemetry feed, so the expected figures
// follow from those rows. One page then goes through the one-hour snapshot, a separate time chart,
// the archive and a stored session.
TEST(UiFeed, SnapshotAndArchiveFromStoreRowsPlainTimeScalesStayPlain) {
    auto started = testsupport::UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;

    // Rows of one dish: every 30 s over the last hour, and every minute three days back.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    // The first loop reaches from 30 seconds to exactly one hour back. Its latency cycles through
    // 20 to 24, which gives a spread between lowest and highest.
    json samples = json::array();
    for (int i = 1; i <= 120; ++i)
        samples.push_back({{"timestamp", now - i * 30'000}, {"download", 100.0 + i}, {"upload", 10.0},
                           {"latency", 20 + i % 5}, {"dropRate", 0.1}, {"power", 45.0}});
    // Sixty rows forward from three days ago (259,200,000 ms) cover one hour. They have no upload,
    // drop rate or power, so the insert also has to accept rows with missing fields.
    for (int i = 0; i < 60; ++i)
        samples.push_back({{"timestamp", now - 3 * 86'400'000LL + i * 60'000}, {"download", 80.0}, {"latency", 30.0}});
    auto inserted = app.invoke("insert_telemetry_batch_cmd", {{"deviceId", "store-dish"}, {"samplesJson", samples.dump()}});
    ASSERT_TRUE(inserted) << inserted.error();
    ASSERT_EQ(*inserted, 180);

    auto mode = app.run(kPageSetup);
    ASSERT_TRUE(mode) << mode.error();

    // "1h": the charts become bucketed time scales over the last hour.
    auto snapshot = app.run(R"JS(
        const charts = await import('/js/charts/index.js');
        charts.setChartDeviceId('store-dish');
        charts.setLiveTimeRange(60);
        const chart = () => charts.getLiveCharts().download;
        for (let i = 0; i < 100 && !chart().data.datasets[0].data.length; i += 1) await window.__sleep(50);
        const c = chart();
        const data = c.data.datasets[0].data;
        const lat = charts.getLiveCharts().latency;
        const footer = [...document.getElementById('live-chart-download-footer').children].map((n) => n.textContent);
        return { mode: charts.getLiveChartMode(), type: c.options.scales.x.type, span: c.options.scales.x.max - c.options.scales.x.min,
                 count: data.filter((p) => p.y !== null).length, steps: data.slice(1).map((p, i) => p.x - data[i].x),
                 band: lat.data.datasets.map((d) => d.label), bandMax: lat.data.datasets[1].data.length, footer };)JS");
    // The script sets the device id before the range, so that the query for the range asks for the
    // rows of store-dish.
    ASSERT_TRUE(snapshot) << snapshot.error();
    const json& s = *snapshot;
    EXPECT_EQ(s["mode"], "snapshot");
    EXPECT_EQ(s["type"], "time");
    EXPECT_EQ(s["span"], 3'600'000);
    // Fewer than 120 points may come back: the oldest row is exactly an hour old when its time is
    // computed and drops out as time passes, and rows that share a bucket merge into one point.
    EXPECT_GE(s["count"].get<int>(), 100) << s.dump();
    for (const auto& step : s["steps"]) EXPECT_GE(step.get<long long>(), 1) << "ascending";
    // The latency chart has two helper series beside its line, for the highest and lowest values.
    // The order matters, because the next check takes index 1 as the maximum.
    EXPECT_EQ(s["band"], json::array({"Latency", "__latencyMax", "__latencyMin"}));
    EXPECT_GT(s["bandMax"].get<int>(), 0);
    EXPECT_EQ(s["footer"], json::array({"-1h", "-45m", "-30m", "-15m", "Now"}));

    // A plain time-scale chart with a labelled marker on a page that streams: the scale keeps its
    // limits, the line sits inside the area and its label shows.
    auto plain = app.run(R"JS(
        const charts = await import('/js/charts/index.js');
        charts.setLiveTimeRange(15);
        const box = document.createElement('div');
        box.style.cssText = 'position:relative;width:400px;height:160px';
        const canvas = document.createElement('canvas');
        box.appendChild(canvas);
        document.body.appendChild(box);
        const t0 = Date.now() - 600000;
        const chart = charts.createSeriesChart(canvas, 'latency', {
          mode: 'time', min: t0, max: t0 + 600000,
          data: [{ x: t0 + 1000, y: 20 }, { x: t0 + 599000, y: 30 }],
          annotations: charts.markerAnnotations([{ timestamp: t0 + 300000, label: 'Tunnel' }], true, { min: t0, max: t0 + 600000 }),
        });
        await window.__sleep(600);
        const state = Chart.registry.getPlugin('annotation')._getState(chart);
        const line = state.elements[0];
        const out = { type: chart.options.scales.x.type, min: chart.scales.x.min - t0, max: chart.scales.x.max - t0,
                      streamingCharts: Object.values(charts.getLiveCharts()).filter(charts.isStreaming).length,
                      lineInside: line.x >= chart.chartArea.left && line.x <= chart.chartArea.right,
                      labelVisible: line.elements[0]._visible, labelText: line.elements[0].options.content };
        chart.destroy();
        box.remove();
        return out;)JS");
    // The limits are returned relative to t0, so ten minutes read as 0 to 600,000 with the marker
    // halfway at 300,000. The script destroys its chart and removes the box before returning, so
    // the archive step does not meet them.
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ((*plain)["type"], "time");
    EXPECT_EQ((*plain)["min"], 0);
    EXPECT_EQ((*plain)["max"], 600000);
    EXPECT_EQ((*plain)["streamingCharts"], 5);
    // The position comes from the annotation plugin's internal state, reached through _getState.
    // The underscore marks it as private, so an upgrade of the plugin can break this check without
    // a change in the charts.
    EXPECT_EQ((*plain)["lineInside"], true);
    EXPECT_EQ((*plain)["labelVisible"], true) << plain->dump();
    EXPECT_EQ((*plain)["labelText"], "Tunnel");

    // "Archive": the overview loads through the blocking query and is refined to the span that
    // holds data (3 days and a bit: 12-minute buckets); a drag zooms to whole milliseconds.
    auto archive = app.run(R"JS(
        const charts = await import('/js/charts/index.js');
        charts.setLiveTimeRange('archive');
        const chart = () => charts.getLiveCharts().download;
        for (let i = 0; i < 100 && !document.querySelector('.archive-loading-cover'); i += 1) await window.__sleep(20);
        const covered = Boolean(document.querySelector('.archive-loading-cover'));
        // The overview query runs on the blocking pool: give a loaded machine time.
        for (let i = 0; i < 600 && document.querySelector('.archive-loading-cover'); i += 1) await window.__sleep(50);
        for (let i = 0; i < 150 && !chart().data.datasets[0].data.length; i += 1) await window.__sleep(50);
        await window.__sleep(700);
        const c = chart();
        const data = c.data.datasets[0].data.filter((p) => p.y !== null);
        const steps = data.slice(1).map((p, i) => p.x - data[i].x);
        const out = { covered, coverGone: !document.querySelector('.archive-loading-cover'), mode: charts.getLiveChartMode(),
                      ticks: c.options.scales.x.ticks.display, span: c.options.scales.x.max - c.options.scales.x.min,
                      minStep: Math.min(...steps), count: data.length,
                      liveHidden: document.getElementById('live-indicator').hidden };
        // Drag across the middle of the chart.
        const rect = c.canvas.getBoundingClientRect();
        const a = c.chartArea;
        const at = (x) => ({ clientX: rect.left + x, clientY: rect.top + (a.top + a.bottom) / 2, pointerId: 1, bubbles: true });
        c.canvas.dispatchEvent(new PointerEvent('pointerdown', at(a.left + 100)));
        c.canvas.dispatchEvent(new PointerEvent('pointermove', at(a.left + 300)));
        c.canvas.dispatchEvent(new PointerEvent('pointerup', at(a.left + 300)));
        const reset = document.getElementById('archive-reset-btn');
        for (let i = 0; i < 100 && reset.hidden; i += 1) await window.__sleep(50);
        out.zoomMin = c.options.scales.x.min;
        out.zoomMax = c.options.scales.x.max;
        out.resetShown = !reset.hidden;
        reset.click();
        await window.__sleep(100);
        out.afterReset = c.options.scales.x.max - c.options.scales.x.min;
        out.resetHidden = reset.hidden;
        return out;)JS");
    // The script waits in turn for the cover to appear, for it to go and for data to arrive, with
    // limits of about 2, 30 and 7.5 seconds. These loops end quietly, so a timeout is seen in the
    // values below. The drag covers 200 px and is placed relative to the chart area, not at fixed
    // screen coordinates.
    ASSERT_TRUE(archive) << archive.error();
    const json& a = *archive;
    EXPECT_EQ(a["covered"], true);
    EXPECT_EQ(a["coverGone"], true);
    EXPECT_EQ(a["mode"], "archive");
    EXPECT_EQ(a["ticks"], true);
    // 60 days of 86,400,000 ms each. The axis keeps this full range although the data covers only
    // about three days.
    EXPECT_EQ(a["span"], 5'184'000'000LL);
    // 12 minutes are 720,000 ms, and three days of 4,320 minutes make 360 such buckets. A step may
    // be larger, as across the gap between the two groups of rows, but not smaller.
    EXPECT_GE(a["minStep"].get<long long>(), 720'000) << a.dump();
    EXPECT_GT(a["count"].get<int>(), 3);
    EXPECT_EQ(a["liveHidden"], true);
    // Without a zoom the figures below would still be those of the full range, so the test stops
    // here if the button did not appear.
    ASSERT_EQ(a["resetShown"], true) << a.dump();
    // A pixel position converted to a time is usually a fraction, which would arrive as a
    // floating-point number and fail this check.
    EXPECT_TRUE(a["zoomMin"].is_number_integer()) << a["zoomMin"];
    EXPECT_TRUE(a["zoomMax"].is_number_integer()) << a["zoomMax"];
    EXPECT_LT(a["zoomMax"].get<long long>() - a["zoomMin"].get<long long>(), 5'184'000'000LL);
    EXPECT_EQ(a["afterReset"], 5'184'000'000LL);
    EXPECT_EQ(a["resetHidden"], true);

    save_shot(app, "ui-feed-archive");

    // A stored session: static charts with the session's points and markers; a 4 px drag zooms
    // nothing, a wider one hands whole-millisecond times to the zoom callback.
    auto session = app.run(R"JS(
        const charts = await import('/js/charts/index.js');
        const host = document.createElement('div');
        host.id = 'session-charts-container';
        host.style.cssText = 'position:relative;width:600px';
        document.body.prepend(host);
        charts.showSessionChartsEmpty(host);
        const empty = host.textContent.replace(/\s+/g, ' ').trim();
        const t0 = Date.now() - 3600000;
        const data = Array.from({ length: 60 }, (_, i) => ({ timestamp: t0 + i * 60000, download: 100 + i, upload: 10,
                                                               latency: i === 30 ? null : 25, dropRate: 0.2, power: 50 }));
        const loaded = charts.loadSessionCharts({ data, markers: [{ timestamp: t0 + 1800000, label: 'Tunnel In', colorName: 'amber' }],
                                                  timeBounds: { start: t0, end: t0 + 3540000 } });
        await window.__sleep(200);
        const c = charts.getSessionCharts().download;
        const zooms = [];
        charts.enableSessionBrush((from, to) => zooms.push([from, to]), () => zooms.push('reset'));
        const rect = c.canvas.getBoundingClientRect();
        const a = c.chartArea;
        const drag = (x0, x1) => {
          const at = (x) => ({ clientX: rect.left + x, clientY: rect.top + (a.top + a.bottom) / 2, pointerId: 1, bubbles: true });
          c.canvas.dispatchEvent(new PointerEvent('pointerdown', at(x0)));
          c.canvas.dispatchEvent(new PointerEvent('pointermove', at(x1)));
          c.canvas.dispatchEvent(new PointerEvent('pointerup', at(x1)));
        };
        drag(a.left + 50, a.left + 54);
        const afterSmall = zooms.length;
        drag(a.left + 50, a.left + 250);
        charts.resetSessionBrush();
        const lat = charts.getSessionCharts().latency.data.datasets[0].data;
        return { empty, loaded, afterSmall, zooms, min: c.options.scales.x.min - t0, yMax: c.options.scales.y.max,
                 nullKept: lat[30].y === null, markers: Object.keys(c.options.plugins.annotation.annotations) };)JS");
    // The 60 rows are a minute apart, so the last lies at 59 x 60,000 = 3,540,000 ms, the end of
    // the given bounds. The zoom and reset callbacks write into one list in the order they are
    // called, so that list shows what each drag did.
    ASSERT_TRUE(session) << session.error();
    const json& se = *session;
    EXPECT_EQ(se["empty"], "Start recording or load a session to see chart data");
    EXPECT_EQ(se["loaded"], true);
    EXPECT_EQ(se["afterSmall"], 0) << "a 4 px drag zooms nothing";
    // One pair of times and one reset. The size is checked before the elements are used.
    ASSERT_EQ(se["zooms"].size(), 2u) << se.dump();
    EXPECT_TRUE(se["zooms"][0][0].is_number_integer());
    EXPECT_TRUE(se["zooms"][0][1].is_number_integer());
    EXPECT_LT(se["zooms"][0][0].get<long long>(), se["zooms"][0][1].get<long long>());
    EXPECT_EQ(se["zooms"][1], "reset");
    EXPECT_EQ(se["min"], 0);
    // The highest download is 100 + 59 = 159, and a tenth more gives 174.9, which is below 300.
    EXPECT_DOUBLE_EQ(se["yMax"].get<double>(), 300.0) << "the suggested maximum wins over 1.1 x 159";
    // The missing latency stays in place as null. Dropping the row would move the next reading to
    // index 30, and a zero would be drawn as a value.
    EXPECT_EQ(se["nullKept"], true);
    EXPECT_EQ(se["markers"], json::array({"marker0"}));
}

namespace {

// The application data directory on a small file system of the test's own (in a mount
// namespace of this thread, which the driver and the program started from it share).
class SmallFileSystem {
public:
    // Gives the calling thread its own mount table, then marks the whole tree private. The order
    // matters: the second call alone would change the system's own mounts, and without it later
    // mounts could spread back to the rest of the system. Call this before mounting and before the
    // program starts, because a process inherits the namespace of the thread that starts it. The
    // thread does not return to its old namespace afterwards.
    static bool enter_namespace() {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    bool mount_on(const std::filesystem::path& dir) {
        // A file system in memory, limited to 16 MiB so that filling it is quick and leaves the
        // real disk alone. For tmpfs the first argument is only a label.
        if (mount("quilm-test", dir.c_str(), "tmpfs", 0, "size=16m,mode=0700") != 0) return false;
        // Set only after a successful mount, so the destructor does not unmount a directory that
        // was not mounted here.
        dir_ = dir;
        return true;
    }
    ~SmallFileSystem() {
        // The lazy unmount takes the directory away at once even if files on it are still open;
        // the kernel releases the file system when it is no longer in use.
        if (!dir_.empty()) umount2(dir_.c_str(), MNT_DETACH);
    }
    // Takes every free byte; answers how many it took.
    std::size_t fill() {
        int fd = open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return 0;
        const std::string block(64 * 1024, 'x');
        std::size_t taken = 0;
        // A write near the end of the space may take only part of the block, so the count adds
        // what was really written and the loop goes on until write takes nothing more.
        for (;;) {
            ssize_t n = write(fd, block.data(), block.size());
            if (n <= 0) break;
            taken += std::size_t(n);
        }
        // Closing leaves the file and its space in place. It also matters for free_space: an open
        // descriptor would keep the space in use after the file is removed.
        close(fd);
        return taken;
    }
    void free_space() { std::filesystem::remove(dir_ / "filler"); }

private:
    std::filesystem::path dir_;
};

// Kept as one expression, so the test can put return or a negation in front of it or hand it to
// wait_for as it is. It gives the text of a banner that has a height on the page, and null
// otherwise. When the element is missing, the && stops before box.height is read.
constexpr const char* kStoreBanner = R"JS((() => {
    const banner = document.getElementById('store-banner');
    const box = banner?.getBoundingClientRect();
    return banner && !banner.hidden && box.height > 0 ? banner.querySelector('.store-banner-text').textContent : null; })())JS";

}  // namespace

// The store on a file system that fills up while the collector records: the dashboard says so in
// words for as long as it lasts, and the banner goes once a flush is written again.
TEST(UiFeed, AFullDiskShowsItsBannerUntilMeasurementsAreSavedAgain) {
    // Has to come before the program is started, which then inherits the namespace. A system that
    // refuses it skips the test instead of failing it.
    if (!SmallFileSystem::enter_namespace()) GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
    // Declared before the program's object, so it is destroyed after it and the directory is
    // unmounted last.
    SmallFileSystem disk;
    bool mounted = false;
    testsupport::UiAppOptions options;
    // The callback's caller gets no result from it, so the outcome of the mount is kept in a
    // captured flag, which stays false if the callback is not run.
    options.prepare_data = [&](const std::filesystem::path& dir) { mounted = disk.mount_on(dir); };
    auto started = testsupport::UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    // Without the mount, fill would write to an ordinary disk until that was full, so the test
    // must stop here.
    ASSERT_TRUE(mounted) << std::strerror(errno);
    ASSERT_TRUE(app.enter_dashboard());
    // A missing or empty device id is falsy and keeps the wait going until the collector knows its
    // dish.
    auto stored = app.wait_for("JSON.parse(await window.__QUILM__.core.invoke('get_collector_status')).deviceId");
    ASSERT_TRUE(stored) << stored.error();
    // Shows that the banner is absent at first, so the text found later can be put down to the
    // full disk.
    auto none = app.run(std::string("return ") + kStoreBanner + ";");
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->is_null()) << *none;

    ASSERT_GT(disk.fill(), 0u);
    // Flushes now instead of waiting for the collector's own time. The command is expected to
    // succeed even on the full disk; the failure is reported through the banner and the status.
    ASSERT_TRUE(app.invoke("collector_flush_now"));
    auto full = app.wait_for(kStoreBanner);
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(*full, "The disk is full: measurements are not being saved");
    auto status = app.invoke("get_collector_status");
    ASSERT_TRUE(status) << status.error();
    // The answer is a JSON string that holds JSON text, so it is unpacked first and then parsed.
    EXPECT_EQ(json::parse(status->get<std::string>())["storeFault"], "diskFull");
    app.keep_screenshot("store-disk-full");

    disk.free_space();
    ASSERT_TRUE(app.invoke("collector_flush_now"));
    // The negation turns the null of a hidden banner into true, which ends the wait.
    auto cleared = app.wait_for(std::string("!") + kStoreBanner);
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(*cleared, true);
    auto logs = app.run("const { getLogs } = await import('/js/core/activity-log.js');\n"
                        "return getLogs().map((e) => e.message).filter((m) => /disk|saved/.test(m));");
    ASSERT_TRUE(logs) << logs.error();
    // Each message is expected once and in this order, so a repeated report of the same fault
    // would fail here. A braced list of two plain strings becomes a JSON array.
    EXPECT_EQ(*logs, (json{"The disk is full: measurements are not being saved", "Measurements are being saved again"}));
}
