// The network tools view in the real program against real programs on loopback: ping of
// 127.0.0.1 from this machine and through the loopback router (and without the router), TCP
// port checks of a listening and a closed port, traceroute, and iperf3 tests against a local
// iperf3 server, one of them cancelled half-way. Results are read from the page and from the
// program's database.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <httplib.h>

#include "support/iperf_server.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::iperf3_clients;
using testsupport::UiApp;

// Talks to the WebDriver server directly, with its standard Set Window Rect command. Only width
// and height are sent, so the position is left as it is. The reply is dropped: a refused resize
// does not fail the test, and the steps after it run at whatever size the window has.
void window_size(UiApp& app, int width, int height) {
    httplib::Client client("127.0.0.1", app.driver().port());
    client.set_read_timeout(std::chrono::seconds(30));
    (void)client.Post("/session/" + app.driver().session_id() + "/window/rect",
                      json{{"width", width}, {"height", height}}.dump(), "application/json");
}

// Checks at once and then every 100 ms, so a condition that already holds costs no wait. The limit
// is only looked at between checks, and a condition that is slow itself can overrun it.
bool poll(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last check after the deadline catches a condition that came true during the final sleep.
    // It is also the only check made when the limit is zero.
    return condition();
}

// The page past its splash, showing the tools view: true, or what it stopped at.
Result<json> show_tools(UiApp& app) {
    // The size is requested before anything else, so the later steps and kept screenshots start
    // from the same layout.
    window_size(app, 1280, 720);
    auto outcome = app.wait_for("document.querySelector('app-splash')?.dataset.outcome", 60000);
    if (!outcome) return outcome;
    // The outcome is a string once the splash has settled. Anything else means there is no button
    // to choose by outcome, and the wait for the started page below decides.
    if (outcome->is_string()) {
        // The outcome "router" needs the button that goes on without the router; the other
        // outcomes are left through the enter button.
        auto clicked = app.click(*outcome == "router" ? "app-splash [data-ref=without-router]" : "app-splash [data-ref=enter]");
        if (!clicked) return fail(clicked.error());
    }
    // Both parts are needed: the started flag alone could be set while the splash still covers the
    // page. The wait can also end with a value other than true, so the error and the value are
    // both tested.
    auto started = app.wait_for("document.documentElement.dataset.started === 'true' && !document.querySelector('app-splash')", 60000);
    if (!started || *started != true) return fail("the page did not start; splash outcome " + outcome->dump());
    auto shown = testsupport::show_view(app, "tools");
    if (!shown) return shown;
    // The empty-results text of the ping panel is the sign that the view has been built. Callers
    // have to check twice, first that there is a result and then that it is true.
    return app.wait_for("document.querySelector('#ping-results .tools-empty') !== null");
}

// Polls the page's own telemetry module inside one script, for up to 30 s. When time runs out the
// script still returns normally with whatever the id is then, so a caller that needs the id must
// check that it got a string, as the ping check does.
Result<json> wait_dish_id(UiApp& app) {
    return app.run("const feed = await import('/js/features/feed/telemetry-feed.js');\n"
                   "const until = Date.now() + 30000;\n"
                   "while (!feed.getTelemetry().device.id && Date.now() < until) await new Promise((r) => setTimeout(r, 100));\n"
                   "return feed.getTelemetry().device.id;");
}

// Assigning value from script fires no event, so the change event is sent by hand. It does not
// bubble, so it reaches bubble-phase listeners on the element itself and not those on its
// ancestors. Id and value travel as script arguments, so quotes and markup in a value need no
// escaping.
Result<json> set_value(UiApp& app, const std::string& id, const std::string& value) {
    return app.run("const el = document.getElementById(args[0]); el.value = args[1]; el.dispatchEvent(new Event('change')); return true;",
                   json::array({id, value}));
}

// The rows of diagnostic_results, oldest first.
json stored_diagnostics(UiApp& app) {
    // Stays an empty array when the database cannot be opened or the query cannot be prepared,
    // which looks the same to the caller as a table without rows.
    json rows = json::array();
    sqlite3* db = nullptr;
    std::string path = (app.data_dir() / "quilm.db").string();
    // Opened read-only, so a test can neither create nor change the program's database. SQLite
    // usually hands out a handle even when opening fails, which is why the failure path closes it
    // too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    // The program is still running and may be writing, so a locked database is waited for up to 5
    // s instead of failing the read at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT device_id, tool, target, params_json, result_json FROM diagnostic_results ORDER BY id",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        // SQL NULL becomes JSON null, which the traceroute check relies on for its params. The
        // text is copied into the JSON value at once, because SQLite's pointer is only good until
        // the next step.
        auto column = [&](int i) -> json {
            auto text = sqlite3_column_text(stmt, i);
            return text ? json(reinterpret_cast<const char*>(text)) : json(nullptr);
        };
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            rows.push_back({{"deviceId", column(0)}, {"tool", column(1)}, {"target", column(2)}, {"params", column(3)}, {"result", column(4)}});
        }
    }
    // The statement has to go before the connection, since sqlite3_close refuses to close while
    // one is open. Finalizing a null statement, as after a failed prepare, does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Reads the database afresh on each call, so the counts reflect what is stored at that moment. The
// order stays oldest first, so index 0 is the earliest run of the tool.
json stored_of(UiApp& app, const std::string& tool) {
    json out = json::array();
    for (const auto& row : stored_diagnostics(app)) {
        if (row["tool"] == tool) out.push_back(row);
    }
    return out;
}

// A TCP listener on 127.0.0.1 for as long as the object lives.
struct Listener {
    // Owned by the object and closed in the destructor, so a Listener must not be copied: two
    // copies would close the same descriptor.
    int fd = -1;
    // Remains 0 unless bind, listen and getsockname all succeed, so a test checks for a port above
    // 0 before using it.
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        // The port in the address is still zero here, which lets the system pick a free one;
        // getsockname then reads back which it was. Nothing accepts connections, and nothing needs
        // to: the system completes a client's connect from the backlog of 8.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
            port = ntohs(addr.sin_port);
        }
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
};

// Consent answered, and only the test's own iperf3 servers offered.
testsupport::UiAppOptions tools_options(const json& iperf_servers = json::array(), bool show_public = false) {
    testsupport::UiAppOptions options;
    // These are the settings the program starts with. The iperf tests read config.json back later,
    // where a server added in the dialog follows those given here.
    options.config = json{{"analytics", {{"consent_asked", true}}},
                          {"hardware_insights", {{"consent_asked", true}}},
                          {"iperfServers", iperf_servers},
                          {"showPublicIperfServers", show_public}};
    return options;
}

// Runs the same ping twice, with the router and after stopping it, and compares what the page
// shows with what the router was asked and what the database holds. The router stays stopped
// afterwards.
void ping_compares_both_paths_then_the_device_alone(UiApp& app) {
    app.keep_screenshots("tools-ping-empty");
    auto dish = wait_dish_id(app);
    ASSERT_TRUE(dish && dish->is_string()) << (dish ? dish->dump() : dish.error());

    // An empty target runs nothing.
    ASSERT_TRUE(set_value(app, "ping-target", "   "));
    ASSERT_TRUE(app.click("#ping-run"));
    // The text is read straight after the click without waiting, so the notice has to be set while
    // the click is handled.
    EXPECT_EQ(*app.text("#ping-notice"), "Please enter a target address");
    EXPECT_EQ(app.router()->ping_addresses().size(), 0u);

    // The brackets are expected to be gone in all three places looked at below: the card's title,
    // the address the router receives and the stored target.
    ASSERT_TRUE(set_value(app, "ping-target", "[127.0.0.1]"));
    ASSERT_TRUE(app.click("#ping-run"));
    // Any other tool's Run is ignored while the ping runs.
    ASSERT_TRUE(set_value(app, "port-host", "127.0.0.1"));
    // This click comes while the ping is still running. Its effect is judged only after the ping
    // has finished, when the port panel must still show its empty text.
    ASSERT_TRUE(app.click("#port-run"));
    // Only a completed card matches, so a ping that fails ends the wait without a string, and the
    // assertion after it prints the panel's text to show why.
    auto done = app.wait_for("document.querySelector('#ping-results [data-status=complete]')?.dataset.entryId", 90000);
    ASSERT_TRUE(done) << done.error();
    ASSERT_TRUE(done->is_string()) << *app.text("#ping-results");
    EXPECT_EQ(*app.text("#port-results"), "Run a port check to see results here");
    app.keep_screenshots("tools-ping-both");

    // Gathers the whole card in one script, so the values belong to the same moment. For the
    // headers only the first child node of each cell is taken, so anything after it is not
    // compared, and a cell without children counts as an empty string.
    auto card = app.run(R"JS(
      const card = document.querySelector('#ping-results [data-status=complete]');
      return {
        target: card.querySelector('.tools-result-target').textContent,
        sub: card.querySelector('.tools-result-sub').textContent,
        verdict: card.querySelector('.tools-verdict').dataset.verdict,
        verdictText: card.querySelector('.tools-verdict-text').textContent,
        bold: card.querySelector('.tools-verdict-text b')?.textContent ?? null,
        headers: [...card.querySelectorAll('thead th')].map((th) => th.firstChild?.textContent ?? ''),
        output: card.querySelector('.tools-raw-output').textContent,
        running: document.getElementById('ping-run').disabled,
      };)JS");
    ASSERT_TRUE(card) << card.error();
    EXPECT_EQ((*card)["target"], "127.0.0.1") << "the brackets are not sent";
    EXPECT_NE((*card)["sub"].get<std::string>().find("10 packets sent · both paths · "), std::string::npos) << (*card)["sub"];
    EXPECT_EQ((*card)["verdict"], "healthy");
    EXPECT_EQ((*card)["bold"], "Both paths healthy.");
    EXPECT_EQ((*card)["headers"], json::array({"", "This device", "Via Starlink router", "Δ device − router"}));
    EXPECT_NE((*card)["output"].get<std::string>().find("10 received"), std::string::npos) << (*card)["output"];
    EXPECT_EQ((*card)["running"], false);
    auto addresses = app.router()->ping_addresses();
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.front(), "127.0.0.1");

    auto pings = stored_of(app, "ping");
    ASSERT_EQ(pings.size(), 1u) << stored_diagnostics(app).dump();
    EXPECT_EQ(pings[0]["deviceId"], *dish);
    EXPECT_EQ(pings[0]["target"], "127.0.0.1");
    // Params and result are stored as JSON text in their columns, so they are parsed first and
    // compared as values, independent of key order and spacing.
    EXPECT_EQ(json::parse(pings[0]["params"].get<std::string>()), (json{{"packets", 10}}));
    json comparison = json::parse(pings[0]["result"].get<std::string>());
    EXPECT_EQ(comparison["verdict"], "healthy");
    // The device's round-trip times vary from run to run, so only its loss is compared. The
    // router's side is held to an exact average and sample count.
    EXPECT_EQ(comparison["device"]["lossPct"], 0.0);
    EXPECT_EQ(comparison["router"]["avgMs"], 12.5);
    EXPECT_EQ(comparison["router"]["samples"], 10);

    // Without the router: this device only, and no router columns.
    app.router()->stop();
    // The target field has not been touched since the first run, so the missing router is the only
    // difference between the two.
    ASSERT_TRUE(app.click("#ping-run"));
    // Waits for a count of two because the first run's card is still in the list and would satisfy
    // a query for a single completed card immediately.
    auto second = app.wait_for("document.querySelectorAll('#ping-results [data-status=complete]').length === 2", 90000);
    ASSERT_TRUE(second) << second.error();
    ASSERT_EQ(*second, true) << *app.text("#ping-results");
    // Takes the first card in the list, so the newest result is expected on top.
    auto alone = app.run(R"JS(
      const card = document.querySelector('#ping-results .tools-result');
      return {
        sub: card.querySelector('.tools-result-sub').textContent,
        verdict: card.querySelector('.tools-verdict').dataset.verdict,
        bold: card.querySelector('.tools-verdict-text b')?.textContent ?? null,
        columns: card.querySelectorAll('thead th').length,
      };)JS");
    ASSERT_TRUE(alone) << alone.error();
    EXPECT_EQ((*alone)["verdict"], "router-unavailable");
    EXPECT_EQ((*alone)["bold"], "Router path unavailable.");
    EXPECT_NE((*alone)["sub"].get<std::string>().find("device only"), std::string::npos) << (*alone)["sub"];
    // Two columns are left of the four above: the one with the empty heading and the one for this
    // device.
    EXPECT_EQ((*alone)["columns"], 2);
    app.keep_screenshots("tools-ping-device-only");
    EXPECT_EQ(stored_of(app, "ping").size(), 2u);

    // Clear All empties the list.
    ASSERT_TRUE(app.click("#tools-panel-ping [data-clear=ping]"));
    EXPECT_EQ(*app.text("#ping-results"), "Run a test to see results here");
}

// With the router stopped by the ping's check: both run on this device.
void port_checks_and_traceroute(UiApp& app) {
    ASSERT_TRUE(wait_dish_id(app));

    // Port: refused values, then a listening and a closed loopback port.
    ASSERT_TRUE(app.click("#tools-tab-port"));
    ASSERT_TRUE(set_value(app, "port-host", "127.0.0.1"));
    // One value just below the range 1–65535, one just above it, and one that is not a number.
    for (std::string bad : {"0", "65536", "http"}) {
        ASSERT_TRUE(set_value(app, "port-number", bad));
        ASSERT_TRUE(app.click("#port-run"));
        EXPECT_EQ(*app.text("#port-notice"), "Please enter a valid port number (1–65535)") << bad;
    }
    // Created in the function's own scope rather than in the loop, so the port keeps listening
    // until all checks here are over.
    Listener open;
    ASSERT_GT(open.port, 0);
    int closed = fakes::closed_loopback_port();
    for (int port : {open.port, closed}) {
        ASSERT_TRUE(set_value(app, "port-number", std::to_string(port)));
        ASSERT_TRUE(app.click("#port-run"));
        // On the second pass the first port's card is still in the list, so the state of the Run
        // button is part of the condition. The comparison below includes the port number and would
        // show up a card from the wrong run.
        auto done = app.wait_for("document.querySelector('#port-results .tools-result')?.dataset.status === 'complete' && !document.getElementById('port-run').disabled");
        ASSERT_TRUE(done && *done == true) << *app.text("#port-results");
        auto line = app.run("const card = document.querySelector('#port-results .tools-result');\n"
                            "return { open: card.querySelector('.tools-port-line').dataset.open, text: card.querySelector('.tools-port-text').textContent,\n"
                            "         strong: card.querySelector('.tools-port-text strong').textContent,\n"
                            "         error: card.querySelector('.tools-port-error')?.textContent ?? null };");
        ASSERT_TRUE(line) << line.error();
        // If the listener got port 41000, the card must read "Port 41000 is Open", while the other
        // port's card ends in "Closed" and also carries an error line.
        bool is_open = port == open.port;
        EXPECT_EQ((*line)["open"], is_open ? "true" : "false");
        EXPECT_EQ((*line)["text"], "Port " + std::to_string(port) + " is " + (is_open ? "Open" : "Closed"));
        EXPECT_EQ((*line)["strong"], is_open ? "Open" : "Closed");
        // The backend's "Connection refused" reaches the reader in words.
        if (!is_open) {
            EXPECT_EQ((*line)["error"], "The connection was refused: nothing is listening at that address and port");
        }
    }
    // Choosing a common port fills the field.
    ASSERT_TRUE(set_value(app, "port-common", "22"));
    EXPECT_EQ((*app.run("return document.getElementById('port-number').value;")), "22");
    app.keep_screenshots("tools-port");
    EXPECT_EQ(stored_of(app, "port").size(), 0u) << "port checks are not stored";

    // Trace: a target that is outside text shows as text; 127.0.0.1 stores its raw output.
    ASSERT_TRUE(app.click("#tools-tab-trace"));
    // Inserted as markup, this would create an image whose failed load sets window.__xss. Shown as
    // text, it leaves neither an image nor the flag.
    const std::string hostile = "<img src=x onerror=\"window.__xss=1\">";
    ASSERT_TRUE(set_value(app, "trace-target", hostile));
    ASSERT_TRUE(app.click("#trace-run"));
    auto refused = app.wait_for("document.querySelector('#trace-results .tools-result')?.dataset.status === 'error'");
    ASSERT_TRUE(refused && *refused == true) << *app.text("#trace-results");
    // The image count matters as much as the flag: an image's error event fires some time after
    // insertion, so the flag alone could still be unset when it is read.
    auto shown_text = app.run("return { target: document.querySelector('#trace-results .tools-result-target').textContent,\n"
                              "  images: document.querySelectorAll('#trace-results img').length, xss: window.__xss ?? null,\n"
                              "  error: document.querySelector('#trace-results .tools-error-box-text').textContent };");
    ASSERT_TRUE(shown_text) << shown_text.error();
    EXPECT_EQ((*shown_text)["target"], hostile);
    EXPECT_EQ((*shown_text)["images"], 0);
    EXPECT_EQ((*shown_text)["xss"], nullptr);
    EXPECT_EQ((*shown_text)["error"], "Invalid target address");

    ASSERT_TRUE(set_value(app, "trace-target", "127.0.0.1"));
    ASSERT_TRUE(app.click("#trace-run"));
    // The refused run's card has the status error, so a first card that is complete can only
    // belong to this second run.
    auto traced = app.wait_for("document.querySelector('#trace-results .tools-result')?.dataset.status === 'complete'", 90000);
    ASSERT_TRUE(traced && *traced == true) << *app.text("#trace-results");
    auto output = app.text("#trace-results .tools-trace-output");
    ASSERT_TRUE(output) << output.error();
    EXPECT_NE(output->find("127.0.0.1"), std::string::npos) << *output;
    app.keep_screenshots("tools-trace");
    auto traces = stored_of(app, "trace");
    ASSERT_EQ(traces.size(), 1u) << stored_diagnostics(app).dump();
    EXPECT_EQ(traces[0]["target"], "127.0.0.1");
    EXPECT_EQ(traces[0]["params"], nullptr);
    json stored = json::parse(traces[0]["result"].get<std::string>());
    // The page's text and the stored raw output must match exactly, so the output is shown
    // unaltered.
    EXPECT_EQ(stored["rawOutput"], *output);
    EXPECT_TRUE(stored["duration"].is_number());
}

}  // namespace

// One started program for both, the ping first: it expects no port check to have run.
TEST(UiTools, PingComparesBothPathsThenTheDeviceAloneThenPortChecksAndTraceroute) {
    auto started = UiApp::start(tools_options());
    ASSERT_TRUE(started) << started.error();
    // Only a reference: the program belongs to started, which has to stay in scope for the whole
    // test.
    auto& app = **started;
    auto shown = show_tools(app);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(*shown, true) << "the tools view never showed";
    testsupport::run_checks(app, {
        {"ping", ping_compares_both_paths_then_the_device_alone},
        {"port checks and traceroute", port_checks_and_traceroute},
    });
}

TEST(UiTools, IperfCompletesThenCancelStopsTheClientAndFreesTheTools) {
    // Started before the program because its port goes into the program's settings. Locals are
    // destroyed in reverse order, so the program ends first and the server after it.
    auto server = testsupport::IperfServer::start();
    ASSERT_TRUE(server) << server.error();
    const int port = (*server)->port();
    // The tags in the name are deliberate: the option list below must show them literally. With
    // isDefault false the entry counts as a custom server.
    json servers = json::array({{{"id", "lab"}, {"name", "Lab <b>box</b>"}, {"server", "127.0.0.1"}, {"port", port}, {"isDefault", false}}});
    auto started = UiApp::start(tools_options(servers));
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto shown = show_tools(app);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(*shown, true) << "the tools view never showed";
    ASSERT_TRUE(wait_dish_id(app));
    ASSERT_TRUE(app.click("#tools-tab-iperf"));

    auto list = app.run("const s = document.getElementById('iperf-server');\n"
                        "return { value: s.value, options: [...s.options].map((o) => o.textContent), port: document.getElementById('iperf-port').value,\n"
                        "  locked: [...document.querySelectorAll('#iperf-durations .is-locked')].length };");
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ((*list)["value"], "custom:127.0.0.1:" + std::to_string(port));
    EXPECT_EQ((*list)["options"], json::array({"Select server...", "Lab <b>box</b>"}));
    EXPECT_EQ((*list)["port"], std::to_string(port));
    EXPECT_EQ((*list)["locked"], 0) << "a custom server unlocks the long durations";
    app.keep_screenshots("tools-iperf-ready");

    ASSERT_TRUE(app.click("#iperf-durations [data-seconds='10']"));
    ASSERT_TRUE(app.click("#iperf-run"));
    // The Run button is hidden during a test, so it must be back as well as the figures being
    // visible before the page is read.
    auto done = app.wait_for("!document.getElementById('iperf-stats').hidden && document.getElementById('iperf-run').hidden === false", 90000);
    ASSERT_TRUE(done && *done == true) << *app.text("#iperf-results") << *app.text("#iperf-history");
    auto result = app.run("return { transferred: document.getElementById('iperf-stat-transferred').textContent,\n"
                          "  server: document.getElementById('iperf-stat-server').textContent,\n"
                          "  duration: document.getElementById('iperf-stat-duration').textContent,\n"
                          "  rows: [...document.querySelectorAll('#iperf-history [data-history-id]')].map((r) => r.textContent) };");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["server"], "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ((*result)["duration"], "10s");
    // The amount depends on the machine, so only a dash and zero bytes are ruled out.
    EXPECT_NE((*result)["transferred"], "—");
    EXPECT_NE((*result)["transferred"], "0 B");
    ASSERT_EQ((*result)["rows"].size(), 1u);
    app.keep_screenshots("tools-iperf-done");

    auto stored = stored_of(app, "iperf");
    ASSERT_EQ(stored.size(), 1u) << stored_diagnostics(app).dump();
    EXPECT_EQ(stored[0]["target"], "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(json::parse(stored[0]["params"].get<std::string>()), (json{{"direction", "upload"}, {"duration", 10}}));
    json figures = json::parse(stored[0]["result"].get<std::string>());
    ASSERT_TRUE(figures["upload"].is_number()) << figures;
    EXPECT_GT(figures["upload"].get<double>(), 0.0);
    // An upload run leaves the download figure null rather than 0, which keeps "not measured"
    // apart from "nothing received".
    EXPECT_EQ(figures["download"], nullptr);
    // A finished run is kept in two places, as a database row and as an iperfHistory entry in
    // config.json, and both must hold the upload figure.
    auto history = json::parse(std::ifstream(app.data_dir() / "config.json"), nullptr, false)["iperfHistory"];
    ASSERT_EQ(history.size(), 1u);
    EXPECT_GT(history[0]["upload"].get<double>(), 0.0);

    // Cancel half-way: the client ends, the tools are free at once, nothing is recorded.
    ASSERT_EQ(iperf3_clients(port), 0);
    // A long run leaves room to cancel it while iperf3 is still transferring.
    ASSERT_TRUE(app.click("#iperf-durations [data-seconds='60']"));
    ASSERT_TRUE(app.click("#iperf-run"));
    // Watches for the iperf3 process rather than for a change on the page, because a cancel that
    // came before the process existed would not show that a running client is ended.
    ASSERT_TRUE(poll([&] { return iperf3_clients(port) == 1; }, std::chrono::seconds(30))) << "the test never started";
    app.keep_screenshots("tools-iperf-running");
    ASSERT_TRUE(app.click("#iperf-cancel"));
    // One script reads everything right after the click, with no waiting, so the page must be free
    // even if the client takes longer to exit; that is awaited separately below. Importing a
    // module the page has already loaded yields the same instance, so isBusy reports the live
    // state.
    auto freed = app.run("return { run: !document.getElementById('iperf-run').hidden, cancel: document.getElementById('iperf-cancel').hidden,\n"
                         "  notice: document.getElementById('iperf-notice').textContent, empty: !document.getElementById('iperf-empty').hidden,\n"
                         "  busy: (await import('/js/panels/tools/view.js')).isBusy() };");
    ASSERT_TRUE(freed) << freed.error();
    EXPECT_EQ(*freed, (json{{"run", true}, {"cancel", true}, {"notice", "Test cancelled"}, {"empty", true}, {"busy", false}}));
    EXPECT_TRUE(poll([&] { return iperf3_clients(port) == 0; }, std::chrono::seconds(20))) << "iperf3 runs on after Cancel";

    // The next test starts at once and runs to its end against the same server.
    ASSERT_TRUE(app.click("#iperf-durations [data-seconds='10']"));
    ASSERT_TRUE(app.click("#iperf-run"));
    EXPECT_EQ(*app.run("return document.getElementById('iperf-run').hidden;"), true) << "the next run was refused";
    // Three tests have been started by now, but the history must reach exactly two entries: the
    // cancelled one leaves none.
    auto next = app.wait_for("document.querySelectorAll('#iperf-history [data-history-id]').length === 2 && !document.getElementById('iperf-run').hidden", 90000);
    ASSERT_TRUE(next && *next == true) << *app.text("#iperf-results") << *app.text("#iperf-history");
    // A history row carries a status element only when there is something to report, so its
    // absence stands for success here.
    auto rows = app.run("return [...document.querySelectorAll('#iperf-history [data-history-id]')].map((r) => r.querySelector('.iperf-history-status') === null);");
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows, json::array({true, true})) << "both recorded tests succeeded";
    EXPECT_EQ(stored_of(app, "iperf").size(), 2u);
}


TEST(UiTools, IperfServerThatDoesNotAnswerAndTheServersDialog) {
    int closed = fakes::closed_loopback_port();
    // Both entries have the same host and port and differ in isDefault, so one is custom and the
    // other public. Their option values then differ only by the custom: prefix, which is how the
    // steps below choose between them.
    json servers = json::array({{{"id", "gone"}, {"name", "Gone"}, {"server", "127.0.0.1"}, {"port", closed}, {"isDefault", false}},
                                {{"id", "pub"}, {"name", "Public"}, {"server", "127.0.0.1"}, {"port", closed}, {"isDefault", true}}});
    // Public servers are switched on here, so that the isDefault entry is offered beside the
    // custom one.
    auto started = UiApp::start(tools_options(servers, true));
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto shown = show_tools(app);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(*shown, true) << "the tools view never showed";
    ASSERT_TRUE(app.click("#tools-tab-iperf"));

    // A public server locks the long durations.
    ASSERT_TRUE(set_value(app, "iperf-server", "127.0.0.1:" + std::to_string(closed)));
    auto locked = app.run("return [...document.querySelectorAll('#iperf-durations .is-locked')].map((b) => b.dataset.seconds);");
    ASSERT_TRUE(locked) << locked.error();
    EXPECT_EQ(*locked, json::array({"300", "600"}));
    // A locked duration still takes clicks, but answers with a notice.
    ASSERT_TRUE(app.click("#iperf-durations [data-seconds='300']"));
    EXPECT_EQ(*app.text("#iperf-notice"), "Add a custom server to unlock");

    // The pre-check reports a server that does not answer before any test starts.
    ASSERT_TRUE(set_value(app, "iperf-server", "custom:127.0.0.1:" + std::to_string(closed)));
    ASSERT_TRUE(app.click("#iperf-durations [data-seconds='10']"));
    ASSERT_TRUE(app.click("#iperf-run"));
    auto failed = app.wait_for("!document.getElementById('iperf-error').hidden && !document.getElementById('iperf-run').hidden");
    ASSERT_TRUE(failed && *failed == true) << *app.text("#iperf-results");
    EXPECT_EQ(*app.text("#iperf-error-title"), "Connection failed");
    EXPECT_EQ(*app.text("#iperf-error-text"), "Server is not reachable — check the address and that the server is running");
    // The live row carries the short reason, while the error panel above explains the same failure
    // in a full sentence.
    EXPECT_EQ(*app.text("#iperf-live-row .iperf-history-status"), "Connection refused");
    // No iperf3 client is aimed at that port, which fits a failure found by the pre-check.
    EXPECT_EQ(iperf3_clients(closed), 0);

    // The dialog: add a server, see it listed and chosen.
    ASSERT_TRUE(app.click("#iperf-manage"));
    ASSERT_TRUE(app.wait_for("document.getElementById('iperf-servers-modal')?.hidden === false"));
    app.keep_screenshots("tools-iperf-servers");
    // Submits the form three times: without a host, with port 70000, which is above 65535, and
    // with valid values. The two refusals are read at once from the status line; the accepted
    // server is awaited in the list for up to 10 s before the rest is read.
    auto added = app.run(R"JS(
      const modal = document.getElementById('iperf-servers-modal');
      const q = (ref) => modal.querySelector(`[data-ref="${ref}"]`);
      q('form-host').value = '';
      q('form-submit').click();
      const noHost = q('status').textContent;
      q('form-host').value = '127.0.0.2';
      q('form-port').value = '70000';
      q('form-submit').click();
      const badPort = q('status').textContent;
      q('form-port').value = '5999';
      q('form-name').value = '<img src=x onerror="window.__xss=1">';
      q('form-submit').click();
      const until = Date.now() + 10000;
      while (!q('custom-list').textContent.includes('127.0.0.2') && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
      return { noHost, badPort, status: q('status').textContent, count: q('count').textContent,
               names: [...q('custom-list').querySelectorAll('.iperf-server-name')].map((n) => n.textContent),
               images: modal.querySelectorAll('img').length };)JS");
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ((*added)["noHost"], "Please enter a host address");
    EXPECT_EQ((*added)["badPort"], "Please enter a valid port (1–65535)");
    EXPECT_EQ((*added)["status"], "Server \"<img src=x onerror=\"window.__xss=1\">\" added");
    // Only custom servers are counted: "Gone" and the new one, not the public entry.
    EXPECT_EQ((*added)["count"], "2 servers");
    EXPECT_EQ((*added)["names"], json::array({"Gone", "<img src=x onerror=\"window.__xss=1\">"}));
    EXPECT_EQ((*added)["images"], 0);
    ASSERT_TRUE(app.click("#iperf-servers-modal [data-ref=close]"));
    auto options = app.run("return [...document.getElementById('iperf-server').options].map((o) => o.value);");
    ASSERT_TRUE(options) << options.error();
    // The expected order is the empty choice, the custom servers in the order they were added, and
    // then the public one.
    EXPECT_EQ(*options, json::array({"", "custom:127.0.0.1:" + std::to_string(closed), "custom:127.0.0.2:5999",
                                     "127.0.0.1:" + std::to_string(closed)}));
    auto stored = json::parse(std::ifstream(app.data_dir() / "config.json"), nullptr, false)["iperfServers"];
    // Unlike the dialog's count, the settings hold public and custom servers together: the two
    // given at the start and the new one last, at index 2.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2]["server"], "127.0.0.2");
    EXPECT_EQ(stored[2]["port"], 5999);
    // Looked at last, because an image's error event would set the flag only some time after the
    // name was inserted.
    EXPECT_EQ(*app.run("return window.__xss ?? null;"), nullptr);
}
