// PDF reports from the real window: the session view's request (the bus event it raises), the
// "Report Options" dialog, the remembered entries, and the PDF the backend writes into
// Downloads, read back with poppler's tools. The session is a stored one with a sky map and
// alignment, so the report carries the three charts and the field of view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
namespace fs = std::filesystem;

std::string run_tool(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Pixel sizes of the pictures in a PDF (pdfimages' width and height columns).
std::vector<std::pair<int, int>> image_sizes(const fs::path& pdf) {
    const std::string list = run_tool("pdfimages -list '" + pdf.string() + "'");
    const std::regex row(R"(^\s*\d+\s+\d+\s+image\s+(\d+)\s+(\d+))", std::regex::multiline);
    std::vector<std::pair<int, int>> sizes;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), row); it != std::sregex_iterator(); ++it)
        sizes.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    return sizes;
}

// A stored session with a sky map and alignment, and the request the session view raises for
// it: two minutes of samples on the move with a speed-test marker and an outage.
const char* kRequest = R"JS(
  const [sessionId, name, withSamples] = args;
  const bridge = await import('/js/core/bridge.js');
  const { eventBus } = await import('/js/core/event-bus.js');
  const start = new Date(2026, 2, 7, 9, 5, 0).getTime();
  const known = sessionId ? JSON.parse(await bridge.invoke('get_session_snapshot', { sessionId }) ?? 'null') : null;
  if (sessionId && !known) {
    await bridge.invoke('create_session_bookmark', { id: sessionId, deviceId: 'ut-test', name, startTime: start });
    const grid = [];
    for (let r = 0; r < 20; r += 1) for (let c = 0; c < 20; c += 1) grid.push(r < 3 ? 0.1 : 0.9);
    const snapshot = {
      obstruction: { snrData: grid, numRows: 20, numCols: 20, fractionObstructed: 0.6, minElevationDeg: 25, validS: 3600,
                     timeObstructed: 12, patchesValid: 1200 },
      alignment: { boresightAzimuthDeg: 359.5, desiredBoresightAzimuthDeg: 0.5, boresightElevationDeg: 64,
                   desiredBoresightElevationDeg: 65, tiltAngleDeg: 23, attitudeEstimationState: 'FILTER_CONVERGED' },
      gps: { valid: true, satellites: 12 },
      snrAboveNoiseFloor: true,
    };
    await bridge.invoke('save_session_snapshot', { sessionId, snapshotJson: JSON.stringify(snapshot) });
  }
  const samples = [];
  if (withSamples) {
    for (let i = 0; i < 120; i += 1) {
      samples.push({ timestamp: start + i * 1000, download: 150 + (i % 7) * 10, upload: 18 + (i % 3), latency: 30 + (i % 11),
                     dropRate: i % 40 === 0 ? 0.02 : 0, power: 40 + (i % 5), satellites: 10, gps: { lat: 54.32 + i * 0.0001, lon: 10.12, alt: 12 } });
    }
  }
  const markers = withSamples ? [
    { type: 'speed-test', timestamp: start + 60000, label: '↓212 ↑24.8 Mbps 38ms' },
    { type: 'outage', timestamp: start + 90000, label: null },
  ] : [];
  const summary = { avgLatency: 35, bestLatency: 30, avgDropRate: 0.05, peakDropRate: 2, avgPower: 42, peakPower: 44 };
  eventBus.emit('session:export-pdf', { samples, markers, summary, name, sessionId });
  return true;
)JS";

}  // namespace

TEST(UiReport, OptionsDialogToPdfRemembersEntriesAndRefusesAnEmptySession) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    const fs::path downloads = app.home() / "Downloads";
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();
    // An empty session: a warning, no dialog, no file.
    ASSERT_TRUE(app.run(kRequest, json::array({nullptr, "Empty", false})));
    auto banner = app.wait_for("document.getElementById('action-banner-text')?.textContent === 'No session data to export'");
    ASSERT_TRUE(banner && *banner == true) << (banner ? banner->dump() : banner.error());
    auto dialog = app.run("return document.getElementById('report-options-modal')?.hidden ?? 'absent';");
    ASSERT_TRUE(dialog);
    EXPECT_NE(*dialog, false) << "the dialog opened for an empty session";
    auto pdfs = [&] {
        int n = 0;
        if (fs::exists(downloads))
            for (const auto& e : fs::directory_iterator(downloads)) n += e.path().extension() == ".pdf";
        return n;
    };
    EXPECT_EQ(pdfs(), 0);

    // A diagnostic visit with issue, findings and who prepared it.
    ASSERT_TRUE(app.run(kRequest, json::array({"s-harbour", "Harbour <img src=x onerror=\"window.__xss=1\">", true})));
    auto shown = app.wait_for("document.getElementById('report-options-modal')?.hidden === false");
    ASSERT_TRUE(shown && *shown == true);
    auto installation = app.run("return document.querySelector('input[name=\"report-type\"]:checked')?.value;");
    ASSERT_TRUE(installation);
    EXPECT_EQ(*installation, "installation");
    EXPECT_EQ(*app.run("return document.getElementById('report-options-diagnostic').hidden;"), true);
    ASSERT_TRUE(app.click("input[name=\"report-type\"][value=\"diagnostic\"]"));
    EXPECT_EQ(*app.run("return document.getElementById('report-options-diagnostic').hidden;"), false);
    ASSERT_TRUE(app.run(R"JS(
      const set = (id, v) => { const el = document.getElementById(id); el.value = v; };
      set('report-options-issue', 'Video calls drop every afternoon');
      set('report-options-findings', 'A pine to the north blocks the low sky');
      set('report-options-by-name', 'Ada Field');
      set('report-options-by-company', 'North Sat Services');
      set('report-options-for-customer', 'Harbour Office Ltd');
      return true;
    )JS"));
    app.keep_screenshots("report-options");
    ASSERT_TRUE(app.click("#report-options-generate"));
    auto saved = app.wait_for("(document.getElementById('action-banner-text')?.textContent ?? '').startsWith('Saved to Downloads: ')", 180000);
    ASSERT_TRUE(saved && *saved == true) << *app.run("return document.getElementById('action-banner-text')?.textContent;");
    const std::string banner_text = app.run("return document.getElementById('action-banner-text').textContent;")->get<std::string>();
    const fs::path pdf = downloads / banner_text.substr(std::string("Saved to Downloads: ").size());
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    EXPECT_EQ(pdfs(), 1);
    EXPECT_EQ(*app.run("return window.__xss ?? null;"), nullptr);
    if (const char* dir = std::getenv("QUILM_SHOT_DIR"); dir && *dir) fs::copy_file(pdf, fs::path(dir) / "report.pdf", fs::copy_options::overwrite_existing);

    // Compared without white space: letter-spaced headings come out of pdftotext in pieces.
    auto squeeze = [](std::string t) {
        std::erase_if(t, [](unsigned char c) { return std::isspace(c); });
        return t;
    };
    const std::string text = squeeze(run_tool("pdftotext '" + pdf.string() + "' -"));
    for (const char* needle : {"DIAGNOSTIC VISIT", "QTP-20260307-090500", "ASSESSMENT", "MEASUREMENTS",
                               "OBSTRUCTION", "PERFORMANCE CHARTS", "EVENTS & MARKERS", "SPEED TEST RESULTS",
                               "Video calls drop every afternoon", "A pine to the north blocks the low sky", "Ada Field",
                               "Harbour Office Ltd", "<img"}) {
        EXPECT_NE(text.find(squeeze(needle)), std::string::npos) << "PDF lacks " << needle;
    }
    // Three charts, the field of view and the route of a session that moved 1.3 km.
    const auto images = image_sizes(pdf);
    EXPECT_EQ(std::count(images.begin(), images.end(), std::pair{2400, 700}), 3);
    EXPECT_EQ(std::count(images.begin(), images.end(), std::pair{520, 520}), 1);
    EXPECT_EQ(std::count(images.begin(), images.end(), std::pair{1200, 800}), 1);

    // The next request remembers who prepared the report; another session starts with empty
    // "prepared for" fields, and this one with its own.
    ASSERT_TRUE(app.run(kRequest, json::array({"s-other", "Other", true})));
    ASSERT_TRUE(app.wait_for("document.getElementById('report-options-modal')?.hidden === false"));
    auto fields = app.run(R"JS(
      const v = (id) => document.getElementById(id).value;
      return [v('report-options-by-name'), v('report-options-by-company'), v('report-options-for-customer'),
              document.querySelector('input[name="report-type"]:checked')?.value];
    )JS");
    ASSERT_TRUE(fields);
    EXPECT_EQ(*fields, json::array({"Ada Field", "North Sat Services", "", "diagnostic"}));
    ASSERT_TRUE(app.click("#report-options-cancel"));
    ASSERT_TRUE(app.run(kRequest, json::array({"s-harbour", "Harbour", true})));
    ASSERT_TRUE(app.wait_for("document.getElementById('report-options-modal')?.hidden === false"));
    auto again = app.run("return [document.getElementById('report-options-for-customer').value, document.getElementById('report-options-issue').value];");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, json::array({"Harbour Office Ltd", "Video calls drop every afternoon"}));
    auto stored = app.run("const c = await import('/js/core/config.js'); return c.currentConfig.report;");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["preparedByName"], "Ada Field");
    EXPECT_EQ((*stored)["lastReportType"], "diagnostic");

    // A Downloads that is no folder: the failure is said with the backend's own cause after the
    // page's lead-in, with no developer's wording in between.
    fs::rename(downloads, app.home() / "Downloads.kept");
    std::ofstream(downloads) << "not a folder";
    ASSERT_TRUE(app.click("#report-options-generate"));
    auto refused = app.wait_for("document.getElementById('action-banner').classList.contains('banner-error')"
                                " && document.getElementById('action-banner-text').textContent", 180000);
    ASSERT_TRUE(refused && refused->is_string()) << "no error message after a failed report";
    EXPECT_TRUE(refused->get<std::string>().starts_with("Export failed: Failed to write PDF to Downloads: ")) << *refused;
}


// The whole road: a recording against the loopback dish, stopped, then Export -> "PDF Report"
// -> Generate; the PDF carries the dish's own sky map.
TEST(UiReport, RecordedSessionExportsFromTheSessionView) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();
    const std::string session = "(await import('/js/features/session/index.js')).session";
    ASSERT_TRUE(app.wait_for("(await import('/js/features/feed/telemetry-feed.js')).getTelemetry()?.dishOnline === true").value_or(json(nullptr)) == true);
    ASSERT_TRUE(testsupport::show_view(app, "session"));
    ASSERT_TRUE(app.wait_for("document.getElementById('btn-session-record') !== null").value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.run("const i = document.getElementById('session-name-input'); i.value = 'Quay survey';"
                        "i.dispatchEvent(new Event('input')); return true;"));
    ASSERT_TRUE(app.click("#btn-session-record"));
    ASSERT_TRUE(app.wait_for(session + ".getSamples().length >= 5", 60000).value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.click("#btn-session-record"));
    ASSERT_TRUE(app.wait_for("document.querySelector('.dialog-panel .dialog-confirm') !== null").value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.click(".dialog-panel .dialog-confirm"));
    ASSERT_TRUE(app.wait_for("(async () => { const s = " + session + "; return !s.isRecording() && s.hasFinishedRecording(); })()", 60000)
                    .value_or(json(nullptr)) == true);

    ASSERT_TRUE(app.click("#btn-session-export"));
    ASSERT_TRUE(app.click("[data-session-export=\"pdf\"]"));
    ASSERT_TRUE(app.wait_for("document.getElementById('report-options-modal')?.hidden === false").value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.click("#report-options-generate"));
    auto saved = app.wait_for("(document.getElementById('action-banner-text')?.textContent ?? '').startsWith('Saved to Downloads: ')", 180000);
    ASSERT_TRUE(saved && *saved == true) << *app.run("return document.getElementById('action-banner-text')?.textContent;");
    const std::string banner = app.run("return document.getElementById('action-banner-text').textContent;")->get<std::string>();
    const fs::path pdf = app.home() / "Downloads" / banner.substr(std::string("Saved to Downloads: ").size());
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    EXPECT_EQ(pdf.filename().string().rfind("Quay survey-report-", 0), 0u) << pdf;
    const std::string text = run_tool("pdftotext '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Quay survey"), std::string::npos);
    EXPECT_NE(text.find("QTP-"), std::string::npos);
    const auto images = image_sizes(pdf);
    EXPECT_EQ(std::count(images.begin(), images.end(), std::pair{2400, 700}), 3);
    EXPECT_EQ(std::count(images.begin(), images.end(), std::pair{520, 520}), 1) << "no field of view";
}

// A session recorded in the real window against a dish whose every answer says 25 % obstructed
// and 12.5 % dropped, with no sky map to capture, two markers set where the user stands and a
// ping run from the tools view while it records. Its report, made right after the recording and
// again from the saved session, shows the figures the samples hold, a verdict that agrees with
// every criterion row, the markers' places, chart time labels each different and evenly spaced,
// and the ping in its diagnostics.
TEST(UiReport, RecordedSessionReportShowsWhatTheSamplesHold) {
    testsupport::UiAppOptions options;
    options.prepare_devices = [](fakes::DeviceServer& dish, fakes::DeviceServer&) {
        json status = testsupport::device_fixture("dish", "get_status");
        status["dishGetStatus"]["obstructionStats"]["fractionObstructed"] = 0.25;
        status["dishGetStatus"]["popPingDropRate"] = 0.125;
        dish.set_behaviour("get_status", fakes::Behaviour::answer_json(status.dump()));
        dish.set_behaviour("dish_get_obstruction_map", fakes::Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "no map"));
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    ASSERT_TRUE(app.enter_dashboard());
    // The time labels of every chart the report draws.
    ASSERT_TRUE(app.run("window.__reportTicks = [];\n"
                        "Chart.register({ id: 'reportTicks', afterDraw(chart) {\n"
                        "  if (chart.width === 2400) window.__reportTicks.push(chart.scales.x.ticks.map((t) => ({ x: t.value, label: t.label })));\n"
                        "} });\n"
                        "return true;"));
    const std::string session = "(await import('/js/features/session/index.js')).session";
    ASSERT_TRUE(app.wait_for("(await import('/js/features/feed/telemetry-feed.js')).getTelemetry()?.dishOnline === true").value_or(json(nullptr)) == true);
    ASSERT_TRUE(testsupport::show_view(app, "session"));
    ASSERT_TRUE(app.wait_for("document.getElementById('btn-session-record') !== null").value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.run("const i = document.getElementById('session-name-input'); i.value = 'Yard';"
                        "i.dispatchEvent(new Event('input')); return true;"));
    ASSERT_TRUE(app.click("#btn-session-record"));
    ASSERT_TRUE(app.wait_for(session + ".getSamples().length >= 3", 60000).value_or(json(nullptr)) == true);
    const std::string palette = "#session-marker-palette .session-marker-btn";
    ASSERT_TRUE(app.wait_for("document.querySelector('" + palette + "')?.disabled === false").value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.user_click(palette + ":nth-child(1)"));

    // A ping from the tools view while the session records.
    ASSERT_TRUE(testsupport::show_view(app, "tools"));
    ASSERT_TRUE(app.wait_for("document.getElementById('ping-run') !== null").value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.run("const t = document.getElementById('ping-target'); t.value = '127.0.0.1';"
                        "t.dispatchEvent(new Event('input')); return true;"));
    ASSERT_TRUE(app.click("#ping-run"));
    auto stored = app.wait_for("(async () => { const s = " + session + "; const id = s.getRecordingId();"
                               " if (!id) return false;"
                               " const rows = JSON.parse(await (await import('/js/core/bridge.js')).invoke('get_session_diagnostics', { sessionId: id }));"
                               " return rows.some((r) => r.tool === 'ping' && r.target === '127.0.0.1'); })()", 60000);
    ASSERT_TRUE(stored && *stored == true) << "the ping was not stored with the recording's id";

    ASSERT_TRUE(testsupport::show_view(app, "session"));
    ASSERT_TRUE(app.wait_for(session + ".getSamples().length >= 5", 60000).value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.user_click(palette + ":nth-child(2)"));
    // Each marker with the place it was set at (the dish's fix), as the report writes a place.
    auto markers = app.wait_for("(async () => { const m = " + session + ".getMarkers();"
                                " return m.some((x) => x.type === 'tunnel-out') && m.map((x) => ({ label: x.label,"
                                " place: x.gps ? `${x.gps.lat.toFixed(4)}, ${x.gps.lon.toFixed(4)}` : null })); })()");
    ASSERT_TRUE(markers && markers->is_array()) << "the markers were not set";
    ASSERT_GE(markers->size(), 2u) << *markers;
    for (const auto& marker : *markers) ASSERT_TRUE(marker["place"].is_string()) << *markers;
    const std::string session_id = app.run("return " + session + ".getRecordingId();")->get<std::string>();
    ASSERT_TRUE(app.click("#btn-session-record"));
    ASSERT_TRUE(app.wait_for("document.querySelector('.dialog-panel .dialog-confirm') !== null").value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.click(".dialog-panel .dialog-confirm"));
    ASSERT_TRUE(app.wait_for("(async () => { const s = " + session + "; return !s.isRecording() && s.hasFinishedRecording(); })()", 60000)
                    .value_or(json(nullptr)) == true);

    // Export -> "PDF Report" -> Generate; the PDF's text in reading order, with the lines that
    // table cells wrap into joined by single spaces.
    auto report = [&]() -> std::string {
        (void)app.run("document.getElementById('action-banner-text').textContent = ''; window.__reportTicks = []; return true;");
        EXPECT_TRUE(app.click("#btn-session-export"));
        EXPECT_TRUE(app.click("[data-session-export=\"pdf\"]"));
        EXPECT_TRUE(app.wait_for("document.getElementById('report-options-modal')?.hidden === false").value_or(json(nullptr)) == true);
        EXPECT_TRUE(app.click("#report-options-generate"));
        auto saved = app.wait_for("(document.getElementById('action-banner-text')?.textContent ?? '').startsWith('Saved to Downloads: ')", 180000);
        EXPECT_TRUE(saved && *saved == true) << *app.run("return document.getElementById('action-banner-text')?.textContent;");
        const std::string banner = app.run("return document.getElementById('action-banner-text').textContent;")->get<std::string>();
        if (banner.size() <= std::string("Saved to Downloads: ").size()) return {};
        const fs::path pdf = app.home() / "Downloads" / banner.substr(std::string("Saved to Downloads: ").size());
        EXPECT_TRUE(fs::exists(pdf)) << pdf;
        return std::regex_replace(run_tool("pdftotext -raw '" + pdf.string() + "' -"), std::regex(R"(\s+)"), " ");
    };
    auto check = [&](const std::string& text) {
        // The obstruction every sample holds, never "not recorded" or 0, and judged alike everywhere.
        EXPECT_NE(text.find("no sky map was captured 25.0% avg · 25.0% peak 0% · no blockage sectors Needs attention"), std::string::npos) << text;
        EXPECT_NE(text.find("OBSTRUCTION 25.0% Poor · frequent drops"), std::string::npos) << text;
        EXPECT_EQ(text.find("not recorded this session"), std::string::npos) << text;
        EXPECT_EQ(text.find("Good · minimal impact"), std::string::npos) << text;
        EXPECT_NE(text.find("Drop rate 12.50% avg"), std::string::npos) << text;
        // Counts are whole and read right.
        EXPECT_NE(text.find("0 outages · 100.0% uptime"), std::string::npos) << text;
        EXPECT_NE(text.find("Satellites in view 13 "), std::string::npos) << text;

        // Every criterion row's result, and the verdicts that must follow from them: with any row
        // that needs attention, "with observations" on the cover and above the rows, never "all".
        const std::string table = text.substr(0, text.find("Ranges are typical values"));
        std::map<std::string, std::string> results;
        for (const char* criterion : {"Obstruction", "Latency to Starlink point of presence", "Drop rate", "Event log during soak",
                                      "Dish alignment", "Measured throughput"}) {
            const std::regex row(std::string(criterion) + R"( (?:(?!✓ Pass|Needs attention|Recorded).)*(✓ Pass|Needs attention|Recorded))");
            std::smatch found;
            if (std::regex_search(table, found, row)) results[criterion] = found[1];
        }
        // Each row judged by its own figure: 25 % obstructed and 12.5 % dropped need attention,
        // 32 ms and a quiet log pass; nothing measured alignment or throughput.
        EXPECT_EQ(results, (std::map<std::string, std::string>{{"Obstruction", "Needs attention"},
                                                                {"Latency to Starlink point of presence", "✓ Pass"},
                                                                {"Drop rate", "Needs attention"},
                                                                {"Event log during soak", "✓ Pass"}}))
            << table;
        const bool flagged = std::any_of(results.begin(), results.end(), [](const auto& r) { return r.second == "Needs attention"; });
        const bool observations = text.find("This installation meets the verification criteria, with observations.") != std::string::npos &&
                                  text.find("Meets criteria, with observations") != std::string::npos;
        const bool pass = text.find("This installation meets all verification criteria.") != std::string::npos ||
                          text.find("All verification criteria met") != std::string::npos;
        EXPECT_EQ(observations, flagged) << text;
        EXPECT_NE(pass, flagged) << text;

        // Every marker in the events table with the place it was set at.
        const auto events = text.find("EVENTS & MARKERS");
        ASSERT_NE(events, std::string::npos) << text;
        const std::string table_of_events = text.substr(events, text.find("METHODOLOGY", events) - events);
        std::map<std::string, std::size_t> places;
        for (const auto& marker : *markers) ++places[marker["place"].get<std::string>()];
        for (const auto& [place, count] : places) {
            std::size_t found = 0;
            for (auto at = table_of_events.find(place); at != std::string::npos; at = table_of_events.find(place, at + 1)) ++found;
            EXPECT_EQ(found, count) << place << " in " << table_of_events;
        }
        EXPECT_EQ(table_of_events.find(" — "), std::string::npos) << "a marker without its place: " << table_of_events;

        // The ping run during the recording, in the diagnostics section.
        EXPECT_NE(text.find("Ping · 127.0.0.1"), std::string::npos) << text;

        // Every chart's time labels: each different, evenly spaced.
        auto ticks = app.run("return window.__reportTicks;");
        ASSERT_TRUE(ticks) << ticks.error();
        ASSERT_GE(ticks->size(), 3u) << *ticks;
        for (const auto& chart : *ticks) {
            std::set<std::string> labels;
            for (const auto& tick : chart) labels.insert(tick["label"].get<std::string>());
            EXPECT_EQ(labels.size(), chart.size()) << "repeated time labels: " << chart;
            EXPECT_GE(chart.size(), 2u) << chart;
            for (std::size_t i = 2; i < chart.size(); ++i)
                EXPECT_EQ(chart[i]["x"].get<double>() - chart[i - 1]["x"].get<double>(),
                          chart[1]["x"].get<double>() - chart[0]["x"].get<double>())
                    << chart;
        }
    };

    {
        SCOPED_TRACE("the report of the recording just made");
        check(report());
    }
    // The same session saved and opened again: its markers and figures come back from the store.
    ASSERT_TRUE(app.run("return (await import('/js/panels/session/saved.js')).viewSession(args[0]);", json::array({session_id}))
                    .value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.wait_for(session + ".getLoadedSessionId() === '" + session_id + "'").value_or(json(nullptr)) == true);
    {
        SCOPED_TRACE("the report of the saved session");
        check(report());
    }
}
