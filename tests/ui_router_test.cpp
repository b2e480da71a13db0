// The router and devices views in the real program against the loopback router: the chain and
// the waterfall show the router's latencies, the history of the router is written to
// router-history/<id>.json and shown again at once after a restart, client names chosen by a
// LAN device stay text, the client list is exported as CSV into Downloads, and naming the dish
// reaches the glance card.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/ui_app.hpp"
#include "support/ui_shots.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
using testsupport::UiAppOptions;
using testsupport::enter_started_page;
using testsupport::poll_page;

// Inserted as markup, this name would create an img element whose failing load runs the handler
// and sets window.__xss; shown as text it does nothing. The double quotes inside it also exercise
// the quote doubling of the CSV export.
const char* const kXssName = "<img src=x onerror=\"window.__xss=1\">";
// Expected twice in the restart test: as the id in the page's history state and as the stem of the
// history file's name. If the identity that the history is kept under changes, both places have to
// follow.
const char* const kDishHistoryId = "ut01000000-00000000-00f1ac3e";

// Starts from the shared router fixture and overwrites just the fields the assertions below depend
// on. Figures not set here, such as the dish and internet latencies, come from the fixture, so an
// edit to that file can change expected values in this one.
json router_status() {
    json status = testsupport::device_fixture("router", "get_status");
    auto& s = status["wifiGetStatus"];
    s["popIpv6PingLatencyMs"] = 33.0;
    // A fraction, not a percentage: 0.02 must appear as "2.0%" in the waterfall's pop row, while
    // the other rows show "0.0%".
    s["popPingDropRate5m"] = 0.02;
    // One flag is true and one false, so the expected count of 1, on the view and in the saved
    // sample, proves that a flag that is merely present is not counted.
    s["alerts"] = {{"thermalThrottle", true}, {"installPending", false}};
    // A right-to-left override that would turn the text after it around.
    s["deviceInfo"]["softwareVersion"] = "2026.09\u202e.exe.tset";
    // Each client covers a different case. The first has every figure: 4000 s is 66 whole minutes,
    // shown as "1h 6m" with the remaining 40 s dropped. The second has no signal or association
    // time, so those cells show a dash. The third is a REPEATER and must be left out, which makes
    // the expected count two.
    s["clients"] = json::array({
        {{"name", kXssName}, {"macAddress", "aa:bb:cc:00:00:01"}, {"ipAddress", "192.168.1.30"}, {"iface", "RF_2GHZ"},
         {"signalStrength", -62.0}, {"associatedTimeS", 4000}, {"role", "CLIENT"}},
        {{"name", "printer \"B\""}, {"macAddress", "aa:bb:cc:00:00:02"}, {"ipAddress", "192.168.1.31"}, {"iface", "ETH"},
         {"role", "CLIENT"}},
        {{"name", "mesh node"}, {"macAddress", "aa:bb:cc:00:00:03"}, {"role", "REPEATER"}},
    });
    // The lease is flagged active but its expiry lies in the past, and the view is expected to say
    // "expired": the time decides, not the flag. The host name repeats the markup string because
    // leases are drawn in a different place from the client table.
    s["dhcpServers"] = json::array({{{"domain", "lan"}, {"subnet", "192.168.1.0/24"},
                                     {"leases", json::array({{{"hostname", kXssName}, {"ipAddress", "192.168.1.30"},
                                                              {"macAddress", "aa:bb:cc:00:00:01"},
                                                              {"expiresTime", "2001-01-01 00:00:00 +0000"},
                                                              {"active", true}}})}}});
    return status;
}

// The answer is serialised once, so each status request gets the same figures. That constancy lets
// the tests compare charts, saved samples and dialog figures with exact numbers. The dish keeps
// its default behaviour.
void prepare(fakes::DeviceServer&, fakes::DeviceServer& router) {
    router.set_behaviour("get_status", fakes::Behaviour::answer_json(router_status().dump()));
}

Result<json> show(UiApp& app, const std::string& view) {
    return testsupport::show_view(app, view);
}

// An ES module is evaluated once per page and URL, so this import yields the instance the view
// itself uses, and the state returned is the live one rather than a fresh copy.
Result<json> history_state(UiApp& app) {
    return app.run("return (await import('/js/panels/router/history.js')).routerHistoryState();");
}

// Gives an empty string when the file cannot be opened. Callers that parse the result without
// exceptions then get a discarded value and can simply try again.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program against the scripted router, through the splash, showing `view`.
Result<std::unique_ptr<UiApp>> start_on(const std::string& view, UiAppOptions options = {}) {
    // Replaces any prepare_devices the caller has set; the other options, such as prepare_data in
    // the restart test, pass through unchanged. A test that needs a differently scripted router
    // therefore has to call UiApp::start itself.
    options.prepare_devices = prepare;
    auto started = UiApp::start(std::move(options));
    if (!started) return started;
    auto entered = enter_started_page(**started);
    if (!entered) return fail(entered.error());
    // A script that ran without error may still report that the page did not start, so the value
    // is checked apart from the error. On each early return the started program is released
    // together with the local result.
    if (*entered != true) return fail("the page did not start");
    if (auto shown = show(**started, view); !shown) return fail(shown.error());
    return started;
}

TEST(UiRouter, ChainWaterfallAndHistoryThatSurvivesARestart) {
    // Declared outside the inner block because it carries the database and the history file from
    // the first program, which is destroyed at the end of that block, to the second one.
    testsupport::TempDir saved;
    {
        auto started = start_on("router");
        ASSERT_TRUE(started) << started.error();
        auto& app = **started;

        // The waterfall shows each hop's latency from the router's own answer.
        auto waterfall = poll_page(app, R"JS(
            const rows = [...document.querySelectorAll('#router-waterfall .router-wf-row')];
            if (rows.length < 4) return null;
            return rows.map((r) => [r.dataset.hop, r.querySelector('.router-wf-bar').textContent,
                                    r.querySelector('.router-wf-drop').textContent]);)JS");
        ASSERT_TRUE(waterfall) << waterfall.error();
        // The pop latency is 30.25 and is rounded to one decimal for display, hence "30.3"; the
        // saved sample further down must still hold 30.25. The IPv6 hop has a row here but no node
        // in the chain checked next.
        EXPECT_EQ(*waterfall, json::parse(R"([["dish","1.5","0.0%"],["pop","30.3","2.0%"],["popIpv6","33.0","0.0%"],
                                              ["internet","35.5","0.0%"]])"));
        auto chain = app.run(R"JS(
            return [...document.querySelectorAll('#router-chain .router-node[data-hop]')].map((n) =>
              [n.dataset.hop, n.querySelector('.router-node-value').textContent]);)JS");
        ASSERT_TRUE(chain) << chain.error();
        EXPECT_EQ(*chain, json::parse(R"([["dish","1.5 ms"],["pop","30.3 ms"],["internet","35.5 ms"]])"));
        auto wan = app.text("#router-wan");
        ASSERT_TRUE(wan);
        EXPECT_NE(wan->find("100.64.0.2"), std::string::npos);
        EXPECT_NE(wan->find("CGNAT"), std::string::npos);
        // Details asked of the router while shown: device information and Wi-Fi configuration.
        auto system = poll_page(app, R"JS(
            const text = document.getElementById('router-system').textContent;
            return text.includes('GEN 3') && text.includes('Power Cycle') ? text : null;)JS");
        ASSERT_TRUE(system) << system.error();
        // The poll can end without an error and still hold null because its condition was never
        // met. Checking the type separately gives that case its own message; the same pattern
        // recurs after later polls.
        EXPECT_TRUE(system->is_string()) << "the device information never arrived";
        auto qos = app.text("#router-qos");
        ASSERT_TRUE(qos);
        EXPECT_NE(qos->find("100.5 Mbps"), std::string::npos) << *qos;
        auto alerts = app.text("#router-alerts");
        ASSERT_TRUE(alerts);
        EXPECT_NE(alerts->find("1 alert active"), std::string::npos) << *alerts;
        EXPECT_NE(alerts->find("Thermal Throttle"), std::string::npos) << *alerts;
        // Interfaces grouped ethernet, bridge, wifi, with speeds and byte counts.
        auto interfaces = poll_page(app, R"JS(
            const tables = [...document.querySelectorAll('#router-interfaces table')];
            if (tables.length < 3) return null;
            return tables.map((t) => [...t.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent)));)JS");
        ASSERT_TRUE(interfaces) << interfaces.error();
        // Nested as tables, rows, cells: one table per interface group, and each group has a
        // single interface in the fixture.
        EXPECT_EQ(*interfaces, json::parse(R"([[["eth0","100.64.0.2/10","2.5 Gbps","Full","5.0 GB","1.0 MB"]],
                                               [["br-lan","192.168.1.1/24","eth1, wl0","—","—"]],
                                               [["wl0","36","Up","1.5 KB","0 B"]]])"));
        auto lease = app.text("#router-dhcp");
        ASSERT_TRUE(lease);
        // If the name had been parsed as HTML, the img element would add nothing to the text and
        // this search would fail.
        EXPECT_NE(lease->find(kXssName), std::string::npos) << "a lease host name shows as text";
        EXPECT_NE(lease->find("expired"), std::string::npos);
        // Device text is shown as sent, inside a bidi isolate of its own.
        auto firmware = poll_page(app, R"JS(
            const el = document.getElementById('router-firmware');
            return el.textContent === '\u2014' ? null : [el.textContent, getComputedStyle(el).unicodeBidi];)JS");
        ASSERT_TRUE(firmware) << firmware.error();
        EXPECT_EQ(*firmware, json::array({"2026.09\u202e.exe.tset", "isolate"}));

        // The history keeps a sample per ten seconds: wait for two, leave the view, and the
        // file holds them.
        auto grown = poll_page(app, "return (await import('/js/panels/router/history.js')).routerHistoryState().size >= 2;", 90000);
        ASSERT_TRUE(grown) << grown.error();
        ASSERT_EQ(*grown, true);
        auto state = history_state(app);
        ASSERT_TRUE(state) << state.error();
        EXPECT_EQ((*state)["id"], kDishHistoryId);
        testsupport::keep_theme_screenshots(app, "router-view");

        // A range pill redraws the charts for its range; the expand button opens the dialog with
        // the figures of the visible lines, and Escape closes it.
        ASSERT_TRUE(app.click("[data-router-range='6']"));
        auto ranged = poll_page(app, R"JS(
            const chart = globalThis.Chart?.getChart(document.getElementById('router-trend-latency'));
            const pill = document.querySelector('[data-router-range="6"]');
            return chart && pill.classList.contains('is-active') ? chart.options.scales.x.max - chart.options.scales.x.min : null;)JS");
        ASSERT_TRUE(ranged) << ranged.error();
        // The x axis counts milliseconds, so six hours must span exactly 6 * 3600000 = 21600000
        // between its ends.
        EXPECT_EQ(*ranged, 6 * 3600000);
        // Hides dataset 0, the dish line, before the dialog is opened. The order matters: the
        // dialog is expected to take over the card's visibility, which is why "Dish" is missing
        // from the names and dishShown is false.
        ASSERT_TRUE(app.click("[data-router-legend='latency'] [data-dataset='0']"));
        ASSERT_TRUE(app.click("[data-router-expand='latency']"));
        auto figures = poll_page(app, R"JS(
            const modal = document.getElementById('chart-modal');
            const names = [...(modal?.querySelectorAll('.chart-modal-stat-line') ?? [])].map((c) => c.textContent).slice(1);
            const cells = [...(modal?.querySelectorAll('.chart-modal-stat-value') ?? [])].map((c) => c.textContent);
            const chart = globalThis.Chart?.getChart(document.getElementById('router-trend-modal-canvas'));
            return modal?.isOpen?.() && names.length && cells.length === 4 * names.length && cells[0] !== '—' && chart
              ? { names, cells, dishShown: chart.isDatasetVisible(0), title: modal.getAttribute('title') } : null;)JS");
        ASSERT_TRUE(figures) << figures.error();
        ASSERT_TRUE(figures->is_object()) << "the trend dialog did not open with figures";
        // Dish hidden: a row of figures per visible line, each line's own, named as on the card.
        EXPECT_EQ((*figures)["names"], json({"PoP", "PoP IPv6", "Internet"})) << *figures;
        const auto& cells = (*figures)["cells"];
        EXPECT_EQ(cells[8], "35.5 ms") << "the internet line's current figure: " << *figures;
        EXPECT_EQ(cells[11], "35.5 ms") << "the internet line's own average: " << *figures;
        EXPECT_EQ((*figures)["dishShown"], false);
        EXPECT_EQ((*figures)["title"], "Latency (ms) · 6h window");
        testsupport::keep_theme_screenshots(app, "router-trend-dialog");
        // The WebDriver code point for the Escape key, sent through the driver as a real key press
        // instead of a synthetic page event.
        ASSERT_TRUE(app.driver().press_key("\uE00C"));
        auto closed = poll_page(app, "return !document.getElementById('chart-modal').isOpen();");
        ASSERT_TRUE(closed) << closed.error();
        EXPECT_EQ(*closed, true);
        // The view itself need not be the element that scrolls, so this climbs to the nearest
        // ancestor whose content is taller than its box. If there is none, v ends as null and
        // nothing is scrolled.
        ASSERT_TRUE(app.run("let v = document.getElementById('router-view'); while (v && v.scrollHeight <= v.clientHeight) v = v.parentElement; if (v) v.scrollTop = v.scrollHeight / 3;"));
        testsupport::keep_theme_screenshots(app, "router-view-middle");
        // Asking for the full scrollHeight goes past the last position; the browser clamps it to
        // the end.
        ASSERT_TRUE(app.run("let v = document.getElementById('router-view'); while (v && v.scrollHeight <= v.clientHeight) v = v.parentElement; if (v) v.scrollTop = v.scrollHeight;"));
        testsupport::keep_theme_screenshots(app, "router-view-end");
        ASSERT_TRUE(show(app, "live"));
        const auto file = app.data_dir() / "router-history" / (std::string(kDishHistoryId) + ".json");
        json saved_samples;
        // Waits up to 150 * 200 ms = 30 s. The file may be seen while it is still being written,
        // so parsing is done without exceptions: a partial file gives a discarded value,
        // is_array() is false and the loop reads again.
        for (int i = 0; i < 150; ++i) {
            if (std::filesystem::exists(file)) {
                saved_samples = json::parse(read_file(file), nullptr, false);
                if (saved_samples.is_array() && saved_samples.size() >= 2) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(saved_samples.is_array() && saved_samples.size() >= 2) << "the history file was not written";
        EXPECT_EQ(saved_samples[0]["pop_latency"], 30.25);
        EXPECT_EQ(saved_samples[0]["alerts"], 1);
        // The collector stored the router's figures of this run as well.
        ASSERT_TRUE(app.invoke("collector_flush_now"));
        auto stored = poll_page(app, R"JS(
            const { getTelemetry } = await import('/js/features/feed/telemetry-feed.js');
            const answer = await (await import('/js/core/bridge.js')).invoke('query_router_metrics_cmd',
              { deviceId: getTelemetry().device.id, fromTs: 0, toTs: Date.now() + 1000 });
            const rows = typeof answer === 'string' ? JSON.parse(answer) : answer;
            return rows.length >= 5 ? rows.length : null;)JS");
        ASSERT_TRUE(stored) << stored.error();
        ASSERT_TRUE(stored->is_number()) << "no router metrics were stored";
        ASSERT_TRUE(app.stop());
        // The database is copied only after the program has let go of its files, since a copy
        // taken during writing could be inconsistent. The wait is bounded at about 30 s.
        for (int i = 0; i < 150 && testsupport::files_in_use(app.data_dir()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The prefix match also takes companion files that share the database's name; the copy may
        // be incomplete without them.
        for (const auto& entry : std::filesystem::directory_iterator(app.data_dir())) {
            if (entry.path().filename().string().starts_with("quilm.db"))
                std::filesystem::copy_file(entry.path(), saved.path() / entry.path().filename());
        }
        // Only the first two samples, ten minutes earlier: the run itself becomes a hole that
        // the store fills.
        json kept = json::array({saved_samples[0], saved_samples[1]});
        // Sample times are in milliseconds, so this moves both back ten minutes and keeps their
        // spacing.
        for (auto& sample : kept) sample["t"] = sample["t"].get<double>() - 600000;
        std::filesystem::create_directories(saved.path() / "router-history");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the second program reads it. The file name must stay the same, as it
        // carries the id the history is looked up by.
        std::ofstream(saved.path() / "router-history" / file.filename()) << kept.dump();
    }

    // A second start with that file: the trend charts show at once, before a new sample counts.
    UiAppOptions options;
    // Captures the saved directory by reference, so that directory must outlive the start below.
    // The copy is recursive because router-history is a folder beside the database files.
    options.prepare_data = [&](const std::filesystem::path& dir) {
        for (const auto& entry : std::filesystem::directory_iterator(saved.path()))
            std::filesystem::copy(entry.path(), dir / entry.path().filename(), std::filesystem::copy_options::recursive);
    };
    auto started = start_on("router", options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto charted = poll_page(app, R"JS(
        const chart = globalThis.Chart?.getChart(document.getElementById('router-trend-latency'));
        const points = chart?.data.datasets[1].data.filter((p) => p.y !== null) ?? [];
        return !document.getElementById('router-trends-body').hidden && points.length >= 2 ? points.map((p) => p.y) : null;)JS");
    ASSERT_TRUE(charted) << charted.error();
    ASSERT_TRUE(charted->is_array()) << "the trend charts did not show the stored history";
    EXPECT_EQ((*charted)[0], 30.25);

    // The catch-up fills the hole from the first run's stored figures.
    auto filled = app.run(R"JS(
        const history = await import('/js/panels/router/history.js');
        const merged = await history.backfillRouterTrends();
        return { merged, size: history.routerHistoryState().size };)JS");
    ASSERT_TRUE(filled) << filled.error();
    EXPECT_GE((*filled)["merged"].get<int>(), 5) << filled->dump();
    // The two samples kept in the file plus at least five merged from the store make at least
    // seven.
    EXPECT_GE((*filled)["size"].get<int>(), 7) << filled->dump();
}

TEST(UiRouter, DevicesShowClientNamesAsTextExportAndNameTheDish) {
    auto started = start_on("devices");
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;

    auto rows = poll_page(app, R"JS(
        const rows = [...document.querySelectorAll('#devices-table-body tr.devices-row')];
        if (rows.length < 2) return null;
        return rows.map((r) => [...r.cells].map((c) => c.textContent));)JS");
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_TRUE(rows->is_array()) << "the client rows never showed";
    // Named rows in locale order; the repeater is not a client.
    EXPECT_EQ(*rows, json::parse(R"([["<img src=x onerror=\"window.__xss=1\">","192.168.1.30","aa:bb:cc:00:00:01","2.4GHz","-62 dBm","1h 6m"],
                                     ["printer \"B\"","192.168.1.31","aa:bb:cc:00:00:02","Ethernet","—","—"]])"));
    // undefined has no JSON form, so it is turned into null. Both halves are needed: the first
    // shows that the handler never ran, the second that no img element was created at all.
    auto xss = app.run("return [window.__xss ?? null, document.querySelectorAll('#devices-view img').length];");
    ASSERT_TRUE(xss) << xss.error();
    EXPECT_EQ(*xss, json::parse("[null, 0]"));
    auto count = app.text("#devices-count");
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, "2 devices online");
    testsupport::keep_theme_screenshots(app, "devices-view");

    // Export: header and quoted rows in a new file in Downloads.
    const auto downloads = app.home() / "Downloads";
    ASSERT_TRUE(app.click("#devices-export"));
    std::filesystem::path written;
    // Polls for up to about 20 s. Opening the directory with an error code makes a missing
    // Downloads folder look like an empty listing instead of throwing, so the loop just tries
    // again.
    for (int i = 0; i < 100 && written.empty(); ++i) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(downloads, ec)) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("quilm-devices-") && name.ends_with(".csv")) written = entry.path();
        }
        if (written.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_FALSE(written.empty()) << "no CSV file in " << downloads;
    // Every data field is quoted and inner quotes are doubled, so printer "B" becomes "printer
    // ""B""". The signal is the bare number, its unit being in the header, and is empty when
    // unknown, whereas an unknown uptime keeps the dash. No newline follows the last row.
    EXPECT_EQ(read_file(written),
              "Name,IP Address,MAC Address,Band,Signal (dBm),Uptime\n"
              "\"<img src=x onerror=\"\"window.__xss=1\"\">\",\"192.168.1.30\",\"aa:bb:cc:00:00:01\",\"2.4GHz\",\"-62\",\"1h 6m\"\n"
              "\"printer \"\"B\"\"\",\"192.168.1.31\",\"aa:bb:cc:00:00:02\",\"Ethernet\",\"\",\"—\"");

    // A name for a client, typed in the table, replaces the router's.
    ASSERT_TRUE(app.run(R"JS(
        const button = [...document.querySelectorAll('#devices-table-body .devices-name')].find((b) => b.textContent.startsWith('printer'));
        button.click();
        const input = document.querySelector('.devices-client-input');
        input.value = '  Office printer ';
        input.blur();)JS"));
    auto renamed = poll_page(app, R"JS(
        const { currentConfig } = await import('/js/core/config.js');
        const names = [...document.querySelectorAll('#devices-table-body .devices-name')].map((b) => b.textContent);
        return currentConfig.clientDevices?.['aa:bb:cc:00:00:02']?.name === 'Office printer' && names[1] === 'Office printer' ? names : null;)JS");
    // The poll requires both the stored setting, keyed by MAC address and trimmed of the typed
    // spaces, and the redrawn table. Index 1 still holds the renamed client because its new name
    // also sorts after the one starting with "<".
    ASSERT_TRUE(renamed) << renamed.error();
    EXPECT_TRUE(renamed->is_array()) << "the client name was not stored and shown";

    // Naming the dish reaches the glance card.
    ASSERT_TRUE(poll_page(app, "return document.getElementById('devices-dish-id').textContent.length > 0;"));
    // Assigning value from a script fires no input or change event, so taking focus and then
    // losing it is what makes the view store the name.
    ASSERT_TRUE(app.run(R"JS(
        const input = document.getElementById('devices-dish-name');
        input.focus();
        input.value = 'Roof dish';
        input.blur();)JS"));
    std::string terminal;
    // The name reaches the snapshot some time after the blur, so it is polled. The answer may be a
    // JSON string or an object already; unparsable text or a missing terminalName leaves the
    // variable as it was and leads to another round.
    for (int i = 0; i < 100 && terminal != "Roof dish"; ++i) {
        auto snapshot = app.invoke("get_glance_snapshot");
        ASSERT_TRUE(snapshot) << snapshot.error();
        json value = snapshot->is_string() ? json::parse(snapshot->get<std::string>(), nullptr, false) : *snapshot;
        if (value.is_object() && value["terminalName"].is_string()) terminal = value["terminalName"].get<std::string>();
        if (terminal != "Roof dish") std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(terminal, "Roof dish");
}

TEST(UiRouter, WithoutARouterTheEmptyStateDiagnoses) {
    UiAppOptions options;
    // Stopping the router here means the program gets no answer from it. start_on cannot be used
    // for this, as it would put the scripted router in place of this callback.
    options.prepare_devices = [](fakes::DeviceServer&, fakes::DeviceServer& router) { router.stop(); };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto entered = enter_started_page(app);
    ASSERT_TRUE(entered) << entered.error();
    ASSERT_TRUE(show(app, "router"));
    auto empty = poll_page(app, R"JS(
        const shown = (id) => !document.getElementById(id).hidden;
        return shown('router-empty') && !shown('router-cards') ? document.getElementById('router-model').textContent : null;)JS");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, "—");
    testsupport::keep_theme_screenshots(app, "router-empty");
    ASSERT_TRUE(app.click("#router-diagnose"));
    // Arriving on the network tab is not enough: the third condition waits for the check's own
    // result, which shows that the button started the check as well as navigating. The longer
    // limit leaves time for the connection attempt to fail.
    auto diagnosed = poll_page(app, R"JS(
        const nav = (await import('/js/core/navigation.js')).navigationState();
        return nav.current === 'debug' && nav.debugTab === 'network'
          && document.getElementById('debug-router-grpc')?.textContent === 'Unreachable';)JS", 60000);
    ASSERT_TRUE(diagnosed) << diagnosed.error();
    EXPECT_EQ(*diagnosed, true) << "Diagnose did not run the network check";
}

}  // namespace

// The router's own fixture gives its one client no role: the view lists it; a router that
// answers with no client says there is none, without asking to connect the router.
TEST(UiRouter, DevicesFromAnAnsweringRouterWithAndWithoutClients) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto entered = enter_started_page(app);
    ASSERT_TRUE(entered && *entered == true);
    ASSERT_TRUE(show(app, "devices"));
    auto listed = poll_page(app, R"JS(
        const rows = [...document.querySelectorAll('#devices-table-body tr.devices-row')];
        return rows.length ? [document.getElementById('devices-count').textContent, rows[0].cells[0].textContent] : null;)JS");
    ASSERT_TRUE(listed) << listed.error();
    // A client without a role counts as a device, in contrast to the REPEATER in the scripted
    // status, which is left out.
    EXPECT_EQ(*listed, json::parse(R"(["1 device online", "laptop"])"));

    json status = testsupport::device_fixture("router", "get_status");
    status["wifiGetStatus"]["clients"] = json::array();
    // Swaps the answer while the program is running, so the change shows once the router has been
    // asked again; hence the longer limit on the next poll.
    app.router()->set_behaviour("get_status", fakes::Behaviour::answer_json(status.dump()));
    auto empty = poll_page(app, R"JS(
        const row = document.querySelector('#devices-table-body tr.devices-empty-row');
        return row ? [document.getElementById('devices-count').textContent, row.textContent,
                      (await import('/js/features/feed/telemetry-feed.js')).getTelemetry().routerOnline] : null;)JS", 60000);
    ASSERT_TRUE(empty) << empty.error();
    // routerOnline must still be true here. Without that, an empty table caused by a lost router
    // could pass for a router that reports no clients.
    EXPECT_EQ(*empty, json::parse(R"(["0 devices online", "No devices connected", true])"));
}
