// The weather in the real program: a key tested and saved through the Weather settings lands in
// a real Secret Service (never in config.json), the strip's card shows the loopback weather
// service's answer (outside text as text), a refused key shows the invalid-key state, and the
// weather dialog fills from the cache.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fakes/http_server.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

// A D-Bus session bus of the test's own with gnome-keyring's Secret Service in it; the daemon
// leaves when the bus goes. A locked keyring has no login collection yet, and the prompt that
// would create one cannot show (the bus has no display), as when the user cancels it.
class PrivateKeyring {
public:
    // Brings up two processes in order: the bus, then a keyring daemon told the bus's address.
    // Each early return leaves ready_ false, so a caller must check ready() before using
    // address().
    explicit PrivateKeyring(bool unlocked = true) {
        std::filesystem::create_directories(dir_.path() / "run");
        // The daemon gets this directory as XDG_RUNTIME_DIR, which by the XDG standard must belong
        // to the user with access for nobody else.
        std::filesystem::permissions(dir_.path() / "run", std::filesystem::perms::owner_all);
        // With --fork the command ends once the bus runs in the background, so pclose below does
        // not wait for the bus itself. The two print options write to the pipe that is read here,
        // one line each.
        FILE* bus = popen("env -u DISPLAY -u WAYLAND_DISPLAY dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!bus) return;
        char line[512];
        // The line end has to go: the address is put between quotes in the daemon's command below
        // and would otherwise carry it along.
        if (fgets(line, sizeof line, bus)) address_ = std::string(line).substr(0, std::string(line).find('\n'));
        if (fgets(line, sizeof line, bus)) pid_ = std::atoi(line);
        pclose(bus);
        // Without an address the daemon cannot find the bus, so nothing more is started. A bus
        // whose pid was read is still ended by the destructor.
        if (address_.empty() || pid_ <= 0) return;
        const std::string home = dir_.path().string();
        // HOME, the runtime directory and the data directory all point into dir_, so the keyring's
        // files are made there and the user's own keyring is not touched.
        const std::string command = "env HOME='" + home + "' XDG_RUNTIME_DIR='" + home + "/run' XDG_DATA_HOME='" + home +
                                    "/data' DBUS_SESSION_BUS_ADDRESS='" + address_ +
                                    "' gnome-keyring-daemon " + std::string(unlocked ? "--unlock " : "") +
                                    "--components=secrets --daemonize >/dev/null 2>&1";
        // Opened for writing because --unlock reads the keyring's password from standard input.
        FILE* daemon = popen(command.c_str(), "w");
        if (!daemon) return;
        if (unlocked) std::fputs("test-password", daemon);
        // pclose closes the pipe, which ends the password input, and then waits for the command.
        // With --daemonize the command returns while the daemon keeps running, so an exit status
        // of 0 means it started.
        ready_ = pclose(daemon) == 0;
    }
    ~PrivateKeyring() {
        // The check matters beyond a failed start: kill with pid 0 would signal the test's own
        // process group. dir_ is removed only after this body, once the signal has been sent.
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    bool ready() const { return ready_; }
    const std::string& address() const { return address_; }

private:
    testsupport::TempDir dir_;
    std::string address_;
    // Stays 0 until the bus has printed its pid, and the destructor then has nothing to end.
    pid_t pid_ = 0;
    bool ready_ = false;
};

// Parsed as HTML, this would make an image whose failed load sets window.__xss. The tests look for
// both traces, the variable and img elements, and also compare the shown text with this string
// character for character.
constexpr const char* kHostile = R"(<img src=x onerror="window.__xss=1">)";

// The weather service on loopback: the current weather for the key "good-key", 401 otherwise.
struct WeatherStub {
    fakes::HttpServer http;
    // The route is registered before start(), and its handler keeps a pointer to this object, so a
    // stub must stay where it was built while its server runs.
    WeatherStub() {
        http.server().Get("/data/2.5/weather", [this](const httplib::Request& req, httplib::Response& res) {
            // Recorded before the key is checked, so refused requests are in the list too.
            http.record(req);
            if (req.get_param_value("appid") != "good-key") {
                res.status = 401;
                res.set_content(R"({"cod":401,"message":"Invalid API key."})", "application/json");
                return;
            }
            // The numbers are picked for what the page derives from them: 17.6 shows as 18°C, a
            // wind of 12.0 m/s as 26.8 mph, and 8000 m as 8.0 km. Rain has only a 3h amount, with
            // no 1h value beside it. The hostile text stands in both the place name and the
            // description, since the dialog and the card show different ones.
            const json answer = {
                {"name", kHostile},
                {"main", {{"temp", 17.6}, {"feels_like", 16.9}, {"temp_min", 15.2}, {"temp_max", 19.8},
                          {"humidity", 50}, {"pressure", 1012}}},
                {"wind", {{"speed", 12.0}, {"deg", 349}, {"gust", 16.5}}},
                {"clouds", {{"all", 40}}},
                {"rain", {{"3h", 1.5}}},
                {"visibility", 8000},
                {"weather", json::array({{{"id", 999}, {"icon", "10d"}, {"description", kHostile}}})},
                {"sys", {{"sunrise", 1700000000}, {"sunset", 1700040000}}},
            };
            res.set_content(answer.dump(), "application/json");
        });
        http.start();
    }
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last key the page handed the collector ("none" before any).
json last_collector_key(UiApp& app) {
    // Sees only what was sent after record_commands() was called on the app.
    json sent = app.sent_args("set_collector_weather_key");
    // The word "none" is kept apart from null because clearing the key sends an object whose
    // apiKey is null; a test can so tell a cleared key from no call at all.
    return sent.empty() ? json("none") : sent.back();
}

// The key travels as a script argument, so it needs no quoting inside the script. No input event
// is fired: the page has to read the field when a button is pressed. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void set_key_field(UiApp& app, const std::string& key) {
    auto set = app.run("document.getElementById('weather-api-key').value = args[0];", json::array({key}));
    ASSERT_TRUE(set) << set.error();
}

}  // namespace

// One long story in which each stage builds on the state the last one left: a tested key, a saved
// one, the card, the dialog, a recording, a refused key and at last no key. Moving a stage changes
// what the later ones find. The keyring and the stub are declared before the app, so they are
// destroyed after it.
TEST(UiWeather, KeyInTheKeyringCardFromTheServiceInvalidKeyShown) {
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.ready()) << "could not start a private Secret Service";
    WeatherStub stub;

    testsupport::UiAppOptions options;
    // A saved position on the equator: latitude 0 is a place like any other.
    options.config = json{{"analytics", {{"consent_asked", true}}},
                          {"hardware_insights", {{"consent_asked", true}}},
                          {"location", {{"lat", 0.0}, {"lon", 12.5}, {"source", "manual"}}},
                          {"weather", {{"enabled", false}, {"tempUnit", "C"}, {"windUnit", "mph"}}}};
    // The dish reports a fix on the equator too.
    options.prepare_devices = [](fakes::DeviceServer& dish, fakes::DeviceServer&) {
        // The dish gives the same 0.0, 12.5 as the saved position, so the coordinates expected
        // below hold whichever of the two the page uses.
        dish.set_behaviour("get_location", fakes::Behaviour::answer_json(
            R"({"apiVersion": "25", "getLocation": {"lla": {"lat": 0.0, "lon": 12.5, "alt": 40.0}, "sigmaM": 5.0}})"));
    };
    // Points the app at the test's own bus, which is how its secret commands reach this keyring.
    options.env["DBUS_SESSION_BUS_ADDRESS"] = keyring.address();
    options.env["QUILM_WEATHER_URL"] = stub.http.base_url();
    auto launched = UiApp::start(std::move(options));
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    ASSERT_TRUE(app.enter_dashboard());
    EXPECT_EQ(*app.run("return document.getElementById('weather-widget').hidden;"), true) << "hidden until weather starts";

    ASSERT_TRUE(testsupport::show_view(app, "settings"));
    // The view has loaded its sections (and chosen its first one) once the weather's is filled.
    auto loaded = app.wait_for("document.getElementById('weather-last-fetched')?.textContent.startsWith('Last fetched')");
    ASSERT_TRUE(loaded && *loaded == true);
    ASSERT_TRUE(app.click(".settings-nav-item[data-target=settings-weather]"));
    auto mounted = app.wait_for("!document.getElementById('settings-weather')?.hidden && document.getElementById('weather-enabled')");
    // The expression ends in the element itself rather than in a comparison, so its result is
    // checked against null and not against true.
    ASSERT_TRUE(mounted && *mounted != nullptr);
    ASSERT_TRUE(app.click("#weather-enabled"));
    auto shown = app.wait_for("!document.getElementById('weather-fields').hidden");
    ASSERT_TRUE(shown && *shown == true);
    // The switch alone turns nothing on: the section says what else it takes.
    auto hint = app.wait_for("document.getElementById('weather-key-status').textContent");
    ASSERT_TRUE(hint) << hint.error();
    EXPECT_EQ(*hint, "Weather is not on yet: paste your API key and press Save.");
    // Four decimals each. A page that took latitude 0 for a missing value would have no
    // coordinates to show here.
    EXPECT_EQ(*app.text("#weather-location-coords"), "0.0000, 12.5000");
    EXPECT_EQ(*app.text("#weather-interval-help"), "Weather is fetched once every 15 minutes, well within the free limit.");

    // Test: an empty field, a refused key, a good one.
    ASSERT_TRUE(app.click("#btn-test-weather-key"));
    // Read straight after the click with no wait, as an empty field needs no answer from the
    // service.
    EXPECT_EQ(*app.text("#weather-key-status"), "Please enter an API key");
    set_key_field(app, "bad-key");
    ASSERT_TRUE(app.click("#btn-test-weather-key"));
    // Waiting for the button's label to be Test again makes sure the first check has ended before
    // the next key is typed and tested.
    auto refused = app.wait_for("document.getElementById('weather-key-status').textContent === 'Invalid API key'"
                                " && document.getElementById('btn-test-weather-key').textContent === 'Test'");
    ASSERT_TRUE(refused && *refused == true) << *app.text("#weather-key-status");
    set_key_field(app, "good-key");
    ASSERT_TRUE(app.click("#btn-test-weather-key"));
    auto valid = app.wait_for("document.getElementById('weather-key-status').textContent === 'API key is valid'");
    ASSERT_TRUE(valid && *valid == true) << *app.text("#weather-key-status");

    // Save: the key goes to the keyring, the settings file holds only the switch and units,
    // and the collector gets the key.
    ASSERT_TRUE(app.record_commands());
    ASSERT_TRUE(app.click("#btn-save-weather"));
    auto saved = app.wait_for("document.getElementById('weather-key-status').textContent === 'Settings saved'");
    ASSERT_TRUE(saved && *saved == true) << *app.text("#weather-key-status");
    // Read back through the app's own command, so this covers the stored value and not just the
    // message on the page.
    auto stored = app.invoke("read_app_secret", {{"key", "openweather-api-key"}});
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, "good-key");
    // Once the card shows a temperature, the service has answered a request made with the saved
    // key, which the request checks below rely on.
    auto card = app.wait_for("document.querySelector('#weather-widget .weather-card-temp')?.textContent === '18°C'");
    ASSERT_TRUE(card && *card == true) << *app.text("#weather-widget");
    const std::string settings_text = file_text(app.data_dir() / "config.json");
    // The raw text is searched before it is parsed, so the key would be found under whatever name
    // it had been written.
    EXPECT_EQ(settings_text.find("good-key"), std::string::npos) << "the key never reaches config.json";
    auto settings = json::parse(settings_text);
    EXPECT_EQ(settings["weather"]["enabled"], true);
    EXPECT_EQ(last_collector_key(app), json({{"apiKey", "good-key"}}));
    // The last request is the one of interest, since the list can also hold those made while
    // testing keys.
    auto request = stub.http.requests().back();
    // The query carries 0 and not 0.0, and the parameter is there at all: a zero coordinate must
    // not be dropped as if it were empty.
    EXPECT_EQ(request.params.find("lat")->second, "0");
    EXPECT_EQ(request.params.find("lon")->second, "12.5");

    // The card: outside text as text, the wind in the chosen unit, the 3h rain, the amber frame.
    auto view = app.run(R"JS(
      const card = document.getElementById('weather-widget');
      return { hidden: card.hidden, desc: card.querySelector('.weather-card-desc').textContent,
               wind: card.getAttribute('wind'), rain: card.querySelector('.weather-card-rain').hidden ? null : card.getAttribute('rain'),
               risk: card.getAttribute('risk'), warning: card.querySelector('.weather-card-body').classList.contains('is-warning'),
               xss: window.__xss ?? null, images: card.querySelectorAll('img').length,
               history: JSON.parse(localStorage.getItem('quilm-weather-history')).length };
    )JS");
    ASSERT_TRUE(view) << view.error();
    // 12.0 m/s times 2.237 is 26.8 mph, while the temperature stays in Celsius: the two units are
    // chosen separately. The history holds one entry, so the key tests before the save added none.
    // The description equals the hostile string and no image exists, so it was set as text.
    EXPECT_EQ(*view, json({{"hidden", false}, {"desc", kHostile}, {"wind", "26.8 mph"}, {"rain", "Rain 1.5mm"},
                           {"risk", "Moderate weather risk"}, {"warning", true}, {"xss", nullptr}, {"images", 0},
                           {"history", 1}}));
    app.keep_screenshots("weather-settings", "document.getElementById('settings-content').scrollTop = 0;");

    // The dialog from the card: the place name as text, derived values in the chosen units.
    ASSERT_TRUE(testsupport::show_view(app, "live"));
    app.keep_screenshots("weather-card", "document.getElementById('weather-widget').scrollIntoView();");
    // The position hint shows the weather's own sentence of it.
    auto hinted = app.run(R"JS(
      const { eventBus } = await import('/js/core/event-bus.js');
      eventBus.emit('gps:hint-show', { message: 'where', weatherMessage: 'Weather needs a location.', linkText: 'Set location', isLocationPrompt: true });
      const box = document.querySelector('#weather-widget [data-ref=gps-hint]');
      return [box.hidden, box.textContent.replace(/\s+/g, ' ').trim()];
    )JS");
    ASSERT_TRUE(hinted) << hinted.error();
    // The event's general message, 'where', does not appear: the weather's own sentence takes its
    // place, followed by the link text. Runs of white space were folded to one space before
    // comparing.
    EXPECT_EQ(*hinted, json({false, "Weather needs a location. Set location"}));
    app.keep_screenshots("weather-card-hint", "document.getElementById('weather-widget').scrollIntoView();");
    // Takes the hint away again, so the card is back to its plain state before it is clicked.
    ASSERT_TRUE(app.run("(await import('/js/core/event-bus.js')).eventBus.emit('gps:hint-hide');"));
    ASSERT_TRUE(app.click("#weather-widget .weather-card-body"));
    // A visible dialog may still be empty, so the wait also asks for the readings line to be
    // filled before the values are collected.
    auto opened = app.wait_for("document.getElementById('weather-modal') && !document.getElementById('weather-modal').hidden"
                               " && document.getElementById('weather-modal-readings').textContent !== ''");
    ASSERT_TRUE(opened && *opened == true);
    auto dialog = app.run(R"JS(
      const text = (id) => document.getElementById(id).textContent;
      return { subtitle: text('weather-modal-subtitle'), temp: text('weather-modal-temp'), direction: text('weather-modal-wind-direction'),
               gusts: text('weather-modal-wind-gusts'), dew: text('weather-modal-dew-point'), visibility: text('weather-modal-visibility'),
               badge: text('weather-modal-risk-badge'), readings: text('weather-modal-readings'),
               charts: document.getElementById('weather-modal-charts').hidden ? 0 : document.querySelectorAll('#weather-modal-charts canvas').length,
               impacts: [...document.querySelectorAll('.wx-bar-impact:not([hidden])')].map((p) => p.closest('.wx-bar').dataset.type),
               xss: window.__xss ?? null, images: document.querySelectorAll('#weather-modal img').length };
    )JS");
    ASSERT_TRUE(dialog) << dialog.error();
    // Gusts of 16.5 m/s give 36.9 mph. The dew point is derived from 17.6 °C and 50 % humidity,
    // for which the Magnus formula gives about 7.0. A direction of 349° counts as north. Of the
    // bars, only rain and wind show an impact, and the single reading is the one history entry
    // seen before.
    EXPECT_EQ(*dialog, json({{"subtitle", kHostile}, {"temp", "18°C"}, {"direction", "N (349°)"}, {"gusts", "36.9 mph"},
                             {"dew", "7°C"}, {"visibility", "8.0 km"}, {"badge", "Warning"}, {"readings", "1 reading"},
                             {"charts", 4}, {"impacts", json::array({"rain", "wind"})}, {"xss", nullptr}, {"images", 0}}));
    // A threshold marker's tip floats above it, centred, in one box.
    auto tip = app.run(R"JS(
      const marker = document.querySelector('.wx-bar[data-type=wind] .wx-bar-marker.is-warning');
      marker.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
      const box = document.getElementById('weather-modal-tooltip');
      const m = marker.getBoundingClientRect();
      const b = box.getBoundingClientRect();
      return { text: box.textContent, shown: !box.hidden, above: Math.round(m.top - b.bottom),
               centred: Math.abs((b.left + b.right) / 2 - (m.left + m.right) / 2) < 1 };
    )JS");
    ASSERT_TRUE(tip) << tip.error();
    // The mark of 22.4 mph is 10 m/s in the chosen unit, which the stub's 12.0 m/s exceeds. The
    // gap of 6 is in pixels, rounded, from the tip's lower edge to the marker's upper one; the
    // centres may differ by less than one pixel.
    EXPECT_EQ(*tip, json({{"text", "Warning (22.4 mph) — ensure dish mounting is secure, loose mounts may affect alignment"},
                          {"shown", true}, {"above", 6}, {"centred", true}}));
    app.keep_screenshots("weather-dialog");
    app.keep_screenshots("weather-dialog-history", "document.querySelector('.wx-modal-body').scrollTop = 9999;");
    // Sent to document itself, so closing does not depend on which element has the focus.
    ASSERT_TRUE(app.run("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));"));
    auto closed = app.wait_for("document.getElementById('weather-modal').hidden");
    ASSERT_TRUE(closed && *closed == true);

    // A recording's samples carry the weather the page fetched.
    ASSERT_TRUE(app.run("await (await import('/js/features/session/index.js')).startRecording();"));
    // Samples without weather are passed over until one has it. Importing the module by the same
    // path gives the instance the page already uses, so its recording is the one started above.
    auto carried = app.wait_for("(async () => (await import('/js/features/session/index.js')).getSessionSamples()"
                                ".find((s) => s.weather)?.weather)()");
    ASSERT_TRUE(carried) << carried.error();
    // The sample keeps the service's 17.6, not the rounded 18 of the card.
    EXPECT_EQ((*carried)["temp"], 17.6);
    EXPECT_EQ((*carried)["description"], kHostile);
    ASSERT_TRUE(app.run("await (await import('/js/features/session/index.js')).stopRecording();"));
    ASSERT_TRUE(testsupport::show_view(app, "settings"));
    auto refilled = app.wait_for("document.getElementById('weather-api-key').value === 'good-key'");
    // The view was left and opened again, so the field's content comes from the stored key and not
    // from what was typed earlier.
    ASSERT_TRUE(refilled && *refilled == true) << "the field shows the stored key";
    ASSERT_TRUE(app.click(".settings-nav-item[data-target=settings-weather]"));

    // A refused key: the card turns to the invalid-key state.
    set_key_field(app, "revoked-key");
    // Saved without pressing Test first: Save takes the key as it is, and the refusal shows only
    // when the service answers 401.
    ASSERT_TRUE(app.click("#btn-save-weather"));
    auto invalid = app.wait_for("document.querySelector('#weather-widget .weather-card-desc')?.textContent === 'Invalid API key'");
    ASSERT_TRUE(invalid && *invalid == true) << *app.text("#weather-widget");
    EXPECT_EQ(*app.text("#weather-widget .weather-card-temp"), "Error");
    EXPECT_EQ(*app.run("return document.querySelector('#weather-widget .weather-card-body').classList.contains('is-danger');"), true);
    // A refused key still replaces the stored one, so the keyring and the settings field agree on
    // revoked-key in the next stage.
    EXPECT_EQ(*app.invoke("read_app_secret", {{"key", "openweather-api-key"}}), "revoked-key");
    EXPECT_EQ(file_text(app.data_dir() / "config.json").find("revoked-key"), std::string::npos);
    app.keep_screenshots("weather-invalid-key", testsupport::switch_view_script("live"));

    // Removing the key: gone from the keyring, weather off, the collector's key cleared.
    ASSERT_TRUE(testsupport::show_view(app, "settings"));
    // Waits until the section is filled again and the remove button is visible, as the click needs
    // it.
    ASSERT_TRUE(app.wait_for("document.getElementById('weather-api-key').value === 'revoked-key'"
                             " && !document.getElementById('btn-remove-weather-key').hidden"));
    ASSERT_TRUE(app.click("#btn-remove-weather-key"));
    auto removed = app.wait_for("document.getElementById('weather-key-status').textContent === 'API key removed'");
    ASSERT_TRUE(removed && *removed == true) << *app.text("#weather-key-status");
    // Null stands for no entry, which differs from an entry holding an empty string.
    EXPECT_EQ(*app.invoke("read_app_secret", {{"key", "openweather-api-key"}}), nullptr);
    EXPECT_EQ(*app.run("return document.getElementById('weather-widget').hidden;"), true);
    EXPECT_EQ(json::parse(file_text(app.data_dir() / "config.json"))["weather"]["enabled"], false);
    // The recorder still holds the earlier keys, so seeing null as the last one proves that the
    // removal sent its own command.
    EXPECT_EQ(last_collector_key(app), json({{"apiKey", nullptr}}));
}

// A keyring that does not take the key: the section says so in words, with what to do, and
// weather stays off; the switch on its own says that Save is still needed.
TEST(UiWeather, KeyringThatRefusesTheKeySaysSoAndWeatherStaysOff) {
    // Started without --unlock, the daemon still runs and answers on the bus, so ready() is true;
    // only storing a key fails.
    PrivateKeyring keyring(false);
    ASSERT_TRUE(keyring.ready()) << "could not start a private Secret Service";
    testsupport::UiAppOptions options;
    // No weather address is set and no stub runs, since the key is never stored and weather stays
    // off.
    options.env["DBUS_SESSION_BUS_ADDRESS"] = keyring.address();
    auto launched = UiApp::start(std::move(options));
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    ASSERT_TRUE(app.enter_dashboard());
    ASSERT_TRUE(testsupport::show_view(app, "settings"));
    // An error from the wait becomes false here, so it fails the assertion instead of being
    // dereferenced.
    ASSERT_TRUE(app.wait_for("document.querySelector('.settings-nav-item[data-target=settings-weather]') !== null")
                    .value_or(json(false)) == true);
    ASSERT_TRUE(app.click(".settings-nav-item[data-target=settings-weather]"));
    auto mounted = app.wait_for("!document.getElementById('settings-weather')?.hidden && document.getElementById('weather-enabled') !== null");
    ASSERT_TRUE(mounted && *mounted == true);
    ASSERT_TRUE(app.click("#weather-enabled"));
    // The expression ends in the text, so one wait gives both the condition and the message. The
    // result is therefore checked for being a string and not for being true.
    auto hint = app.wait_for("!document.getElementById('weather-key-status').hidden"
                             " && document.getElementById('weather-key-status').textContent");
    ASSERT_TRUE(hint && hint->is_string());
    EXPECT_EQ(*hint, "Weather is not on yet: paste your API key and press Save.");
    // The class tells a plain hint from a failure: is-info here, is-error after the refused save
    // below.
    EXPECT_EQ(*app.run("return document.getElementById('weather-key-status').className;"), "settings-result weather-key-status is-info");

    set_key_field(app, "good-key");
    ASSERT_TRUE(app.click("#btn-save-weather"));
    // The button reads Save again only when the attempt has ended, so the message compared below
    // is the final one.
    auto said = app.wait_for("document.getElementById('weather-key-status').textContent.startsWith('The key was not saved')"
                             " && document.getElementById('btn-save-weather').textContent === 'Save'"
                             " && document.getElementById('weather-key-status').textContent");
    ASSERT_TRUE(said && said->is_string()) << *app.text("#weather-key-status");
    EXPECT_EQ(*said, "The key was not saved: the desktop keyring was not unlocked (its prompt was closed or cancelled), "
                     "so weather stays off. Press Save again and unlock the keyring when it asks.");
    EXPECT_EQ(*app.run("return document.getElementById('weather-key-status').classList.contains('is-error');"), true);
    // Asks the feature itself, as the switch on the page was turned on and would not show that
    // weather is off.
    EXPECT_EQ(*app.run("return (await import('/js/features/weather/index.js')).isWeatherEnabled();"), false);
    app.keep_screenshots("weather-keyring-refused", "document.getElementById('settings-content').scrollTop = 0;");
}
