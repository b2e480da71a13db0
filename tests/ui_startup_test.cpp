// The page's start-up in the real program: the splash with its connection probes against the
// loopback dish and router, then the shell: rail and keyboard navigation, lazy views, blur mode,
// the screenshot action and the activity log; and the page's return after its web process died.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "support/processes.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
using testsupport::UiAppOptions;

// Before the splash has settled on an outcome, or when no splash is in the page, the expression
// gives undefined. The optional chaining matters for the second case, where reading the data
// attribute of null would throw. The tests expect "connected", "dish" or "router". An outcome left
// over from an earlier probing satisfies the wait just as well as a new one, so a caller that
// retries must first see the old value cleared.
Result<json> splash_outcome(UiApp& app) {
    return app.wait_for("document.querySelector('app-splash')?.dataset.outcome");
}

// Hidden list items are dropped and the rest come back in document order. Comparing the whole
// array therefore checks which probes were shown, their order and their wording at once; one line
// too many fails as surely as a missing one.
Result<json> probe_lines(UiApp& app) {
    return app.run("return [...document.querySelectorAll('app-splash .splash-probe')]"
                   ".filter((li) => !li.hidden).map((li) => li.textContent);");
}

// Whether config.json exists plays no part here: an answer of either kind proves that the command
// is there. An error means absence when its text contains "not found"; a call that fails with some
// other message still counts as a present facility, so the test goes on instead of being skipped.
bool has_settings_facility(UiApp& app) {
    auto r = app.invoke("plugin:fs|exists", {{"path", "config.json"}, {"options", {{"baseDir", "AppData"}}}});
    return r || r.error().find("not found") == std::string::npos;
}

std::string host_port(const std::string& url) { return url.substr(std::string("http://").size()); }

// Parsing runs with exceptions off, so a missing or half-written file yields a discarded value
// instead of ending the test. Check is_object() before indexing the result, since operator[] with
// a key throws on a discarded value.
json read_settings(UiApp& app) {
    std::ifstream in(app.data_dir() / "config.json");
    return json::parse(in, nullptr, false);
}

// Three conditions must hold together: the page has set its started flag, and both the splash and
// the backdrop have left the document. After this the splash can no longer be queried, so anything
// a test wants from it has to be read earlier.
Result<json> wait_started(UiApp& app) {
    return app.wait_for("document.documentElement.dataset.started === 'true' && !document.querySelector('app-splash')"
                         " && !document.getElementById('startup-backdrop')");
}

}  // namespace

// All splash checks come before the click on Enter Dashboard, because entering removes the splash
// from the document. The shell checks follow once wait_started has confirmed that it is gone.
TEST(UiStartup, SplashConnectsWithBothDevicesAndEntersTheDashboard) {
    UiAppOptions options;
    options.splash_pauses = true;
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    // The first star opens the Result, the second the pointer inside it. The assertion above has
    // to return first on failure, as there would be no value to open. The reference is good for as
    // long as `started` lives.
    auto& app = **started;
    if (!has_settings_facility(app)) GTEST_SKIP() << "the file system facility is not in this build";

    // This splash keeps its pauses: no test setting reached the page.
    EXPECT_EQ(*app.run("return window.__QUILM__.testing;"), json::object());
    auto outcome = splash_outcome(app);
    ASSERT_TRUE(outcome) << outcome.error();
    ASSERT_EQ(*outcome, "connected");
    // Braces around plain strings build a JSON array. The extra parentheses keep the macro from
    // splitting its arguments at the commas inside the braces.
    EXPECT_EQ(*probe_lines(app), (json{"Connecting to Dish at " + host_port(app.dish()->url()), "gRPC stream active",
                                       "Router at " + host_port(app.router()->url()), "Telemetry polling started"}));
    EXPECT_EQ(*app.text("app-splash [data-ref=summary]"), "Connected: streaming live telemetry");
    // The figures of the fixture's status and history (power: the sample before `current`).
    auto figures = app.run("return ['satellites', 'latency', 'obstruction', 'power']"
                           ".map((n) => document.querySelector(`app-splash [data-ref=fig-${n}]`).textContent);");
    ASSERT_TRUE(figures) << figures.error();
    EXPECT_EQ(*figures, (json{"13", "32 ms", "1.3%", "44 W"}));
    // Counted while the splash is still up, so the number covers the start-up probing alone:
    // exactly one question to each device. A repeated probe would raise it to 2.
    EXPECT_EQ(app.dish()->request_count("get_device_info"), 1u);
    EXPECT_EQ(app.router()->request_count("get_device_info"), 1u);
    // Under the backdrop the layout is laid out but not painted; it shows once the backdrop goes.
    const auto layout_visibility = [&] {
        return app.run("return getComputedStyle(document.querySelector('.app-layout')).visibility;");
    };
    EXPECT_EQ(*layout_visibility(), "hidden");
    app.keep_screenshot("splash-connected");

    // Arming comes before the click because the event may fire as soon as the button is pressed. A
    // listener set up afterwards could miss it, and the wait below would then end in an error.
    ASSERT_TRUE(app.arm_bus_event("splash:complete"));
    EXPECT_EQ(*app.text("app-splash [data-ref=enter]"), "Enter Dashboard");
    ASSERT_TRUE(app.click("app-splash [data-ref=enter]"));
    auto completed = app.wait_bus_event("splash:complete");
    ASSERT_TRUE(completed) << completed.error();
    // The whole payload is compared, so failedAt must be present and hold null; leaving the key
    // out would not be equal.
    EXPECT_EQ(*completed, (json{{"connection", {{"dish", true}, {"router", true}, {"failedAt", nullptr}}}}));
    auto shown = wait_started(app);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(*shown, true);
    auto live = app.run("const p = document.getElementById('view-live');\n"
                        "return { live: p.isVisible(), others: [...document.querySelectorAll('view-panel')]"
                        ".filter((x) => x !== p && x.isVisible()).length,"
                        " tab: document.getElementById('tab-live').getAttribute('aria-selected') };");
    ASSERT_TRUE(live) << live.error();
    // When every inner pair starts with a string, nlohmann's braces build an object rather than an
    // array. A count of 0 for the other panels, next to a visible live panel, means that exactly
    // one view is showing.
    EXPECT_EQ(*live, (json{{"live", true}, {"others", 0}, {"tab", "true"}}));
    EXPECT_EQ(*layout_visibility(), "visible");
    auto logs = app.run("const { getLogs } = await import('/js/core/activity-log.js');\n"
                        "return getLogs().map((e) => e.message);");
    ASSERT_TRUE(logs) << logs.error();
    // The search accepts the message at any position, since the log may hold other entries and
    // their order is not part of this check. On failure the whole log is printed.
    EXPECT_NE(std::find(logs->begin(), logs->end(), "Connected to dish"), logs->end()) << *logs;
    EXPECT_NE(std::find(logs->begin(), logs->end(), "Fetching history data..."), logs->end()) << *logs;
    app.keep_screenshot("shell-live");
}

// One program goes through both ways out of a failed dish probe: first the retry, which must fail
// again because the dish stays stopped, then opening the dashboard without it.
TEST(UiStartup, DishAbsentOffersRetryAndOpenAnyway) {
    UiAppOptions options;
    options.splash_pauses = true;
    // The stopped server still tells its url(), which the expected probe line needs further down.
    options.prepare_devices = [](fakes::DeviceServer& dish, fakes::DeviceServer&) { dish.stop(); };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    if (!has_settings_facility(app)) GTEST_SKIP() << "the file system facility is not in this build";

    auto outcome = splash_outcome(app);
    ASSERT_TRUE(outcome) << outcome.error();
    ASSERT_EQ(*outcome, "dish");
    // The dish failure ends the probing at once: one line, marked failed.
    EXPECT_EQ(*probe_lines(app), (json{"Connecting to Dish at " + host_port(app.dish()->url()) + " — timed out"}));
    auto texts = app.run("const q = (s) => document.querySelector('app-splash ' + s);\n"
                         "const f = q('[data-ref=dish-failure]');\n"
                         "return { shown: !f.hidden, router: !q('[data-ref=router-failure]').hidden,"
                         " title: f.querySelector('h2').textContent, subtitle: f.querySelector('p').textContent,"
                         " heading: f.querySelector('h3').textContent,"
                         " tips: [...f.querySelectorAll('li')].map((li) => li.textContent),"
                         " retry: q('[data-ref=retry-dish]').textContent, anyway: q('[data-ref=anyway]').textContent,"
                         " failed: q('[data-ref=card]').classList.contains('failed-dish') };");
    ASSERT_TRUE(texts) << texts.error();
    // The titles, tips and button labels are compared word for word, so a change of wording in the
    // page has to be made here too. The router's failure panel must stay hidden, as the two panels
    // belong to the same splash.
    EXPECT_EQ(*texts, (json{{"shown", true}, {"router", false}, {"title", "Couldn't find your Dish"},
                            {"subtitle", "No worries — let's get you connected."}, {"heading", "Things to check"},
                            {"tips", {"Check your device is connected to the Starlink Wi-Fi or ethernet",
                                      "Your Dish should be accessible at 192.168.100.1",
                                      "If using a third-party router, make sure it's connected to the Starlink router",
                                      "Using a VPN? Go to Settings → Network and bind to your local network interface"}},
                            {"retry", "Try Again"}, {"anyway", "Open Quilm Anyway"}, {"failed", true}}));
    app.keep_screenshot("splash-dish-failed");

    // Try Again runs the probes again.
    ASSERT_TRUE(app.click("app-splash [data-ref=retry-dish]"));
    auto cleared = app.run("return document.querySelector('app-splash').dataset.outcome ?? null;");
    EXPECT_EQ(*cleared, nullptr);
    outcome = splash_outcome(app);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, "dish");

    ASSERT_TRUE(app.arm_bus_event("splash:complete"));
    ASSERT_TRUE(app.click("app-splash [data-ref=anyway]"));
    auto completed = app.wait_bus_event("splash:complete");
    ASSERT_TRUE(completed) << completed.error();
    // Indexing a non-const JSON object with an unknown key inserts null, so a payload without
    // failedAt shows up as a mismatch and not as a crash.
    EXPECT_EQ((*completed)["connection"]["failedAt"], "dish");
    auto shown = wait_started(app);
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(*shown, true);
    auto live = app.run("return document.getElementById('view-live').isVisible();");
    EXPECT_EQ(*live, true);
    // No dish has answered: the header grades nothing (no "100 Excellent" from empty figures),
    // however long the page runs.
    auto health = app.run("await new Promise((r) => setTimeout(r, 1500));\n"
                          "return [document.getElementById('health-score').textContent,"
                          " document.getElementById('health-label').textContent];");
    ASSERT_TRUE(health) << health.error();
    EXPECT_EQ(*health, (json{"--", "\u2014"}));
}

// Two programs run one after the other. The settings file that the first one writes is handed to
// the second as its configuration, which is how the remembered choice crosses the restart.
TEST(UiStartup, RouterAbsentIsRememberedAndSkippedAtTheNextStart) {
    // Declared outside the block because it must outlive the first program, whose UiApp is
    // released at the closing brace before the second is started.
    json saved;
    {
        UiAppOptions options;
        options.splash_pauses = true;
        options.prepare_devices = [](fakes::DeviceServer&, fakes::DeviceServer& router) { router.stop(); };
        auto started = UiApp::start(options);
        ASSERT_TRUE(started) << started.error();
        auto& app = **started;
        if (!has_settings_facility(app)) GTEST_SKIP() << "the file system facility is not in this build";

        auto outcome = splash_outcome(app);
        ASSERT_TRUE(outcome) << outcome.error();
        ASSERT_EQ(*outcome, "router");
        EXPECT_EQ(*probe_lines(app), (json{"Connecting to Dish at " + host_port(app.dish()->url()), "gRPC stream active",
                                           "Router at " + host_port(app.router()->url()) + " — timed out"}));
        auto texts = app.run("const q = (s) => document.querySelector('app-splash ' + s);\n"
                             "const f = q('[data-ref=router-failure]');\n"
                             "return { title: f.querySelector('h2').textContent, subtitle: f.querySelector('p').textContent,"
                             " tips: [...f.querySelectorAll('li')].map((li) => li.textContent),"
                             " box: q('[data-ref=no-router]').checked, label: f.querySelector('label').textContent.trim(),"
                             " retry: q('[data-ref=retry-router]').textContent,"
                             " go: q('[data-ref=without-router]').textContent };");
        ASSERT_TRUE(texts) << texts.error();
        // The box is expected to be ticked although the test has not touched it. Continuing
        // without a change is therefore what should store routerAbsent as true below.
        EXPECT_EQ(*texts, (json{{"title", "Almost there"},
                                {"subtitle", "Your dish is connected — just the router wasn't found."},
                                {"tips", {"If you're using a third-party router, this is completely normal",
                                          "Router features like speed tests and device lists won't be available",
                                          "All dish telemetry, charts, and monitoring will work perfectly"}},
                                {"box", true},
                                {"label", "This network has no Starlink router — don't check at startup"},
                                {"retry", "Try Again"}, {"go", "Continue Without Router"}}));
        app.keep_screenshot("splash-router-failed");

        ASSERT_TRUE(app.arm_bus_event("splash:complete"));
        ASSERT_TRUE(app.click("app-splash [data-ref=without-router]"));
        auto completed = app.wait_bus_event("splash:complete");
        ASSERT_TRUE(completed) << completed.error();
        EXPECT_EQ((*completed)["connection"], (json{{"dish", true}, {"router", false}, {"failedAt", "router"}}));
        // The file is read a single time, without polling, so this wait is what gives the page
        // time to save the choice. Reading straight after the click could find the old settings.
        ASSERT_TRUE(wait_started(app));
        saved = read_settings(app);
        ASSERT_TRUE(saved.is_object());
        EXPECT_EQ(saved["network"]["routerAbsent"], true);
    }

    // The next start asks the dish only: three lines and the connected outcome.
    saved["network"]["dishAddress"] = "";
    // Both addresses are blanked in the copy, while the rest of the first run's settings,
    // routerAbsent included, goes over unchanged. The probe line below must name the dish of the
    // second program.
    saved["network"]["routerAddress"] = "";
    UiAppOptions options;
    options.splash_pauses = true;
    options.config = saved;
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto outcome = splash_outcome(app);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, "connected");
    EXPECT_EQ(*probe_lines(app), (json{"Connecting to Dish at " + host_port(app.dish()->url()), "gRPC stream active",
                                       "Telemetry polling started"}));
    // The router is running this time, as no prepare_devices stops it. Zero requests therefore
    // show that the saved flag suppressed the probe, not that the router was out of reach.
    EXPECT_EQ(app.router()->request_count("get_device_info"), 0u);
}

// The steps share one page and build on each other: the keys leave the alerts view open, blur is
// switched on and then off again, and the screenshot part relies on blur being off when it begins.
TEST(UiStartup, RailKeysBlurModeAndScreenshot) {
    UiAppOptions options;
    options.window_manager = true;
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    const auto home = app.home();
    testsupport::stub_image_viewer(home);

    // Past the splash, whichever outcome it reaches.
    auto outcome = app.wait_for("document.documentElement.dataset.started === 'true' ? 'started'"
                                 " : document.querySelector('app-splash')?.dataset.outcome");
    ASSERT_TRUE(outcome) << outcome.error();
    // The splash may already be gone at the first look, in which case there is no button left to
    // click. The expression above tests the started flag first for that reason.
    if (*outcome != "started") {
        ASSERT_TRUE(app.click(*outcome == "connected" ? "app-splash [data-ref=enter]" : "app-splash [data-ref=anyway]"));
    }
    ASSERT_TRUE(wait_started(app));

    // The rail: items, labels with their keys, one focusable tab.
    auto rail = app.run("return [...document.querySelectorAll('#app-rail .rail-item')].map((b) => b.id + '|' + b.title"
                        " + '|' + (b.getAttribute('role') ?? '') + '|' + b.tabIndex);");
    ASSERT_TRUE(rail) << rail.error();
    // Each entry reads id|title|role|tabIndex. The nine views are tabs, and just the selected one
    // has tabIndex 0, so the Tab key stops once in the list and arrows do the rest. The three
    // actions have no role, which leaves an empty part as in "Blur Mode (0)||0", and keep their
    // own stop.
    EXPECT_EQ(*rail, (json{"tab-live|Live Telemetry (1)|tab|0", "tab-session|Session (2)|tab|-1",
                           "tab-network|Ping Dashboard (3)|tab|-1", "tab-tools|Network Tools (4)|tab|-1",
                           "tab-devices|Devices (5)|tab|-1", "tab-router|Router (6)|tab|-1",
                           "tab-starlink|Starlink (7)|tab|-1", "tab-alerts|Outages & Alerts (8)|tab|-1",
                           "tab-debug|Debug (9)|tab|-1", "tab-blur|Blur Mode (0)||0",
                           "tab-screenshot|Screenshot||0", "tab-settings|Settings (,)||0"}));

    // Page-wide keys, typing in a field, arrow keys inside the tab list, and the lazy panels.
    auto keys = app.run(R"JS(
        const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
        const press = (target, key) => target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
        const visible = () => [...document.querySelectorAll('view-panel')].filter((p) => p.isVisible()).map((p) => p.getViewId());
        const settle = async () => { for (let i = 0; i < 100; i += 1) { await sleep(20); if (visible().length === 1) break; } return visible(); };
        const out = {};
        const { eventBus } = await import('/js/core/event-bus.js');
        const changes = [];
        eventBus.on('view:change', (p) => changes.push(p.view));
        press(document.body, '3');
        out.three = await settle();
        out.title = document.querySelector('#view-network h1')?.textContent ?? null;
        const field = document.createElement('input');
        document.body.appendChild(field);
        press(field, '5');
        out.typed = await settle();
        field.remove();
        document.getElementById('tab-network').focus();
        press(document.getElementById('tab-network'), 'ArrowDown');
        out.down = await settle();
        out.focused = document.activeElement?.id;
        press(document.activeElement, 'End');
        out.end = await settle();
        press(document.activeElement, 'ArrowDown');
        out.wrapped = await settle();
        out.selected = document.getElementById('tab-live').getAttribute('aria-selected');
        press(document.body, ',');
        out.settings = await settle();
        out.overlay = document.body.classList.contains('settings-overlay-active');
        press(document.body, '8');
        out.alerts = await settle();
        out.changes = changes;
        return out;)JS");
    // In the script, settle sleeps 20 ms before its first look, because until the switch happens
    // the old view is also the one visible panel. After at most 100 rounds, about 2 s, it returns
    // whatever is visible, so a stuck switch appears below as a wrong list rather than as a script
    // error.
    ASSERT_TRUE(keys) << keys.error();
    // With a single string in the braces, json{"network"} is an array of one element, matching the
    // list of visible panels.
    EXPECT_EQ((*keys)["three"], json{"network"});
    EXPECT_EQ((*keys)["title"], "Ping Dashboard");
    EXPECT_EQ((*keys)["typed"], json{"network"}) << "a key typed into a field does not switch views";
    EXPECT_EQ((*keys)["down"], json{"tools"});
    EXPECT_EQ((*keys)["focused"], "tab-tools");
    // End goes to debug, the last tab, and not to the blur, screenshot or settings items beneath
    // it. ArrowDown from there wraps round to live, so the actions are no part of the arrow-key
    // ring.
    EXPECT_EQ((*keys)["end"], json{"debug"});
    EXPECT_EQ((*keys)["wrapped"], json{"live"});
    EXPECT_EQ((*keys)["selected"], "true");
    EXPECT_EQ((*keys)["settings"], json{"settings"});
    EXPECT_EQ((*keys)["overlay"], true);
    EXPECT_EQ((*keys)["alerts"], json{"alerts"});
    // Seven key presses give six changes: the "5" typed into the field must not publish one. The
    // list also shows that no switch was announced twice.
    EXPECT_EQ((*keys)["changes"], (json{"network", "tools", "debug", "live", "settings", "alerts"}));

    // Blur mode from its key: the root class, the banner, the rail item, the marked elements.
    auto blur = app.run(R"JS(
        document.body.dispatchEvent(new KeyboardEvent('keydown', { key: '0', bubbles: true }));
        // The banner goes again after 2 s: read it before waiting for the blur.
        const bannerShown = !document.getElementById('action-banner').hidden;
        const marked = document.getElementById('strip-terminal-name');
        // The blur eases in over 0.2 s.
        for (let i = 0; i < 100 && getComputedStyle(marked).filter !== 'blur(6px)'; i += 1) {
          await new Promise((r) => setTimeout(r, 50));
        }
        return { root: document.documentElement.classList.contains('privacy-mode'),
                 banner: document.getElementById('action-banner-text').textContent,
                 bannerShown,
                 item: document.getElementById('tab-blur').classList.contains('active'),
                 filter: getComputedStyle(marked).filter };)JS");
    ASSERT_TRUE(blur) << blur.error();
    // The banner's text may be read after it has hidden again, since textContent does not depend
    // on visibility; whether it was shown had to be captured earlier. The computed filter proves
    // that the style reached a marked element, beyond the class on the root.
    EXPECT_EQ(*blur, (json{{"root", true}, {"banner", "Blur mode enabled — sensitive data hidden"}, {"bannerShown", true},
                           {"item", true}, {"filter", "blur(6px)"}}));
    app.keep_screenshot("shell-blur");
    if (has_settings_facility(app)) {
        json settings;
        // The file can lag behind the page, so it is read again every 100 ms for up to about 5 s.
        // A read that catches it half-written gives a non-object, which the is_object test turns
        // into another round.
        for (int i = 0; i < 50; ++i) {
            settings = read_settings(app);
            if (settings.is_object() && settings["privacy"]["enabled"] == true) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(settings["privacy"]["enabled"], true);
    }

    // Blur off again, then the screenshot: blurred while capturing, back off afterwards.
    auto off = app.run(R"JS(
        document.getElementById('tab-blur').click();
        await new Promise((r) => setTimeout(r, 100));
        return [document.documentElement.classList.contains('privacy-mode'),
                document.getElementById('action-banner-text').textContent];)JS");
    ASSERT_TRUE(off) << off.error();
    EXPECT_EQ(*off, (json{false, "Blur mode disabled"}));
    // The blur may last for less than one polling step, so an observer on the root's class records
    // it instead of the loop. The loop waits up to about 30 s for a banner starting with
    // "Screenshot"; the text left there is "Blur mode disabled", which cannot end it early.
    auto shot = app.run(R"JS(
        const root = document.documentElement;
        let blurredDuring = false;
        const watch = new MutationObserver(() => { if (root.classList.contains('privacy-mode')) blurredDuring = true; });
        watch.observe(root, { attributes: true, attributeFilter: ['class'] });
        document.getElementById('tab-screenshot').click();
        const text = () => document.getElementById('action-banner-text').textContent;
        for (let i = 0; i < 600 && !text().startsWith('Screenshot'); i += 1) await new Promise((r) => setTimeout(r, 50));
        watch.disconnect();
        return { text: text(), blurredDuring, after: root.classList.contains('privacy-mode'),
                 dimmed: document.getElementById('tab-screenshot').classList.contains('dimmed') };)JS");
    ASSERT_TRUE(shot) << shot.error();
    // The match results keep iterators into this string, so it has to be a named variable that
    // lives until m[1] has been used.
    const std::string text = (*shot)["text"].get<std::string>();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, std::regex(R"(Screenshot saved to Downloads: (quilm-screenshot-\d{8}_\d{6}\.png))")))
        << text;
    // The name comes from the banner itself, which ties the message to a real file: the capture
    // holds just the file name, without the words in front of it.
    EXPECT_TRUE(std::filesystem::exists(home / "Downloads" / m[1].str()));
    EXPECT_EQ((*shot)["blurredDuring"], true);
    // Blur was off before the click, so it must be off again now; leaving it on would change the
    // user's setting as a side effect of taking a picture.
    EXPECT_EQ((*shot)["after"], false);
    EXPECT_EQ((*shot)["dimmed"], false);
}

namespace {

// Ends every web process of the program (as a crash of the page's renderer would); answers how
// many there were.
std::size_t kill_web_processes(UiApp& app) {
    const auto web = testsupport::web_processes(int(app.program_pid()));
    // SIGKILL cannot be caught, so the process gets no chance to save or announce anything on its
    // way out. The returned count is the size of the list, whatever kill answers.
    for (int pid : web) ::kill(pid, SIGKILL);
    return web.size();
}

// A new session on the program once its page is back (the crash ended the old one).
Result<void> reattach_when_back(UiApp& app) {
    std::string last;
    // Up to 100 attempts with 200 ms between them give about 20 s, plus the time the calls take.
    // Attaching alone is not enough, as the page may not run scripts yet; the readyState query
    // tests that, and its value is ignored. The error of the latest failed step is kept for the
    // final message.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto attached = app.reattach();
        if (attached) {
            auto loaded = app.run("return document.readyState;");
            if (loaded) return {};
            last = loaded.error();
        } else {
            last = attached.error();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return fail("No session on the program after its page ended: " + last);
}

}  // namespace

// The page's web process dies under the dashboard: the window brings the dashboard back on the
// view it showed, past the splash (which would wait for a click nobody gives), and the dish's
// figures flow into it again.
TEST(UiStartup, ACrashedPageComesBackToTheViewItShowed) {
    UiAppOptions options;
    options.window_manager = true;
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    ASSERT_TRUE(app.enter_dashboard());
    ASSERT_TRUE(app.user_click("#tab-network"));
    // The crash must find the network view current, or there would be nothing but the default view
    // to come back to.
    auto shown = app.wait_for("(await import('/js/core/navigation.js')).getCurrentView() === 'network'");
    ASSERT_TRUE(shown) << shown.error();

    // Without this check the test could pass with no crash at all, since the untouched page would
    // still be showing the network view.
    ASSERT_GT(kill_web_processes(app), 0u) << "no web process under the program";
    auto back = reattach_when_back(app);
    ASSERT_TRUE(back) << back.error();
    // Null stands for "not yet": the page has not started, or its feed has no telemetry with the
    // dish online. The new web process starts with fresh script state, so figures from before the
    // crash cannot satisfy this. Once both hold, all fields are read in one pass.
    auto restored = app.wait_for(R"JS((async () => {
        if (document.documentElement.dataset.started !== 'true') return null;
        const { getCurrentView } = await import('/js/core/navigation.js');
        const feed = await import('/js/features/feed/telemetry-feed.js');
        if (!feed.getTelemetry()?.dishOnline) return null;
        const visible = [...document.querySelectorAll('view-panel')].filter((p) => p.isVisible()).map((p) => p.getViewId());
        return { view: getCurrentView(), visible, rail: document.querySelector('rail-nav').getActive(),
                 splash: document.querySelector('app-splash') !== null,
                 backdrop: document.getElementById('startup-backdrop') !== null, address: location.search };
    })())JS");
    ASSERT_TRUE(restored) << restored.error();
    // The navigation module, the visible panels and the rail are asked separately and must agree.
    // The address carries the view as well, and a splash still in the page would mean that the
    // return had stopped at its button.
    EXPECT_EQ(*restored, (json{{"view", "network"}, {"visible", json{"network"}}, {"rail", "network"}, {"splash", false},
                               {"backdrop", false}, {"address", "?view=network"}}));
    app.keep_screenshot("page-restored-after-crash");
}
