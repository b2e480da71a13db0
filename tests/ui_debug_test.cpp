// The debug view, the firmware snapshot and the diagnostics form in the real program, against
// the loopback dish and router and a loopback account server: the raw answers and the activity
// log shown as text, the network check with the router stopped, one snapshot a day across a
// restart, and a diagnostics bundle that leaves the router's Wi-Fi secrets behind.
// Set QUILM_SHOT_DIR to keep screenshots (1280×720, dark and light) for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include <openssl/sha.h>

#include "fakes/http_server.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
using testsupport::UiAppOptions;

// The id in the dish fixture. It is also the key under which the last snapshot day and firmware
// version are stored.
constexpr const char* kDishId = "ut01000000-00000000-00f1ac3e";
// If this were inserted as markup, the image would fail to load and its handler would set
// window.__xss. Shown as text it does nothing, so the tests look for the literal characters, for
// no img element and for an unset variable.
constexpr const char* kXss = "<img src=x onerror=\"window.__xss=1\">";

// A boolean has to be true, while a value of another type only has to be something other than
// null, so 0 or an empty string passes. The assertions leave only this helper: the test is marked
// as failed but goes on with its next line.
void expect_true(const Result<json>& r, const std::string& what) {
    ASSERT_TRUE(r) << what << ": " << r.error();
    ASSERT_TRUE(r->is_boolean() ? r->get<bool>() : !r->is_null()) << what << " never held (" << r->dump() << ")";
}

// Through the splash (Enter, or Continue Without Router) to the running page.
void enter_page(UiApp& app, bool without_router) {
    auto outcome = app.wait_for("document.querySelector('app-splash')?.dataset.outcome", 60000);
    ASSERT_TRUE(outcome) << outcome.error();
    // The outcome is set once the splash has finished its probes, and the buttons are of use only
    // after that. A result that is not text means that the wait ran out.
    ASSERT_TRUE(outcome->is_string()) << "the splash never finished its probes";
    // The choice has to fit the devices: the plain Enter goes with a running router, the other
    // button with a stopped one.
    ASSERT_TRUE(app.click(without_router ? "app-splash [data-ref=without-router]" : "app-splash [data-ref=enter]"));
    expect_true(app.wait_for("document.documentElement.dataset.started === 'true'", 60000), "start-up");
}

// The window at 1280×720 for the screenshots (the driver's window rectangle).
void set_window_size(UiApp& app) {
    // A second HTTP client speaks to the driver session that the program's own driver object
    // already holds, so the size applies to the window under test.
    httplib::Client client("127.0.0.1", app.driver().port());
    client.set_read_timeout(std::chrono::seconds(60));
    auto r = client.Post("/session/" + app.driver().session_id() + "/window/rect",
                         json{{"width", 1280}, {"height", 720}}.dump(), "application/json");
    ASSERT_TRUE(r) << "no answer from the driver";
    ASSERT_EQ(r->status, 200) << r->body;
}

// The transition is switched off so that a screenshot taken right afterwards does not catch
// colours half way.
void set_theme(UiApp& app, const std::string& theme) {
    auto r = app.run("const theme = await import('/js/features/theme.js'); theme.applyTheme(args[0], { withTransition: false });",
                     json::array({theme}));
    ASSERT_TRUE(r) << r.error();
}

// Each call reads the file again and returns a fresh document that the caller may change. A
// missing or broken fixture throws here, since parsing keeps its exceptions on.
json fixture(const std::string& device, const std::string& command) {
    std::ifstream in(std::string(QUILM_SOURCE_DIR) + "/tests/fixtures/device/" + device + "/" + command + ".json");
    return json::parse(in);
}

// Gives 64 lower-case digits, the high half of each byte first: 0xAF becomes af. The case matters,
// because the result is compared as text with what the page sends.
std::string sha256_hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

// Every public IPv4 address in a text (private and special ranges left out).
std::vector<std::string> public_ipv4(const std::string& text) {
    std::vector<std::string> found;
    static const std::regex ip(R"(\b(\d{1,3})\.(\d{1,3})\.\d{1,3}\.\d{1,3}\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ip); it != std::sregex_iterator(); ++it) {
        int a = std::stoi((*it)[1]), b = std::stoi((*it)[2]);
        bool special = a == 10 || a == 127 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31) ||
                       (a == 100 && b >= 64 && b <= 127) || (a == 169 && b == 254);
        if (!special) found.push_back(it->str());
    }
    return found;
}

// Identity patterns that must never leave the machine.
void expect_no_identities(const std::string& body) {
    // These are expectations and not assertions, so one run reports every kind of identity found.
    // The bare hash of a dish id matches none of the first three patterns, as it has neither the
    // prefixes nor the separators.
    EXPECT_FALSE(std::regex_search(body, std::regex("ut[0-9a-fA-F]{8}-[0-9a-fA-F]{8}-[0-9a-fA-F]{8}"))) << "a dish id";
    EXPECT_FALSE(std::regex_search(body, std::regex("Router-[0-9a-fA-F]{16,}"))) << "a router id";
    EXPECT_FALSE(std::regex_search(body, std::regex(R"(\b([0-9a-fA-F]{2}[:-]){5}[0-9a-fA-F]{2}\b)"))) << "a MAC address";
    // Comparing with an empty list makes a failure print the addresses themselves.
    EXPECT_EQ(public_ipv4(body), std::vector<std::string>{}) << "public addresses";
}

// The day is taken in UTC and not in local time, because the stored snapshot day it is compared
// with is the UTC one.
std::string utc_today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// ---- a Response in protobuf wire form, for answers the fixtures cannot express ----

std::string varint(std::uint64_t v) {
    // Writes seven bits per byte, lowest group first, with the top bit set while more follow. The
    // key of field 1100 is 1100 * 8 + 2 = 8802: the low seven bits are 98, sent as 0xE2, and the
    // remaining 68 is sent as 0x44. Zero skips the loop and still gives one byte.
    std::string out;
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
    return out;
}
// Wire type 2 is key, length, bytes, and it serves text and nested messages alike. field(1, "ab")
// gives 0A 02 61 62. The number is widened before the shift so that it is done in 64 bits.
std::string field(int number, const std::string& bytes) { return varint((std::uint64_t(number) << 3) | 2) + varint(bytes.size()) + bytes; }
// Wire type 0 has no length, only key and value: number_field(3, 25) gives 18 19.
std::string number_field(int number, std::uint64_t value) { return varint(std::uint64_t(number) << 3) + varint(value); }

// wifi_get_config whose network carries its Wi-Fi password, the way routers send it (inside the
// WPA2 member) and once more in a member of its own.
std::string wifi_config_with_password(const std::string& ssid, const std::string& password) {
    // Built from the inside out, because each wrapper has to know the length of what it holds.
    // Reading outwards in, 3009, 1, 1100, 1007 and 1005 line up with wifiGetConfig, wifiConfig,
    // networks, basicServiceSets and ssid in the decoded answer that the bundle test looks at.
    std::string bss = field(1005, ssid) + field(2002, field(1, password)) + field(1999, password);
    std::string network = field(1007, bss);
    std::string config = field(1100, network);
    return number_field(3, 25) + field(3009, field(1, config));
}

// Outside services pointed at a loopback port where nothing listens; a test's own stub replaces
// the account server.
UiAppOptions loopback_options() {
    UiAppOptions options;
    // Connections to a closed port on the same machine are refused, so the tests neither reach the
    // internet nor depend on it.
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
    for (const char* name : {"QUILM_PUBLIC_IP_URL", "QUILM_WEATHER_URL", "QUILM_TLE_MIRROR_URL", "QUILM_ACCOUNT_SERVER_URL"})
        options.env[name] = nowhere;
    return options;
}

// Accepts what the program may send in these tests and records each request before answering. The
// routes capture this, so the object has to stay where it was built, and the server starts only
// after all three are registered.
struct AccountServer {
    fakes::HttpServer http;
    AccountServer() {
        http.server().Post("/firmware/snapshot", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            res.set_content(R"({"ok":true})", "application/json");
        });
        http.server().Post("/diagnostics/submit", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            // A fixed reference, so the form's text and the clipboard can be compared with a known
            // value.
            res.set_content(R"({"bundleId":"QLM-DIAG-42"})", "application/json");
        });
        http.server().Post("/analytics/ingest", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            res.set_content("{}", "application/json");
        });
        http.start();
    }
    // Returns copies in the order in which the requests were recorded, so index 1 is the second
    // request to that path.
    std::vector<fakes::RecordedRequest> on(const std::string& path) const {
        std::vector<fakes::RecordedRequest> out;
        for (auto& r : http.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // True as soon as at least count requests are there, so a caller that needs an exact number
    // has to compare the size afterwards. It looks every 200 ms and counts only its own sleeps:
    // with 400 it looks twice, at 0 and 200, and then gives up.
    bool wait(const std::string& path, std::size_t count, int timeout_ms) const {
        for (int waited = 0; waited < timeout_ms; waited += 200) {
            if (on(path).size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
};

}  // namespace

TEST(UiDebug, RawAnswersActivityLogAndDialog) {
    UiAppOptions options = loopback_options();
    // Set before the program starts, so the very first answer it receives already carries the
    // markup in buildId.
    options.prepare_devices = [](fakes::DeviceServer& dish, fakes::DeviceServer&) {
        json status = fixture("dish", "get_status");
        status["dishGetStatus"]["deviceInfo"]["buildId"] = kXss;
        dish.set_behaviour("get_status", fakes::Behaviour::answer_json(status.dump()));
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    set_window_size(app);
    enter_page(app, false);

    ASSERT_TRUE(app.click(".rail-item[data-view=debug]"));
    auto loaded = testsupport::wait_view_loaded(app, "debug");
    ASSERT_TRUE(loaded) << loaded.error();
    // The view can be loaded before an answer has arrived, so the wait is for text from the answer
    // itself.
    expect_true(app.wait_for("document.getElementById('raw-data-content')?.textContent.includes('rev4_prod1')"), "the dish's answer");
    auto raw = app.run(R"JS(
        const box = document.getElementById('raw-data-content');
        return { text: box.textContent, elements: box.children.length, xss: window.__xss ?? null,
                 tab: document.getElementById('debug-tab-telemetry').getAttribute('aria-selected'),
                 dish: document.getElementById('raw-data-dish-btn').className };)JS");
    ASSERT_TRUE(raw) << raw.error();
    // Parsing what is displayed shows that the box holds the complete answer as valid JSON, with
    // no line cut off or added.
    const json shown = json::parse((*raw)["text"].get<std::string>());
    EXPECT_EQ(shown["dishGetStatus"]["deviceInfo"]["id"], kDishId);
    EXPECT_EQ(shown["dishGetStatus"]["deviceInfo"]["buildId"], kXss) << "shown literally";
    EXPECT_NE((*raw)["text"].get<std::string>().find("\n  \"apiVersion\""), std::string::npos) << "two-space indentation";
    // children counts elements and leaves out text nodes, so zero means that nothing in the answer
    // became markup.
    EXPECT_EQ((*raw)["elements"], 0);
    EXPECT_TRUE((*raw)["xss"].is_null());
    EXPECT_EQ((*raw)["tab"], "true");
    EXPECT_NE((*raw)["dish"].get<std::string>().find("btn-primary"), std::string::npos);
    app.keep_screenshot("debug-raw-dark");

    // A new answer a second later rewrites only the lines that changed: the others keep their
    // text nodes.
    ASSERT_TRUE(app.run("for (const n of document.getElementById('raw-data-content').childNodes) n.$kept = n.nodeValue;"
                        " return true;"));
    // The fixture is read afresh, so buildId has to be set again. Otherwise its line would change
    // too, and the list of rewritten lines would hold two entries instead of one.
    json uptime = fixture("dish", "get_status");
    uptime["dishGetStatus"]["deviceInfo"]["buildId"] = kXss;
    uptime["dishGetStatus"]["deviceState"]["uptimeS"] = "97531";
    app.dish()->set_behaviour("get_status", fakes::Behaviour::answer_json(uptime.dump()));
    expect_true(app.wait_for("document.getElementById('raw-data-content').textContent.includes('97531')"), "the next answer");
    // Each node was given its own text in $kept beforehand. A replaced node has no such property
    // and an edited one no longer equals it, so both kinds end up in written, and only nodes left
    // alone count as kept.
    auto rewritten = app.run(R"JS(
        const nodes = [...document.getElementById('raw-data-content').childNodes];
        return { kinds: [...new Set(nodes.map((n) => n.nodeType))], lines: nodes.length,
                 kept: nodes.filter((n) => n.$kept === n.nodeValue).length,
                 written: nodes.filter((n) => n.$kept !== n.nodeValue).map((n) => n.nodeValue),
                 text: nodes.map((n) => n.nodeValue).join('') };)JS");
    ASSERT_TRUE(rewritten) << rewritten.error();
    // Type 3 is a text node.
    EXPECT_EQ((*rewritten)["kinds"], json::array({3})) << "only text nodes";
    // Six spaces are three levels of two: dishGetStatus, deviceState and the member itself. The
    // line break belongs to the node of its line.
    EXPECT_EQ((*rewritten)["written"], json::array({"      \"uptimeS\": \"97531\"\n"})) << *rewritten;
    EXPECT_EQ((*rewritten)["kept"].get<int>() + 1, (*rewritten)["lines"].get<int>());
    EXPECT_EQ(json::parse((*rewritten)["text"].get<std::string>())["dishGetStatus"]["deviceState"]["uptimeS"], "97531");

    ASSERT_TRUE(app.click("#raw-data-router-btn"));
    expect_true(app.wait_for("document.getElementById('raw-data-content').textContent.includes('Router-010000000000000000ABCDEF')"),
                "the router's answer");
    EXPECT_NE(app.run("return document.getElementById('raw-data-router-btn').className;")->get<std::string>().find("btn-primary"),
              std::string::npos);

    // The activity log: lines as text, in their level's colour, the count, Copy and Clear.
    auto logged = app.run("const log = await import('/js/core/activity-log.js'); log.addLog('warn', args[0]); log.addLog('error', 'disk full');",
                          json::array({kXss}));
    // The entries are added while the log tab is still closed, so opening it has to draw what was
    // logged earlier. The warning is expected second to last and the error last.
    ASSERT_TRUE(logged) << logged.error();
    ASSERT_TRUE(app.click("#debug-tab-log"));
    auto lines = app.run(R"JS(
        const box = document.getElementById('debug-log-content');
        const lines = [...box.querySelectorAll('.debug-log-line')];
        const { getLogs } = await import('/js/core/activity-log.js');
        return { count: document.getElementById('debug-log-count').textContent, entries: getLogs().length,
                 lines: lines.length, images: box.querySelectorAll('img').length,
                 warn: lines.at(-2).textContent, warnColour: lines.at(-2).style.color,
                 last: lines.at(-1).dataset.level, atEnd: box.scrollTop + box.clientHeight >= box.scrollHeight - 2,
                 controls: document.querySelector('[data-controls=log]').hidden,
                 raw: document.getElementById('debug-panel-telemetry').hidden };)JS");
    ASSERT_TRUE(lines) << lines.error();
    EXPECT_EQ((*lines)["count"], std::to_string((*lines)["entries"].get<int>()) + " entries");
    EXPECT_EQ((*lines)["lines"], (*lines)["entries"]);
    EXPECT_EQ((*lines)["images"], 0);
    // The part in brackets varies from run to run, so only its presence is checked, while the
    // message has to follow it character for character.
    EXPECT_TRUE(std::regex_match((*lines)["warn"].get<std::string>(), std::regex(R"(\[.+\] <img src=x onerror="window.__xss=1">)")))
        << (*lines)["warn"];
    EXPECT_NE((*lines)["warnColour"].get<std::string>().find("color-warning"), std::string::npos) << (*lines)["warnColour"];
    EXPECT_EQ((*lines)["last"], "error");
    // The script allows two pixels here, since scroll positions can be fractions while the heights
    // are rounded.
    EXPECT_EQ((*lines)["atEnd"], true);
    EXPECT_EQ((*lines)["controls"], false);
    // This is the hidden flag of the telemetry panel, so true means that it has made way for the
    // log.
    EXPECT_EQ((*lines)["raw"], true);
    // A new entry shows at once while the tab is open.
    ASSERT_TRUE(app.run("(await import('/js/core/activity-log.js')).addLog('success', 'fresh line');"));
    expect_true(app.wait_for("document.querySelector('#debug-log-content .debug-log-line:last-child')?.textContent.endsWith('fresh line')"),
                "the new entry");
    app.keep_screenshot("debug-log-dark");

    // Copy puts every entry's line on the clipboard.
    ASSERT_TRUE(app.user_click("#debug-log-copy"));
    expect_true(app.wait_for("!document.getElementById('debug-log-status').hidden"), "the copy status");
    EXPECT_EQ(*app.text("#debug-log-status"), "Log copied to clipboard");
    // The expected text is built from the log itself, because it also holds lines that the program
    // wrote on its own.
    auto expected = app.run("return (await import('/js/core/activity-log.js')).getLogs().map((e) => e.line).join('\\n');");
    ASSERT_TRUE(expected) << expected.error();
    EXPECT_EQ(app.clipboard_text(), expected->get<std::string>());

    // The dialog: filters, the filtered count, Escape closes it.
    auto dialog = app.run(R"JS(
        const view = await import('/js/panels/debug/view.js');
        await view.openActivityLogDialog();
        const modal = document.getElementById('debug-log-modal');
        modal.querySelector('[data-filter=error]').click();
        return { open: !modal.hidden, lines: [...modal.querySelectorAll('.debug-log-line')].map((l) => l.dataset.level),
                 count: modal.querySelector('[data-ref=count]').textContent,
                 chosen: modal.querySelector('[data-filter=error]').className,
                 other: modal.querySelector('[data-filter=all]').className };)JS");
    ASSERT_TRUE(dialog) << dialog.error();
    EXPECT_EQ((*dialog)["open"], true);
    // Of all the entries only the disk full line has this level, which also makes the count use
    // the singular.
    EXPECT_EQ((*dialog)["lines"], json::array({"error"}));
    EXPECT_EQ((*dialog)["count"], "1 entry");
    EXPECT_NE((*dialog)["chosen"].get<std::string>().find("btn-secondary"), std::string::npos);
    EXPECT_NE((*dialog)["other"].get<std::string>().find("btn-ghost"), std::string::npos);
    app.keep_screenshot("debug-log-dialog-dark");
    set_theme(app, "light");
    app.keep_screenshot("debug-log-dialog-light");
    auto closed = app.run(R"JS(
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
        const view = await import('/js/panels/debug/view.js');
        await view.openActivityLogDialog();
        const kept = [...document.querySelectorAll('#debug-log-modal .debug-log-line')].map((l) => l.dataset.level);
        document.querySelector('#debug-log-modal [data-ref=backdrop]').click();
        return { hidden: document.getElementById('debug-log-modal').hidden, kept };)JS");
    ASSERT_TRUE(closed) << closed.error();
    // Escape closed the dialog the first time and a click on the backdrop the second. This flag is
    // read after the second, and the kept lines are read between the two.
    EXPECT_EQ((*closed)["hidden"], true);
    EXPECT_EQ((*closed)["kept"], json::array({"error"})) << "the filter stays for the next opening";
    app.keep_screenshot("debug-log-light");

    ASSERT_TRUE(app.click("#debug-log-clear"));
    auto cleared = app.run(R"JS(
        return { status: document.getElementById('debug-log-status').textContent,
                 empty: document.querySelector('#debug-log-content .debug-log-empty')?.textContent ?? null,
                 count: document.getElementById('debug-log-count').textContent };)JS");
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ((*cleared)["status"], "Logs cleared");
    // Clearing has to leave the placeholder behind and not just an empty box.
    EXPECT_EQ((*cleared)["empty"], "No logs yet");
    EXPECT_EQ((*cleared)["count"], "0 entries");

    ASSERT_TRUE(app.click("#debug-tab-telemetry"));
    app.keep_screenshot("debug-raw-light");
}

TEST(UiDebug, NetworkCheckWithTheRouterStopped) {
    UiAppOptions options = loopback_options();
    // Stopped before the program starts, so the splash already finds it gone. That is why
    // enter_page is told to go on without it.
    options.prepare_devices = [](fakes::DeviceServer&, fakes::DeviceServer& router) { router.stop(); };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    set_window_size(app);
    enter_page(app, true);
    // The fake dish's port differs from a built-in one, so a label made from a constant would not
    // match the check below.
    const int dish_port = app.dish()->port();

    // The offline banner's Diagnose: to the debug view's network tab, the check running.
    ASSERT_TRUE(app.click("#offline-banner-diagnose"));
    // Waits for the final word of the check, with up to 60 seconds for the attempt on the stopped
    // router to fail.
    expect_true(app.wait_for("document.getElementById('debug-router-grpc')?.textContent === 'Unreachable'", 60000), "the check");
    auto result = app.run(R"JS(
        const text = (id) => document.getElementById(id).textContent;
        const nav = (await import('/js/core/navigation.js')).navigationState();
        return { view: nav.current, tab: nav.debugTab, dish: text('debug-dish-status'), router: text('debug-router-status'),
                 dishGrpc: text('debug-terminal-grpc'), dishGrpcLabel: text('debug-terminal-grpc-label'),
                 route: text('debug-terminal-route'), routerRoute: text('debug-router-route'),
                 bind: text('debug-bind'), vpn: text('debug-vpn'),
                 hints: [...document.querySelectorAll('#debug-network-hints li')].map((li) => [li.textContent, li.dataset.tone]),
                 button: text('debug-network-run'), disabled: document.getElementById('debug-network-run').disabled,
                 panel: document.getElementById('debug-panel-network').hidden };)JS");
    ASSERT_TRUE(result) << result.error();
    const json& r = *result;
    EXPECT_EQ(r["view"], "debug");
    EXPECT_EQ(r["tab"], "network");
    EXPECT_EQ(r["panel"], false);
    EXPECT_EQ(r["dish"], "Reachable");
    EXPECT_EQ(r["router"], "Unreachable");
    EXPECT_EQ(r["dishGrpc"], "Reachable");
    EXPECT_EQ(r["dishGrpcLabel"], "gRPC :" + std::to_string(dish_port)) << "the configured dish, not the built-in one";
    // Both devices are faked on this machine, so both routes go over the loopback interface.
    EXPECT_EQ(r["route"], "127.0.0.1 (lo)");
    EXPECT_EQ(r["routerRoute"], "127.0.0.1 (lo)");
    EXPECT_EQ(r["bind"], "Disabled");
    EXPECT_EQ(r["vpn"], "No VPN detected");
    // The whole list is compared, so an additional hint would fail as well. The arrays are spelled
    // out because the json type turns a braced list of pairs that start with text into an object.
    EXPECT_EQ(r["hints"], json::array({json::array(
                              {"The dish is reachable but the router is not. On macOS, the dev binary may need Local Network "
                               "permission — check System Settings → Privacy & Security → Local Network.",
                               "warning"})}));
    EXPECT_EQ(r["button"], "Run Diagnostics");
    // The normal label and an enabled button show that the check has ended and can be run again.
    EXPECT_EQ(r["disabled"], false);
    app.keep_screenshot("debug-network-dark");
    set_theme(app, "light");
    app.keep_screenshot("debug-network-light");
}

TEST(UiDebug, OneFirmwareSnapshotPerDayAcrossARestart) {
    AccountServer account;
    UiAppOptions options = loopback_options();
    options.env["QUILM_ACCOUNT_SERVER_URL"] = account.http.base_url();
    // Both questions are marked as asked, so no consent screen stands in the way. Only
    // hardware_insights is enabled, which is what the snapshot goes by.
    options.config = json{{"analytics", {{"consent_asked", true}}},
                          {"hardware_insights", {{"consent_asked", true}, {"enabled", true}}}};
    options.prepare_devices = [](fakes::DeviceServer&, fakes::DeviceServer& router) {
        // An address sits in a field meant for one, and another address and a MAC sit inside a
        // client's name. Removing known fields alone would not be enough to pass the identity
        // check.
        json status = fixture("router", "get_status");
        status["wifiGetStatus"]["ipv4WanAddress"] = "203.0.113.7";
        status["wifiGetStatus"]["clients"][0]["name"] = "printer 203.0.113.9 aa:bb:cc:00:11:22";
        router.set_behaviour("get_status", fakes::Behaviour::answer_json(status.dump()));
    };
    // Declared outside the block because the second run needs both. The end of the block destroys
    // the first program, and that is the shutdown in this restart.
    std::string hash;
    json stored;
    {
        auto started = UiApp::start(options);
        ASSERT_TRUE(started) << started.error();
        auto& app = **started;
        enter_page(app, false);
        // The label is taken from the page's own settings, so the hash here follows the build. Its
        // length is pinned to 37 characters, and the dish id is appended directly, with nothing in
        // between.
        auto label = app.run("return (await import('/js/core/build-settings.js')).BUILD_SETTINGS.firmwareSnapshotIdLabel;");
        ASSERT_TRUE(label) << label.error();
        ASSERT_EQ(label->get<std::string>().size(), 37u);
        hash = sha256_hex(label->get<std::string>() + kDishId);

        ASSERT_TRUE(account.wait("/firmware/snapshot", 1, 150000)) << "no snapshot arrived";
        // Later dish statuses send nothing more.
        const auto polled = app.dish()->request_count("get_status");
        // Gives the program four further status requests, up to 20 seconds, in which it could send
        // a second snapshot. Without them a count of one would say little.
        for (int i = 0; i < 100 && app.dish()->request_count("get_status") < polled + 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto snapshots = account.on("/firmware/snapshot");
        ASSERT_EQ(snapshots.size(), 1u);
        const std::string& body = snapshots[0].body;
        const json snapshot = json::parse(body);
        EXPECT_EQ(snapshot["snapshot_type"], "full");
        EXPECT_EQ(snapshot["hw_revision"], "rev4_prod1");
        EXPECT_EQ(snapshot["fw_version"], "2026.10.01.mr51000");
        EXPECT_EQ(snapshot["os"], "Linux");
        EXPECT_EQ(snapshot["edition"], "pro");
        EXPECT_NE(body.find(hash), std::string::npos) << "the hashed dish id";
        // The search above finds the hash anywhere in the body. This checks that it stands exactly
        // where the real id was.
        EXPECT_EQ(snapshot["dish"]["get_status"]["dishGetStatus"]["deviceInfo"]["id"], hash);
        expect_no_identities(body);
        EXPECT_EQ(body.find("printer"), std::string::npos) << "client names";

        // The accepted day is in the settings file.
        std::string today = utc_today();
        // The file is written some time after the snapshot is accepted, so it is read up to 100
        // times, 100 ms apart. A read that cannot be parsed is simply tried again, and the
        // document that ends the loop is the one carried into the second run.
        for (int i = 0; i < 100; ++i) {
            std::ifstream in(app.data_dir() / "config.json");
            stored = json::parse(in, nullptr, false);
            if (!stored.is_discarded() && stored["hardware_insights"].value("lastSnapshotDates", json::object()).contains(kDishId)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Assertions, because the second run rests on both entries: the day holds back a repeat
        // and the version decides what type the next snapshot has.
        ASSERT_EQ(stored["hardware_insights"]["lastSnapshotDates"][kDishId], today);
        ASSERT_EQ(stored["hardware_insights"]["lastFirmwareVersions"][kDishId], "2026.10.01.mr51000");
    }

    // The same settings file, a new run the same day: nothing, until the stored day is older.
    stored["network"].erase("dishAddress");
    stored["network"].erase("routerAddress");
    options.config = stored;
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    enter_page(app, false);
    const auto polled = app.dish()->request_count("get_status");
    for (int i = 0; i < 150 && app.dish()->request_count("get_status") < polled + 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Without this, a program that never reached the dish would pass the next check for the wrong
    // reason.
    ASSERT_GE(app.dish()->request_count("get_status"), polled + 6) << "the dish was not polled";
    EXPECT_EQ(account.on("/firmware/snapshot").size(), 1u) << "a second snapshot the same day";

    auto aged = app.run(R"JS(
        const config = await import('/js/core/config.js');
        config.currentConfig.hardware_insights.lastSnapshotDates[args[0]] = '2000-01-01';)JS",
                        json::array({kDishId}));
    // The import carries no suffix, so it is the same module instance that the page uses, and the
    // change takes effect in the running program without a restart.
    ASSERT_TRUE(aged) << aged.error();
    ASSERT_TRUE(account.wait("/firmware/snapshot", 2, 60000)) << "the armed reporter sent nothing for an older day";
    // The stored version equals the one the fixture reports, so the second body is a heartbeat and
    // not full again.
    const json beat = json::parse(account.on("/firmware/snapshot")[1].body);
    EXPECT_EQ(beat["snapshot_type"], "heartbeat") << "the firmware is the one accepted before";
    EXPECT_EQ(beat["dish"]["get_status"]["dishGetStatus"]["deviceInfo"]["id"], hash);
}

TEST(UiDebug, DiagnosticsBundleLeavesTheWifiPasswordBehind) {
    AccountServer account;
    UiAppOptions options = loopback_options();
    options.env["QUILM_ACCOUNT_SERVER_URL"] = account.http.base_url();
    // Both values are unusual enough that finding them in the body could not be a coincidence.
    const std::string password = "hunter2-wifi-pass";
    const std::string ssid = "QuilmTestNet-7731";
    // Captured by reference, which holds because password and ssid live until the test ends.
    options.prepare_devices = [&](fakes::DeviceServer&, fakes::DeviceServer& router) {
        router.set_behaviour("wifi_get_config", fakes::Behaviour::raw(wifi_config_with_password(ssid, password)));
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    set_window_size(app);
    enter_page(app, false);
    // The bundle copies the online state of both devices, and the checks at the end expect true
    // for both, so the form is not used before the feed has seen them.
    expect_true(app.wait_for("(async () => { const f = await import('/js/features/feed/telemetry-feed.js'); const t = f.getTelemetry();"
                              " return t.dishOnline && t.routerOnline; })()"),
                "both devices online");

    // The form where the settings view puts it.
    auto mounted = app.run(R"JS(
        const { mountDiagnosticsForm } = await import('/js/features/diagnostics.js');
        const holder = document.createElement('div');
        holder.id = 'diagnostics-holder';
        holder.style.cssText = 'position:fixed;inset:40px 200px auto 200px;z-index:3000;';
        document.body.append(holder);
        await mountDiagnosticsForm(holder);
        const field = document.getElementById('diagnostics-description');
        field.value = ' ninechars ';
        field.dispatchEvent(new Event('input'));
        const button = document.getElementById('diagnostics-submit');
        const before = { disabled: button.disabled, count: document.getElementById('diagnostics-char-count').textContent };
        button.click();
        return { before, notice: document.getElementById('diagnostics-notice').textContent };)JS");
    ASSERT_TRUE(mounted) << mounted.error();
    // The text is one blank, nine letters and one blank. The counter shows all 11, but the submit
    // check ignores the blanks and finds nine, one short of the minimum, so it is the click and
    // not the button's state that refuses.
    EXPECT_EQ((*mounted)["before"]["disabled"], false) << "nine characters and blanks enable the button";
    EXPECT_EQ((*mounted)["before"]["count"], "11 / 2000 characters");
    EXPECT_EQ((*mounted)["notice"], "Description must be at least 10 characters.");
    EXPECT_TRUE(account.on("/diagnostics/submit").empty());

    // Setting value from a script fires no event, so input is dispatched by hand for the form to
    // notice the new text.
    ASSERT_TRUE(app.run(R"JS(
        const field = document.getElementById('diagnostics-description');
        field.value = 'The router drops every few minutes.';
        field.dispatchEvent(new Event('input'));
        document.getElementById('diagnostics-submit').click();)JS"));
    // The bundle holds answers from both devices, so a generous 90 seconds are allowed.
    expect_true(app.wait_for("!document.getElementById('diagnostics-reference').hidden", 90000), "the reference");
    auto after = app.run(R"JS(
        const text = (id) => document.getElementById(id).textContent;
        return { notice: text('diagnostics-notice'), id: text('diagnostics-reference-id'),
                 hint: text('diagnostics-reference-hint'), field: document.getElementById('diagnostics-description').value,
                 button: text('diagnostics-submit'), disabled: document.getElementById('diagnostics-submit').disabled };)JS");
    ASSERT_TRUE(after) << after.error();
    EXPECT_EQ((*after)["notice"], "Diagnostics submitted successfully Reference: QLM-DIAG-42");
    EXPECT_EQ((*after)["id"], "QLM-DIAG-42");
    EXPECT_EQ((*after)["hint"], "Click to copy");
    EXPECT_EQ((*after)["field"], "");
    EXPECT_EQ((*after)["button"], "Submit Diagnostics");
    // The emptied field disables the button again, even though its label is back to normal.
    EXPECT_EQ((*after)["disabled"], true);
    // The reference is copied with a click; the hint says so, then returns.
    ASSERT_TRUE(app.run(R"JS(
        const hint = document.getElementById('diagnostics-reference-hint');
        window.__hints = [];
        new MutationObserver(() => window.__hints.push(hint.textContent)).observe(hint, { childList: true, characterData: true, subtree: true });)JS"));
    // The observer was put in place before this click because the changed hint is short-lived and
    // polling could miss it. It collects every text, and the wait below checks their order.
    ASSERT_TRUE(app.user_click("#diagnostics-reference"));
    expect_true(app.wait_for("window.__hints.join('|').includes('Copied!|Click to copy')"), "the copied hint and its return");
    EXPECT_EQ(app.clipboard_text(), "QLM-DIAG-42");
    app.keep_screenshot("diagnostics-form-dark");
    set_theme(app, "light");
    app.keep_screenshot("diagnostics-form-light");

    auto bundles = account.on("/diagnostics/submit");
    // Exactly one: the attempt that was too short sent nothing, and the valid one was sent once.
    ASSERT_EQ(bundles.size(), 1u);
    const std::string& body = bundles[0].body;
    // The raw body is searched and not the parsed fields, so a copy in an unexpected member is
    // found too.
    EXPECT_EQ(body.find(password), std::string::npos) << "the Wi-Fi password left the machine";
    EXPECT_EQ(body.find(ssid), std::string::npos) << "the network name left the machine";
    expect_no_identities(body);
    const json bundle = json::parse(body);
    EXPECT_EQ(bundle["bundleVersion"], 2);
    EXPECT_EQ(bundle["description"], "The router drops every few minutes.");
    EXPECT_EQ(bundle["app"]["edition"], "pro");
    EXPECT_EQ(bundle["telemetry"]["dishOnline"], true);
    EXPECT_EQ(bundle["telemetry"]["routerOnline"], true);
    EXPECT_EQ(bundle["endpoints"]["dish"].size(), 14u);
    EXPECT_EQ(bundle["endpoints"]["router"].size(), 19u);
    const json& config = bundle["endpoints"]["router"]["wifi_get_config"];
    // Shows that the router's answer was really decoded. Had the request failed, the password
    // would be absent for a trivial reason and the search above would prove nothing.
    EXPECT_FALSE(config.contains("_error")) << config.dump();
    // The name is replaced and the member stays, so the structure of the configuration can still
    // be read in the bundle.
    EXPECT_EQ(config["wifiGetConfig"]["wifiConfig"]["networks"][0]["basicServiceSets"][0]["ssid"], "[REDACTED]") << config.dump();
    EXPECT_TRUE(bundle["endpoints"]["dish"]["get_status"]["dishGetStatus"].is_object());
    EXPECT_EQ(bundle["endpoints"]["dish"]["get_status"]["dishGetStatus"]["deviceInfo"]["softwareVersion"], "2026.10.01.mr51000");
    // Only the presence of the header is checked, not its value.
    EXPECT_FALSE(bundles[0].headers.find("X-Device-Id") == bundles[0].headers.end());
}
