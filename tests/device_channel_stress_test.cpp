// Device channels replaced while calls are in flight: resets, address changes and failure
// rebuilds race collector polls, plain and abandoned requests, calls nobody waits for and
// reflection exchanges cut short. Every call holds the channel it started on; built with the
// sanitizers (scripts/sanitize) a call set up on a freed channel is reported here, and in any
// build every call must end and the endpoints must still answer afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "collector/clock.hpp"
#include "collector/control.hpp"
#include "collector/state.hpp"
#include "device/endpoints.hpp"
#include "device/firmware.hpp"
#include "device/request.hpp"
#include "fakes/device_server.hpp"
#include "store/database.hpp"
#include "support/test_support.hpp"

using namespace std::chrono_literals;
using fakes::Behaviour;
using fakes::DeviceServer;
using fakes::FakeDevice;

namespace {

std::string closed_url() { return "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()); }

// Polls `done` every 10 ms for up to a minute.
template <class F>
bool eventually(F&& done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

struct Tally {
    std::atomic<int> ok{0};
    std::atomic<int> failed{0};
    void count(bool success) { (success ? ok : failed).fetch_add(1); }
};

TEST(DeviceChannelStress, ResetsAndAddressChangesWhileCallsAreInFlight) {
    testsupport::TempDir dir;
    ASSERT_TRUE(store::open_database_at(dir.path() / "quilm.db"));
    DeviceServer dish_a(FakeDevice::dish), dish_b(FakeDevice::dish), router(FakeDevice::router);
    // Answers take a moment, so that channels are dropped under running calls.
    for (auto* server : {&dish_a, &dish_b, &router}) server->set_default_behaviour(Behaviour::delayed(3ms));
    // Never answered: the limited router calls are abandoned and cancelled.
    router.set_behaviour("get_status", Behaviour::silent());
    device::set_connect_timeout_secs(std::nullopt);
    device::set_request_timeout_secs(std::nullopt);
    device::set_dish_address_override(dish_a.url());
    device::set_router_address_override(router.url());
    device::reset_device_channel(device::dish_endpoint);
    device::reset_device_channel(device::router_endpoint);

    // The collector polls both devices as fast as its free-running virtual clock lets it.
    auto& st = collector::collector_state();
    st.ping_targets.set({});
    st.weather_key.set(std::nullopt);
    st.ui_events.store(true);
    std::atomic<int> emitted{0};
    base::AppHandle handle;
    handle.emit = [&emitted](std::string_view, std::string_view, std::string) { emitted.fetch_add(1); };
    handle.post_to_main = [](std::function<void()>) { return false; };
    handle.notify = [](const std::string&, const std::string&) {};
    collector::collector_clock().use_virtual(1'797'292'790'000);
    collector::collector_clock().hold_at(std::nullopt);
    collector::StartRequest start;
    start.poll_ms = 500;
    start.device_id = "stress-dish";
    start.router_absent = false;
    ASSERT_TRUE(collector::start_collector(start, handle));

    const auto& dish_schema = device::force_descriptor_pool(device::dish_endpoint);
    auto status_request = device::build_device_request(dish_schema, "get_status");
    ASSERT_TRUE(status_request);

    constexpr int rounds = 60;
    Tally dish_calls, router_answers, reflections;
    std::atomic<int> router_abandoned{0}, async_started{0}, async_ended{0};
    std::vector<std::thread> callers;
    callers.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            dish_calls.count(device::device_request(device::dish_endpoint, "get_status").has_value());
    });
    callers.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            if (device::router_device_request("get_status", 5ms).timed_out()) router_abandoned.fetch_add(1);
            // Waits for the outcome (the request time-out ends it): whether it is an answer is
            // the point, not how fast a sanitizer build on a loaded machine gets it.
            auto answered = device::router_device_request("get_speedtest_status", 60s);
            router_answers.count(!answered.timed_out() && answered.outcome->has_value());
        }
    });
    callers.emplace_back([&] {
        for (int i = 0; i < rounds * 4; ++i) {
            async_started.fetch_add(1);
            (void)device::device_grpc_call_async(device::dish_endpoint, **status_request,
                                                 [&async_ended](device::DeviceOutcome) { async_ended.fetch_add(1); });
            std::this_thread::sleep_for(1ms);
        }
    });
    callers.emplace_back([&] {
        for (int i = 0; i < rounds / 4; ++i) {
            // Every other walk is cut short after a millisecond, its exchange cancelled mid-way;
            // the others have a minute, as a sanitizer build on a loaded machine may need it.
            const auto limit = i % 2 ? 1ms : std::chrono::milliseconds(60s);
            reflections.count(device::reflect_descriptor_files(device::ReportTarget::Dish,
                                                               std::chrono::steady_clock::now() + limit)
                                  .has_value());
        }
    });

    std::atomic<bool> callers_done{false};
    std::thread resetter([&] {
        const std::vector<std::string> dish_urls = {dish_b.url(), closed_url(), dish_a.url()};
        for (std::size_t i = 0; !callers_done.load(); ++i) {
            switch (i % 4) {
            case 0: device::reset_device_channel(device::dish_endpoint); break;
            case 1: device::reset_device_channel(device::router_endpoint); break;
            case 2:
                device::set_dish_address_override(dish_urls[(i / 4) % dish_urls.size()]);
                device::reset_device_channel(device::dish_endpoint);
                break;
            default: (void)device::device_channel(device::dish_endpoint); break;
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    for (auto& t : callers) t.join();
    // The resets go on until the collector has finished a few polls among them.
    (void)eventually([&] { return emitted.load() >= 3; });
    callers_done.store(true);
    resetter.join();

    // Every call ended, one way or the other.
    EXPECT_EQ(dish_calls.ok + dish_calls.failed, rounds);
    EXPECT_EQ(router_answers.ok + router_answers.failed, rounds);
    EXPECT_TRUE(eventually([&] { return async_ended.load() == async_started.load(); }))
        << async_ended.load() << " of " << async_started.load() << " unwaited calls ended";
    // The storm really ran across both dishes and abandoned router calls, and calls still got through.
    EXPECT_GT(dish_a.request_count("get_status"), 0u);
    EXPECT_GT(dish_b.request_count("get_status"), 0u);
    EXPECT_GT(router_abandoned.load(), 0);
    EXPECT_GT(dish_calls.ok.load(), 0);
    EXPECT_GT(router_answers.ok.load(), 0);
    EXPECT_GT(reflections.ok.load(), 0);
    EXPECT_GE(emitted.load(), 3) << "the collector never finished a poll";

    collector::stop_collector();
    EXPECT_TRUE(collector::wait_collector_stopped(60s));
    collector::collector_clock().use_real();

    // Afterwards the endpoints serve as before (given a minute, as a slow build may need it).
    device::set_connect_timeout_secs(60);
    device::set_request_timeout_secs(60);
    device::set_dish_address_override(dish_a.url());
    device::reset_device_channel(device::dish_endpoint);
    device::reset_device_channel(device::router_endpoint);
    EXPECT_TRUE(device::device_request(device::dish_endpoint, "get_status").has_value());
    auto router_after = device::router_device_request("get_speedtest_status", 60s);
    ASSERT_FALSE(router_after.timed_out());
    EXPECT_TRUE(router_after.outcome->has_value());
}

// exit() runs the static destructors while other threads are still calling the dish (a quit
// that does not wait for the collector): the endpoints and their settings must outlive them.
TEST(DeviceChannelStressDeathTest, ExitWhileCallsAreInFlight) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DeviceServer dish(FakeDevice::dish);
            dish.set_default_behaviour(Behaviour::delayed(2ms));
            device::set_dish_address_override(dish.url());
            device::reset_device_channel(device::dish_endpoint);
            std::atomic<int> answered{0};
            for (int t = 0; t < 4; ++t)
                std::thread([&answered] {
                    for (;;) {
                        if (device::device_request(device::dish_endpoint, "get_status")) answered.fetch_add(1);
                        device::reset_device_channel(device::dish_endpoint);
                    }
                }).detach();
            (void)eventually([&] { return answered.load() >= 20; });
            std::exit(answered.load() >= 20 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
