// The glance card in the real program: opened through the tray icon's middle click while the
// collector polls the loopback dish, it shows the dish's figures and an online pill, turns
// offline when the dish stops answering, and hides on Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "fakes/http_server.hpp"
#include "support/tray_click.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

// Runs the command through the shell and gathers its standard output until end of file. The exit
// status is dropped, and a pipe that can't be opened gives an empty string, so a caller can judge
// only the text. Error output is included only when the command redirects it itself.
std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The path starts from the source directory compiled into the test, so the working directory
// doesn't matter. A fixture that is missing or malformed makes json::parse throw, which ends the
// test there.
json fixture(const std::string& device, const std::string& command) {
    std::ifstream in(std::string(QUILM_SOURCE_DIR) + "/tests/fixtures/device/" + device + "/" + command + ".json");
    return json::parse(in);
}

// The snapshot as the main window reads it (the answer may be the object's JSON text).
json snapshot(UiApp& app) {
    // A failed call becomes null, and text that isn't JSON becomes a discarded value instead of an
    // exception. Neither is an object, so a polling caller that checks is_object() simply tries
    // again.
    auto answer = app.invoke("get_glance_snapshot");
    if (!answer) return json();
    return answer->is_string() ? json::parse(answer->get<std::string>(), nullptr, false) : *answer;
}

// The card's state as the page shows it.
json card(UiApp& app) {
    // All fields are read in one script run, so they describe the same moment of the page.
    auto r = app.run(R"JS(
        const $ = (id) => document.getElementById(id);
        return {
          state: $('state-pill').dataset.state, pill: $('state-pill').textContent,
          muted: $('glance').classList.contains('offline'),
          name: $('terminal-name').textContent, dl: $('dl').textContent, ul: $('ul').textContent,
          lat: $('lat').textContent, latDot: $('lat-dot').className, drop: $('drop').textContent,
          obstruction: $('v-obstruction').textContent, power: $('v-power').textContent,
          ip: $('v-ip').textContent, ipDisabled: $('v-ip').disabled, ipTip: $('v-ip').title,
          sessionShown: !$('row-session').hidden, session: $('v-session').textContent,
          latencyLabel: $('latency-label').textContent, dropLabel: $('droprate-label').textContent,
          lines: document.querySelectorAll('#chart-download path.line').length,
          areas: document.querySelectorAll('#chart-download path.area').length,
          latencyAreas: document.querySelectorAll('#chart-latency path.area').length,
          dot: document.querySelector('#chart-download circle.dot') !== null,
          peak: document.querySelector('#chart-download text.peak')?.textContent ?? null,
          quitShown: !$('quit').hidden, visibility: document.visibilityState,
          xss: window.__xss ?? null,
        };)JS");
    // A script failure is returned as an object with an "error" key, so expectations that stream
    // the whole card print the reason.
    return r ? *r : json{{"error", r.error()}};
}

}  // namespace

TEST(UiGlance, TrayCardShowsTheDishGoesOfflineAndHidesOnEscape) {
    // The public-IP service, on loopback.
    fakes::HttpServer ip_service;
    ip_service.server().Get("/json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ip":"203.0.113.7","country":"NZ"})", "application/json");
    });
    ip_service.start();

    json status = fixture("dish", "get_status");
    // s refers into status, so the overrides below change the document that the callback dumps.
    // That callback captures status by reference: the overrides must be made before it runs, and
    // status must outlive it.
    auto& s = status["dishGetStatus"];
    // The figures are picked to show units and rounding: 87,300,000 bit/s must read "87.3" and
    // give a peak of "87 Mbps", 41.75 ms must read "42", a drop rate of 0.0025 must read "0.25" as
    // a percentage, and a fraction of 0.03 must read "3.0%".
    s["downlinkThroughputBps"] = 87'300'000.0;
    s["uplinkThroughputBps"] = 6'500'000.0;
    s["popPingLatencyMs"] = 41.75;
    s["popPingDropRate"] = 0.0025;
    s["obstructionStats"]["fractionObstructed"] = 0.03;
    testsupport::UiAppOptions options;
    options.env["QUILM_PUBLIC_IP_URL"] = ip_service.base_url();
    options.prepare_devices = [&](fakes::DeviceServer& dish, fakes::DeviceServer&) {
        dish.set_behaviour("get_status", fakes::Behaviour::answer_json(status.dump()));
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;

    // Past the splash the main window starts the collector.
    auto outcome = app.wait_for("document.querySelector('app-splash')?.dataset.outcome");
    ASSERT_TRUE(outcome) << outcome.error();
    if (outcome->is_string()) {
        ASSERT_TRUE(app.click("app-splash [data-ref=enter]"));
    }

    // The collector is recording the dish.
    json snap;
    // Allows about 60 seconds, 600 tries 100 ms apart, plus the time of the calls. The is_object()
    // test has to come first because value() throws on anything but an object.
    for (int i = 0; i < 600; ++i) {
        snap = snapshot(app);
        if (snap.is_object() && snap.value("collecting", false) && snap.value("online", false)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(snap.is_object() && snap.value("collecting", false)) << snap.dump();

    // What the main window hands to the card: a dish name from outside, a session, texts.
    const std::string hostile = R"(<img src=x onerror="window.__xss=1">)";
    // Were the name inserted as markup, the broken image would fire onerror and set window.__xss,
    // which card() reads back. Null there, together with the literal text in the name field, shows
    // that it was not interpreted.
    ASSERT_TRUE(app.invoke("set_glance_identity", {{"terminalName", hostile}}));
    ASSERT_TRUE(app.invoke("set_glance_session", {{"sessionName", "Evening run"}}));
    // Only two texts are sent, so the other labels must fall back to English, including the
    // "Offline" pill checked near the end.
    ASSERT_TRUE(app.invoke("set_glance_strings", {{"strings", {{"online", "En ligne"}, {"latency", "Latence"}}}}));

    // The tray icon's middle click creates the card and shows it.
    auto main_view = app.driver().current_window();
    ASSERT_TRUE(main_view) << main_view.error();
    ASSERT_TRUE(testsupport::middle_click_tray(app.display_name()));
    std::string card_view;
    // The card is recognised as a handle that differs from the main window's, which is why that
    // handle was taken before the click. A failed handle query counts as one more try, up to 300.
    for (int i = 0; i < 300 && card_view.empty(); ++i) {
        if (auto handles = app.driver().window_handles()) {
            for (const auto& h : *handles) {
                if (h != *main_view) card_view = h;
            }
        }
        if (card_view.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(card_view.empty()) << "no second web view after the tray click";
    // The test never switches back, so the later scripts, clicks and the Escape key go to the
    // card.
    ASSERT_TRUE(app.driver().switch_to_window(card_view));
    auto title = app.run("return document.title;");
    ASSERT_TRUE(title) << title.error();
    EXPECT_EQ(*title, "Glance");

    auto online = app.wait_for("document.getElementById('state-pill').dataset.state === 'online' && "
                                "document.getElementById('dl').textContent === '87.3' && "
                                "document.visibilityState === 'visible'");
    // This rules out only an error from the wait; the values themselves are judged by the
    // expectations on the card below.
    ASSERT_TRUE(online) << online.error();
    json c = card(app);
    EXPECT_EQ(c["state"], "online") << c;
    EXPECT_EQ(c["pill"], "En ligne") << "the snapshot's texts replace the built-in English";
    EXPECT_EQ(c["latencyLabel"], "Latence");
    EXPECT_EQ(c["dropLabel"], "Drop rate") << "keys without a text keep the English";
    EXPECT_EQ(c["muted"], false);
    EXPECT_EQ(c["dl"], "87.3");
    EXPECT_EQ(c["ul"], "6.5");
    EXPECT_EQ(c["lat"], "42");
    EXPECT_EQ(c["latDot"], "dot good");
    EXPECT_EQ(c["drop"], "0.25");
    EXPECT_EQ(c["obstruction"], "3.0%");
    EXPECT_EQ(c["name"], hostile) << "outside text is shown as text";
    EXPECT_TRUE(c["xss"].is_null());
    EXPECT_EQ(c["sessionShown"], true);
    EXPECT_EQ(c["session"], "Evening run");
    EXPECT_GE(c["lines"].get<int>(), 1);
    EXPECT_GE(c["areas"].get<int>(), 1);
    EXPECT_EQ(c["latencyAreas"], 0) << "latency is drawn as a line only";
    EXPECT_EQ(c["dot"], true);
    EXPECT_EQ(c["peak"], "87 Mbps");
    EXPECT_EQ(c["quitShown"], false) << "nothing asks for the Quit button";

    // The public address arrives from the loopback service.
    auto ip = app.wait_for("document.getElementById('v-ip').textContent === '203.0.113.7'");
    ASSERT_TRUE(ip) << ip.error();
    EXPECT_EQ(*ip, true) << card(app);
    EXPECT_EQ(card(app)["ipDisabled"], false);

    // A click on the address copies it and says so for a moment, then shows the address again.
    ASSERT_TRUE(app.run(R"JS(
        const ip = document.getElementById('v-ip');
        window.__ipSeen = [];
        new MutationObserver(() => window.__ipSeen.push([ip.textContent, ip.classList.contains('copied')]))
          .observe(ip, { childList: true, characterData: true, subtree: true, attributes: true });)JS"));
    // The observer has to be in place before the click, because "Copied" is shown briefly and
    // polling could miss it.
    ASSERT_TRUE(app.driver().click_element("#v-ip"));
    // The record must contain the "Copied" state with its class, and its last entry must be the
    // plain address without it, so both the notice and its removal are proved.
    auto copied = app.wait_for("JSON.stringify(window.__ipSeen).includes('[\"Copied\",true]') && "
                                "JSON.stringify(window.__ipSeen.at(-1)) === '[\"203.0.113.7\",false]'", 20000);
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(*copied, true) << *app.run("return window.__ipSeen;");
    // With 2>&1 an xclip error lands in the compared text and appears in the failure message.
    EXPECT_EQ(run_output("DISPLAY=" + app.display_name() + " xclip -selection clipboard -o 2>&1"), "203.0.113.7");

    // The page's theme classes follow the backend's word, then the theme event.
    auto theme = app.run("return [document.documentElement.classList.contains('theme-dark'),"
                         " document.documentElement.classList.contains('theme-light')];");
    ASSERT_TRUE(theme) << theme.error();
    const json dark = snapshot(app)["dark"];
    if (dark.is_boolean()) {
        EXPECT_EQ(*theme, json::array({dark.get<bool>(), !dark.get<bool>()}));
    }
    ASSERT_TRUE(app.run("window.__QUILM__.event.__dispatch('glance:theme', 'false');"));
    app.keep_screenshot("glance-light");
    // Light is sent first, so dark has to be a real change even if the program started dark.
    ASSERT_TRUE(app.run("window.__QUILM__.event.__dispatch('glance:theme', 'true');"));
    auto dark_now = app.run("return document.documentElement.className;");
    ASSERT_TRUE(dark_now);
    EXPECT_NE(dark_now->get<std::string>().find("theme-dark"), std::string::npos) << *dark_now;
    app.keep_screenshot("glance-dark");

    // The dish stops answering: the collector declares it offline and the card follows.
    app.dish()->stop();
    auto offline = app.wait_for("document.getElementById('state-pill').dataset.state === 'offline'", 90000);
    ASSERT_TRUE(offline) << offline.error();
    EXPECT_EQ(*offline, true) << card(app);
    c = card(app);
    EXPECT_EQ(c["pill"], "Offline");
    EXPECT_EQ(c["muted"], true);
    EXPECT_EQ(c["dl"], "--");
    EXPECT_EQ(c["lat"], "--");
    EXPECT_EQ(c["latDot"], "dot none");
    EXPECT_EQ(c["power"], "--");
    EXPECT_EQ(c["obstruction"], "3.0%") << "the last online point's obstruction stays";
    EXPECT_EQ(c["dot"], false);
    app.keep_screenshot("glance-offline");

    // Escape hides the card.
    ASSERT_TRUE(app.driver().press_key("\uE00C"));
    // The script still runs in the card's page, so hiding must keep the web view alive.
    auto hidden = app.wait_for("document.visibilityState === 'hidden'");
    ASSERT_TRUE(hidden) << hidden.error();
    EXPECT_EQ(*hidden, true) << "the card is still visible after Escape";

    // The tray brings it back; Open hides it again on the way to the main window.
    ASSERT_TRUE(testsupport::middle_click_tray(app.display_name()));
    auto shown = app.wait_for("document.visibilityState === 'visible'");
    ASSERT_TRUE(shown) << shown.error();
    // This must stop the test: a card that stayed hidden would let the check after Open pass
    // without proving anything.
    ASSERT_EQ(*shown, true) << "the tray did not show the card again";
    ASSERT_TRUE(app.driver().click_element("#open"));
    hidden = app.wait_for("document.visibilityState === 'hidden'");
    ASSERT_TRUE(hidden) << hidden.error();
    EXPECT_EQ(*hidden, true) << "Open left the card up";
}
