// The settings view in the real program: device addresses checked before they reach the backend,
// the storage maintenance actions against a seeded store, launch at login through the desktop's
// autostart entry, a polling change reaching the running collector, and a screenshot of every
// section in both themes for a person to look at.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "fakes/dns_netns.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
using testsupport::UiAppOptions;

json read_settings(UiApp& app) {
    std::ifstream in(app.data_dir() / "config.json");
    return json::parse(in, nullptr, false);
}

// Through the splash into the dashboard, then the settings view with its values loaded.
void open_settings(UiApp& app) {
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();
    auto switched = testsupport::show_view(app, "settings");
    ASSERT_TRUE(switched) << switched.error();
    auto loaded = app.wait_for("document.body.classList.contains('settings-overlay-active')"
                                " && document.getElementById('data-overview-db-size')?.textContent !== '—'"
                                " && document.getElementById('about-year')?.textContent !== ''", 180000);
    auto state = app.run("return { overlay: document.body.classList.contains('settings-overlay-active'),"
                         " size: document.getElementById('data-overview-db-size')?.textContent ?? null,"
                         " year: document.getElementById('about-year')?.textContent ?? null };");
    ASSERT_TRUE(loaded && *loaded == true) << (loaded ? loaded->dump() : loaded.error()) << " "
                                           << (state ? state->dump() : state.error());
}

// Records every command the page sends (and still sends it).
void record_commands(UiApp& app) {
    auto r = app.run(R"JS(
        const core = window.__QUILM__.core;
        if (!window.__sentCommands) {
          window.__sentCommands = [];
          const original = core.invoke.bind(core);
          core.invoke = (command, args) => {
            window.__sentCommands.push({ command, args: args ?? null });
            return original(command, args);
          };
        })JS");
    ASSERT_TRUE(r) << r.error();
}

json sent(UiApp& app, const std::string& command) {
    auto r = app.run("return (window.__sentCommands || []).filter((c) => c.command === args[0]).map((c) => c.args);",
                     json::array({command}));
    return r ? *r : json::array();
}

// Types into a field the way a user does: the value, an input event, then a change event.
Result<json> enter_text(UiApp& app, const std::string& id, const std::string& text) {
    return app.run("const el = document.getElementById(args[0]);\n"
                   "el.value = args[1];\n"
                   "el.dispatchEvent(new Event('input', { bubbles: true }));\n"
                   "el.dispatchEvent(new Event('change', { bubbles: true }));",
                   json::array({id, text}));
}

// Sets a field's text without telling the page (the other field's change checks both).
Result<json> set_value(UiApp& app, const std::string& id, const std::string& text) {
    return app.run("document.getElementById(args[0]).value = args[1];", json::array({id, text}));
}

Result<json> choose(UiApp& app, const std::string& id, const std::string& value) {
    return app.run("const el = document.getElementById(args[0]);\n"
                   "el.value = args[1];\n"
                   "el.dispatchEvent(new Event('change', { bubbles: true }));",
                   json::array({id, value}));
}

bool has_error_mark(UiApp& app, const std::string& id) {
    auto r = app.run("return document.getElementById(args[0]).classList.contains('!border-error');", json::array({id}));
    return r && *r == true;
}

template <class F>
bool eventually(F&& condition, int timeout_ms = 90000) {
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The blank pair restores the built-in addresses, so this runs where nothing leaves the machine:
// its own network namespace, with a DNS server that knows the dish's local name.
TEST(UiSettings, DeviceAddressesAreCheckedBeforeTheyAreSent) {
    QUILM_IN_PRIVATE_NETNS();
    testfakes::DnsServer dns({"--host-record=dish.lan,127.0.0.1"});
    ASSERT_TRUE(dns.ready());
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    open_settings(app);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(app.click("#settings-nav [data-target=settings-network]"));
    // The test's settings name the loopback devices as URLs, which the field does not take:
    // both become host and port first.
    const std::string dish_at = "127.0.0.1:" + std::to_string(app.dish()->port());
    const std::string router_at = "127.0.0.1:" + std::to_string(app.router()->port());
    record_commands(app);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(set_value(app, "setting-dish-address", dish_at));
    ASSERT_TRUE(enter_text(app, "setting-router-address", router_at));
    ASSERT_TRUE(eventually([&] { return sent(app, "set_device_addresses").size() == 1; }));
    EXPECT_EQ(sent(app, "set_device_addresses")[0], (json{{"dishAddress", dish_at}, {"routerAddress", router_at}}));
    EXPECT_EQ(read_settings(app)["network"]["dishAddress"], dish_at);
    EXPECT_EQ(read_settings(app)["network"]["routerAddress"], router_at);
    ASSERT_TRUE(app.run("window.__sentCommands = [];"));

    // Refused, with the field marked and nothing sent or stored.
    const json before = read_settings(app)["network"];
    for (const std::string bad : {"192.168.100.1", "h:0", "h:65536", "http://h:9200", "[::1]:9200"}) {
        ASSERT_TRUE(enter_text(app, "setting-dish-address", bad));
        EXPECT_TRUE(has_error_mark(app, "setting-dish-address")) << bad;
        EXPECT_FALSE(has_error_mark(app, "setting-router-address")) << bad;
        EXPECT_EQ(sent(app, "set_device_addresses"), json::array()) << bad;
        EXPECT_EQ(read_settings(app)["network"], before) << bad;
    }
    // Typing clears the mark; the text stays as typed.
    ASSERT_TRUE(app.run("const el = document.getElementById('setting-dish-address');\n"
                        "el.dispatchEvent(new Event('input', { bubbles: true }));"));
    EXPECT_FALSE(has_error_mark(app, "setting-dish-address"));
    EXPECT_EQ(*app.run("return document.getElementById('setting-dish-address').value;"), "[::1]:9200");

    // A bad router address holds back a good dish address too.
    ASSERT_TRUE(enter_text(app, "setting-router-address", "router:0"));
    ASSERT_TRUE(enter_text(app, "setting-dish-address", "dish.lan:9200"));
    EXPECT_TRUE(has_error_mark(app, "setting-router-address"));
    EXPECT_EQ(sent(app, "set_device_addresses"), json::array());

    // The blank pair: both built-in defaults.
    ASSERT_TRUE(set_value(app, "setting-dish-address", "   "));
    ASSERT_TRUE(enter_text(app, "setting-router-address", ""));
    ASSERT_TRUE(eventually([&] { return sent(app, "set_device_addresses").size() == 1; }));
    EXPECT_EQ(sent(app, "set_device_addresses")[0], (json{{"dishAddress", nullptr}, {"routerAddress", nullptr}}));
    EXPECT_EQ(read_settings(app)["network"]["dishAddress"], "");
    EXPECT_EQ(read_settings(app)["network"]["routerAddress"], "");

    // A local name with a port is accepted, stored and sent trimmed.
    ASSERT_TRUE(enter_text(app, "setting-dish-address", " dish.lan:9200 "));
    ASSERT_TRUE(eventually([&] { return sent(app, "set_device_addresses").size() == 2; }));
    EXPECT_EQ(sent(app, "set_device_addresses")[1], (json{{"dishAddress", "dish.lan:9200"}, {"routerAddress", nullptr}}));
    EXPECT_EQ(read_settings(app)["network"]["dishAddress"], "dish.lan:9200");

    // And the backend uses it: the loopback dish answers under its local name.
    const std::string by_name = "dish.lan:" + std::to_string(app.dish()->port());
    ASSERT_TRUE(enter_text(app, "setting-dish-address", by_name));
    ASSERT_TRUE(eventually([&] { return sent(app, "set_device_addresses").size() == 3; }));
    auto reachable = app.invoke("is_dish_reachable");
    ASSERT_TRUE(reachable) << reachable.error();
    EXPECT_EQ(*reachable, true);

    // The field shows the stored text the next time the view opens.
    ASSERT_TRUE(testsupport::show_view(app, "live"));
    ASSERT_TRUE(testsupport::show_view(app, "settings"));
    auto shown = app.wait_for("document.getElementById('setting-dish-address').value === '" + by_name + "'");
    EXPECT_TRUE(shown && *shown == true);
}

namespace {

// The checks below share one program on the settings view, each leaving behind what it changed.
// The seeded store comes first, while the program has stored only a few samples of its own.

void maintenance_actions_report_on_a_seeded_store(UiApp& app) {
    // 3,000 samples a month old (outside any session) and 10 from today.
    const std::int64_t now = now_ms();
    const std::int64_t day = 86'400'000;
    json old_samples = json::array();
    for (int i = 0; i < 3000; ++i) {
        old_samples.push_back({{"timestamp", now - 30 * day - i * 1000}, {"download", 100.5}, {"upload", 10.25},
                               {"latency", 30.0}, {"dropRate", 0.0}, {"power", 40.0}});
    }
    json recent = json::array();
    for (int i = 0; i < 10; ++i) recent.push_back({{"timestamp", now - i * 1000}, {"download", 50.0}});
    ASSERT_TRUE(app.invoke("insert_telemetry_batch_cmd", {{"deviceId", "seeded-dish"}, {"samplesJson", old_samples.dump()}}));
    ASSERT_TRUE(app.invoke("insert_telemetry_batch_cmd", {{"deviceId", "seeded-dish"}, {"samplesJson", recent.dump()}}));

    ASSERT_TRUE(app.click("#settings-nav [data-target=settings-data]"));
    ASSERT_TRUE(app.click("#data-overview-refresh"));
    auto overview = app.wait_for("/^3,0[1-9]\\d samples · 30 days$/.test(document.getElementById('data-overview-telemetry').textContent)"
                                  " && document.getElementById('data-overview-telemetry').textContent");
    ASSERT_TRUE(overview) << overview.error();
    EXPECT_NE(*overview, nullptr) << *app.text("#data-overview-telemetry");

    // Detailed data shows the store's own retention (14 days until a choice is made), and the
    // file follows it.
    EXPECT_EQ(*app.run("return document.getElementById('data-retention-background').value;"), "14");
    EXPECT_EQ(read_settings(app)["retention"]["backgroundDays"], 14);

    // Cleanup: the month-old rows go; the line counts them.
    ASSERT_TRUE(app.click("#data-btn-cleanup"));
    auto cleanup = app.wait_for("!document.getElementById('data-cleanup-result').hidden"
                                 " && !document.getElementById('data-btn-cleanup').disabled"
                                 " && document.getElementById('data-cleanup-result').textContent");
    ASSERT_TRUE(cleanup && cleanup->is_string()) << (cleanup ? cleanup->dump() : cleanup.error());
    EXPECT_TRUE(std::regex_match(cleanup->get<std::string>(), std::regex(R"(3,000 rows deleted( · \d+(\.\d)? [KMG]?B freed)?)")))
        << *cleanup;
    auto after_cleanup = app.wait_for("!document.getElementById('data-overview-telemetry').textContent.startsWith('3,')"
                                       " && document.getElementById('data-overview-telemetry').textContent");
    ASSERT_TRUE(after_cleanup && after_cleanup->is_string());
    EXPECT_TRUE(std::regex_match(after_cleanup->get<std::string>(), std::regex(R"(\d{1,3} samples · 1 day)"))) << *after_cleanup;

    // A second cleanup finds nothing more.
    ASSERT_TRUE(app.run("document.getElementById('data-cleanup-result').textContent = '';"));
    ASSERT_TRUE(app.click("#data-btn-cleanup"));
    auto again = app.wait_for("document.getElementById('data-cleanup-result').textContent");
    ASSERT_TRUE(again && again->is_string());
    EXPECT_TRUE(std::regex_match(again->get<std::string>(), std::regex(R"(0 rows deleted( · .* freed)?)"))) << *again;

    // Optimise: either what it reclaimed, or that there was nothing to reclaim.
    ASSERT_TRUE(app.click("#data-btn-optimise"));
    auto optimise = app.wait_for("!document.getElementById('data-optimise-result').hidden"
                                  " && document.getElementById('data-optimise-result').textContent");
    ASSERT_TRUE(optimise && optimise->is_string());
    EXPECT_TRUE(std::regex_match(optimise->get<std::string>(),
                                 std::regex(R"(Database is already optimised|\d+(\.\d)? [KMG]?B reclaimed \(\d+(\.\d)? [KMG]?B → \d+(\.\d)? [KMG]?B\))")))
        << *optimise;

    // Export Backup: a database in Downloads that opens and holds the store's rows.
    ASSERT_TRUE(app.click("#data-btn-export"));
    auto exported = app.wait_for("!document.getElementById('data-export-result').hidden"
                                  " && document.getElementById('data-export-result').textContent");
    ASSERT_TRUE(exported && exported->is_string());
    std::smatch m;
    const std::string line = exported->get<std::string>();
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(Saved: (?:.*/)?(quilm-backup-\d{4}-\d{2}-\d{2}\.db))"))) << line;
    const auto backup = app.home() / "Downloads" / m[1].str();
    ASSERT_TRUE(std::filesystem::exists(backup)) << backup;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(backup.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM telemetry_samples WHERE device_id = 'seeded-dish'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 10);
    sqlite3_finalize(st);
    sqlite3_close(db);

    app.keep_screenshot("settings-data-results");

    // A failed export says so in its line: the earlier "Saved" must not read as this run's.
    const auto downloads = app.home() / "Downloads";
    std::filesystem::rename(downloads, app.home() / "Downloads.away");
    std::ofstream(downloads) << "a file where the folder was\n";
    ASSERT_TRUE(app.click("#data-btn-export"));
    auto failed = app.wait_for("document.getElementById('data-export-result').textContent.startsWith('Export failed: ')"
                                " && !document.getElementById('data-btn-export').disabled"
                                " && document.getElementById('data-export-result').textContent");
    ASSERT_TRUE(failed && failed->is_string()) << *app.text("#data-export-result");
    EXPECT_NE(failed->get<std::string>().find("Failed to get Downloads directory"), std::string::npos) << *failed;
    EXPECT_EQ(*app.run("return document.getElementById('data-export-result').classList.contains('is-error');"), true);
    std::filesystem::remove(downloads);
    std::filesystem::rename(app.home() / "Downloads.away", downloads);

    // Choosing a retention reaches the store.
    ASSERT_TRUE(choose(app, "data-retention-background", "7"));
    ASSERT_TRUE(eventually([&] {
        auto days = app.invoke("get_retention_config");
        return days && *days == 7;
    }));
    EXPECT_EQ(read_settings(app)["retention"]["backgroundDays"], 7);
}

void launch_at_login_writes_and_removes_the_autostart_entry(UiApp& app) {
    ASSERT_TRUE(app.click("#settings-nav [data-target=settings-general]"));
    const auto autostart_dir = app.home() / ".config" / "autostart";
    auto entries = [&] {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(autostart_dir, ec)) found.push_back(e.path());
        return found;
    };
    EXPECT_EQ(*app.run("return document.getElementById('setting-launch-at-login').checked;"), false);
    EXPECT_TRUE(entries().empty());

    ASSERT_TRUE(app.click("#setting-launch-at-login"));
    ASSERT_TRUE(eventually([&] { return entries().size() == 1; }));
    std::ifstream in(entries()[0]);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch exec;
    const std::string entry = text.str();
    ASSERT_TRUE(std::regex_search(entry, exec, std::regex(R"(\nExec=([^\n]*)\n)"))) << entry;
    EXPECT_TRUE(exec[1].str().ends_with(" --hidden")) << exec[1];
    EXPECT_NE(exec[1].str().find("quilm"), std::string::npos) << exec[1];
    ASSERT_TRUE(eventually([&] { return read_settings(app)["launchAtLogin"] == true; }));

    ASSERT_TRUE(app.click("#setting-launch-at-login"));
    ASSERT_TRUE(eventually([&] { return entries().empty(); }));
    ASSERT_TRUE(eventually([&] { return read_settings(app)["launchAtLogin"] == false; }));

    // An entry made outside the program wins when the view opens again: switch and file follow.
    ASSERT_TRUE(app.invoke("plugin:autostart|enable"));
    ASSERT_TRUE(testsupport::show_view(app, "live"));
    ASSERT_TRUE(testsupport::show_view(app, "settings"));
    auto followed = app.wait_for("document.getElementById('setting-launch-at-login').checked");
    EXPECT_TRUE(followed && *followed == true);
    EXPECT_TRUE(eventually([&] { return read_settings(app)["launchAtLogin"] == true; }));
}

void polling_change_reaches_the_running_collector(UiApp& app) {
    ASSERT_TRUE(app.click("#settings-nav [data-target=settings-general]"));
    auto running = [&] {
        auto status = app.invoke("get_collector_status");
        if (!status) return json();
        return status->is_string() ? json::parse(status->get<std::string>(), nullptr, false) : *status;
    };
    ASSERT_TRUE(eventually([&] { return running().value("running", false); }));
    EXPECT_EQ(running()["pollIntervalMs"], 1000);
    EXPECT_EQ(*app.run("return document.getElementById('polling-telemetry').value;"), "1000");
    record_commands(app);
    if (::testing::Test::HasFatalFailure()) return;

    ASSERT_TRUE(choose(app, "polling-telemetry", "2000"));
    ASSERT_TRUE(eventually([&] { return running()["pollIntervalMs"] == 2000; })) << running().dump();
    EXPECT_EQ(read_settings(app)["polling"]["telemetryMs"], 2000);
    // The live charts follow the new interval.
    auto refresh = app.run("const { getLiveCharts } = await import('/js/charts/live-charts.js');\n"
                           "const charts = Object.values(getLiveCharts() ?? {});\n"
                           "return charts.map((c) => c.options?.scales?.x?.realtime?.delay).filter((d) => d !== undefined);");
    ASSERT_TRUE(refresh) << refresh.error();
    for (const auto& delay : *refresh) EXPECT_EQ(delay, 2500) << *refresh;

    // The router interval is stored; the collector keeps the telemetry interval.
    ASSERT_TRUE(choose(app, "polling-router", "30000"));
    ASSERT_TRUE(eventually([&] { return sent(app, "set_collector_intervals").size() == 2; }));
    EXPECT_EQ(sent(app, "set_collector_intervals")[1], (json{{"pollMs", 2000}}));
    EXPECT_EQ(read_settings(app)["polling"]["routerMs"], 30000);
    EXPECT_EQ(running()["pollIntervalMs"], 2000);
}

}  // namespace

// Device strings shown in About stay text; every section drawn in both themes at 1280 x 720
// (kept as pictures when QUILM_SHOT_DIR is set); the theme and scale cards act on the page.
TEST(UiSettings, SectionsInBothThemesWithDeviceTextShownAsText) {
    const std::string hostile = R"(<img src=x onerror="window.__xss=1">)";
    UiAppOptions options;
    options.prepare_devices = [&](fakes::DeviceServer& dish, fakes::DeviceServer&) {
        std::ifstream in(std::string(QUILM_SOURCE_DIR) + "/tests/fixtures/device/dish/get_status.json");
        json status = json::parse(in);
        status["dishGetStatus"]["deviceInfo"]["hardwareVersion"] = hostile;
        dish.set_behaviour("get_status", fakes::Behaviour::answer_json(status.dump()));
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    {
        httplib::Client client("127.0.0.1", app.driver().port());
        auto r = client.Post("/session/" + app.driver().session_id() + "/window/rect",
                             json{{"width", 1280}, {"height", 720}}.dump(), "application/json");
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    }
    open_settings(app);
    if (HasFatalFailure()) return;

    auto known = app.run("const feed = await import('/js/features/feed/telemetry-feed.js');\n"
                         "const until = Date.now() + 30000;\n"
                         "while (Date.now() < until && feed.getTelemetry().device.hardwareVersion !== args[0]) {\n"
                         "  await new Promise((r) => setTimeout(r, 100));\n"
                         "}\n"
                         "return feed.getTelemetry().device.hardwareVersion;",
                         json::array({hostile}));
    ASSERT_TRUE(known) << known.error();
    ASSERT_EQ(*known, hostile);
    ASSERT_TRUE(testsupport::show_view(app, "live"));
    ASSERT_TRUE(testsupport::show_view(app, "settings"));
    auto model = app.wait_for("document.getElementById('about-terminal-model').textContent === '" +
                                   std::string(R"(<img src=x onerror=\"window.__xss=1\">)") + "'");
    EXPECT_TRUE(model && *model == true) << *app.text("#about-terminal-model");
    EXPECT_EQ(*app.run("return document.querySelectorAll('#settings-about img').length;"), 0);
    EXPECT_EQ(*app.run("return window.__xss ?? null;"), nullptr);

    const std::vector<std::string> sections = {"general", "data", "display", "notifications", "weather",
                                               "geolocation", "ping", "network", "about"};
    for (const std::string theme : {"dark", "light"}) {
        ASSERT_TRUE(app.click("#settings-nav [data-target=settings-display]"));
        ASSERT_TRUE(app.click("label.theme-card[data-theme-value=" + theme + "]"));
        auto applied = app.wait_for("document.documentElement.dataset.theme === '" + theme + "'"
                                     " && document.querySelector('label.theme-card.active')?.dataset.themeValue === '" + theme + "'");
        ASSERT_TRUE(applied && *applied == true) << theme;
        ASSERT_TRUE(eventually([&] { return read_settings(app)["appearance"]["theme"] == theme; })) << theme;
        for (const auto& section : sections) {
            ASSERT_TRUE(app.click("#settings-nav [data-target=settings-" + section + "]"));
            auto only = app.run("return [...document.querySelectorAll('.settings-section')].filter((s) => !s.hidden).map((s) => s.id)"
                                ".concat([...document.querySelectorAll('#settings-nav .is-active')].map((b) => b.dataset.target));");
            ASSERT_TRUE(only) << only.error();
            EXPECT_EQ(*only, (json{"settings-" + section, "settings-" + section}));
            app.keep_screenshot("settings-" + section + "-" + theme);
        }
    }

    // A scale card sets the page's zoom and is stored; the highlighted card follows.
    ASSERT_TRUE(app.click("#settings-nav [data-target=settings-display]"));
    ASSERT_TRUE(app.click(".scale-card[data-scale='110']"));
    auto zoom = app.wait_for("document.documentElement.style.zoom === '1.1'"
                              " && document.querySelector('.scale-card.active')?.dataset.scale === '110'");
    EXPECT_TRUE(zoom && *zoom == true);
    EXPECT_TRUE(eventually([&] { return read_settings(app)["uiScale"] == 110; }));
    ASSERT_TRUE(app.run("(await import('/js/features/theme.js')).setUiScale(125);"));
    auto highlighted = app.wait_for("document.querySelector('.scale-card.active')?.dataset.scale === '120'");
    EXPECT_TRUE(highlighted && *highlighted == true);

    // Back returns to the view shown before.
    ASSERT_TRUE(app.click("#settings-back"));
    auto back = app.wait_for("!document.body.classList.contains('settings-overlay-active')"
                              " && document.getElementById('view-live').isVisible()");
    EXPECT_TRUE(back && *back == true);
}

namespace {

// The language picker stores its choice ("Auto" stores none); translation mode is offered only
// for a language other than English and is switched off, and stored off, on the way to English.
void language_choice_and_translation_mode(UiApp& app) {
    ASSERT_TRUE(app.click("#settings-nav [data-target=settings-general]"));
    auto pick = [&](const std::string& code) {
        return app.run("const picker = document.getElementById('setting-language');\n"
                       "picker.querySelector('.language-picker-button').click();\n"
                       "picker.querySelector(`.language-picker-option[data-code=\"${args[0]}\"]`).click();",
                       json::array({code}));
    };
    auto section_hidden = [&] {
        auto r = app.run("return document.getElementById('settings-translation-section').hidden;");
        return r && *r == true;
    };
    EXPECT_TRUE(section_hidden());

    // A search that matches no language says so instead of showing an empty panel.
    ASSERT_TRUE(app.user_click("#setting-language .language-picker-button"));
    auto search = [&](const std::string& text) {
        return app.run("const picker = document.getElementById('setting-language');\n"
                       "const field = picker.querySelector('.language-picker-search');\n"
                       "field.value = args[0]; field.dispatchEvent(new Event('input'));\n"
                       "const empty = picker.querySelector('.language-picker-empty');\n"
                       "return { empty: empty.hidden ? null : empty.textContent, shown: [...picker.querySelectorAll("
                       "'.language-picker-option')].filter((o) => !o.hidden).map((o) => o.dataset.code) };",
                       json::array({text}));
    };
    auto none = search("xyzzy");
    ASSERT_TRUE(none) << none.error();
    EXPECT_EQ((*none)["empty"], "No language matches your search");
    EXPECT_EQ((*none)["shown"], json::array());
    auto some = search("suom");
    ASSERT_TRUE(some) << some.error();
    EXPECT_TRUE((*some)["empty"].is_null());
    EXPECT_EQ((*some)["shown"], json::array({"fi"}));
    ASSERT_TRUE(app.run("document.querySelector('#setting-language .language-picker-backdrop').click();"));

    ASSERT_TRUE(pick("fr"));
    ASSERT_TRUE(eventually([&] { return read_settings(app)["language"] == "fr"; }));
    auto french = app.wait_for("document.documentElement.lang === 'fr'"
                                " && !document.getElementById('settings-translation-section').hidden");
    EXPECT_TRUE(french && *french == true);

    ASSERT_TRUE(app.click("#setting-translation-mode"));
    ASSERT_TRUE(eventually([&] { return read_settings(app)["translationMode"] == true; }));
    auto on = app.wait_for("!document.getElementById('settings-translation-info').hidden"
                            " && !document.getElementById('translation-bar').hidden");
    EXPECT_TRUE(on && *on == true);

    ASSERT_TRUE(pick("en"));
    ASSERT_TRUE(eventually([&] { return read_settings(app)["language"] == "en"; }));
    ASSERT_TRUE(eventually([&] { return read_settings(app)["translationMode"] == false; }));
    auto off = app.wait_for("document.getElementById('translation-bar').hidden"
                             " && document.getElementById('settings-translation-section').hidden");
    EXPECT_TRUE(off && *off == true);

    // "Auto (system)" keeps no choice in the file and follows the system's language.
    ASSERT_TRUE(pick(""));
    ASSERT_TRUE(eventually([&] { return read_settings(app)["language"].is_null(); }));
    auto highlighted = app.run("return document.querySelector('#setting-language .language-picker-option.is-current')?.dataset.code;");
    ASSERT_TRUE(highlighted) << highlighted.error();
    EXPECT_EQ(*highlighted, "");
}

}  // namespace

// A started program costs most of what each of these takes: they share one, in this order.
TEST(UiSettings, StoreMaintenanceLaunchAtLoginPollingAndLanguageOnOneProgram) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    open_settings(app);
    if (HasFatalFailure()) return;
    testsupport::run_checks(app, {
        {"maintenance on a seeded store", maintenance_actions_report_on_a_seeded_store},
        {"launch at login", launch_at_login_writes_and_removes_the_autostart_entry},
        {"polling", polling_change_reaches_the_running_collector},
        {"language and translation mode", language_choice_and_translation_mode},
    });
}
