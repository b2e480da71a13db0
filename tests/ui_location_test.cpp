// Position sources, the location card and the location dialog in the real program: an NMEA
// talker on 127.0.0.1 added as a source in the settings, its fixes in the live block, the strip's
// card and the dialog, a bad line in the console, a location saved on the map, and the hint
// shown while no position is known.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "fakes/gps_events.hpp"
#include "fakes/nmea_talker.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

const std::string kGga = fakes::nmea_line("GPGGA,101530.00,5130.5000,N,00007.6800,W,1,09,1.1,35.2,M,47.0,M,,");
const std::string kRmc = fakes::nmea_line("GPRMC,101530.00,A,5130.5000,N,00007.6800,W,3.50,271.4,140524,,,A");
const std::string kHostile = "<img src=x onerror=\"window.__xss=1\">";

json read_settings(UiApp& app) {
    std::ifstream in(app.data_dir() / "config.json");
    return json::parse(in, nullptr, false);
}

// Types into a field the way a user does.
void enter_text(UiApp& app, const std::string& selector, const std::string& text) {
    auto r = app.run("const el = document.querySelector(args[0]);\n"
                     "el.value = args[1];\n"
                     "el.dispatchEvent(new Event('input', { bubbles: true }));\n"
                     "el.dispatchEvent(new Event('change', { bubbles: true }));",
                     json::array({selector, text}));
    ASSERT_TRUE(r) << r.error();
}

void expect_text(UiApp& app, const std::string& selector, const std::string& expected) {
    auto shown = app.wait_for("document.querySelector(" + json(selector).dump() + ")?.textContent === " + json(expected).dump());
    ASSERT_TRUE(shown) << shown.error();
    auto now = app.text(selector);
    EXPECT_EQ(*shown, true) << selector << " shows " << (now ? *now : now.error());
}

}  // namespace

TEST(UiLocation, NoPositionPromptsForOneAndATcpSourceFeedsTheSettingsCardAndDialog) {
    fakes::NmeaTalker talker({kGga, kRmc});
    testsupport::UiAppOptions options;
    // A dish without a plan that shares its position, as most are.
    options.prepare_devices = [](fakes::DeviceServer& dish, fakes::DeviceServer&) {
        dish.set_behaviour("get_location", fakes::Behaviour::fail(grpc::StatusCode::PERMISSION_DENIED, "location is not available"));
    };
    auto launched = UiApp::start(std::move(options));
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();

    // Nothing saved, nothing live: the strip's card asks for a location after 5 s, and its link
    // opens the Geolocation section.
    expect_text(app, "#strip-location [data-ref=gps-hint-text]", "No GPS location available");
    expect_text(app, "#strip-location [data-ref=gps-hint-link]", "Set your location");
    app.keep_screenshots("location-hint", "document.getElementById('strip-location').scrollIntoView();");
    ASSERT_TRUE(app.user_click("#strip-location [data-ref=gps-hint-link]"));
    auto opened = app.wait_for("!document.getElementById('settings-geolocation')?.hidden && document.getElementById('geo-add-source-btn')");
    ASSERT_TRUE(opened && *opened != nullptr) << "the Geolocation section did not open";
    ASSERT_TRUE(app.record_commands());

    // The first source added becomes the stored active one without being started.
    auto closed_panel = app.run("return document.getElementById('geo-sources-panel').hidden;");
    EXPECT_EQ(*closed_panel, true) << "the sources panel starts closed while there is no source";
    ASSERT_TRUE(app.user_click("#geo-sources-toggle"));
    ASSERT_TRUE(app.user_click("#geo-add-source-btn"));
    auto save_disabled = app.run("return document.getElementById('geo-add-source-save').disabled;");
    EXPECT_EQ(*save_disabled, true);
    enter_text(app, "#geo-source-name", "Mast receiver");
    enter_text(app, "#geo-source-type", "nmea_tcp");
    auto defaults = app.run("return document.querySelector('#geo-source-fields [data-field=tcp_port]').value;");
    EXPECT_EQ(*defaults, "10110");
    enter_text(app, "#geo-source-fields [data-field=host]", "127.0.0.1");
    enter_text(app, "#geo-source-fields [data-field=tcp_port]", std::to_string(talker.port()));
    ASSERT_TRUE(app.user_click("#geo-add-source-save"));
    expect_text(app, ".geo-source-card .geo-badge", "Disconnected");
    expect_text(app, ".geo-source-card .geo-source-sub", "NMEA / TCP — 127.0.0.1:" + std::to_string(talker.port()));
    auto stored = read_settings(app)["geolocation"];
    ASSERT_EQ(stored["sources"].size(), 1u) << stored.dump();
    EXPECT_EQ(stored["activeSourceId"], stored["sources"][0]["id"]);
    EXPECT_EQ(stored["sources"][0]["config"]["tcp_port"], std::to_string(talker.port())) << "the form keeps texts";
    EXPECT_EQ(app.sent_args("gps_set_source"), json::array());
    auto live_shown = app.run("return !document.getElementById('geo-live-position').hidden;");
    EXPECT_EQ(*live_shown, true);

    // Reconnect from the card: the port goes to the backend as a number and fixes arrive.
    ASSERT_TRUE(app.user_click(".geo-source-card .geo-source-header"));
    ASSERT_TRUE(app.user_click(".geo-source-card [data-action=connect]"));
    expect_text(app, "#geo-status-label", "Connected — nmea_tcp");
    EXPECT_EQ(app.sent_args("gps_set_source"),
              json::array({{{"config", {{"source_type", "nmea_tcp"}, {"host", "127.0.0.1"}, {"tcp_port", talker.port()}}}}}));
    EXPECT_TRUE(talker.connected());
    expect_text(app, "#geo-lat", "51.5083°");
    expect_text(app, "#geo-lon", "-0.1280°");
    expect_text(app, "#geo-sats", "9");
    expect_text(app, "#geo-accuracy", "±5.5m");
    expect_text(app, ".geo-source-card .geo-badge", "Connected");
    auto use_gps = app.run("return document.getElementById('geo-use-gps').hidden;");
    EXPECT_EQ(*use_gps, false);

    // A line with a bad checksum shows in the console in the error colour, as text.
    ASSERT_TRUE(app.user_click("#geo-debug-toggle"));
    talker.say("$GPGGA," + kHostile + "*00\r\n");
    auto bad = app.wait_for("[...document.querySelectorAll('#geo-debug-output .geo-debug-line.is-error')]"
                            ".some((l) => l.textContent.includes('<img src=x'))");
    ASSERT_TRUE(bad && *bad == true) << "the bad line never showed";
    auto colours = app.run(R"JS(
      const line = [...document.querySelectorAll('#geo-debug-output .geo-debug-line.is-error')].pop();
      const probe = document.createElement('span');
      probe.style.color = 'var(--color-error)';
      document.body.append(probe);
      const error = getComputedStyle(probe).color;
      probe.remove();
      return [getComputedStyle(line.querySelector('.geo-debug-raw')).color, error, line.querySelector('img') === null,
              line.querySelector('.geo-debug-source')?.textContent ?? null, window.__xss ?? null];
    )JS");
    ASSERT_TRUE(colours) << colours.error();
    EXPECT_EQ((*colours)[0], (*colours)[1]);
    EXPECT_EQ((*colours)[2], true);
    EXPECT_EQ((*colours)[3], "[Mast receiver]");
    EXPECT_EQ((*colours)[4], nullptr);
    auto good_lines = app.run("return [...document.querySelectorAll('#geo-debug-output .geo-debug-line:not(.is-error)')]"
                              ".some((l) => l.textContent.includes('$GPRMC'));");
    EXPECT_EQ(*good_lines, true);
    app.keep_screenshots("location-settings", "document.getElementById('settings-content').scrollTop = 400;");

    // The strip's card follows the live position; the live position was kept as the saved one.
    expect_text(app, "#strip-location [data-ref=lat]", "51.5083°");
    expect_text(app, "#strip-location [data-ref=sourceName]", "Mast receiver");
    auto hint_hidden = app.run("return document.querySelector('#strip-location [data-ref=gps-hint]').hidden;");
    EXPECT_EQ(*hint_hidden, true);
    auto kept = read_settings(app)["location"];
    EXPECT_EQ(kept["source"], "gps") << kept.dump();
    EXPECT_NEAR(kept["lat"].get<double>(), 51.508333, 1e-5);

    // Save Location: a point on the map becomes the manual location and goes to the collector;
    // later fixes no longer overwrite it.
    ASSERT_TRUE(app.run("document.getElementById('settings-content').scrollTop = 0;"));
    ASSERT_TRUE(app.user_click("#geo-map"));
    auto pending = app.wait_for("!document.getElementById('geo-save-location').hidden");
    ASSERT_TRUE(pending && *pending == true) << "a click on the map made no pending position";
    auto saved_badge = app.run("return document.getElementById('geo-saved-badge').hidden;");
    EXPECT_EQ(*saved_badge, true);
    ASSERT_TRUE(app.user_click("#geo-save-location"));
    auto badge_back = app.wait_for("!document.getElementById('geo-saved-badge').hidden");
    EXPECT_TRUE(badge_back && *badge_back == true);
    auto manual = read_settings(app)["location"];
    EXPECT_EQ(manual["source"], "manual") << manual.dump();
    ASSERT_TRUE(manual["lat"].is_number());
    auto to_collector = app.sent_args("set_collector_manual_gps");
    ASSERT_EQ(to_collector.size(), 1u) << to_collector.dump();
    EXPECT_EQ(to_collector[0]["lat"], manual["lat"]);
    EXPECT_EQ(to_collector[0]["lon"], manual["lon"]);
    auto more = app.run("const { eventBus } = await import('/js/core/event-bus.js');\n"
                        "await new Promise((resolve) => { let n = 0; eventBus.on('gps:update', () => { if (++n === 3) resolve(); }); });\n"
                        "return true;");
    ASSERT_TRUE(more) << more.error();
    EXPECT_EQ(read_settings(app)["location"], manual);

    // The dialog from the card: the live position with the GPS badge, and Copy.
    ASSERT_TRUE(testsupport::show_view(app, "live"));
    ASSERT_TRUE(app.user_click("#strip-location [data-ref=map-trigger]"));
    expect_text(app, "#location-modal-lat", "51.508333°");
    expect_text(app, "#location-modal-lon", "-0.128000°");
    expect_text(app, "#location-modal-alt", "35 m");
    expect_text(app, "#location-modal-accuracy", "±6 m");
    auto badges = app.run("return ['location-modal-gps-badge', 'location-modal-sat-info', 'location-modal-manual-badge']"
                          ".map((id) => document.getElementById(id).hidden);");
    EXPECT_EQ(*badges, json::array({false, false, true}));
    ASSERT_TRUE(app.user_click("#location-modal-copy"));
    expect_text(app, "#location-modal-copy-wrap [data-ref=inline-action-status]", "Coordinates copied to clipboard");
    EXPECT_EQ(app.clipboard_text(), "51.508333, -0.128000");
    app.keep_screenshots("location-dialog");
    ASSERT_TRUE(app.run("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));"));
    auto closed = app.wait_for("document.getElementById('location-modal').hidden");
    EXPECT_TRUE(closed && *closed == true);
}
