/*
 * Checks the card's placement arithmetic, the commands that read and write its stored state, what
 * hiding it does, and the task that looks up the public address. The geometry test only passes
 * numbers in, while the others go through collector::glance_state(), one object for the whole
 * process, so the fixture resets fields of it before each of them. Commands are called by name
 * with a JSON payload, and their effect is read back from that object or from the
 * get_glance_snapshot answer. The address test points the service at a local HTTP server and
 * changes its answer between runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "collector/glance.hpp"
#include "fakes/http_server.hpp"
#include "platform/runtime.hpp"
#include "platform/service_urls.hpp"
#include "shell/glance_card.hpp"
#include "shell/glance_public_ip.hpp"
#include "support/test_support.hpp"

using testsupport::call_command;

namespace {

class GlanceCard : public ::testing::Test {
protected:
    void SetUp() override {
        platform::mark_main_thread();  // commands run on the main thread
        auto& g = collector::glance_state();
        // These values outlive a test, so without the reset the null snapshot expected below would
        // depend on which tests ran before. The online flag is not reset here, so a test that sets
        // it has to put it back.
        g.glance_events = false;
        g.terminal_name.set(std::nullopt);
        g.session_name.set(std::nullopt);
        g.public_ip.set(std::nullopt);
        g.state.set(std::nullopt);
        g.strings.set({});
        g.points.write([](auto& r) { r.clear(); return 0; });
        g.glance_hidden_at.set(std::nullopt);
    }
};

// The work area starts at the monitor's own corner, so only the heights can differ: wh 600 with mh
// 640 leaves a strip 40 high below the work area.
platform::Monitor monitor(double wx, double wy, double ww, double wh, double scale, double mh) {
    platform::Monitor m;
    m.position = {wx, wy};
    m.size = {ww, mh};
    m.work_position = {wx, wy};
    m.work_size = {ww, wh};
    m.scale_factor = scale;
    return m;
}

}  // namespace

TEST(GlanceCardGeometry, HeightClampAndPlacement) {
    const double inf = std::numeric_limits<double>::infinity();
    // Results stay within 380 to 720. Input that is not finite falls back to 380, even positive
    // infinity, which a plain min/max clamp would turn into 720.
    struct H { double in, out; } heights[] = {
        {100, 380}, {900, 720}, {std::nan(""), 380}, {inf, 380}, {-inf, 380}, {512.5, 512.5}, {380, 380}, {720, 720}};
    for (auto h : heights) EXPECT_EQ(shell::clamp_glance_height(h.in), h.out) << h.in;

    const collector::TrayAnchor top{600, 0, 24, 24};
    const collector::TrayAnchor bottom{600, 580, 24, 24};
    struct P {
        platform::Monitor m;
        double w, h;
        std::optional<collector::TrayAnchor> anchor;
        double x, y;
    } cases[] = {
        {monitor(0, 0, 800, 600, 1, 600), 320, 400, std::nullopt, 468, 200},   // bottom right
        {monitor(0, 0, 800, 600, 1, 640), 320, 400, top, 468, 0},              // tray at the top
        {monitor(0, 0, 800, 600, 1, 600), 320, 400, bottom, 468, 200},         // tray at the bottom
        {monitor(0, 0, 1600, 1200, 2, 1200), 640, 800, std::nullopt, 936, 400}, // margin 24 at scale 2
        {monitor(0, 0, 600, 600, 1, 600), 700, 400, std::nullopt, 12, 200},    // wider than the work area
        {monitor(0, 30, 800, 300, 1, 330), 320, 400, std::nullopt, 468, 30},   // taller: aligned to the top
        {monitor(1920, 0, 800, 600, 1, 600), 320.4, 400.6, std::nullopt, 2388, 199},  // rounded
    };
    for (const auto& c : cases) {
        // In the first case x is 800 - 320 - 12 = 468 and y is 600 - 400 = 200, so a margin is
        // kept at the side but not at the bottom. In the last, 1920 + 800 - 320.4 - 12 = 2387.6
        // rounds to 2388 and 600 - 400.6 = 199.4 to 199.
        auto p = shell::glance_card_xy(c.m, c.w, c.h, c.anchor);
        EXPECT_EQ(p.x, c.x) << c.m.work_position.x << " " << c.w;
        EXPECT_EQ(p.y, c.y) << c.m.work_position.y << " " << c.h;
    }
}

TEST_F(GlanceCard, SnapshotIsAnObjectWithStoredValues) {
    auto empty = call_command("get_glance_snapshot");
    ASSERT_TRUE(empty) << empty.error();
    ASSERT_TRUE(empty->is_object()) << empty->dump();
    // Values that are not set must be present as null, not left out. Comparing parsed objects
    // ignores the order of the keys.
    EXPECT_EQ(*empty, nlohmann::json::parse(
                          R"({"dark":null,"online":false,"collecting":false,"state":null,"terminalName":null,)"
                          R"("sessionName":null,"publicIp":null,"strings":{},"latencyGoodMs":60.0,"latencyPoorMs":150.0,"points":[]})"));

    auto& g = collector::glance_state();
    g.online = true;
    g.state.set("Connected");
    g.public_ip.set("203.0.113.9");
    collector::GlancePoint p;
    p.t = 5;
    p.online = true;
    p.download = 1.5;
    collector::push_glance_point(p);
    ASSERT_TRUE(call_command("set_glance_identity", {{"terminalName", "  Dish  "}}));
    // The tab and the ideographic space U+3000 count as blank too, so nothing is left of this
    // name.
    ASSERT_TRUE(call_command("set_glance_session", {{"sessionName", " \t\u3000"}}));
    ASSERT_TRUE(call_command("set_glance_strings", {{"strings", {{"online", "En ligne"}, {"quit", "Quitter"}}}}));
    auto snap = call_command("get_glance_snapshot");
    ASSERT_TRUE(snap) << snap.error();
    ASSERT_TRUE(snap->is_object()) << snap->dump();
    const nlohmann::json& j = *snap;
    std::vector<std::string> keys;
    // nlohmann::json iterates object keys in sorted order, so the expected list is alphabetical
    // whatever order the answer was built in.
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"collecting", "dark", "latencyGoodMs", "latencyPoorMs", "online",
                                              "points", "publicIp", "sessionName", "state", "strings", "terminalName"}));
    EXPECT_EQ(j["online"], true);
    EXPECT_EQ(j["state"], "Connected");
    EXPECT_EQ(j["terminalName"], "  Dish  ") << "kept with its blanks";
    EXPECT_TRUE(j["sessionName"].is_null()) << "blank names store none";
    EXPECT_EQ(j["publicIp"], "203.0.113.9");
    EXPECT_EQ(j["strings"], (nlohmann::json{{"online", "En ligne"}, {"quit", "Quitter"}}));
    // The writer appends to its argument, so the text has to start empty. The brackets then make
    // the array of one point that is left after SetUp cleared the ring.
    std::string point;
    collector::write_glance_point_json(p, point);
    EXPECT_EQ(j["points"], nlohmann::json::parse("[" + point + "]"));
    g.online = false;
}

TEST_F(GlanceCard, WrongArgumentTypesChangeNothing) {
    ASSERT_TRUE(call_command("set_glance_identity", {{"terminalName", "Dish"}}));
    ASSERT_TRUE(call_command("set_glance_strings", {{"strings", {{"a", "b"}}}}));
    struct Case { const char* command; nlohmann::json payload; } cases[] = {
        {"set_glance_identity", {{"terminalName", 5}}},
        {"set_glance_strings", {{"strings", {{"a", 1}}}}},
        {"set_glance_strings", {{"strings", "x"}}},
        {"set_glance_events", {{"enabled", "yes"}}},
        {"glance_fit", {{"height", "tall"}}},
    };
    // Each payload has the right key with a value of the wrong type. The command must fail while
    // decoding it, before anything is stored; the values set above are compared afterwards to show
    // that.
    for (const auto& c : cases) EXPECT_FALSE(call_command(c.command, c.payload)) << c.command << c.payload;
    EXPECT_EQ(call_command("set_glance_strings", {{"strings", "x"}}).error(),
              "invalid args `strings` for command `set_glance_strings`: invalid type: string \"x\", expected a map");
    auto& g = collector::glance_state();
    EXPECT_EQ(g.terminal_name.get(), "Dish");
    EXPECT_EQ(g.strings.get(), (std::map<std::string, std::string>{{"a", "b"}}));
    EXPECT_FALSE(g.glance_events.load());

    // Null is a valid argument here and clears the name, unlike the number 5 above, which is
    // refused.
    ASSERT_TRUE(call_command("set_glance_identity", {{"terminalName", nullptr}}));
    EXPECT_EQ(g.terminal_name.get(), std::nullopt);
    ASSERT_TRUE(call_command("set_glance_events", {{"enabled", true}}));
    EXPECT_TRUE(g.glance_events.load());
}

TEST_F(GlanceCard, HideWithoutWindowStopsEventsAndStampsTheTime) {
    auto& g = collector::glance_state();
    g.glance_events = true;
    const auto before = std::chrono::steady_clock::now();
    shell::hide_glance_window();
    EXPECT_FALSE(g.glance_events.load());
    auto stamp = g.glance_hidden_at.get();
    ASSERT_TRUE(stamp);
    EXPECT_GE(*stamp, before);
    shell::glance_idle_teardown();  // no window: nothing to do, nothing breaks
    shell::place_glance_card(500);
    // Neither call may move the stamp: it still tells when the card was hidden.
    EXPECT_EQ(g.glance_hidden_at.get(), stamp);
}

TEST_F(GlanceCard, PublicIpTaskStoresAddressOrBackdatesTheRetry) {
    fakes::HttpServer http;
    // The handler captures status and body by reference, so assigning to them changes the next
    // answer without a restart. They are only changed while no lookup is running.
    int status = 200;
    std::string body = R"({"ip":"198.51.100.7","country":"NZ"})";
    http.server().Get("/json", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    });
    http.start();
    platform::set_service_url(platform::Service::public_ip, http.base_url());
    auto& g = collector::glance_state();

    // The caller raises the flag and the task lowers it, after a failure as well as after a
    // success.
    g.public_ip_in_flight = true;
    g.public_ip_checked_at.set(std::nullopt);
    shell::glance_public_ip_task();
    EXPECT_EQ(g.public_ip.get(), "198.51.100.7");
    EXPECT_FALSE(g.public_ip_in_flight.load());
    // A success leaves the check time as the caller set it; only the failure below writes one.
    EXPECT_EQ(g.public_ip_checked_at.get(), std::nullopt);

    status = 500;
    g.public_ip_in_flight = true;
    const auto before = std::chrono::steady_clock::now();
    shell::glance_public_ip_task();
    const auto after = std::chrono::steady_clock::now();
    EXPECT_EQ(g.public_ip.get(), "198.51.100.7") << "a failure keeps the last address";
    EXPECT_FALSE(g.public_ip_in_flight.load());
    auto stamp = g.public_ip_checked_at.get();
    ASSERT_TRUE(stamp);
    // The exact moment inside the task is unknown, so the stamp is held between two clock
    // readings, both moved back by 840 seconds.
    EXPECT_GE(*stamp, before - std::chrono::seconds(840));
    EXPECT_LE(*stamp, after - std::chrono::seconds(840));

    // Through the runtime: a service answer without an address is stored as the dash.
    status = 200;
    body = R"({"country":"NZ"})";
    g.public_ip_in_flight = true;
    shell::start_glance_public_ip_task();
    // Polls for at most about 10 seconds (1000 times 10 ms), so a lookup that hangs fails the next
    // check instead of blocking the run. The address must be stored before the flag drops, as it
    // is read right after.
    for (int i = 0; i < 1000 && g.public_ip_in_flight.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(g.public_ip_in_flight.load());
    EXPECT_EQ(g.public_ip.get(), "—");
}
