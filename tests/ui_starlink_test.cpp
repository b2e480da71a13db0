// The constellation view in the real program: element data from a seeded cache (the mirror is a
// closed loopback port), the globe with its overlay, the status bar, and the satellite match
// against the loopback dish, whose boresight points at one synthetic geostationary satellite
// held over the dish's longitude. Set QUILM_SHOT_DIR to keep screenshots (1280×720, dark and
// light) for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <httplib.h>

#include "fakes/http_server.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
using testsupport::UiAppOptions;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDishLat = 40.0;
constexpr double kDishLon = -100.0;
constexpr int kRegular = 1200;
constexpr int kNewLaunch = 24;
constexpr const char* kXss = "<img src=x onerror=\"window.__xss=1\">";

void expect_true(const Result<json>& r, const std::string& what) {
    ASSERT_TRUE(r) << what << ": " << r.error();
    ASSERT_TRUE(r->is_boolean() ? r->get<bool>() : !r->is_null()) << what << " never held (" << r->dump() << ")";
}

std::string utc_text(std::int64_t unix_ms) {
    const std::time_t seconds = unix_ms / 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, int(unix_ms % 1000));
    return buffer;
}

// Greenwich mean sidereal time in degrees (the same IAU-82 series the SGP4 library uses).
double gmst_deg(std::int64_t unix_ms) {
    const double jd = double(unix_ms) / 86400000.0 + 2440587.5;
    const double t = (jd - 2451545.0) / 36525.0;
    double seconds = -6.2e-6 * t * t * t + 0.093104 * t * t + (876600.0 * 3600.0 + 8640184.812866) * t + 67310.54841;
    seconds = std::fmod(seconds, 86400.0);
    if (seconds < 0) seconds += 86400.0;
    return seconds / 240.0;
}

json record(const std::string& name, const std::string& object_id, int norad, const std::string& epoch, double mean_motion,
            double inclination, double raan, double anomaly) {
    return {{"OBJECT_NAME", name},       {"OBJECT_ID", object_id},     {"NORAD_CAT_ID", norad},
            {"CLASSIFICATION_TYPE", "U"}, {"EPOCH", epoch},             {"MEAN_MOTION", mean_motion},
            {"ECCENTRICITY", 0.0001},    {"INCLINATION", inclination}, {"RA_OF_ASC_NODE", raan},
            {"ARG_OF_PERICENTER", 90.0}, {"MEAN_ANOMALY", anomaly},    {"EPHEMERIS_TYPE", 0},
            {"ELEMENT_SET_NO", 999},     {"REV_AT_EPOCH", 1000},       {"BSTAR", 0.0001},
            {"MEAN_MOTION_DOT", 0.00001}, {"MEAN_MOTION_DDOT", 0}};
}

// Low-orbit satellites over every shell, one new launch, and a geostationary satellite placed
// over the dish's longitude at the cache's time.
json synthetic_records(std::int64_t now_ms) {
    json records = json::array();
    const std::string epoch = utc_text(now_ms - 3600000);
    const double inclinations[] = {53.05, 43.0, 70.0, 97.6, 33.0, 48.0, 38.0};
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xffff) / 65536.0;
    };
    for (int i = 0; i < kRegular; ++i) {
        records.push_back(record("STARLINK-" + std::to_string(1000 + i), "2020-001A", 45000 + i, epoch, 15.06,
                                 inclinations[i % 7], next() * 360.0, next() * 360.0));
    }
    for (int i = 0; i < kNewLaunch; ++i) {
        records.push_back(record("STARLINK-NEW-" + std::to_string(i), "2026-250" + std::string(1, char('A' + i)), 799500 + i,
                                 epoch, 15.75, 43.0, 120.0, 40.0 + i * 0.6));
    }
    const std::string geo_epoch = utc_text(now_ms);
    // Longitude of the satellite = ascending node + perigee argument + anomaly − sidereal time.
    double anomaly = std::fmod(gmst_deg(now_ms) + kDishLon - 90.0 + 720.0, 360.0);
    json geo = record(kXss, "2020-999A", 88888, geo_epoch, 1.00273791, 0.01, 0.0, anomaly);
    geo["BSTAR"] = 0;
    geo["MEAN_MOTION_DOT"] = 0;
    records.push_back(geo);
    return records;
}

// Elevation of a satellite on the equator at the observer's longitude, 42,164 km from the centre.
double geostationary_elevation(double lat_deg) {
    const double lat = lat_deg * kPi / 180.0;
    return std::atan((std::cos(lat) - 6378.137 / 42164.0) / std::sin(lat)) * 180.0 / kPi;
}

json fixture(const std::string& device, const std::string& command) {
    std::ifstream in(std::string(QUILM_SOURCE_DIR) + "/tests/fixtures/device/" + device + "/" + command + ".json");
    return json::parse(in);
}

void keep_screenshots(UiApp& app, const std::string& name) {
    const char* dir = std::getenv("QUILM_SHOT_DIR");
    if (!dir || !*dir) return;
    for (const char* theme : {"dark", "light"}) {
        (void)app.run("(await import('/js/features/theme.js')).applyTheme(args[0], { withTransition: false });\n"
                      "await new Promise((r) => setTimeout(r, 2500));\n"
                      "return true;",
                      json::array({theme}));
        (void)app.screenshot_png();
        (void)app.run("await new Promise((r) => setTimeout(r, 300));");
        auto png = app.screenshot_png();
        if (png) std::ofstream(std::filesystem::path(dir) / (name + "-" + theme + ".png"), std::ios::binary) << *png;
    }
    (void)app.run("(await import('/js/features/theme.js')).applyTheme('dark', { withTransition: false }); return true;");
}

class StarlinkView : public ::testing::Test {
protected:
    void SetUp() override {
        const auto now_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        UiAppOptions options;
        options.config = json{{"analytics", {{"consent_asked", true}}},
                              {"hardware_insights", {{"consent_asked", true}}},
                              {"location", {{"lat", kDishLat}, {"lon", kDishLon}}},
                              {"starlinkPerformance", "low"}};
        options.prepare_data = [now_ms](const std::filesystem::path& dir) {
            json cache = {{"records", synthetic_records(now_ms)},
                          {"fetched_at", std::uint64_t(now_ms - 2 * 3600000)},
                          {"source", "quilm"},
                          {"newest_epoch", utc_text(now_ms - 3600000)}};
            std::ofstream(dir / "tle-cache.json") << cache.dump();
        };
        options.prepare_devices = [](fakes::DeviceServer& dish, fakes::DeviceServer&) {
            json status = fixture("dish", "get_status");
            status["dishGetStatus"]["alignmentStats"] = {{"hasActuators", "HAS_ACTUATORS_NO"},
                                                        {"boresightAzimuthDeg", 180.0},
                                                        {"boresightElevationDeg", geostationary_elevation(kDishLat)}};
            dish.set_behaviour("get_status", fakes::Behaviour::answer_json(status.dump()));
            json location = fixture("dish", "get_location");
            location["getLocation"]["lla"] = {{"lat", kDishLat}, {"lon", kDishLon}, {"alt", 0.0}};
            dish.set_behaviour("get_location", fakes::Behaviour::answer_json(location.dump()));
        };
        auto started = UiApp::start(std::move(options));
        ASSERT_TRUE(started) << started.error();
        app_ = std::move(*started);
        auto entered = app_->enter_dashboard();
        ASSERT_TRUE(entered) << entered.error();
        httplib::Client driver("127.0.0.1", app_->driver().port());
        driver.set_read_timeout(std::chrono::seconds(60));
        (void)driver.Post("/session/" + app_->driver().session_id() + "/window/rect",
                          json({{"width", 1280}, {"height", 720}}).dump(), "application/json");
    }

    void open_view() {
        // Shown already by an earlier look: a click on its rail item would enter it again.
        auto shown = app_->run("return (await import('/js/core/navigation.js')).navigationState().current === 'starlink';");
        ASSERT_TRUE(shown) << shown.error();
        if (*shown == true) return;
        ASSERT_TRUE(app_->click(".rail-item[data-view=starlink]"));
    }

    // The looks at the view that the one started program and its globe serve, in this order.
    void shows_the_seeded_constellation_and_matches_the_dish_boresight();
    void the_globe_runs_only_while_shown_and_shows_the_present_when_back();
    void the_low_mode_asks_for_frames_only_while_something_moves();
    void without_the_dish_no_satellite_is_matched();

    // The satellite nearest the boresight, graded High, once the panel shows it.
    void expect_high_match() {
        auto grade = app_->wait_for("document.getElementById('starlink-sat-confidence')?.textContent === 'High'", 90000);
        expect_true(grade, "a High match");
        auto sub = app_->text("#starlink-sat-sub");
        ASSERT_TRUE(sub) << sub.error();
        EXPECT_NE(sub->find("NORAD 88888"), std::string::npos) << *sub;
    }

    std::unique_ptr<UiApp> app_;
};

void StarlinkView::shows_the_seeded_constellation_and_matches_the_dish_boresight() {
    UiApp& app = *app_;
    open_view();
    auto state = app.wait_for("(async () => { const s = (await import('/js/panels/starlink/viewer.js')).starlinkViewerState();"
                          " return s.built ? s : null; })()",
                          120000);
    ASSERT_TRUE(state) << state.error();
    ASSERT_FALSE(state->is_null()) << "the globe never finished starting: "
                                   << app.text("#starlink-loading-text").value_or("?");
    EXPECT_EQ((*state)["satellites"], kRegular + kNewLaunch + 1);
    EXPECT_EQ((*state)["newLaunches"], kNewLaunch);
    EXPECT_EQ((*state)["mode"], "low");

    // The status bar counts them, the new ones apart, with a fresh (green) fetch age.
    auto bar = app.wait_for("(() => { const t = document.getElementById('starlink-status-items')?.textContent ?? '';"
                        " return t.includes((" + std::to_string(kRegular + kNewLaunch + 1) + ").toLocaleString()) ? t : null; })()");
    ASSERT_TRUE(bar && bar->is_string()) << (bar ? bar->dump() : bar.error());
    EXPECT_NE(bar->get<std::string>().find("(" + std::to_string(kNewLaunch) + " new)"), std::string::npos) << bar->dump();
    EXPECT_NE(bar->get<std::string>().find("TLE: 2h 0m (quilm)"), std::string::npos) << bar->dump();
    auto age_class = app.run("return document.querySelector('#starlink-status-items .starlink-status-value').className;");
    ASSERT_TRUE(age_class);
    EXPECT_NE(age_class->get<std::string>().find("is-success"), std::string::npos) << age_class->dump();

    // The overlay carries pixels of a shell colour.
    auto shell_pixels = app.wait_for(R"JS((() => {
        const canvas = document.getElementById('starlink-overlay');
        if (!canvas || !canvas.width) return null;
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const shells = [[80, 220, 120], [80, 160, 255], [255, 160, 40], [235, 215, 60], [255, 100, 200], [40, 210, 190], [160, 120, 255]];
        let found = 0;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i + 3] < 150) continue;
          if (shells.some(([r, g, b]) => Math.abs(data[i] - r) < 8 && Math.abs(data[i + 1] - g) < 8 && Math.abs(data[i + 2] - b) < 8)) found += 1;
        }
        return found > 20 ? found : null;
      })())JS");
    ASSERT_TRUE(shell_pixels) << shell_pixels.error();
    EXPECT_FALSE(shell_pixels->is_null()) << "no satellite of any shell drawn on the overlay";

    // With the dish online the boresight names the geostationary satellite, graded High, its name
    // shown as text.
    expect_high_match();
    auto name = app.text("#starlink-sat-name");
    ASSERT_TRUE(name) << name.error();
    EXPECT_EQ(*name, kXss);
    auto xss = app.run("return window.__xss === undefined && !document.querySelector('#starlink-view img');");
    ASSERT_TRUE(xss);
    EXPECT_EQ(*xss, true);
    auto boresight = app.run("return !document.getElementById('starlink-boresight-label').hidden;");
    ASSERT_TRUE(boresight);
    EXPECT_EQ(*boresight, true);
    keep_screenshots(app, "starlink");
}

// With the dish gone there is no match to show.
void StarlinkView::without_the_dish_no_satellite_is_matched() {
    UiApp& app = *app_;
    expect_high_match();
    app.dish()->stop();
    auto waiting = app.wait_for("document.getElementById('starlink-sat-sub')?.textContent === 'Waiting for dish...'", 90000);
    expect_true(waiting, "waiting for the dish once it stopped");
    auto cleared = app.text("#starlink-sat-name");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(*cleared, "No satellite matched");
}

// From here on every frame the page asks the display for is counted; `frames_over` (args[0] ms)
// answers how many.
void count_frames(UiApp& app) {
    ASSERT_TRUE(app.run("if (!window.__frames) {\n"
                        "  const ask = window.requestAnimationFrame.bind(window);\n"
                        "  window.__frames = { count: 0 };\n"
                        "  window.requestAnimationFrame = (callback) => { window.__frames.count += 1; return ask(callback); };\n"
                        "}\n"
                        "return true;"));
}
constexpr const char* frames_over =
    "window.__frames.count = 0; await new Promise((r) => setTimeout(r, args[0])); return window.__frames.count;";

// In the default mode the globe draws on demand: each step of the satellites (one a second)
// asks for a frame, not every display refresh, and draws again only the overlay they are on, not
// the globe under it; hidden behind another view it asks for none, and shown again it draws the
// present (the scene's clock, which lights the globe, and the satellites propagated to now), not
// the moment it was hidden.
void StarlinkView::the_globe_runs_only_while_shown_and_shows_the_present_when_back() {
    UiApp& app = *app_;
    open_view();
    const std::string state = "(await import('/js/panels/starlink/viewer.js')).starlinkViewerState()";
    auto built = app.wait_for("(async () => " + state + ".built)()", 120000);
    expect_true(built, "the globe built");
    ASSERT_TRUE(app.run("(await import('/js/panels/starlink/viewer.js')).setPerformanceMode('balanced', { save: false });"
                        " return true;"));
    // At rest: the flight to the dish over and the globe's tiles in.
    expect_true(app.wait_for("(async () => { const s = " + state + "; return s.tilesLoaded && !s.flying; })()", 120000),
                "the globe came to rest");
    auto steps = app.run(R"JS(
        const v = await import('/js/panels/starlink/viewer.js');
        const before = v.starlinkViewerState();
        let last = before.propagatedAt;
        let steps = 0;
        let now = before;
        const until = Date.now() + 60000;
        while ((steps < 3 || now.overlayDraws - before.overlayDraws < 3 || now.framePending) && Date.now() < until) {
          await new Promise((r) => setTimeout(r, 50));
          now = v.starlinkViewerState();
          if (now.propagatedAt !== last) {
            last = now.propagatedAt;
            steps += 1;
          }
        }
        return { steps, overlay: now.overlayDraws - before.overlayDraws, globe: now.globeFrames - before.globeFrames };
    )JS");
    ASSERT_TRUE(steps) << steps.error();
    ASSERT_GE((*steps)["steps"].get<int>(), 3) << *steps;
    EXPECT_GE((*steps)["overlay"].get<int>(), 3) << "the satellites' steps were not drawn: " << *steps;
    // At most once for the sunlight, which moves the globe's day-night line once a minute.
    EXPECT_LE((*steps)["globe"].get<int>(), 1) << "the globe was drawn again for the satellites' steps: " << *steps;
    count_frames(app);
    auto stepped = app.run("return " + state + ".propagatedAt;");
    ASSERT_TRUE(stepped) << stepped.error();
    auto shown = app.run(frames_over, json::array({3000}));
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_GT(shown->get<int>(), 0) << "the globe's loop does not run while shown";
    // Between the steps no frame is waited for: a loop at the display's pace always has one.
    auto idle = app.run("const v = await import('/js/panels/starlink/viewer.js'); let idle = 0;\n"
                        "for (let i = 0; i < 40; i += 1) {\n"
                        "  await new Promise((r) => setTimeout(r, 75));\n"
                        "  if (!v.starlinkViewerState().framePending) idle += 1;\n"
                        "}\n"
                        "return idle;");
    ASSERT_TRUE(idle) << idle.error();
    // A loop at the display's pace leaves none; a loaded machine's slow frames leave fewer.
    EXPECT_GE(idle->get<int>(), 8) << "the globe drew continuously in its default mode";
    auto moved = app.run("return " + state + ".propagatedAt;");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_GT(moved->get<double>(), stepped->get<double>()) << "the satellites were not stepped while shown";

    ASSERT_TRUE(app.click(".rail-item[data-view=alerts]"));
    auto left = testsupport::wait_view_loaded(app, "alerts");
    ASSERT_TRUE(left) << left.error();
    auto before = app.run("return " + state + ";");
    ASSERT_TRUE(before) << before.error();
    // Longer than the satellites' propagation step.
    auto hidden = app.run(frames_over, json::array({6000}));
    ASSERT_TRUE(hidden) << hidden.error();
    EXPECT_EQ(hidden->get<int>(), 0) << "frames asked for while the globe is hidden";
    auto after = app.run("return " + state + ";");
    ASSERT_TRUE(after) << after.error();
    EXPECT_EQ((*after)["rendering"], false) << *after;
    EXPECT_EQ((*after)["propagatedAt"], (*before)["propagatedAt"]) << "the satellites moved while hidden";

    ASSERT_TRUE(app.run("window.__backAt = Date.now(); return true;"));
    open_view();
    auto back = app.wait_for("(async () => { const s = " + state + ";"
                             " return s.rendering && window.__frames.count > 0 && s.propagatedAt >= window.__backAt"
                             " && Math.abs(Date.now() - s.clockAt) < 1500; })()",
                             15000);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, true) << "the globe did not come back to the present: " << app.run("return " + state + ";")->dump();
}

// In the low mode nothing moves between the steps that ask for a frame, so the loop asks the
// display for none; a wheel over the globe brings frames until the zoom has played out.
void StarlinkView::the_low_mode_asks_for_frames_only_while_something_moves() {
    UiApp& app = *app_;
    open_view();
    const std::string state = "(await import('/js/panels/starlink/viewer.js')).starlinkViewerState()";
    expect_true(app.wait_for("(async () => " + state + ".built)()", 120000), "the globe built");
    count_frames(app);
    ASSERT_TRUE(app.run("(await import('/js/panels/starlink/viewer.js')).setPerformanceMode('low', { save: false });\n"
                        "await new Promise((r) => setTimeout(r, 2500));\n"
                        "return true;"));
    auto frames = [&](int ms) {
        auto n = app.run(frames_over, json::array({ms}));
        EXPECT_TRUE(n) << n.error();
        return n ? n->get<int>() : -1;
    };
    // Two match steps (every 2 s) each ask for a frame; a display refresh loop would ask ~240.
    EXPECT_LT(frames(4000), 30) << "frames asked for while nothing moves";

    auto before = app.run("return " + state + ";");
    ASSERT_TRUE(before) << before.error();
    ASSERT_TRUE(app.run("const canvas = document.querySelector('#starlink-renderer canvas');\n"
                        "const box = canvas.getBoundingClientRect();\n"
                        "canvas.dispatchEvent(new WheelEvent('wheel', { deltaY: -600, deltaMode: 0, bubbles: true,"
                        " cancelable: true, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 }));\n"
                        "return true;"));
    // The camera moves only in frames the loop draws.
    const double height = (*before)["cameraHeightKm"].get<double>();
    auto zoomed = app.wait_for("(async () => " + state + ".cameraHeightKm < " + std::to_string(height * 0.95) + ")()",
                               20000);
    expect_true(zoomed, "the wheel zoomed the globe from " + before->dump());
    EXPECT_LT(frames(4000), 20) << "the loop kept asking for frames after the zoom";
}

// A program start and a built globe take most of a minute on a busy machine: one serves every
// look at the view, each leaving the view shown; the dish goes away last.
TEST_F(StarlinkView, ShowsMatchesAndRunsTheGlobeOnlyAsOftenAsItMustUntilTheDishGoes) {
    testsupport::run_checks(*app_, {
        {"the seeded constellation and the match", [this](UiApp&) { shows_the_seeded_constellation_and_matches_the_dish_boresight(); }},
        {"the default mode hidden and shown again", [this](UiApp&) { the_globe_runs_only_while_shown_and_shows_the_present_when_back(); }},
        {"the low mode", [this](UiApp&) { the_low_mode_asks_for_frames_only_while_something_moves(); }},
        {"the dish gone", [this](UiApp&) { without_the_dish_no_satellite_is_matched(); }},
    });
}

// A plain blue 256 × 256 JPEG: one imagery tile.
std::string jpeg_tile() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 256, 256);
    gdk_pixbuf_fill(pixbuf, 0x1e3a8aff);
    gchar* bytes = nullptr;
    gsize size = 0;
    const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, "jpeg", nullptr, nullptr);
    g_object_unref(pixbuf);
    std::string out = saved ? std::string(bytes, size) : std::string();
    g_free(bytes);
    return out;
}

// No orbital elements at all (nothing cached, the mirror failing): the panel says they could
// not be loaded, not that it searches, and its retry loads them once the mirror answers. The
// globe's imagery comes from the tile host as images, which the page's policy admits.
TEST(StarlinkViewWithoutElements, SaysSoOffersTheRetryAndLoadsTheImagery) {
    const auto now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    testsupport::TempDir certs;
    fakes::make_self_signed_cert(certs.path().string());
    fakes::HttpServer tiles((certs.path() / "cert.pem").string(), (certs.path() / "key.pem").string());
    const std::string tile = jpeg_tile();
    ASSERT_FALSE(tile.empty());
    tiles.server().Get(R"(/(BlueMarble|BlackMarble)/\d+/\d+/\d+\.jpg)", [&](const httplib::Request& req, httplib::Response& res) {
        tiles.record(req);
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_content(tile, "image/jpeg");
    });
    tiles.start();
    std::atomic<bool> mirror_up{false};
    const std::string dataset = synthetic_records(now_ms).dump();
    fakes::HttpServer mirror;
    mirror.server().Get(R"(/starlink/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        mirror.record(req);
        if (!mirror_up || req.path != "/starlink/current.json") {
            res.status = 503;
            return;
        }
        res.set_content(dataset, "application/json");
    });
    mirror.start();

    UiAppOptions options;
    options.env = {{"QUILM_TILES_URL", tiles.base_url()},
                   {"QUILM_TEST_TLS_CERT", (certs.path() / "cert.pem").string()},
                   {"QUILM_TLE_MIRROR_URL", mirror.base_url()}};
    auto started = UiApp::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    ASSERT_TRUE(app.enter_dashboard());
    ASSERT_TRUE(app.run("window.__violations = [];\n"
                        "document.addEventListener('securitypolicyviolation',"
                        " (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));\n"
                        "return true;"));
    ASSERT_TRUE(app.click(".rail-item[data-view=starlink]"));
    const std::string state = "(await import('/js/panels/starlink/viewer.js')).starlinkViewerState()";
    expect_true(app.wait_for("(async () => " + state + ".built)()", 120000), "the globe built");

    auto failed = app.wait_for("document.getElementById('starlink-retry-elements') && "
                               "document.getElementById('starlink-sat-sub').textContent");
    ASSERT_TRUE(failed) << failed.error();
    EXPECT_EQ(*failed, "Satellite orbit data could not be loaded" "Retry");
    auto before = app.run("return " + state + ";");
    ASSERT_TRUE(before) << before.error();
    EXPECT_EQ((*before)["satellites"], 0);
    EXPECT_EQ((*before)["elementsFailed"], true);
    keep_screenshots(app, "starlink-no-elements");

    // Blue Marble tiles arrive from the tile host; nothing the globe asks for is refused.
    ASSERT_TRUE(app.run("(await import('/js/panels/starlink/viewer.js')).setImagery('bluemarble', { store: false }); return true;"));
    bool fetched = false;
    for (int i = 0; i < 600 && !fetched; ++i) {
        for (const auto& r : tiles.requests()) fetched = fetched || r.path.starts_with("/BlueMarble/");
        if (!fetched) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(fetched) << "no imagery tile reached the tile host";
    auto refused = app.run("return window.__violations;");
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_EQ(*refused, json::array()) << "the page refused what the globe asked for";

    // The mirror answers: the retry, clicked as a user does, loads the constellation.
    mirror_up = true;
    ASSERT_TRUE(app.user_click("#starlink-retry-elements"));
    auto loaded = app.wait_for("(async () => { const s = " + state + "; return s.satellites > 0 && !s.elementsFailed && s; })()",
                               60000);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(loaded->is_object()) << "the retry did not load the elements";
    EXPECT_EQ((*loaded)["satellites"], kRegular + kNewLaunch + 1);
    auto sub = app.wait_for("!document.getElementById('starlink-retry-elements') && "
                            "document.getElementById('starlink-sat-sub').textContent");
    ASSERT_TRUE(sub) << sub.error();
    EXPECT_EQ(sub->get<std::string>().find("could not be loaded"), std::string::npos) << *sub;
    auto counted = app.wait_for("document.getElementById('starlink-status-items').textContent.startsWith("
                                "`${(" + std::to_string(kRegular + kNewLaunch + 1) + ").toLocaleString()} satellites`)");
    ASSERT_TRUE(counted) << counted.error();
    EXPECT_EQ(*counted, true) << app.text("#starlink-status-items").value_or("?");
}

}  // namespace
