// The ping dashboard in the real program: the router's targets reach the collector, a ping cycle
// fills the table, router texts show as text, a custom target added in the settings editor is
// pinged and stored and leaves with its row and pin when deleted, and after a restart the charts
// are filled again from the stored samples. All targets are loopback addresses, except one name
// that resolves nowhere (asked of a resolver inside the test's own network namespace).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <httplib.h>

#include "fakes/dns_netns.hpp"
#include "support/ui_app.hpp"
#include "support/ui_shots.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
using testsupport::UiAppOptions;
using testsupport::enter_started_page;
using testsupport::poll_page;
using testsupport::keep_theme_screenshots;

// Handed to the page as a service name. If it were ever parsed as HTML, the broken image would
// fire onerror and set window.__xss to 1, which the first test looks for after the table is drawn
// and again at its end.
const char* const kXssName = "<img src=x onerror=\"window.__xss=1\">";
// Reaches the scripts in two ways: poll_page hands it over as args[1], app.run as args[0], the
// first element of its array.
const char* const kEditor = "[data-settings-slot=settings-ping]";

// The collector's target count once it equals `count`.
bool wait_collector_targets(UiApp& app, int count) {
    // Counts the sleeps alone: 30000 / 200 gives 150 tries, and the time the calls themselves take
    // comes on top.
    for (int waited = 0; waited < 30000; waited += 200) {
        auto status = app.invoke("get_collector_status");
        if (status) {
            // The status may come as JSON text or as a ready value. Text that does not parse
            // becomes a discarded value instead of an exception, fails is_object() and leads to
            // another try, as does a missing targetCount, which reads as -1.
            json value = status->is_string() ? json::parse(status->get<std::string>(), nullptr, false) : *status;
            if (value.is_object() && value.value("targetCount", -1) == count) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// Names the owner of the stored samples, which stored_rows needs. A value that is not a string is
// turned into an error, so callers have a single check to make.
Result<std::string> device_id(UiApp& app) {
    auto id = poll_page(app, "return (await import('/js/features/feed/telemetry-feed.js')).getTelemetry().device.id;");
    if (!id) return fail(id.error());
    if (!id->is_string()) return fail("the dish's id never arrived");
    return id->get<std::string>();
}

// Runs one collector cycle and answers once the dashboard has taken it (the time of the
// result of `key` moved past `after`).
Result<json> collector_cycle(UiApp& app, const std::string& key, double after) {
    // The cycle covers all targets, but the wait is for `key` alone. `after` is 0 to take any
    // result, or the timestamp of an earlier result of the same key to insist on a newer one.
    auto asked = app.invoke("collector_ping_now");
    if (!asked) return fail(asked.error());
    // json(key).dump() quotes and escapes the key as a JavaScript string literal. The script
    // answers null until the result is new enough, so callers check is_number() as well as the
    // error.
    return poll_page(app,
                "const { getPingResults } = await import('/js/features/ping/model.js');\n"
                "const result = getPingResults().get(" + json(key).dump() + ");\n"
                "return result && result.timestamp > " + std::to_string(after) + " ? result.timestamp : null;",
                60000);
}

// Asks for one device's samples over a range wide enough to take in both earlier and just finished
// cycles. The tests call it repeatedly, since flushed rows need not be there at the first query.
Result<json> stored_rows(UiApp& app, const std::string& id) {
    auto rows = app.invoke("query_ping_samples_cmd", {{"deviceId", id}, {"fromTs", 0}, {"toTs", 9007199254740991LL}});
    if (!rows) return rows;
    // Unlike the status parse above, this one throws on malformed text, which ends the test as a
    // failure.
    return rows->is_string() ? json::parse(rows->get<std::string>()) : *rows;
}

// Rows come in the order shown, which the sort check relies on. slice(1) drops the first cell, so
// index 0 of a row is the service name and index 1 the location.
Result<json> table_rows(UiApp& app) {
    return app.run("return [...document.querySelectorAll('#ping-table-body tr.ping-row')].map((row) =>\n"
                   "  [...row.cells].slice(1).map((cell) => cell.textContent));");
}

// `results` is written as nested braces: a list whose elements are all pairs starting with a
// string becomes an object, so {"lo-fra", {...}} turns into results["lo-fra"]. That key is the one
// the page's ping results are later looked up by.
json router_targets(const json& results) {
    return {{"apiVersion", "25"}, {"getPing", {{"results", results}}}};
}

// Showing the view is not enough for the row queries: the panel must have lost its hidden class
// and the table body must exist. Callers compare the answer with true, since a Result without
// error can still hold another value.
Result<json> show_dashboard(UiApp& app) {
    auto shown = testsupport::show_view(app, "network");
    if (!shown) return shown;
    return poll_page(app, "const panel = document.getElementById('view-network');\n"
                     "return panel && !panel.classList.contains('hidden') && document.getElementById('ping-table-body') !== null;");
}

// Whether any process still has a file of `dir` open.
}  // namespace

// One run carries all steps, and each leans on what the one before left: the collector's target
// count goes from 3 to 4 when the custom target is saved and back to 3 when it is deleted, and the
// table rows follow.
TEST(UiPing, RouterTargetsCustomTargetAndLiteralTexts) {
    // Stands before the program starts, so that the lookup of nowhere.invalid happens inside the
    // namespace. The second test does without it because its targets are plain addresses.
    QUILM_IN_PRIVATE_NETNS();
    UiAppOptions options;
    options.ping_targets_cache = "";  // no cache: the router is asked
    // Each target stands for a case: a plain one, one with markup in both service and location,
    // and a name under .invalid, a domain reserved so that it never resolves.
    options.prepare_devices = [](fakes::DeviceServer&, fakes::DeviceServer& router) {
        router.set_behaviour("get_ping", fakes::Behaviour::answer_json(router_targets({
            {"lo-fra", {{"target", {{"service", "Loopback One"}, {"location", "Frankfurt"}, {"address", "127.0.0.1"}}}}},
            {"lo-xss", {{"target", {{"service", kXssName}, {"location", "<b>Tokyo</b>"}, {"address", "127.0.0.2"}}}}},
            {"nowhere", {{"target", {{"service", "Nowhere"}, {"location", "Virginia"}, {"address", "nowhere.invalid"}}}}},
        }).dump()));
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto entered = enter_started_page(app);
    ASSERT_TRUE(entered) << entered.error();
    ASSERT_EQ(*entered, true) << "the page never started";

    // The router's three targets reach the collector and the one-day cache.
    ASSERT_TRUE(wait_collector_targets(app, 3)) << "the collector never got the router's targets";
    EXPECT_EQ(app.router()->request_count("get_ping"), 1u);
    {
        // A missing or half-written file parses to a discarded value, so the is_object() check
        // stops the test before anything is indexed.
        std::ifstream in(app.data_dir() / "ping-targets.json");
        json cache = json::parse(in, nullptr, false);
        ASSERT_TRUE(cache.is_object());
        EXPECT_EQ(cache["targets"].size(), 3u);
        // nlohmann::json keeps object keys sorted, so the router's answer lists lo-fra, lo-xss,
        // nowhere, and the name with markup sits at index 1. A new key sorting before lo-xss would
        // move it.
        EXPECT_EQ(cache["targets"][1]["service"], kXssName);
    }
    auto id = device_id(app);
    ASSERT_TRUE(id) << id.error();

    // One collector cycle: two loopback targets answer, the name that resolves nowhere fails.
    auto cycle = collector_cycle(app, "nowhere", 0);
    ASSERT_TRUE(cycle) << cycle.error();
    // The failing target is the one waited for, so a failed lookup must also leave a result with a
    // timestamp.
    ASSERT_TRUE(cycle->is_number()) << "the dashboard never took a collector cycle";
    auto shown = show_dashboard(app);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(*shown, true);
    auto rows = poll_page(app, "return document.querySelectorAll('#ping-table-body tr.ping-row').length === 3;");
    ASSERT_EQ(*rows, true);
    EXPECT_EQ(*app.text("#ping-reachable"), "2/3");
    auto table = table_rows(app);
    ASSERT_TRUE(table) << table.error();
    // Sorted by latency: the unreachable target last.
    ASSERT_EQ(table->size(), 3u);
    // No ping of this target has succeeded, so it has a dash for latency and 100.0% however many
    // cycles have run.
    EXPECT_EQ((*table)[2], (json{"Nowhere", "Virginia", "—", "100.0%", "✕", "━"}));
    // The two loopback targets may come in either order, as their latencies vary, so the name is
    // searched for instead of expected at an index.
    std::vector<std::string> services;
    for (const auto& row : *table) services.push_back(row[0]);
    EXPECT_NE(std::find(services.begin(), services.end(), kXssName), services.end());
    // Router texts stay text: no element made of them, nothing run.
    auto literal = app.run("return { xss: window.__xss ?? null, images: document.querySelectorAll('#ping-view img, #ping-view b').length,\n"
                           "  locations: [...document.querySelectorAll('#ping-table-body .ping-col-location')].map((c) => c.textContent) };");
    ASSERT_TRUE(literal) << literal.error();
    EXPECT_EQ((*literal)["xss"], nullptr);
    EXPECT_EQ((*literal)["images"], 0);
    // Had the location been parsed as HTML, textContent would read "Tokyo" and a b element would
    // exist. Finding the tags in the text shows they stayed characters.
    EXPECT_NE(std::find((*literal)["locations"].begin(), (*literal)["locations"].end(), "<b>Tokyo</b>"), (*literal)["locations"].end());
    keep_theme_screenshots(app, "ping-table");

    // A custom target added in the settings view's "Ping Targets" section.
    auto opened = testsupport::show_view(app, "settings");
    ASSERT_TRUE(opened) << opened.error();
    auto editor = poll_page(app, "return document.querySelector(`${args[1]} [data-ref=address]`) !== null;", 30000, kEditor);
    ASSERT_EQ(*editor, true) << "the settings view has no ping target editor";
    ASSERT_TRUE(app.click("#settings-nav [data-target=settings-ping]"));
    // Setting .value from a script fires no input event, so the editor has to read its fields when
    // save is clicked.
    auto added = app.run(R"JS(
        const box = document.querySelector(args[0]);
        box.querySelector('[data-ref=address]').value = '127.0.0.3';
        box.querySelector('[data-ref=label]').value = 'Lab box';
        box.querySelector('[data-ref=save]').click();
        return true;)JS",
                         json::array({kEditor}));
    ASSERT_TRUE(added) << added.error();
    auto counted = poll_page(app, "return document.getElementById('ping-targets-count').textContent === '1 of 10';");
    EXPECT_EQ(*counted, true) << *app.text("#ping-targets-count");
    keep_theme_screenshots(app, "ping-settings");
    shown = show_dashboard(app);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_TRUE(wait_collector_targets(app, 4)) << "the custom target never reached the collector";
    // A custom target's key is its address. It has no earlier result, so 0 accepts its first one.
    cycle = collector_cycle(app, "127.0.0.3", 0);
    ASSERT_TRUE(cycle) << cycle.error();
    ASSERT_TRUE(cycle->is_number()) << "the custom target was never pinged";
    ASSERT_TRUE(app.invoke("collector_flush_now"));
    bool stored = false;
    // Up to 100 queries, 200 ms apart, so the test does not depend on the rows being readable the
    // moment the flush call returns.
    for (int i = 0; i < 100 && !stored; ++i) {
        auto all = stored_rows(app, *id);
        ASSERT_TRUE(all) << all.error();
        stored = std::any_of(all->begin(), all->end(), [](const json& row) {
            return row["targetKey"] == "127.0.0.3" && row["success"] == true;
        });
        if (!stored) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(stored) << "no stored sample of the custom target";
    rows = poll_page(app, "return document.querySelectorAll('#ping-table-body tr.ping-row').length === 4 &&\n"
                     "  document.querySelector('#ping-table-body tr.is-custom')?.dataset.key === '127.0.0.3';");
    ASSERT_EQ(*rows, true);

    // Pinned, it shows in the sidebar; deleted, its row, result and pin are gone.
    ASSERT_TRUE(app.click("#ping-table-body tr[data-key='127.0.0.3'] .ping-pin"));
    // Joining all labels with "|" also checks that nothing else is pinned: a second entry would
    // make the text differ.
    auto pinned = poll_page(app, "return [...document.querySelectorAll('#ping-pinned-list .ping-pinned-label')].map((e) => e.textContent).join('|') === 'Lab box (Custom)';");
    EXPECT_EQ(*pinned, true);
    keep_theme_screenshots(app, "ping-custom-pinned");
    opened = testsupport::show_view(app, "settings");
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(app.click("#settings-nav [data-target=settings-ping]"));
    ASSERT_TRUE(app.click("[data-settings-slot=settings-ping] .ping-editor-entry .btn-danger"));
    // Until the dialog is open the optional chaining yields undefined, so the poll goes on. The
    // delete button just asks; the target goes once the dialog is confirmed.
    auto asked = poll_page(app, "return document.querySelector('.dialog-panel .dialog-message')?.textContent;");
    ASSERT_TRUE(asked) << asked.error();
    EXPECT_EQ(*asked, "\"127.0.0.3\" (Lab box)\n\nThis cannot be undone.");
    ASSERT_TRUE(app.click(".dialog-panel .dialog-confirm"));
    ASSERT_TRUE(wait_collector_targets(app, 3)) << "the deleted target stayed with the collector";
    // The result, pin, table row, sidebar entry and count are tested in one condition, as they
    // need not change at the same moment.
    auto gone = poll_page(app, R"JS(
        const { getPingResults } = await import('/js/features/ping/model.js');
        const config = await import('/js/core/config.js');
        return !getPingResults().has('127.0.0.3') && !config.currentConfig.pinnedPingTargets.includes('127.0.0.3') &&
          document.querySelectorAll('#ping-table-body tr.ping-row').length === 3 &&
          document.querySelectorAll('#ping-pinned-list li').length === 0 &&
          document.getElementById('ping-targets-count').textContent === '0 of 10';)JS");
    EXPECT_EQ(*gone, true);
    {
        std::ifstream in(app.data_dir() / "config.json");
        json config = json::parse(in, nullptr, false);
        // A key missing from the file would read as null and fail here: both lists must be present
        // and empty.
        EXPECT_EQ(config["customPingTargets"], json::array());
        EXPECT_EQ(config["pinnedPingTargets"], json::array());
    }
    // A later cycle does not bring it back.
    auto before = app.run("return (await import('/js/features/ping/model.js')).getPingResults().get('lo-fra').timestamp;");
    ASSERT_TRUE(before) << before.error();
    // Passing lo-fra's present timestamp forces a newer cycle. With 0 the old result would satisfy
    // the wait at once, and the row count below would prove nothing.
    cycle = collector_cycle(app, "lo-fra", before->get<double>());
    ASSERT_TRUE(cycle) << cycle.error();
    ASSERT_TRUE(cycle->is_number());
    EXPECT_EQ(table_rows(app)->size(), 3u);
    EXPECT_EQ(*app.run("return window.__xss ?? null;"), nullptr);
}

// Two runs of the program: the first stores two cycles and leaves its database files in `saved`,
// the second starts on a copy of them and must draw those cycles in its chart.
TEST(UiPing, ChartsBackFilledAfterRestart) {
    const json targets = router_targets({
        {"lo-fra", {{"target", {{"service", "Loopback One"}, {"location", "Frankfurt"}, {"address", "127.0.0.1"}}}}},
        {"lo-tyo", {{"target", {{"service", "Loopback Two"}, {"location", "Tokyo"}, {"address", "127.0.0.2"}}}}},
    });
    // Captures `targets` by reference and serves both runs, so both programs see the same targets
    // and the stored samples match keys that still exist.
    auto prepare = [&](fakes::DeviceServer&, fakes::DeviceServer& router) {
        router.set_behaviour("get_ping", fakes::Behaviour::answer_json(targets.dump()));
    };
    testsupport::TempDir saved;
    // Timestamps of the first run's cycles, looked for at the end as x values in the second run's
    // chart.
    std::vector<double> cycles;
    std::string id;
    {
        UiAppOptions options;
        options.ping_targets_cache = "";
        options.prepare_devices = prepare;
        auto started = UiApp::start(options);
        ASSERT_TRUE(started) << started.error();
        auto& app = **started;
        auto entered = enter_started_page(app);
        ASSERT_TRUE(entered) << entered.error();
        ASSERT_EQ(*entered, true);
        ASSERT_TRUE(wait_collector_targets(app, 2));
        auto known = device_id(app);
        ASSERT_TRUE(known) << known.error();
        id = *known;
        double after = 0;
        for (int i = 0; i < 2; ++i) {
            // Waits on lo-tyo alone, yet the final check looks for this time in the Frankfurt data
            // too: it relies on the targets of one cycle sharing a timestamp.
            auto cycle = collector_cycle(app, "lo-tyo", after);
            ASSERT_TRUE(cycle) << cycle.error();
            ASSERT_TRUE(cycle->is_number());
            after = cycle->get<double>();
            cycles.push_back(after);
        }
        ASSERT_TRUE(app.invoke("collector_flush_now"));
        std::size_t count = 0;
        // Two targets over two cycles make 4 rows. The loop ends at 4 or more, but the assertion
        // after it wants exactly 4, so an extra cycle in between would fail the test.
        for (int i = 0; i < 100 && count < 4; ++i) {
            auto rows = stored_rows(app, id);
            ASSERT_TRUE(rows) << rows.error();
            count = rows->size();
            if (count < 4) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_EQ(count, 4u) << "the two cycles were not stored";
        ASSERT_TRUE(app.stop());
        // Waits up to 150 x 200 ms, or 30 s, for the data files to be released. Copying them while
        // still open could catch the database half-written.
        for (int i = 0; i < 150 && testsupport::files_in_use(app.data_dir()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const auto& entry : std::filesystem::directory_iterator(app.data_dir())) {
            // The prefix also takes in side files named after the database. The configuration and
            // the target cache stay behind, so the second run inherits stored samples and nothing
            // else.
            if (entry.path().filename().string().starts_with("quilm.db")) {
                std::filesystem::copy_file(entry.path(), saved.path() / entry.path().filename());
            }
        }
    }

    UiAppOptions options;
    options.ping_targets_cache = "";
    options.prepare_devices = prepare;
    // copy_file refuses to overwrite by default, so this has to run before the program creates a
    // database of its own in `dir`.
    options.prepare_data = [&](const std::filesystem::path& dir) {
        for (const auto& entry : std::filesystem::directory_iterator(saved.path())) {
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
        }
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto entered = enter_started_page(app);
    ASSERT_TRUE(entered) << entered.error();
    ASSERT_EQ(*entered, true);
    auto known = device_id(app);
    ASSERT_TRUE(known) << known.error();
    // Samples are stored per device: under another id the second run would find none, and the
    // chart check would fail for a misleading reason.
    ASSERT_EQ(*known, id);
    ASSERT_TRUE(wait_collector_targets(app, 2));
    auto shown = show_dashboard(app);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(*shown, true);
    ASSERT_TRUE(app.click("[data-ping-view=charts]"));
    // The regional chart holds the earlier run's cycles, for Frankfurt (EU) and Tokyo.
    auto filled = poll_page(app, R"JS(
        const chart = globalThis.Chart?.getChart(document.getElementById('ping-regional-chart'));
        if (!chart) return null;
        const xs = (label) => (chart.data.datasets.find((d) => d.label === label)?.data ?? []).filter((p) => p.y !== null).map((p) => p.x);
        const eu = xs('EU');
        const apac = xs('Asia-Pacific');
        return args[1].every((x) => eu.includes(x) && apac.includes(x)) ? { eu, apac } : null;)JS",
        60000, cycles);
    ASSERT_TRUE(filled) << filled.error();
    // The script answers null until both the EU and the Asia-Pacific data hold a non-null point at
    // both saved times, so an object here means the old cycles were all found.
    EXPECT_TRUE(filled->is_object()) << "the charts were not back-filled";
    keep_theme_screenshots(app, "ping-charts");
}
