// The collection loop end to end: a real gRPC dish and router on loopback, a real database
// file, real pings of 127.0.0.1, and the virtual clock held at exact points of the schedule.
// A ping that hangs runs in a network namespace of the test's own, where the name server never
// answers.
//
// In order: the fixture; storing, flushing and the history seed; flush-now, ping-now and
// ping rows; the five-minute roll-up; hung pings (in a network namespace); interface events;
// a new terminal, going offline, firmware, the router's back-off and speed tests; the
// obstruction capture, the automatic session and weather snapshots; stop and start; the
// dish's location requests.
#include <gtest/gtest.h>
#include <grpcpp/channel.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "collector/alerts.hpp"
#include "collector/clock.hpp"
#include "collector/control.hpp"
#include "collector/glance.hpp"
#include "collector/state.hpp"
#include "device/endpoints.hpp"
#include "fakes/device_server.hpp"
#include "fakes/dns_netns.hpp"
#include "fakes/http_server.hpp"
#include "platform/service_urls.hpp"
#include "position/latest_fix.hpp"
#include "store/database.hpp"
#include "store/sessions.hpp"
#include "support/test_support.hpp"

using namespace collector;
using namespace std::chrono_literals;
using fakes::Behaviour;
using fakes::DeviceServer;
using fakes::FakeDevice;
using nlohmann::json;

namespace {

// 2026-12-14T23:59:50Z: ten virtual seconds before (UTC) midnight.
constexpr std::int64_t T0 = 1'797'292'790'000;

std::string status_json(const std::string& id, const std::string& firmware = "fw-1") {
    json j = {{"apiVersion", "25"},
              {"dishGetStatus",
               {{"deviceInfo", {{"id", id}, {"softwareVersion", firmware}}},
                {"popPingDropRate", 0.25},
                {"popPingLatencyMs", 31.5},
                {"downlinkThroughputBps", 125000000},
                {"uplinkThroughputBps", 9000000},
                {"obstructionStats", {{"fractionObstructed", 0.125}}},
                {"gpsStats", {{"gpsSats", 13}}},
                {"disablementCode", "OKAY"}}}};
    return j.dump();
}

std::string speedtest_json(bool running, const std::string& error = "SPEEDTEST_ERROR_NONE") {
    json j = {{"apiVersion", "25"},
              {"getSpeedtestStatus",
               {{"status",
                 {{"running", running},
                  {"id", 17},
                  {"up", {{"throughputsMbps", {20.5, 22.0}}}},
                  {"down", {{"throughputsMbps", {150.5, 180.25, 175.0}}, {"err", error}}}}}}}};
    return j.dump();
}

struct Emitted {
    std::string label, event, payload;
};

// Lets the loop run until the virtual clock stands at `wall_ms`. A slow build (a sanitizer's)
// only takes longer: this gives up when the loop has not moved the clock for two minutes.
bool hold_reached(std::int64_t wall_ms) {
    collector_clock().hold_at(wall_ms);
    auto seen = collector_clock().wall_ms();
    auto moved = std::chrono::steady_clock::now();
    while (!collector_clock().wait_held(1s)) {
        if (const auto now = collector_clock().wall_ms(); now != seen) {
            seen = now;
            moved = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - moved > 120s) {
            return false;
        }
    }
    return true;
}

class CollectorLoop : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("TZ", "UTC", 1);
        tzset();
        static testsupport::TempDir dir;
        auto r = store::open_database_at(dir.path() / "quilm.db");
        ASSERT_TRUE(r) << (r ? "" : r.error());
    }

    void SetUp() override {
        device_id = testing::UnitTest::GetInstance()->current_test_info()->name();
        dish = std::make_unique<DeviceServer>(FakeDevice::dish);
        router = std::make_unique<DeviceServer>(FakeDevice::router);
        dish->set_behaviour("get_status", Behaviour::answer_json(status_json(device_id)));
        // An empty history buffer: nothing seeded into the store or the glance ring.
        dish->set_behaviour("get_history", Behaviour::answer_json(R"({"apiVersion":"25","dishGetHistory":{"current":"0"}})"));
        device::set_dish_address_override(dish->url());
        device::set_router_address_override(router->url());
        // A minute to connect and answer: the checks count polls in virtual time, and a slow
        // (sanitizer) build must not turn a late loopback connection into failed polls.
        device::set_connect_timeout_secs(60);
        device::set_request_timeout_secs(60);
        device::reset_device_channel(device::dish_endpoint);
        device::reset_device_channel(device::router_endpoint);
        // Connected before the loop starts: a router call has two seconds, which a slow build's
        // first connection may not keep.
        for (auto* endpoint : {&device::dish_endpoint, &device::router_endpoint})
            ASSERT_TRUE(device::device_channel(*endpoint)->channel->WaitForConnected(
                std::chrono::system_clock::now() + std::chrono::seconds(60)));

        auto& st = collector_state();
        st.session_id.set(std::nullopt);
        st.device_id.set("");
        st.ping_targets.set({});
        st.firmware_version.set(std::nullopt);
        st.weather_key.set(std::nullopt);
        position::latest_fix().fix.set({});
        st.manual_position.set({});
        st.obstruction_fraction.set(std::nullopt);
        st.speed_test.set({});
        position::latest_fix().gps_failures.store(0);
        position::latest_fix().dish_gps_off.store(false);
        st.router_absent.store(false);
        st.auto_session.store(false);
        st.ui_events.store(true);
        st.flush_now.store(false);
        st.ping_now.store(false);
        reset_alerts_for_test();
        collector::glance_state().glance_events.store(false);
        collector::glance_state().points.write([](collector::PointRing& ring) { ring.clear(); });

        collector_clock().use_virtual(T0);
        collector_clock().hold_at(T0);  // nothing moves until the test says so
        testing::internal::CaptureStderr();
    }

    void TearDown() override {
        collector_clock().hold_at(std::nullopt);
        if (collector_state().running.load()) stop_collector();
        EXPECT_TRUE(wait_collector_stopped(60s));
        if (!output_taken) (void)testing::internal::GetCapturedStderr();
        collector_clock().use_real();
    }

    base::AppHandle handle() {
        base::AppHandle h;
        h.emit = [this](std::string_view label, std::string_view event, std::string payload) {
            std::lock_guard lock(mutex);
            emitted.push_back({std::string(label), std::string(event), std::move(payload)});
        };
        h.post_to_main = [](std::function<void()>) { return false; };
        h.notify = [](const std::string&, const std::string&) {};
        return h;
    }

    void start(std::uint64_t poll_ms, std::optional<bool> router_absent = {},
               std::optional<bool> auto_session = {}, const std::string& id = "") {
        StartRequest req;
        req.poll_ms = poll_ms;
        req.device_id = id.empty() ? device_id : id;
        req.router_absent = router_absent;
        req.auto_session = auto_session;
        ASSERT_TRUE(start_collector(req, handle()));
    }

    // Lets the loop run until the virtual clock stands at T0 + `offset_ms`.
    void run_to(std::int64_t offset_ms) {
        ASSERT_TRUE(hold_reached(T0 + offset_ms)) << "loop did not reach +" << offset_ms << " ms";
    }

    // Stops the loop and answers everything it wrote to standard error. The stop comes before
    // the clock is let go: the other way round, a free-running clock could reach the next poll
    // before a slow build's stop lands.
    std::string stop() {
        stop_collector();
        collector_clock().hold_at(std::nullopt);
        EXPECT_TRUE(wait_collector_stopped(60s));
        output_taken = true;
        return testing::internal::GetCapturedStderr();
    }

    std::vector<std::string> payloads(const std::string& event) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& e : emitted)
            if (e.event == event) out.push_back(json::parse(e.payload).get<std::string>());
        return out;
    }

    // Waits (bounded) until `n` ping rounds have reported; answers whether they did.
    bool wait_for_rounds(std::size_t n) {
        for (int i = 0; i < 2000 && payloads("collector:ping").size() < n; ++i) std::this_thread::sleep_for(10ms);
        return payloads("collector:ping").size() >= n;
    }

    template <class... Ts>
    static std::int64_t count(const std::string& sql, const Ts&... args) {
        auto c = store::peek_database()->lock();
        auto st = c.prepare(sql);
        EXPECT_TRUE(st) << sql;
        EXPECT_TRUE(st->bind_all(args...));
        auto row = st->step();
        EXPECT_TRUE(row && *row) << sql;
        return *st->col_i64(0);
    }

    std::int64_t samples() const {
        return count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1", device_id);
    }

    std::string device_id;
    std::unique_ptr<DeviceServer> dish, router;
    std::mutex mutex;
    std::vector<Emitted> emitted;
    bool output_taken = false;
};

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(CollectorLoop, PollsStoresFlushesAtTenSecondsAndWritesBuffersAtStop) {
    dish->set_behaviour("get_history", Behaviour{});  // the fixture: three seconds of history
    set_collector_session(std::string("sess-1"));
    collector::glance_state().glance_events.store(true);
    collector::glance_state().public_ip_checked_at.set(std::nullopt);
    std::atomic<int> lookups{0};
    collector::GlanceActions actions;
    actions.start_public_ip_task = [&lookups] {
        ++lookups;
        EXPECT_TRUE(collector::glance_state().public_ip_in_flight.load());
        collector::glance_state().public_ip_in_flight.store(false);  // as the finished task does
    };
    collector::set_glance_actions(actions);
    start(1000);
    run_to(9'900);
    // Only the history seeded at the first poll, before the first flush: its two older seconds.
    // Its newest second is the one the first live sample (T0 + 1 s) holds, with other figures.
    EXPECT_EQ(samples(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1 AND session_id IS NULL AND "
                    "timestamp BETWEEN ?2 AND ?3",
                    device_id, T0 - 1'000, T0),
              2);
    run_to(10'000);
    EXPECT_EQ(samples(), 12);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1 AND timestamp = ?2 AND download = 125",
                    device_id, T0 + 1'000),
              1);
    {
        auto c = store::peek_database()->lock();
        auto st = c.prepare(
            "SELECT MIN(timestamp), MAX(timestamp), MIN(download), MAX(download), MIN(upload), MIN(latency), "
            "MIN(drop_rate), MIN(power), MIN(satellites), MIN(obstruction), MIN(gps_lat), MIN(gps_lon), "
            "MIN(gps_alt), COUNT(*), MIN(session_id) FROM telemetry_samples WHERE device_id = ?1 AND "
            "session_id IS NOT NULL");
        ASSERT_TRUE(st && st->bind_all(device_id));
        ASSERT_TRUE(*st->step());
        EXPECT_EQ(*st->col_i64(0), T0 + 1'000);
        EXPECT_EQ(*st->col_i64(1), T0 + 10'000);
        EXPECT_EQ(*st->col_f64(2), 125.0);
        EXPECT_EQ(*st->col_f64(3), 125.0);
        EXPECT_EQ(*st->col_f64(4), 9.0);
        EXPECT_EQ(*st->col_f64(5), 31.5);
        EXPECT_EQ(*st->col_f64(6), 25.0);
        EXPECT_EQ(*st->col_f64(7), 44.25);  // powerIn at ("current" - 1) mod 3
        EXPECT_EQ(*st->col_i64(8), 13);
        EXPECT_EQ(*st->col_f64(9), 12.5);
        EXPECT_EQ(*st->col_f64(10), 52.5);
        EXPECT_EQ(*st->col_f64(11), 13.25);
        EXPECT_EQ(*st->col_f64(12), 40.0);
        EXPECT_EQ(*st->col_i64(13), 10);
        EXPECT_EQ(*st->col_text(14), "sess-1");
    }
    run_to(13'000);
    std::string out = stop();
    EXPECT_EQ(samples(), 15);  // the stop wrote what the buffer held
    EXPECT_EQ(payloads("collector:dish").size(), 13u);
    EXPECT_EQ(json::parse(payloads("collector:dish")[0])["dishGetStatus"]["deviceInfo"]["id"], device_id);
    EXPECT_EQ(payloads("collector:power").front(), "44.25");
    EXPECT_EQ(payloads("collector:router").size(), 13u);
    EXPECT_EQ(payloads("collector:gps").size(), 13u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM router_metrics WHERE device_id = ?1 AND internet_latency = 35.5", device_id),
              13);

    // The card got each sample; the dish coming online started one public-address lookup.
    collector::set_glance_actions({});
    EXPECT_EQ(lookups.load(), 1);
    EXPECT_TRUE(collector::glance_state().public_ip_checked_at.get().has_value());
    std::vector<std::string> samples_sent;
    {
        std::lock_guard lock(mutex);
        for (const auto& e : emitted)
            if (e.label == "glance" && e.event == "glance:sample") samples_sent.push_back(e.payload);
    }
    ASSERT_EQ(samples_sent.size(), 13u);
    EXPECT_EQ(samples_sent[0], R"({"point":{"t":)" + std::to_string(T0 + 1'000) +
                                   R"(,"online":true,"download":125.0,"upload":9.0,"latency":31.5,"dropRate":25.0,)"
                                   R"("obstruction":12.5,"power":44.25},"state":"ONLINE"})");

    // The seeded history (2 points) and one point per sample, oldest first.
    auto ring = collector::glance_state().points.write([](collector::PointRing& r) { return r.to_vector(); });
    ASSERT_EQ(ring.size(), 15u);
    EXPECT_EQ(ring[1].t, T0);
    EXPECT_EQ(ring[2].t, T0 + 1'000);
    EXPECT_EQ(ring.back().download, 125.0);
    EXPECT_TRUE(collector::glance_state().collecting.load() == false);  // the stop cleared it

    // Requests in poll order; only loopback peers ever saw traffic.
    auto dish_log = dish->requests();
    ASSERT_GE(dish_log.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(dish_log.begin(), dish_log.begin() + 3)),
              (std::vector<std::string>{"get_status", "get_history", "get_location"}));
    EXPECT_EQ(router->request_count("get_status"), 13u);
    EXPECT_EQ(router->request_count("get_speedtest_status"), 2u);  // at 5 s and 10 s
    EXPECT_TRUE(device::device_address(device::dish_endpoint).starts_with("http://127.0.0.1:"));
    EXPECT_TRUE(device::device_address(device::router_endpoint).starts_with("http://127.0.0.1:"));

    EXPECT_NE(out.find("[Collector] Started \u2014 poll 1000ms\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[Collector] Recording to " + device_id + " \u2014 10 sample(s) written\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[Collector] Stop requested\n"), std::string::npos);
    EXPECT_NE(out.find("[Collector] Seeded 2 sample(s) from the dish history buffer (1s of gap)\n"), std::string::npos);
    EXPECT_NE(out.find("[Glance] Seeded 2 sample(s) from the dish history buffer\n"), std::string::npos);
    EXPECT_EQ(occurrences(out, "[Collector] Thread exited\n"), 1u);
}

// A dish that names itself only at the third poll: the history seeded then reaches back over
// the two live samples still in the buffer, whose seconds it must not store a second time.
TEST_F(CollectorLoop, HistorySeedStopsWhereTheBufferedLiveSamplesBegin) {
    dish->set_behaviour("get_history", Behaviour{});  // three seconds, 1 to 3 Mbps
    for (int i = 0; i < 2; ++i) dish->queue_behaviour("get_status", Behaviour::answer_json(status_json("")));
    StartRequest req;
    req.poll_ms = 1000;
    ASSERT_TRUE(start_collector(req, handle()));
    run_to(10'000);
    std::string out = stop();
    std::vector<std::pair<std::int64_t, double>> rows;
    {
        auto c = store::peek_database()->lock();
        auto st = c.prepare("SELECT timestamp, download FROM telemetry_samples WHERE device_id = ?1 ORDER BY timestamp");
        ASSERT_TRUE(st && st->bind_all(device_id));
        while (*st->step()) rows.emplace_back(*st->col_i64(0), *st->col_f64(1));
    }
    ASSERT_EQ(rows.size(), 10u);  // one live sample a second, nothing from the history
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, T0 + 1'000 * static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(rows[i].second, 125.0);
    }
    EXPECT_EQ(out.find("[Collector] Seeded"), std::string::npos) << out;
    // The card's ring was seeded at the first poll: the history up to the second before it.
    auto ring = collector::glance_state().points.write([](collector::PointRing& r) { return r.to_vector(); });
    ASSERT_EQ(ring.size(), 12u);
    for (std::size_t i = 1; i < ring.size(); ++i) EXPECT_GE(ring[i].t - ring[i - 1].t, 1'000) << i;
    EXPECT_EQ(ring[0].t, T0 - 1'000);
    EXPECT_EQ(ring[2].download, 125.0);
}

// The store refuses the flushes (read-only here): the page and the tray are told why, once;
// every failed flush counts the samples it lost; the first flush written clears it all.
TEST_F(CollectorLoop, AStoreThatRefusesFlushesIsReportedUntilOneIsWritten) {
    auto query_only = [](bool on) {
        auto c = store::peek_database()->lock();
        ASSERT_TRUE(c.exec(on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0"));
    };
    auto tray_title = [] { return collector::glance_state().applied_tray_texts.get().title.value_or(""); };
    start(1000);
    run_to(1'000);
    query_only(true);
    run_to(10'000);
    EXPECT_EQ(payloads("collector:store"), std::vector<std::string>{R"({"cause":"readOnly"})"});
    EXPECT_EQ(json::parse(get_collector_status())["storeFault"], "readOnly");
    EXPECT_TRUE(tray_title().starts_with("\u26a0 Not saving  32ms")) << tray_title();
    run_to(20'000);
    EXPECT_EQ(payloads("collector:store").size(), 1u) << "the same cause is told once";
    query_only(false);
    run_to(30'000);
    EXPECT_EQ(payloads("collector:store"), (std::vector<std::string>{R"({"cause":"readOnly"})", R"({"cause":null})"}));
    EXPECT_TRUE(json::parse(get_collector_status())["storeFault"].is_null());
    EXPECT_TRUE(tray_title().starts_with("32ms")) << tray_title();
    std::string out = stop();
    EXPECT_EQ(samples(), 10);  // the ten of the flush at 30 s; the stop had none left
    EXPECT_NE(out.find("[Collector] Telemetry flush failed: Insert sample failed: attempt to write a readonly database "
                       "(10 sample(s) not saved, 10 since the store began failing)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("(10 sample(s) not saved, 20 since the store began failing)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[Collector] Router metrics flush failed: "), std::string::npos) << out;
    EXPECT_NE(out.find("[Collector] The store takes measurements again (20 sample(s) were not saved)\n"),
              std::string::npos)
        << out;
}

TEST_F(CollectorLoop, FlushNowPingNowAndClampedInterval) {
    ASSERT_TRUE(set_collector_ping_targets(
        R"([{"key":"lo","address":"127.0.0.1","service":"loop"},{"key":"bad","address":"-x"}])"));
    collector_ping_now();  // waits in the flag for the first tick
    start(100);            // clamped to 500 ms
    EXPECT_EQ(json::parse(get_collector_status())["pollIntervalMs"], 500);
    run_to(200);
    // The round started at the first tick; let its pings finish while the clock stands.
    ASSERT_TRUE(wait_for_rounds(1));
    auto rounds = payloads("collector:ping");
    ASSERT_EQ(rounds.size(), 1u);
    auto round = json::parse(rounds[0]);
    ASSERT_EQ(round.size(), 2u);
    EXPECT_EQ(round[0]["key"], "lo");
    EXPECT_EQ(round[0]["success"], true);
    EXPECT_TRUE(round[0]["latencyMs"].is_number());
    EXPECT_EQ(round[0]["service"], "loop");
    EXPECT_TRUE(round[0]["location"].is_null());
    EXPECT_EQ(round[0]["timestamp"], T0 + 100);
    EXPECT_EQ(round[1]["success"], false);
    EXPECT_TRUE(round[1]["latencyMs"].is_null());
    EXPECT_EQ(rounds[0].find("\"address\""), 2u);  // keys in byte order

    run_to(2'900);
    EXPECT_EQ(samples(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ping_samples WHERE device_id = ?1", device_id), 2)
        << "a finished round is stored at once";
    collector_flush_now();
    run_to(3'000);
    EXPECT_EQ(samples(), 6);  // every 500 ms up to 3 s, stored at once
    EXPECT_EQ(count("SELECT COUNT(*) FROM ping_samples WHERE device_id = ?1", device_id), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ping_samples WHERE device_id = ?1 AND target_key = 'lo' AND success = 1 "
                    "AND latency_ms > 0 AND timestamp = ?2",
                    device_id, T0 + 100),
              1);
    EXPECT_EQ(count("SELECT MAX(timestamp) - MIN(timestamp) FROM telemetry_samples WHERE device_id = ?1", device_id),
              2'500);
    // The flush restarted the 10 s timer: the next one comes at 13 s, not 10 s.
    run_to(12'900);
    EXPECT_EQ(samples(), 6);
    run_to(13'000);
    EXPECT_EQ(samples(), 26);
    (void)stop();
}

TEST_F(CollectorLoop, PingRowsAreStoredWhenTheRoundEnds) {
    ASSERT_TRUE(set_collector_ping_targets(R"([{"key":"lo","address":"127.0.0.1"}])"));
    collector_ping_now();
    start(5000);
    run_to(100);
    ASSERT_TRUE(wait_for_rounds(1));
    ASSERT_EQ(payloads("collector:ping").size(), 1u);
    run_to(300);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ping_samples WHERE device_id = ?1", device_id), 1)
        << "a finished round waits for nothing";
    (void)stop();
}

// A five-minute roll-up counts every sample of its bucket, also those still in the write buffer
// when it runs: the stored row equals a recount of the raw rows.
TEST_F(CollectorLoop, FiveMinuteRollupEqualsARecountOfItsBucket) {
    constexpr std::int64_t boundary = 1'797'292'800'000;  // a multiple of five minutes
    const std::int64_t begin = boundary + 2'000;
    collector_clock().use_virtual(begin);
    collector_clock().hold_at(begin);
    start(1000);
    // A flush asked for 5 s in puts the ten-second writes out of step with the roll-up: when it
    // runs, 2 s past the next boundary, the last seconds of the closed bucket are still buffered.
    ASSERT_TRUE(hold_reached(begin + 5'000));
    collector_flush_now();
    ASSERT_TRUE(hold_reached(begin + 301'000));
    int buckets = 0;
    {
    auto c = store::peek_database()->lock();
    auto rows = c.prepare("SELECT bucket_ts, sample_count, avg_download FROM telemetry_5min WHERE device_id = ?1");
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows->bind_all(device_id));
    while (true) {
        auto more = rows->step();
        ASSERT_TRUE(more);
        if (!*more) break;
        ++buckets;
        const std::int64_t bucket = *rows->col_i64(0);
        auto recount = c.prepare("SELECT COUNT(*), AVG(download) FROM telemetry_samples "
                                 "WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp < ?3");
        ASSERT_TRUE(recount);
        ASSERT_TRUE(recount->bind_all(device_id, bucket, bucket + 300'000));
        ASSERT_TRUE(recount->step());
        EXPECT_EQ(*rows->col_i64(1), *recount->col_i64(0)) << "bucket " << bucket;
        EXPECT_DOUBLE_EQ(*rows->col_f64(2), *recount->col_f64(1)) << "bucket " << bucket;
    }
    }
    EXPECT_EQ(buckets, 1) << "the bucket that closed at +298 s is rolled up";
    (void)stop();
}

namespace {

// The loop in a network namespace of its own: loopback comes up before the fixture binds its
// servers. In the parent process the fixture does nothing; the test body re-runs in the child.
class CollectorLoopNetns : public CollectorLoop {
protected:
    static bool in_child() { return std::getenv("QUILM_TEST_IN_NETNS") != nullptr; }
    static void SetUpTestSuite() {
        if (in_child()) CollectorLoop::SetUpTestSuite();
    }
    void SetUp() override {
        if (!in_child()) return;
        ASSERT_EQ(std::system("ip link set lo up"), 0);
        CollectorLoop::SetUp();
    }
    void TearDown() override {
        if (in_child()) CollectorLoop::TearDown();
    }
};

// A name server that takes every query and never answers: a ping of a host name then sits in
// its name lookup for half a minute, far past a round's deadline. Only inside the namespace.
class SilentResolver {
public:
    SilentResolver() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(53);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            error_ = "bind: " + std::string(std::strerror(errno));
            return;
        }
        std::string conf = "/tmp/quilm-silent-resolv-" + std::to_string(::getpid());
        std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
        // In place of the namespace's own resolver file (whose source is already gone).
        if (::umount2("/etc/resolv.conf", MNT_DETACH) != 0)
            error_ = "umount: " + std::string(std::strerror(errno));
        else if (::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            error_ = "mount: " + std::string(std::strerror(errno));
        std::remove(conf.c_str());
    }
    ~SilentResolver() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentResolver(const SilentResolver&) = delete;
    SilentResolver& operator=(const SilentResolver&) = delete;
    // Empty when the server listens and the resolver points at it.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace

TEST_F(CollectorLoopNetns, HungPingEndsAtTheDeadlineAndTheNextRoundStillStarts) {
    QUILM_IN_PRIVATE_NETNS();
    SilentResolver resolver;
    ASSERT_EQ(resolver.error(), "");
    ASSERT_TRUE(set_collector_ping_targets(
        R"([{"key":"hung","address":"hung.test"},{"key":"lo","address":"127.0.0.1"}])"));
    collector_ping_now();
    start(5000);
    run_to(100);                      // the round starts at the first tick
    std::this_thread::sleep_for(1s);  // real time for the loopback reply while the clock stands
    run_to(10'000);
    EXPECT_TRUE(payloads("collector:ping").empty());  // still waiting for hung.test
    run_to(10'200);                   // past 10 s after the round's start
    ASSERT_TRUE(wait_for_rounds(1));
    auto first = json::parse(payloads("collector:ping")[0]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["key"], "hung");
    EXPECT_EQ(first[0]["success"], false);
    EXPECT_TRUE(first[0]["latencyMs"].is_null());
    EXPECT_EQ(first[0]["timestamp"], T0 + 100);
    EXPECT_EQ(first[1]["key"], "lo");
    EXPECT_EQ(first[1]["success"], true);  // the dead target did not hold up the live one
    EXPECT_TRUE(first[1]["latencyMs"].is_number());

    // The abandoned ping still sits in its lookup; the round is over all the same, its rows
    // reach the ping flush at 60 s and the next round starts on time.
    run_to(60'200);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ping_samples WHERE device_id = ?1 AND target_key = 'hung' AND success = 0 "
                    "AND latency_ms IS NULL AND timestamp = ?2",
                    device_id, T0 + 100),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ping_samples WHERE device_id = ?1", device_id), 2);
    std::this_thread::sleep_for(1s);
    run_to(70'200);
    ASSERT_TRUE(wait_for_rounds(2));
    auto second = json::parse(payloads("collector:ping")[1]);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]["timestamp"], T0 + 60'100);
    EXPECT_EQ(second[0]["success"], false);
    EXPECT_EQ(second[1]["success"], true);
    (void)stop();
}

TEST_F(CollectorLoopNetns, PingNowDuringARoundStartsNothingAndIsNotKept) {
    QUILM_IN_PRIVATE_NETNS();
    SilentResolver resolver;
    ASSERT_EQ(resolver.error(), "");
    ASSERT_TRUE(set_collector_ping_targets(R"([{"key":"hung","address":"hung.test"}])"));
    collector_ping_now();
    start(5000);
    run_to(5'000);
    collector_ping_now();  // the round of +100 ms still waits for its ping
    run_to(5'200);
    EXPECT_FALSE(collector_state().ping_now.load());  // taken by the next tick
    run_to(10'200);
    ASSERT_TRUE(wait_for_rounds(1));
    // A second round, started then or kept for later, would have reached its own deadline
    // long before 59.9 s.
    run_to(59'900);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(payloads("collector:ping").size(), 1u);
    run_to(60'000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ping_samples WHERE device_id = ?1", device_id), 1);
    (void)stop();
}

TEST_F(CollectorLoop, EventsOnlyWhileInterfaceEventsAreOnAndHiddenTimeAccounting) {
    set_collector_ui_events(false);
    start(1000);
    run_to(120'100);
    EXPECT_TRUE(payloads("collector:dish").empty());
    auto ring = collector::glance_state().points.write([](collector::PointRing& r) { return r.size(); });
    EXPECT_EQ(ring, 120u);  // the glance card still gets every sample
    set_collector_ui_events(true);
    run_to(121'000);
    EXPECT_EQ(payloads("collector:dish").size(), 1u);
    std::string out = stop();
    EXPECT_NE(out.find("[Collector] Hidden for 120s \u2014 120 sample(s) recorded (100% of expected)\n"),
              std::string::npos)
        << out;
    for (const auto& e : emitted) EXPECT_EQ(e.label, "main") << e.event;
}

TEST_F(CollectorLoop, TerminalChangeStoresBufferedRowsUnderTheOldId) {
    dish->set_behaviour("get_status", Behaviour::answer_json(status_json("ut-A-" + device_id)));
    start(1000, {}, {}, "ut-A-" + device_id);
    run_to(3'000);
    dish->set_behaviour("get_status", Behaviour::answer_json(status_json("ut-B-" + device_id)));
    run_to(4'000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1", "ut-A-" + device_id), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM router_metrics WHERE device_id = ?1", "ut-A-" + device_id), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1", "ut-B-" + device_id), 0);
    EXPECT_EQ(collector_state().device_id.get(), "ut-B-" + device_id);
    std::string out = stop();
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1", "ut-B-" + device_id), 1);
    EXPECT_NE(out.find("[Collector] Flushed 6 buffered row(s) to ut-A-" + device_id + " before terminal change\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[Collector] Terminal changed: ut-A-" + device_id + " -> ut-B-" + device_id + "\n"),
              std::string::npos);
    EXPECT_NE(out.find("[Collector] Router answered 0.0s after terminal change\n"), std::string::npos);
}

TEST_F(CollectorLoop, OfflineAfterThreeFailuresOnlineAtTheNextAnswer) {
    for (int i = 0; i < 4; ++i)
        dish->queue_behaviour("get_status", Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "no dish"));
    start(1000);
    run_to(2'000);
    EXPECT_TRUE(payloads("collector:dish-offline").empty());
    run_to(3'000);
    EXPECT_EQ(payloads("collector:dish-offline"), std::vector<std::string>{""});
    EXPECT_FALSE(collector::glance_state().online.load());
    EXPECT_EQ(collector::glance_state().tray_texts.get().tooltip, "Dish offline.");
    run_to(7'900);  // offline: the next poll comes 5 s later (and fails once more)
    EXPECT_EQ(dish->request_count("get_status"), 3u);
    run_to(8'000);
    EXPECT_EQ(dish->request_count("get_status"), 4u);
    run_to(13'000);
    EXPECT_EQ(dish->request_count("get_status"), 5u);
    std::string out = stop();
    std::vector<std::pair<std::string, std::string>> events;
    {
        auto c = store::peek_database()->lock();
        auto st = c.prepare(
            "SELECT event_type, COALESCE(cause, '-'), source FROM connection_events WHERE device_id = ?1 ORDER BY id");
        ASSERT_TRUE(st && st->bind_all(device_id));
        while (*st->step()) {
            EXPECT_EQ(*st->col_text(2), "collector");
            events.emplace_back(*st->col_text(0), *st->col_text(1));
        }
    }
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{{"offline", "probe_timeout"}, {"online", "-"}}));
    EXPECT_EQ(occurrences(out, "[Collector] Dish offline \u2014 entering probe mode after 3 failures\n"), 1u);
    EXPECT_EQ(occurrences(out, "[Collector] Dish back online\n"), 1u);
}

TEST_F(CollectorLoop, FirmwareChangeWritesOneEvent) {
    start(1000);
    run_to(2'000);
    dish->set_behaviour("get_status", Behaviour::answer_json(status_json(device_id, "fw-2")));
    run_to(4'000);
    std::string out = stop();
    EXPECT_EQ(count("SELECT COUNT(*) FROM firmware_events WHERE device_id = ?1", device_id), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM firmware_events WHERE device_id = ?1 AND firmware = 'fw-2' AND "
                    "previous = 'fw-1' AND timestamp = ?2",
                    device_id, T0 + 3'000),
              1);
    EXPECT_NE(out.find("[Collector] Firmware changed: fw-1 \u2192 fw-2\n"), std::string::npos) << out;
}

// A dish whose strings carry a newline, terminal escapes and a title sequence: its id is not
// taken as the terminal's, and nothing it sends can end a log line or reach the terminal.
TEST_F(CollectorLoop, DishStringsCannotForgeLogLinesOrBecomeTheTerminalId) {
    const std::string forged = std::string("ut-X\n[Collector] Terminal changed: a -> b\x1b[31m\r") + '\0';
    const std::string firmware = "fw-2\x1b]0;owned\x07\xc2\x9b" "2J";
    start(1000);
    run_to(1'000);
    dish->set_behaviour("get_status", Behaviour::answer_json(status_json(forged, firmware)));
    run_to(4'000);
    EXPECT_EQ(collector_state().device_id.get(), device_id);
    std::string out = stop();
    EXPECT_GT(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1", device_id), 0);
    // The store is shared by the whole binary, so look for the forged id itself.
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1", forged), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id LIKE 'ut-X%'"), 0);
    EXPECT_EQ(occurrences(out, "[Collector] Terminal id refused (it holds control characters): "
                               "ut-X\\n[Collector] Terminal changed: a -> b\\x1b[31m\\r\\x00\n"),
              1u)
        << out;
    EXPECT_NE(out.find("[Collector] Firmware changed: fw-1 \u2192 fw-2\\x1b]0;owned\\x07\\u{9b}2J\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("\n[Collector] Terminal changed"), std::string::npos) << out;
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
              0)
        << out;
}

TEST_F(CollectorLoop, RouterBackOffAfterTwoFailures) {
    router->set_behaviour("get_status", Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "no router"));
    start(1000);
    run_to(31'900);
    EXPECT_EQ(router->request_count("get_status"), 2u);  // then only every 30 s
    run_to(32'000);
    EXPECT_EQ(router->request_count("get_status"), 3u);
    run_to(62'000);
    EXPECT_EQ(router->request_count("get_status"), 4u);
    EXPECT_EQ(router->request_count("get_speedtest_status"), 0u);  // no watch while backing off
    std::string out = stop();
    EXPECT_EQ(occurrences(out, "[Collector] Router unreachable 2x \u2014 entering back-off (probe every 30s)\n"), 1u);
}

TEST_F(CollectorLoop, SpeedTestSeenRunningThenFinishedGivesOneRow) {
    set_collector_session(std::string("st-session"));
    router->queue_behaviour("get_speedtest_status", Behaviour::answer_json(speedtest_json(true)));
    router->queue_behaviour("get_speedtest_status", Behaviour::answer_json(speedtest_json(true)));
    router->set_behaviour("get_speedtest_status", Behaviour::answer_json(speedtest_json(false)));
    start(5000);
    run_to(20'000);  // looks at 5 s and 10 s (running), 15 s (finished) and 20 s
    EXPECT_EQ(router->request_count("get_speedtest_status"), 4u);
    {
        auto c = store::peek_database()->lock();
        auto st = c.prepare(
            "SELECT session_id, timestamp, router_test_id, download_avg, download_peak, upload_avg, upload_peak, "
            "down_samples, up_samples, duration_ms, source, latency FROM speed_test_results WHERE device_id = ?1");
        ASSERT_TRUE(st && st->bind_all(device_id));
        ASSERT_TRUE(*st->step());
        EXPECT_EQ(*st->col_text(0), "st-session");
        EXPECT_EQ(*st->col_i64(1), T0 + 15'000);
        EXPECT_EQ(*st->col_i64(2), 17);
        EXPECT_DOUBLE_EQ(*st->col_f64(3), (150.5 + 180.25 + 175.0) / 3);
        EXPECT_EQ(*st->col_f64(4), 180.25);
        EXPECT_EQ(*st->col_f64(5), 21.25);
        EXPECT_EQ(*st->col_f64(6), 22.0);
        EXPECT_EQ(*st->col_i64(7), 3);
        EXPECT_EQ(*st->col_i64(8), 2);
        EXPECT_EQ(*st->col_i64(9), 10'000);
        EXPECT_EQ(*st->col_text(10), "manual");
        EXPECT_FALSE(*st->col_opt_f64(11));
        EXPECT_FALSE(*st->step());
    }
    auto events = payloads("collector:speed-test");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(json::parse(events[0]),
              json::parse(R"({"download":168.58333333333334,"sessionId":"st-session","source":"manual",)"
                          R"("startTimestamp":)" + std::to_string(T0 + 5'000) +
                          R"(,"timestamp":)" + std::to_string(T0 + 15'000) + R"(,"upload":21.25})"));
    EXPECT_TRUE(events[0].starts_with(R"({"download":)"));

    // The same test seen again after the tracker forgot it: still one row.
    collector_state().speed_test.set({});
    router->queue_behaviour("get_speedtest_status", Behaviour::answer_json(speedtest_json(true)));
    run_to(30'000);
    std::string out = stop();
    EXPECT_EQ(count("SELECT COUNT(*) FROM speed_test_results WHERE device_id = ?1", device_id), 1);
    EXPECT_EQ(payloads("collector:speed-test").size(), 1u);
    EXPECT_NE(out.find("[Collector] Speed test started (id=Some(17))\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[Collector] Speed test captured: \u2193168.6/180.2 \u219121.2/22.0 Mbps\n"), std::string::npos);
    EXPECT_NE(out.find("[Collector] Speed test skipped (duplicate id=Some(17))\n"), std::string::npos);
}

TEST_F(CollectorLoop, ObstructionCaptureTimedFromTheStoredSnapshotAndBackedOff) {
    {
        auto c = store::peek_database()->lock();
        auto st = c.prepare("INSERT INTO obstruction_snapshots (device_id, timestamp) VALUES (?1, ?2)");
        ASSERT_TRUE(st && st->bind_all(device_id, T0 - 86'398'000) && st->run());
    }
    dish->queue_behaviour("dish_get_obstruction_map", Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "busy"));
    start(1000);
    run_to(1'900);
    EXPECT_EQ(dish->request_count("dish_get_obstruction_map"), 0u);
    run_to(2'000);  // due 86,400 s after the stored snapshot; this attempt fails
    EXPECT_EQ(dish->request_count("dish_get_obstruction_map"), 1u);
    run_to(61'900);
    EXPECT_EQ(dish->request_count("dish_get_obstruction_map"), 1u);
    run_to(62'000);
    EXPECT_EQ(dish->request_count("dish_get_obstruction_map"), 2u);
    run_to(70'000);
    EXPECT_EQ(dish->request_count("dish_get_obstruction_map"), 2u);
    std::string out = stop();
    EXPECT_EQ(count("SELECT COUNT(*) FROM obstruction_snapshots WHERE device_id = ?1 AND num_rows = 2 AND "
                    "num_cols = 3 AND fraction_obstructed = 0.125 AND timestamp = ?2",
                    device_id, T0 + 62'000),
              1);
    EXPECT_EQ(occurrences(out, "[Collector] Obstruction snapshot skipped: "), 1u) << out;
    EXPECT_NE(out.find("bytes compressed from 24 bytes raw)\n"), std::string::npos) << out;
}

TEST_F(CollectorLoop, AutomaticSessionAcrossLocalMidnight) {
    start(1000, {}, true);
    run_to(5'000);
    const std::string first = "auto_2026-12-14_" + device_id;
    const std::string second = "auto_2026-12-15_" + device_id;
    EXPECT_EQ(collector_state().session_id.get(), first);
    run_to(15'000);  // midnight at +10 s
    EXPECT_EQ(collector_state().session_id.get(), second);
    std::string out = stop();
    auto closed = store::get_session_row(*store::peek_database(), first);
    ASSERT_TRUE(closed && *closed);
    EXPECT_EQ((*closed)->status, "complete");
    EXPECT_EQ((*closed)->end_time, T0 + 10'000);
    auto open = store::get_session_row(*store::peek_database(), second);
    ASSERT_TRUE(open && *open);
    EXPECT_EQ((*open)->status, "recording");
    // Samples before midnight carry the first session, the later ones the second.
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE session_id = ?1", first), 9);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE session_id = ?1", second), 6);
    EXPECT_NE(out.find("[Collector] Auto-session created: " + first + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[Collector] Auto-session created: " + second + "\n"), std::string::npos) << out;
}

TEST_F(CollectorLoop, WeatherSnapshotEveryThirtyMinutes) {
    fakes::HttpServer http;
    http.server().Get("/data/2.5/weather", [&](const httplib::Request& req, httplib::Response& res) {
        http.record(req);
        res.set_content(R"({"weather":[{"main":"Clear"}]})", "application/json");
    });
    http.start();
    platform::set_service_url(platform::Service::weather, http.base_url());
    set_collector_weather_key(std::string("loop-weather-key"));
    set_collector_manual_gps(48.125, 11.5);
    position::latest_fix().dish_gps_off.store(true);
    start(5000);
    run_to(1'799'900);
    EXPECT_EQ(count("SELECT COUNT(*) FROM weather_snapshots WHERE device_id = ?1", device_id), 0);
    run_to(1'800'000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM weather_snapshots WHERE device_id = ?1 AND timestamp = ?2", device_id,
                    T0 + 1'800'000),
              1);
    run_to(3'600'000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM weather_snapshots WHERE device_id = ?1", device_id), 2);
    std::string out = stop();
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(out.find("loop-weather-key"), std::string::npos);
}

TEST_F(CollectorLoop, QuickStopAndStartLeavesOneLoop) {
    start(1000);
    stop_collector();
    start(1000);
    run_to(5'000);
    collector_flush_now();
    run_to(5'100);
    // The first loop retired at its first tick; the second began there and polls on its own
    // (two loops would have polled twice as often).
    EXPECT_EQ(samples(), 5);
    std::string out = stop();
    EXPECT_EQ(occurrences(out, "[Collector] Started \u2014 poll 1000ms\n"), 2u);
    EXPECT_EQ(occurrences(out, "[Collector] Thread exited\n"), 2u);
}

TEST_F(CollectorLoop, LocationRequestsStopAfterFiveFailures) {
    dish->set_behaviour("get_location", Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "no fix"));
    position::latest_fix().fix.set({1.5, 2.5, std::nullopt});
    start(1000);
    run_to(7'000);
    EXPECT_EQ(dish->request_count("get_location"), 5u);
    collector_flush_now();
    run_to(7'100);
    EXPECT_EQ(count("SELECT COUNT(*) FROM telemetry_samples WHERE device_id = ?1 AND gps_lat = 1.5 AND gps_lon = 2.5 "
                    "AND gps_alt IS NULL",
                    device_id),
              7);
    std::string out = stop();
    EXPECT_EQ(occurrences(out, "[Collector] GPS fetch failed ("), 4u) << out;
    EXPECT_NE(out.find("[Collector] GPS fetch failed (4/5): "), std::string::npos);
    EXPECT_EQ(occurrences(out, "[Collector] GPS get_location failed 5 times, disabling polling\n"), 1u);
}
