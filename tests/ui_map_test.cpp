// The map layer and the marker dialog in the real program. The page's outside services (vector
// tiles, raster tiles, place search) are HTTPS stubs on 127.0.0.1 whose certificate the program
// accepts only under automation; the tests check the access token's reach, the place search,
// the content security policy, a drawn route, the route image and the marker dialog with the
// session bar's buttons.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "fakes/http_server.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::TempDir;
using testsupport::UiApp;

// The default that env() hands the program. The first test compares it with the X-Quilm-Tiles
// header of each tile GET recorded up to that point.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// An absent header and an empty one both come back as an empty string. Checks that a header was
// not sent at all therefore need has_header().
std::string header(const fakes::RecordedRequest& request, const std::string& name) {
    auto it = request.headers.find(name);
    return it == request.headers.end() ? std::string() : it->second;
}

bool has_header(const fakes::RecordedRequest& request, const std::string& name) {
    return request.headers.find(name) != request.headers.end();
}

// ---- a vector tile: land over the whole tile, water over its top-left quarter ----

std::string varint(std::uint64_t value) {
    // Base-128 encoding, lowest seven bits first, with the top bit set on each byte but the last.
    // 300 gives 0xAC 0x02: 300 & 0x7f is 0x2C, 2 is left over, so the top bit is added, and then 2
    // goes out alone. The do-while matters for 0, which must still produce one byte; a plain while
    // would write nothing and shift the meaning of what follows.
    std::string out;
    do {
        std::uint8_t byte = value & 0x7f;
        value >>= 7;
        // Tested after the shift, so the flag says whether more bits remain to be written, not
        // whether this byte was non-zero.
        if (value) byte |= 0x80;
        out.push_back(char(byte));
    } while (value);
    return out;
}

// A protobuf field of wire type 2: key, length, then the payload as it is. The shift binds tighter
// than the |, so field 3 gets the key (3 << 3) | 2 = 26. Strings, nested messages and packed
// integers all take this form, which is why the tile can be built from the inside out by nesting
// calls.
std::string bytes_field(int number, const std::string& payload) {
    return varint(std::uint64_t(number) << 3 | 2) + varint(payload.size()) + payload;
}

// Wire type 0, so the key is just the shifted number: field 15 gives 120, which still fits in one
// byte.
std::string number_field(int number, std::uint64_t value) { return varint(std::uint64_t(number) << 3) + varint(value); }

// Folds the sign into the lowest bit so that small negative steps stay short as varints: 0 gives
// 0, -1 gives 1, 1 gives 2, 4096 gives 8192. For -2048 the two halves are -4096 and -1, and their
// XOR is 4095. The right shift has to copy the sign bit for this to work.
std::uint32_t zigzag(int value) { return std::uint32_t((value << 1) ^ (value >> 31)); }

// A square polygon from (0, 0) to (size, size) in tile units, as one layer.
std::string square_layer(const std::string& name, int size) {
    std::string geometry;
    // Each command integer is (count << 3) | operation. 9 is one MoveTo, 26 is three LineTo, 15 is
    // one ClosePath. The pairs are steps from the previous point, not positions: start at (0, 0),
    // then +size in x, +size in y, -size in x, and the close returns to the start. Changing the
    // number of corners means changing 26 as well.
    for (std::uint32_t v : {9u, zigzag(0), zigzag(0), 26u, zigzag(size), zigzag(0), zigzag(0), zigzag(size),
                            zigzag(-size), zigzag(0), 15u})
        geometry += varint(v);
    // Field 3 with value 3 marks the feature as a polygon, and field 4 holds the packed geometry.
    const std::string feature = number_field(3, 3) + bytes_field(4, geometry);
    // Inside the layer, 15 is the format version, 1 the name, 2 the feature and 5 the extent, the
    // number of units along a tile's side. The sizes passed in are measured against that 4096. The
    // outer field 3 is the tile's repeated layer field, so the results of several calls can simply
    // be joined to make one tile.
    return bytes_field(3, number_field(15, 2) + bytes_field(1, name) + bytes_field(2, feature) + number_field(5, 4096));
}

// Built on first use and then shared. Tile handlers may ask for it from several server threads at
// once, and the initialisation of a function's static is guarded by the language. 2048 is half the
// extent on each axis, which makes the water a quarter of the tile.
const std::string& land_and_water_tile() {
    static const std::string tile = square_layer("earth", 4096) + square_layer("water", 2048);
    return tile;
}

// The three outside services on 127.0.0.1 with one self-signed certificate.
class Services {
public:
    // The certificate must exist before the servers are made, because they are given its paths,
    // and the routes are set before any server starts, so no early request finds a route missing.
    // The handlers keep this; the atomic member makes the class neither copyable nor movable, so
    // that pointer holds for the object's life.
    Services() {
        fakes::make_self_signed_cert(dir_.path().string());
        const auto cert = (dir_.path() / "cert.pem").string();
        const auto key = (dir_.path() / "key.pem").string();
        tiles_ = std::make_unique<fakes::HttpServer>(cert, key);
        search_ = std::make_unique<fakes::HttpServer>(cert, key);
        raster_ = std::make_unique<fakes::HttpServer>(cert, key);
        // The page calls these servers from another origin. A GET with the custom token header is
        // preceded by an OPTIONS request, and the browser does not send the GET unless the answer
        // permits that header.
        for (auto* server : {tiles_.get(), search_.get(), raster_.get()}) allow_cors(*server);
        // Any path ending in .mvt: the same small tile.
        tiles_->server().Get(R"(/.*\.mvt)", [this](const httplib::Request& req, httplib::Response& res) {
            // Recorded before the hold, so a request that is being kept waiting already shows up
            // in tile_gets(). The loop then occupies this handler until hold_tiles(false) is
            // called, looking again every 50 ms.
            tiles_->record(req);
            while (hold_tiles_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content(land_and_water_tile(), "application/x-protobuf");
        });
        // The answer is the same whatever was asked, so the tests tell searches apart by the
        // recorded q parameter. The coordinates are strings here, not numbers.
        search_->server().Get("/search", [this](const httplib::Request& req, httplib::Response& res) {
            search_->record(req);
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content(R"([{"lat":"55.9533","lon":"-3.1883","display_name":"Edinburgh"}])", "application/json");
        });
        // The village name is markup on purpose: were it ever parsed as HTML, the broken image
        // would set window.__xss.
        search_->server().Get("/reverse", [this](const httplib::Request& req, httplib::Response& res) {
            search_->record(req);
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content(R"({"address":{"village":"<img src=x onerror=\"window.__xss=1\">","country":"Scotland"}})",
                            "application/json");
        });
        // Each PNG request is recorded and then refused with 404, so no raster tile is ever drawn
        // in these tests.
        raster_->server().Get(R"(/.*\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            raster_->record(req);
            res.status = 404;
        });
        tiles_->start();
        search_->start();
        raster_->start();
    }

    // Holds the addresses of the running stubs, the token and the certificate the program is to
    // accept. Passing an empty token is a case of its own, used to check that the header is left
    // out altogether.
    std::map<std::string, std::string> env(const std::string& token = kToken) const {
        return {{"QUILM_TILES_URL", tiles_->base_url()},
                {"QUILM_TILES_TOKEN", token},
                {"QUILM_PLACE_SEARCH_URL", search_->base_url()},
                {"QUILM_RASTER_TILES_URL", raster_->base_url()},
                {"QUILM_TEST_TLS_CERT", (dir_.path() / "cert.pem").string()}};
    }

    fakes::HttpServer& tiles() { return *tiles_; }
    fakes::HttpServer& search() { return *search_; }
    fakes::HttpServer& raster() { return *raster_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    void hold_tiles(bool hold) { hold_tiles_ = hold; }

    // A copy of the GETs recorded so far, in order. The filter keeps preflights out: an OPTIONS
    // request only names the token header and does not carry it, so it would fail the checks on
    // the header's value.
    std::vector<fakes::RecordedRequest> tile_gets() const {
        std::vector<fakes::RecordedRequest> out;
        for (auto& r : tiles_->requests())
            if (r.method == "GET") out.push_back(r);
        return out;
    }

private:
    static void allow_cors(fakes::HttpServer& server) {
        // Answers the preflight for any path. X-Quilm-Tiles has to be listed by name, since a
        // browser allows only the custom headers named in the answer.
        server.server().Options(R"(.*)", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_header("Access-Control-Allow-Headers", "X-Quilm-Tiles");
            res.set_header("Access-Control-Allow-Methods", "GET");
            res.status = 204;
        });
    }

    // Declared before the servers, so it is destroyed after them and the certificate files outlast
    // their users.
    TempDir dir_;
    std::unique_ptr<fakes::HttpServer> tiles_, search_, raster_;
    // Written by the test's thread and read by the tile handlers on the server's threads, hence
    // atomic.
    std::atomic<bool> hold_tiles_{false};
};

// Checks first and sleeps afterwards, so a condition that already holds costs nothing. Only the
// sleeps count towards the limit, so a slow condition makes the real wait longer: the default
// means 300 sleeps of 100 ms plus the time of the calls. The check after the loop catches a change
// during the last sleep.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 30000) {
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// A container of the given id and size, placed over the page.
const char* kAddContainer = R"JS(
  document.getElementById(args[0])?.remove();
  const box = document.createElement('div');
  box.id = args[0];
  box.style.cssText = `position:fixed;left:${args[1]}px;top:${args[2]}px;width:${args[3]}px;height:${args[4]}px;z-index:3000;`;
  document.body.append(box);
  return true;
)JS";

// Samples one second apart along a line, with an 11 s gap before the last two.
json route_points() {
    json points = json::array();
    const double t0 = 1700000000000.0;
    // The values get steadily worse so that the segments differ: download falls from 120 to 70,
    // latency climbs from 25 to 125 and the drop rate from 0 to 7.5.
    for (int i = 0; i < 6; ++i) {
        points.push_back({{"timestamp", t0 + i * 1000.0},
                          {"gps", {{"lat", 55.95 + i * 0.002}, {"lon", -3.19 + i * 0.003}}},
                          {"download", 120.0 - i * 10},
                          {"upload", 15.0},
                          {"latency", 25.0 + i * 20},
                          {"dropRate", i * 1.5}});
    }
    // The first run ends at t0 + 5000 and this one starts at t0 + 16000, which is the 11 s gap.
    // The route test relies on these counts: six points make five segments, two points make one.
    for (int i = 0; i < 2; ++i) {
        points.push_back({{"timestamp", t0 + 16000.0 + i * 1000.0},
                          {"gps", {{"lat", 55.965 + i * 0.002}, {"lon", -3.17 + i * 0.003}}},
                          {"download", 80.0},
                          {"upload", 10.0},
                          {"latency", 40.0},
                          {"dropRate", 0.0}});
    }
    return points;
}

// Nothing but the environment differs from the default options. The caller has to check the result
// before taking the program out of it, and the stubs named in env must already be running.
Result<std::unique_ptr<UiApp>> start_app(std::map<std::string, std::string> env) {
    testsupport::UiAppOptions options;
    options.env = std::move(env);
    return UiApp::start(std::move(options));
}

}  // namespace

TEST(UiMap, TilesCarryTheTokenOnlyToTheTileServiceAndPlaceSearchWorks) {
    Services services;
    auto launched = start_app(services.env());
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    auto up = app.enter_dashboard();
    ASSERT_TRUE(up) << up.error();

    // The strip's thumbnail asks for tiles at start-up, with the token.
    ASSERT_TRUE(wait_until([&] { return !services.tile_gets().empty(); })) << "no tile request reached the stub";
    // Matched against the whole path. The program adds /basemap to the address from the
    // environment, while the override further down is taken as the full base, so its tiles come
    // from /mirror/planet with no /basemap.
    const std::regex tile_path(R"(/basemap/planet/\d+/\d+/\d+\.mvt)");
    for (const auto& request : services.tile_gets()) {
        EXPECT_TRUE(std::regex_match(request.path, tile_path)) << request.path;
        EXPECT_EQ(header(request, "X-Quilm-Tiles"), kToken) << request.path;
    }

    // The place search: the first result becomes the pending position; the request carries no
    // token and names the program through the web view's user agent.
    auto picker = app.run(std::string(kAddContainer) + "", json::array({"geo-map", 20, 20, 400, 300}));
    ASSERT_TRUE(picker) << picker.error();
    // The picker's field, labels and button are made by hand here. The save button starts hidden,
    // so finding it shown after the search proves that the search produced a pending position.
    auto wired = app.run(R"JS(
      for (const [tag, id] of [['input', 'geo-search'], ['span', 'geo-saved-lat'], ['span', 'geo-saved-lon'], ['button', 'geo-save-location']]) {
        const el = document.createElement(tag);
        el.id = id;
        if (id === 'geo-save-location') el.hidden = true;
        document.body.append(el);
      }
      const map = await import('/js/map/index.js');
      window.__pending = [];
      return Boolean(map.initPositionPicker({ onPending: (p) => window.__pending.push(p) }));
    )JS");
    ASSERT_TRUE(wired) << wired.error();
    ASSERT_EQ(*wired, true);
    // The spaces around the name are deliberate: the service must receive "Edinburgh Castle"
    // without them. The final 1 is the number of onPending calls, so a position reported twice
    // would fail too.
    auto searched = app.run(R"JS(
      const map = await import('/js/map/index.js');
      document.getElementById('geo-search').value = '  Edinburgh Castle  ';
      await map.searchPlace();
      return [document.getElementById('geo-saved-lat').textContent, document.getElementById('geo-saved-lon').textContent,
              document.getElementById('geo-save-location').hidden, window.__pending.length];
    )JS");
    ASSERT_TRUE(searched) << searched.error();
    EXPECT_EQ(*searched, json::array({"55.9533°", "-3.1883°", false, 1}));
    auto searches = services.search().requests();
    // An ASSERT, because the lines below index the first request and follow the iterators from
    // find() without checking them.
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].path, "/search");
    EXPECT_EQ(searches[0].params.find("format")->second, "json");
    EXPECT_EQ(searches[0].params.find("q")->second, "Edinburgh Castle");
    EXPECT_FALSE(has_header(searches[0], "X-Quilm-Tiles"));
    EXPECT_NE(header(searches[0], "User-Agent").find("QuilmTelemetryPro/"), std::string::npos)
        << header(searches[0], "User-Agent");

    // Two searches 500 ms apart reach the service once. On a loaded machine the page's timer
    // may fire late; a pair that ended up a second or more apart is tried again.
    bool paired = false;
    // Each round first waits 1100 ms, so the previous search lies more than a second back and
    // cannot be what holds up "Leith". The gap is taken just before the second call.
    for (int attempt = 0; attempt < 10 && !paired; ++attempt) {
        const auto asked_before = services.search().requests().size();
        auto twice = app.run(R"JS(
          const map = await import('/js/map/index.js');
          await new Promise((r) => setTimeout(r, 1100));
          document.getElementById('geo-search').value = 'Leith';
          const started = Date.now();
          const first = map.searchPlace();
          await new Promise((r) => setTimeout(r, 500));
          document.getElementById('geo-search').value = 'Portobello';
          const gap = Date.now() - started;
          await Promise.all([first, map.searchPlace()]);
          return gap;
        )JS");
        ASSERT_TRUE(twice) << twice.error();
        // Decided before the count is looked at: with a second or more between them both searches
        // may rightly reach the service, so such a round proves nothing and paired stays false.
        if (twice->get<int>() >= 1000) continue;
        paired = true;
        auto asked = services.search().requests();
        // Of the pair it is the first that goes out. "Portobello" came inside the second and must
        // not add a request.
        ASSERT_EQ(asked.size(), asked_before + 1) << "gap " << *twice << " ms";
        EXPECT_EQ(asked.back().params.find("q")->second, "Leith");
    }
    EXPECT_TRUE(paired) << "no two searches less than a second apart";

    // The reverse look-up for reports: place text from the answer, never markup.
    auto place = app.run(R"JS(
      const map = await import('/js/map/index.js');
      return await map.reverseGeocode(55.95, -3.19);
    )JS");
    ASSERT_TRUE(place) << place.error();
    // The village and the country are joined with a comma, and the markup comes back character for
    // character.
    EXPECT_EQ(*place, "<img src=x onerror=\"window.__xss=1\">, Scotland");
    EXPECT_FALSE(has_header(services.search().requests().back(), "X-Quilm-Tiles"));

    // An override in page storage with an empty token and a trailing "/": tiles from that
    // address, without the header.
    const std::size_t before = services.tile_gets().size();
    auto route = app.run(std::string(kAddContainer), json::array({"session-route-map", 440, 20, 500, 360}));
    ASSERT_TRUE(route) << route.error();
    auto overridden = app.run(R"JS(
      localStorage.setItem('quilm.tileEndpoint', JSON.stringify({ url: args[0] + '/mirror/', token: '' }));
      const map = await import('/js/map/index.js');
      return Boolean(map.initRouteMap('session-route-map'));
    )JS",
                              json::array({services.tiles().base_url()}));
    ASSERT_TRUE(overridden) << overridden.error();
    ASSERT_EQ(*overridden, true);
    ASSERT_TRUE(wait_until([&] {
        auto gets = services.tile_gets();
        return std::any_of(gets.begin() + long(before), gets.end(), [](auto& r) { return r.path.starts_with("/mirror/"); });
    })) << "the override was not used";
    // Admits a single slash between mirror and planet, so an override whose trailing slash was
    // kept would fail here.
    const std::regex mirror_path(R"(/mirror/planet/\d+/\d+/\d+\.mvt)");
    auto gets = services.tile_gets();
    for (auto it = gets.begin() + long(before); it != gets.end(); ++it) {
        if (!it->path.starts_with("/mirror/")) continue;
        EXPECT_TRUE(std::regex_match(it->path, mirror_path)) << it->path;
        EXPECT_FALSE(has_header(*it, "X-Quilm-Tiles")) << it->path;
    }
    (void)app.run("localStorage.removeItem('quilm.tileEndpoint'); return true;");
}

TEST(UiMap, EmptyTokenSendsNoHeaderAndThePolicyAdmitsOnlyTheServices) {
    Services services;
    // It has the same certificate as the stubs and sends the CORS header as well, so neither TLS
    // nor CORS can explain a failed fetch. What is left is the page's own policy, which the
    // violation event then confirms.
    fakes::HttpServer other((services.dir() / "cert.pem").string(), (services.dir() / "key.pem").string());
    other.server().Get(R"(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        other.record(req);
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_content("[]", "application/json");
    });
    other.start();
    auto launched = start_app(services.env(""));
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    auto up = app.enter_dashboard();
    ASSERT_TRUE(up) << up.error();
    ASSERT_TRUE(wait_until([&] { return !services.tile_gets().empty(); })) << "no tile request reached the stub";
    // has_header() rather than a comparison with the empty string, because a header sent with an
    // empty value must fail as well.
    for (const auto& request : services.tile_gets()) EXPECT_FALSE(has_header(request, "X-Quilm-Tiles")) << request.path;

    // Another loopback origin with the same certificate is outside the policy.
    auto refused = app.run(R"JS(
      const violations = [];
      document.addEventListener('securitypolicyviolation', (event) => violations.push(event.violatedDirective));
      let outcome = 'fetched';
      try {
        await fetch(args[0] + '/anything');
      } catch (error) {
        outcome = 'refused';
      }
      for (let i = 0; i < 40 && !violations.length; i += 1) await new Promise((r) => setTimeout(r, 50));
      return [outcome, violations[0] ?? null];
    )JS",
                           json::array({other.base_url()}));
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_EQ(*refused, json::array({"refused", "connect-src"}));
    // The counterpart to the refusal: the same kind of fetch to a configured service has to
    // succeed, otherwise a policy that blocks everything would pass this test.
    auto allowed = app.run("return (await fetch(args[0] + '/search?format=json&q=x')).ok;", json::array({services.search().base_url()}));
    ASSERT_TRUE(allowed) << allowed.error();
    EXPECT_EQ(*allowed, true);
    // Leaves time for a request still on its way to be recorded, so the empty list means that
    // nothing was sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(other.requests().empty());
}

TEST(UiMap, RouteDrawingLegendAndRouteImage) {
    Services services;
    auto launched = start_app(services.env());
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    auto up = app.enter_dashboard();
    ASSERT_TRUE(up) << up.error();

    auto box = app.run(std::string(kAddContainer), json::array({"session-route-map", 300, 40, 700, 460}));
    ASSERT_TRUE(box) << box.error();
    // The returned object is filled in the order written, and the order matters: paths is counted
    // on the full route, onePaths only after the single-sample drawing has replaced it. The zoom
    // may change with an animation, so oneZoom polls for up to 5 s. The last call draws the full
    // route again, which the highlight step below needs.
    auto drawn = app.run(R"JS(
      const map = await import('/js/map/index.js');
      const legend = document.createElement('div');
      legend.id = 'route-color-legend';
      legend.style.cssText = 'position:fixed;left:300px;top:510px;width:700px;z-index:3000;background:var(--color-bg-elevated);padding:8px';
      document.body.append(legend);
      const leaflet = map.initRouteMap('session-route-map');
      const drew = map.drawSessionRoute(args[0], 'performance');
      map.renderRouteLegend('latency');
      const root = document.getElementById('session-route-map');
      return {
        drew,
        paths: root.querySelectorAll('path.leaflet-interactive').length,
        zoom: leaflet.getZoom(),
        legend: [...legend.querySelectorAll('.route-legend-label')].map((el) => el.textContent),
        one: map.drawSessionRoute([args[0][0]]),
        oneZoom: await (async () => {
          for (let i = 0; i < 100 && leaflet.getZoom() !== 15; i += 1) await new Promise((r) => setTimeout(r, 50));
          return leaflet.getZoom();
        })(),
        onePaths: root.querySelectorAll('path.leaflet-interactive').length,
        none: map.drawSessionRoute([{ timestamp: 1 }]),
        again: map.drawSessionRoute(args[0], 'latency'),
      };
    )JS",
                         json::array({route_points()}));
    ASSERT_TRUE(drawn) << drawn.error();
    const auto& r = *drawn;
    EXPECT_EQ(r["drew"], true);
    // First run: casing + 5 segments; second run: casing + 1 segment. Markers: reconnect,
    // disconnect, start, end.
    EXPECT_EQ(r["paths"], 6 + 2 + 4) << r.dump();
    EXPECT_LE(r["zoom"].get<int>(), 16);
    EXPECT_EQ(r["legend"], json::array({"Excellent", "Good", "Degraded", "Poor"}));
    EXPECT_EQ(r["one"], true);
    EXPECT_EQ(r["oneZoom"], 15);
    EXPECT_EQ(r["onePaths"], 1) << "one sample: only the start marker";
    // The sample passed there has a timestamp but no position, so there is nothing to draw.
    EXPECT_EQ(r["none"], false);
    EXPECT_EQ(r["again"], true);

    // A highlight dims the route, clearing it gives every line, casing included, 0.8.
    auto highlight = app.run(R"JS(
      const map = await import('/js/map/index.js');
      map.highlightRouteRange(args[0][1].timestamp, args[0][3].timestamp);
      const root = document.getElementById('session-route-map');
      const cyan = [...root.querySelectorAll('path.leaflet-interactive')].filter((p) => p.getAttribute('stroke') === '#22d3ee').length;
      map.clearRouteHighlight();
      const strokes = [...root.querySelectorAll('path.leaflet-interactive')]
        .filter((p) => p.getAttribute('fill') === 'none')
        .map((p) => p.getAttribute('stroke-opacity'));
      return { cyan, strokes };
    )JS",
                             json::array({route_points()}));
    ASSERT_TRUE(highlight) << highlight.error();
    EXPECT_EQ((*highlight)["cyan"], 1);
    // Only paths without a fill are lines: 6 in the first run and 2 in the second, casings
    // included. The four markers are left out by the filter.
    EXPECT_EQ((*highlight)["strokes"].size(), 8u);
    for (const auto& opacity : (*highlight)["strokes"]) EXPECT_EQ(opacity, "0.8");
    // Runs only when the variable is set, and nothing later depends on it. The maps it adds stay
    // on the page, which is why the image checks below compare the number of maps before and after
    // instead of expecting a fixed total.
    if (std::getenv("QUILM_SHOT_DIR")) {
        // Every map on screen at once for a person to look at: the route with its legend, the
        // position picker with a pending position and the location dialog's map after a fix.
        auto scene = app.run(R"JS(
          const add = (id, css) => {
            const box = document.createElement('div');
            box.id = id;
            box.style.cssText = `position:fixed;z-index:3000;${css}`;
            document.body.append(box);
            return box;
          };
          document.getElementById('session-route-map').style.cssText = 'position:fixed;left:220px;top:60px;width:520px;height:330px;z-index:3000';
          document.getElementById('route-color-legend').style.cssText = 'position:fixed;left:220px;top:400px;width:504px;z-index:3000;background:var(--color-bg-elevated);padding:8px';
          add('geo-map', 'left:760px;top:60px;width:480px;height:300px');
          for (const id of ['geo-saved-lat', 'geo-saved-lon', 'geo-save-location']) add(id, 'display:none');
          add('location-modal-map', 'left:760px;top:380px;width:480px;height:300px');
          const map = await import('/js/map/index.js');
          const { eventBus } = await import('/js/core/event-bus.js');
          map.invalidateRouteMapSize();
          map.initPositionPicker();
          map.setPendingPosition(55.953, -3.188);
          eventBus.emit('gps:update', { lat: 55.9533, lon: -3.1883, accuracy: 35, source: 'serial' });
          map.buildLocationDialogMap();
          map.showLocationDialogMap();
          await new Promise((r) => setTimeout(r, 1500));
          return true;
        )JS");
        EXPECT_TRUE(scene) << scene.error();
        app.keep_screenshots("map-all");
    }

    // The route image from tiles, and from the plain drawing when the tiles do not come in time.
    auto image = app.run(R"JS(
      const map = await import('/js/map/index.js');
      const maps = () => document.querySelectorAll('.leaflet-container').length;
      const before = maps();
      const png = await map.captureRouteMapImage(args[0], []);
      // Pixels of the light basemap's land and water: the tiles are in the image.
      const img = new Image();
      img.src = png;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0);
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const count = { land: 0, water: 0 };
      for (let i = 0; i < data.length; i += 4) {
        const rgb = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        if (rgb === 0xe2dfda) count.land += 1;
        else if (rgb === 0x80deea) count.water += 1;
      }
      return { head: png.slice(0, 22), width: img.naturalWidth, height: img.naturalHeight, ...count, leftovers: maps() - before };
    )JS",
                         json::array({route_points()}));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ((*image)["head"], "data:image/png;base64,");
    EXPECT_EQ((*image)["width"], 1200);
    EXPECT_EQ((*image)["height"], 800);
    // The image has 1200 × 800 = 960,000 pixels, so each colour needs a little over one per cent
    // of them. Only exact colour matches count; blended edge pixels are ignored.
    EXPECT_GT((*image)["land"].get<int>(), 10000) << image->dump();
    EXPECT_GT((*image)["water"].get<int>(), 10000) << image->dump();
    EXPECT_EQ((*image)["leftovers"], 0) << "the off-screen map is gone";

    // The held tiles are asked for under /slow, an address not used before, so the browser cannot
    // answer from tiles it fetched earlier. The stub's pattern accepts any path ending in .mvt, so
    // these requests reach the waiting handler.
    services.hold_tiles(true);
    auto fallback = app.run(R"JS(
      localStorage.setItem('quilm.tileEndpoint', JSON.stringify({ url: args[1] + '/slow', token: '' }));
      const map = await import('/js/map/index.js');
      const maps = () => document.querySelectorAll('.leaflet-container').length;
      const before = maps();
      const started = Date.now();
      const png = await map.captureRouteMapImage(args[0], [], 600, 400);
      localStorage.removeItem('quilm.tileEndpoint');
      const img = new Image();
      if (png) { img.src = png; await img.decode(); }
      return { ms: Date.now() - started, width: img.naturalWidth, height: img.naturalHeight,
               leftovers: maps() - before };
    )JS",
                            json::array({route_points(), services.tiles().base_url()}));
    // Released before the ASSERT below, which may leave the test early. Handlers still in their
    // loop would otherwise never return.
    services.hold_tiles(false);
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_GE((*fallback)["ms"].get<int>(), 10000) << "the tiles had 10 s";
    // If the capture gave no image at all, the script's Image would stay empty with width 0, so
    // this check covers that case as well.
    EXPECT_EQ((*fallback)["width"], 600) << "the plain drawing stands in";
    EXPECT_EQ((*fallback)["height"], 400);
    EXPECT_EQ((*fallback)["leftovers"], 0) << "the abandoned off-screen map is removed";
}

TEST(UiMap, MarkerDialogAddsEditsAndRedrawsTheSessionBar) {
    Services services;
    auto launched = start_app(services.env());
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    auto up = app.enter_dashboard();
    ASSERT_TRUE(up) << up.error();

    auto bar = app.wait_for("document.querySelectorAll('#session-bar .session-bar-marker').length", 20000);
    ASSERT_TRUE(bar) << bar.error();
    EXPECT_EQ(*bar, 10) << "the bar shows the ten default kinds";

    // The list is filled some time after the dialog opens, so the script waits up to 10 s for its
    // first row before reading the title and the count.
    auto opened = app.run(R"JS(
      (await import('/js/features/markers/marker-settings.js')).openMarkerSettings();
      for (let i = 0; i < 200 && !document.querySelector('#markers-settings-list li'); i += 1) await new Promise((r) => setTimeout(r, 50));
      return [document.getElementById('markers-settings-modal-title')?.textContent,
              document.getElementById('markers-settings-count')?.textContent,
              document.querySelectorAll('#markers-settings-list li').length];
    )JS");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, json::array({"Configure Markers", "10", 10}));

    // Adds a kind through the form and returns the text of the message box, or null when the kind
    // was saved. The wait ends on either outcome: a box means a refusal, a hidden form means
    // success. Any box is then closed so that it cannot be taken for the answer to the next call.
    auto add = [&](const std::string& label, const std::string& colour) {
        return app.run(R"JS(
          document.getElementById('btn-markers-add').click();
          document.getElementById('markers-settings-form-label').value = args[0];
          document.querySelector(`#markers-settings-form-colors [data-colour="${args[1]}"]`)?.click();
          document.getElementById('markers-settings-form-save').click();
          for (let i = 0; i < 100; i += 1) {
            if (document.querySelector('.dialog-overlay') || document.getElementById('markers-settings-form').hidden) break;
            await new Promise((r) => setTimeout(r, 50));
          }
          const alert = document.querySelector('.dialog-overlay .dialog-message')?.textContent ?? null;
          document.querySelector('.dialog-overlay .dialog-button')?.click();
          return alert;
        )JS",
                       json::array({label, colour}));
    };
    auto added = add("My Spot!", "teal");
    ASSERT_TRUE(added) << added.error();
    EXPECT_TRUE(added->is_null()) << added->dump();
    app.keep_screenshots("map-markers-form",
                     "document.querySelector('#markers-settings-list li[data-marker-id=\"my-spot\"] .markers-row-edit').click();");
    (void)app.run("document.getElementById('markers-settings-form-cancel').click(); return true;");

    auto state = app.run(R"JS(
      const config = await import('/js/core/config.js');
      const kinds = await config.getMarkerTypes();
      const mine = kinds.find((k) => k.id === 'my-spot');
      const buttons = [...document.querySelectorAll('#session-bar .session-bar-marker')];
      const last = buttons[buttons.length - 1];
      return { mine, count: document.getElementById('markers-settings-count').textContent,
               bar: buttons.length, lastText: last?.textContent, lastColour: last?.style.color };
    )JS");
    ASSERT_TRUE(state) << state.error();
    // The id is derived from the label: lower case, a hyphen for the space and no exclamation
    // mark. Later steps find the row by this id.
    EXPECT_EQ((*state)["mine"], json({{"label", "My Spot!"}, {"color", "teal"}, {"id", "my-spot"}}));
    EXPECT_EQ((*state)["count"], "11");
    EXPECT_EQ((*state)["bar"], 11);
    EXPECT_EQ((*state)["lastText"], "My Spot!");
    // The browser reports a computed-looking rgb() form for the inline colour, so the name "teal"
    // has to be compared through its red, green and blue values.
    EXPECT_EQ((*state)["lastColour"], "rgb(20, 184, 166)");

    // The label differs from the default kind only in its capital letter, yet its id becomes
    // "note" too, and ids must be unique. The label of spaces after it counts as empty.
    auto taken = add("Note", "cyan");
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(*taken, "Marker with ID \"note\" already exists");
    auto empty = add("   ", "cyan");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, "Please enter a marker label");

    // Outside text stays text, in the dialog and on the bar.
    auto hostile = add("<img src=x onerror=\"window.__xss=1\">", "red");
    ASSERT_TRUE(hostile) << hostile.error();
    // The 200 ms let the bar redraw after the save. Parsed markup would show up in two ways: an
    // img element in the list or the bar, and window.__xss set by its error handler.
    auto shown = app.run(R"JS(
      await new Promise((r) => setTimeout(r, 200));
      const rows = [...document.querySelectorAll('#markers-settings-list .markers-row-label')].map((el) => el.textContent);
      const bar = [...document.querySelectorAll('#session-bar .session-bar-marker')].map((el) => el.textContent);
      return { row: rows[rows.length - 1], bar: bar[bar.length - 1], xss: window.__xss ?? null,
               imgs: document.querySelectorAll('#markers-settings-list img, #session-bar img').length };
    )JS");
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ((*shown)["row"], "<img src=x onerror=\"window.__xss=1\">");
    EXPECT_EQ((*shown)["bar"], "<img src=x onerror=\"window.__xss=1\">");
    EXPECT_TRUE((*shown)["xss"].is_null());
    EXPECT_EQ((*shown)["imgs"], 0);

    // Editing the default "Obstruction" unchanged drops its translation key; deleting asks first.
    auto edited = app.run(R"JS(
      const row = document.querySelector('#markers-settings-list li[data-marker-id="obstruction"]');
      row.querySelector('.markers-row-edit').click();
      const title = document.getElementById('markers-settings-form-title').textContent;
      const label = document.getElementById('markers-settings-form-label').value;
      document.getElementById('markers-settings-form-save').click();
      for (let i = 0; i < 100 && !document.getElementById('markers-settings-form').hidden; i += 1) await new Promise((r) => setTimeout(r, 50));
      const config = await import('/js/core/config.js');
      const kind = (await config.getMarkerTypes()).find((k) => k.id === 'obstruction');
      document.querySelector('#markers-settings-list li[data-marker-id="my-spot"] .markers-row-delete').click();
      for (let i = 0; i < 100 && !document.querySelector('.dialog-overlay'); i += 1) await new Promise((r) => setTimeout(r, 50));
      const question = document.querySelector('.dialog-overlay .dialog-message')?.textContent;
      document.querySelector('.dialog-overlay .dialog-confirm').click();
      for (let i = 0; i < 100 && document.querySelector('li[data-marker-id="my-spot"]'); i += 1) await new Promise((r) => setTimeout(r, 50));
      return { title, label, hasKey: 'labelKey' in kind, question,
               gone: !document.querySelector('li[data-marker-id="my-spot"]'),
               bar: [...document.querySelectorAll('#session-bar .session-bar-marker')].some((b) => b.textContent === 'My Spot!') };
    )JS");
    ASSERT_TRUE(edited) << edited.error();
    EXPECT_EQ((*edited)["title"], "Edit Marker");
    EXPECT_EQ((*edited)["label"], "Obstruction");
    EXPECT_EQ((*edited)["hasKey"], false);
    EXPECT_EQ((*edited)["question"], "\"My Spot!\"\n\nThis cannot be undone.");
    EXPECT_EQ((*edited)["gone"], true);
    EXPECT_EQ((*edited)["bar"], false);

    // Reset restores the ten defaults, and the file holds them.
    auto reset = app.run(R"JS(
      document.getElementById('btn-markers-reset').click();
      for (let i = 0; i < 100 && !document.querySelector('.dialog-overlay'); i += 1) await new Promise((r) => setTimeout(r, 50));
      document.querySelector('.dialog-overlay .dialog-confirm').click();
      for (let i = 0; i < 100 && document.getElementById('markers-settings-count').textContent !== '10'; i += 1) await new Promise((r) => setTimeout(r, 50));
      document.getElementById('markers-settings-close').click();
      return [document.getElementById('markers-settings-count').textContent,
              document.getElementById('markers-settings-modal').hidden,
              document.querySelectorAll('#session-bar .session-bar-marker').length];
    )JS");
    ASSERT_TRUE(reset) << reset.error();
    EXPECT_EQ(*reset, json::array({"10", true, 10}));
    std::ifstream file(app.data_dir() / "config.json");
    // This parse throws on malformed content, so a damaged file fails the test here and not as a
    // wrong count below.
    auto saved = json::parse(file);
    EXPECT_EQ(saved["markers"].size(), 10u);
}
