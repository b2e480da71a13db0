// The consent screens and usage analytics in the real program: answers stored in config.json
// through the file facility, and the payload sent by submit_analytics to a loopback account
// server. Set QUILM_SHOT_DIR to keep screenshots for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/http_server.hpp"
#include "support/ui_app.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Does nothing while the variable is unset or empty. The folder must already exist, since it is
// not created here. A failed assertion leaves only this helper, and the calling test carries on.
void keep_screenshot(testsupport::UiApp& app, const std::string& name) {
    const char* dir = std::getenv("QUILM_SHOT_DIR");
    if (!dir || !*dir) return;
    auto png = app.screenshot_png();
    ASSERT_TRUE(png) << png.error();
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << *png;
}

// Notes the arrival time of each payload next to the recorded request. The handler runs on a
// thread of the server, so arrivals may be touched only with the mutex held. The request is
// recorded before its time is, so a reader who has just seen the request cannot count on the time
// being there yet.
struct AccountServer {
    fakes::HttpServer http;
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;

    AccountServer() {
        http.server().Post("/analytics/ingest", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            {
                std::lock_guard lock(mutex);
                arrivals.push_back(Clock::now());
            }
            res.set_content(R"({"ok":true})", "application/json");
        });
        // Started last, so no request can arrive before the route is in place.
        http.start();
    }
};

// The page's own start-up shows the screens once the splash is passed; a page without it gets
// them started here, after the settings are loaded through the file facility.
constexpr const char* kStart = R"JS(
    const visible = (id) => { const el = document.getElementById(id); return !!el && !el.hidden; };
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    if (document.querySelector('script[src$="main.js"]')) {
      window.__consentDone = (async () => {
        for (let i = 0; i < 1200 && document.documentElement.dataset.started !== 'true'; i += 1) await sleep(50);
        return document.documentElement.dataset.started === 'true' ? 'done' : 'start-up did not finish';
      })();
      for (let i = 0; i < 600 && !visible('analytics-consent'); i += 1) {
        const enter = document.querySelector('app-splash [data-ref=enter]');
        if (enter && !enter.disabled && enter.offsetParent !== null) enter.click();
        await sleep(50);
      }
    } else {
      for (const href of ['/css/foundation.css', '/css/theme.css', '/css/components.css']) {
        const link = document.createElement('link');
        link.rel = 'stylesheet';
        link.href = href;
        document.head.appendChild(link);
        await new Promise((resolve) => { link.onload = resolve; link.onerror = resolve; });
      }
      document.documentElement.classList.add('ready');
      const config = await import('/js/core/config.js');
      const { initI18n } = await import('/js/core/i18n.js');
      await config.loadConfig();
      await initI18n('en');
      const consent = await import('/js/features/consent.js');
      window.__consentDone = consent.runConsentScreens().then(() => 'done');
      for (let i = 0; i < 300 && !visible('analytics-consent'); i += 1) await sleep(20);
    }
    await sleep(600);
    return { analytics: visible('analytics-consent'), hardware: visible('hardware-consent'),
             title: document.querySelector('#analytics-consent .consent-title')?.textContent };)JS";

// Polls up to 100 times 20 ms for the second screen, then waits another 600 ms and reads the state
// afresh, so the values are those of the settled page. If the screen never appears nothing is
// thrown: hardware comes back false and the caller's comparison fails.
constexpr const char* kScreens = R"JS(
    const visible = (id) => { const el = document.getElementById(id); return !!el && !el.hidden; };
    for (let i = 0; i < 100 && !visible('hardware-consent'); i += 1) await new Promise((r) => setTimeout(r, 20));
    await new Promise((r) => setTimeout(r, 600));
    return { analytics: visible('analytics-consent'), hardware: visible('hardware-consent'),
             title: document.querySelector('#hardware-consent .consent-title')?.textContent };)JS";

// The settings file is written through the file facility; without it there is nothing to check.
bool file_facility_missing(testsupport::UiApp& app) {
    // Only the message that the command is unknown counts as missing. An answer, whether true or
    // false, or some other error means that the facility is there, and the test goes on.
    auto probe = app.invoke("plugin:fs|exists", {{"path", "config.json"}, {"options", {{"baseDir", "AppData"}}}});
    return !probe && probe.error().rfind("Command plugin:fs|exists not found", 0) == 0;
}

// Reads the disk and not the page's memory. A missing or broken file gives a discarded value
// instead of an exception.
nlohmann::json read_config(const testsupport::UiApp& app) {
    std::ifstream in(app.data_dir() / "config.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

// A refusal is stored as completely as an acceptance: consent_asked is true in both and only
// enabled differs. A record that is absent from the file arrives here as null and stops at the
// first check.
void expect_answer(const nlohmann::json& record, bool enabled) {
    ASSERT_TRUE(record.is_object()) << record.dump();
    EXPECT_EQ(record["enabled"], enabled);
    EXPECT_EQ(record["consent_asked"], true);
    EXPECT_EQ(record["consent_version"], "1.0");
    ASSERT_TRUE(record["consent_at"].is_string());
    // The whole text must match, as in 2026-01-02T03:04:05.678Z: UTC, with exactly three digits of
    // milliseconds.
    EXPECT_TRUE(std::regex_match(record["consent_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << record["consent_at"];
}

}  // namespace

TEST(ConsentInProgram, DecliningBothStoresRefusalsAndSendsNothing) {
    // Declared before the program, so it is destroyed after it and is still listening while the
    // program shuts down.
    AccountServer account;
    testsupport::UiAppOptions options;
    // A first start: a settings file holding nothing yet, so neither question is answered.
    options.config = nlohmann::json::object();
    options.env["QUILM_ACCOUNT_SERVER_URL"] = account.http.base_url();
    auto started = testsupport::UiApp::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    // A build without the facility is reported as skipped, since no answer could reach config.json
    // there.
    if (file_facility_missing(app)) GTEST_SKIP() << "the file facility is not built into this program";

    // The script leaves the promise for the whole sequence in window.__consentDone and returns
    // without awaiting it. That promise settles only after both questions are answered, which the
    // steps below do, so waiting for it here would block.
    auto first = app.run(kStart);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, (nlohmann::json{{"analytics", true}, {"hardware", false}, {"title", "Help Us Fix Bugs Faster"}}));
    keep_screenshot(app, "consent-analytics");

    // Escape refuses the first screen; the second is up without a gap.
    auto escaped = app.run(R"JS(
        const present = (id) => { const el = document.getElementById(id); return !!el && !el.hidden; };
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
        let gap = false;
        for (let i = 0; i < 300 && (present('analytics-consent') || !present('hardware-consent')); i += 1) {
          gap = gap || (!present('analytics-consent') && !present('hardware-consent'));
          await new Promise((r) => requestAnimationFrame(r));
        }
        return { gap, analytics: present('analytics-consent'), hardware: present('hardware-consent') };)JS");
    ASSERT_TRUE(escaped) << escaped.error();
    // The state is sampled once per animation frame for up to 300 frames. A single frame with
    // neither screen visible sets gap, and it stays set.
    EXPECT_EQ(*escaped, (nlohmann::json{{"gap", false}, {"analytics", false}, {"hardware", true}}));
    auto second = app.run(kScreens);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, (nlohmann::json{{"analytics", false}, {"hardware", true}, {"title", "Support Your Dish"}}));
    keep_screenshot(app, "consent-hardware");

    ASSERT_TRUE(app.click("#hardware-consent-decline"));
    // Either start-up path yields done here. If the page's own start-up never finishes, a
    // different text comes back and the comparison shows it.
    auto done = app.run("return await window.__consentDone;");
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(*done, "done");

    auto config = read_config(app);
    ASSERT_TRUE(config.is_object());
    expect_answer(config["analytics"], false);
    expect_answer(config["hardware_insights"], false);
    // The earlier checks treat a hidden screen and an absent one alike. Here both elements must
    // have left the document.
    auto gone = app.run("return [!!document.getElementById('analytics-consent'), !!document.getElementById('hardware-consent')];");
    ASSERT_TRUE(gone) << gone.error();
    EXPECT_EQ(*gone, nlohmann::json::parse("[false,false]"));

    // The accepting test expects its payload about five seconds after the answer. Waiting 6.5
    // seconds goes past that point, so an empty list means that nothing was sent and not that it
    // was still due.
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    EXPECT_TRUE(account.http.requests().empty()) << "a refusal sends nothing";
}

TEST(ConsentInProgram, AcceptingSendsOnePayloadFiveSecondsLater) {
    AccountServer account;
    testsupport::UiAppOptions options;
    // A first start: a settings file holding nothing yet, so neither question is answered.
    options.config = nlohmann::json::object();
    options.env["QUILM_ACCOUNT_SERVER_URL"] = account.http.base_url();
    auto started = testsupport::UiApp::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    if (file_facility_missing(app)) GTEST_SKIP() << "the file facility is not built into this program";

    auto first = app.run(kStart);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ((*first)["analytics"], true);

    // Read before the click, so the time the click takes is counted in. A slow driver can only
    // lengthen the measured gap and cannot make the lower bound fail.
    const auto accepted_at = Clock::now();
    ASSERT_TRUE(app.click("#analytics-consent-accept"));
    auto second = app.run(kScreens);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ((*second)["hardware"], true);
    // Answering the two questions differently shows that each answer lands in its own record.
    ASSERT_TRUE(app.click("#hardware-consent-decline"));
    auto done = app.run("return await window.__consentDone;");
    ASSERT_TRUE(done) << done.error();

    auto config = read_config(app);
    expect_answer(config["analytics"], true);
    expect_answer(config["hardware_insights"], false);

    // Waits up to 200 times 50 ms, ten seconds in all. Running out is not an error here; the count
    // below then fails with zero.
    for (int i = 0; i < 200 && account.http.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Long enough for a second payload to show if one were sent too early or twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    auto requests = account.http.requests();
    // An assertion and not an expectation, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    {
        std::lock_guard lock(account.mutex);
        // Five seconds are expected, and 100 ms are allowed for timer inaccuracy.
        EXPECT_GE(account.arrivals.at(0) - accepted_at, std::chrono::milliseconds(4900));
    }
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/analytics/ingest");
    // The ordered type keeps the keys in the order they were sent. The plain json type sorts them
    // by name, which would put app_version first instead of session_id and make the comparison
    // below meaningless.
    auto payload = nlohmann::ordered_json::parse(requests[0].body, nullptr, false);
    ASSERT_TRUE(payload.is_object()) << requests[0].body;
    std::vector<std::string> keys;
    for (const auto& [key, value] : payload.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"session_id", "app_version", "edition", "os", "arch", "errors", "counters",
                                              "views_opened", "view_durations", "engagement", "connection", "snapshots",
                                              "period_start", "period_end"}));
    EXPECT_EQ(payload["edition"], "pro");
    EXPECT_EQ(payload["os"], "Linux");
    EXPECT_EQ(payload["counters"].size(), 25u);
    EXPECT_EQ(payload["snapshots"]["theme"], "dark");
    // Null without dish polls (no feed in the page), else a whole percentage.
    const auto& online = payload["connection"]["dish_online_percent"];
    // The type is tested before the value is read, so get is reached only for whole numbers. A
    // value such as 99.5 fails.
    EXPECT_TRUE(online.is_null() || (online.is_number_integer() && online.get<int>() >= 0 && online.get<int>() <= 100))
        << online;
}
