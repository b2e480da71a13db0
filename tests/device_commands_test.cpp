// The device commands of the command table, against the loopback fake device.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/command_table.hpp"
#include "device/commands.hpp"
#include "device/endpoints.hpp"
#include "device/router_ping.hpp"
#include "fakes/device_server.hpp"

using fakes::Behaviour;
using fakes::DeviceServer;
using fakes::FakeDevice;
using Json = nlohmann::json;

namespace {

// Looks a command up by name and calls its handler directly, so the answer is ready on return even
// though the command is marked async. A base::ArgError from decoding passes through to the caller.
base::Answer run(const std::string& name, Json args = Json::object()) {
    // The static's initialiser runs once per process, so the commands are registered on the first
    // call and not again for later tests.
    static const bool registered = (device::register_commands(), true);
    (void)registered;
    const auto* command = base::find_command(name);
    if (command == nullptr) return fail("no command " + name);
    EXPECT_EQ(command->mode, base::Mode::async) << name;
    return command->handler(base::Args(name, std::move(args)));
}

// Gives an address on which calls fail, for tests that need an unreachable device.
std::string closed_url() { return "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()); }

// Starts each test with both endpoints unreachable; a test that needs answers creates its own fake
// servers and calls point().
class DeviceCommands : public ::testing::Test {
protected:
    // The endpoints are global and may still hold the address, channel and failure count of an
    // earlier test, whose servers are gone. Setting the address comes first, so that a channel
    // made after the reset uses the new one.
    void SetUp() override {
        device::set_dish_address_override(closed_url());
        device::set_router_address_override(closed_url());
        device::reset_device_channel(device::dish_endpoint);
        device::reset_device_channel(device::router_endpoint);
    }
    // Changing the address does not replace a channel that already exists; the reset drops it, so
    // the next call connects to the given servers. Both must stay alive while calls are made.
    void point(DeviceServer& dish, DeviceServer& router) {
        device::set_dish_address_override(dish.url());
        device::set_router_address_override(router.url());
        run("reset_channels");
    }
};

}  // namespace

TEST_F(DeviceCommands, RequestsAnswerTheDeviceJsonAsOneString) {
    DeviceServer dish(FakeDevice::dish);
    DeviceServer router(FakeDevice::router);
    point(dish, router);
    auto status = run("dish_request", {{"command", "get_status"}});
    ASSERT_TRUE(status.has_value()) << status.error();
    ASSERT_TRUE(status->is_string());
    EXPECT_TRUE(Json::parse(status->get<std::string>()).contains("dishGetStatus"));

    auto info = run("router_request", {{"command", "get_device_info"}});
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(Json::parse(info->get<std::string>())["getDeviceInfo"]["deviceInfo"]["hardwareIndex"], "ROUTER_GEN_3");

    // The name is checked against the Request descriptor before anything is sent, which is why
    // get_stats is missing from the list of received requests below.
    auto unknown = run("dish_request", {{"command", "get_stats"}});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "Descriptor not found: Command field 'get_stats' not found in Request");

    // Nothing is filtered here: what names a Request member is sent.
    dish.set_behaviour("reboot", Behaviour::answer_json(R"({"reboot":{}})"));
    EXPECT_TRUE(run("dish_request", {{"command", "reboot"}}).has_value());
    EXPECT_EQ(dish.requests(), (std::vector<std::string>{"get_status", "reboot"}));
}

// With the router unreachable the failure counter reads 1, 2, then 0 (3 % 3): the third failure in
// a row starts the count afresh.
TEST_F(DeviceCommands, ReachabilityProbesCountAndRebuild) {
    for (int i = 1; i <= 3; ++i) {
        auto reachable = run("is_router_reachable");
        ASSERT_TRUE(reachable.has_value());
        EXPECT_EQ(*reachable, false);
        EXPECT_EQ(device::router_endpoint.consecutive_failures.load(), static_cast<std::uint32_t>(i % 3));
    }
    DeviceServer dish(FakeDevice::dish);
    DeviceServer router(FakeDevice::router);
    point(dish, router);
    EXPECT_EQ(*run("is_dish_reachable"), true);
    EXPECT_EQ(*run("is_router_reachable"), true);
    // One probe is exactly one get_device_info request.
    EXPECT_EQ(dish.requests(), std::vector<std::string>{"get_device_info"});
}

TEST_F(DeviceCommands, ResetChannelsDropsBothChannelsAndCounters) {
    // Creates a channel first, so that the null check at the end proves that the reset dropped it.
    device::device_channel(device::dish_endpoint);
    device::dish_endpoint.consecutive_failures.store(2);
    device::router_endpoint.consecutive_failures.store(1);
    auto answer = run("reset_channels");
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(device::dish_endpoint.consecutive_failures.load(), 0u);
    EXPECT_EQ(device::router_endpoint.consecutive_failures.load(), 0u);
    // cached_channel is guarded by channel_lock; a shared hold is enough for reading it.
    std::shared_lock guard(device::dish_endpoint.channel_lock);
    EXPECT_EQ(device::dish_endpoint.cached_channel, nullptr);
}

TEST_F(DeviceCommands, PingHostSendsTheAddressToTheRouter) {
    DeviceServer dish(FakeDevice::dish);
    DeviceServer router(FakeDevice::router);
    point(dish, router);
    auto answer = run("ping_host", {{"address", " 8.8.8.8"}});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(Json::parse(answer->get<std::string>())["pingHost"]["result"]["latencyMs"], 12.5);
    EXPECT_EQ(router.ping_addresses(), std::vector<std::string>{" 8.8.8.8"});  // sent as given
}

TEST_F(DeviceCommands, RouterPingSeries) {
    struct Case {
        const char* name;
        std::uint32_t count;
        // Used up in order, one per ping; pings after the last entry get the server's default
        // answer.
        std::vector<Behaviour> queued;  // one-shot behaviours for the first pings
        bool router_up;
        std::string expected;
        std::size_t expected_requests;
    };
    // Where a failure falls decides the result: on the first ping it ends the series with no
    // samples, while on a later one it leaves a null sample and the series goes on. A count of 0
    // is raised to 1, and a latency of 0 is a real sample, not a missing one.
    const std::vector<Case> cases = {
        {"count 0 sends one", 0, {}, true, R"({"reachable":true,"samples":[{"seq":1,"latencyMs":12.5}]})", 1},
        {"a failing middle request gives a null sample", 3,
         {Behaviour{}, Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "busy")},
         true,
         R"({"reachable":true,"samples":[{"seq":1,"latencyMs":12.5},{"seq":2,"latencyMs":null},{"seq":3,"latencyMs":12.5}]})",
         3},
        {"a failing first request ends the series", 5, {Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "busy")}, true,
         R"({"reachable":false,"samples":[]})", 1},
        {"an answer of zero latency is a sample of 0", 1,
         {Behaviour::answer_json(R"({"pingHost":{"result":{"latencyMs":0}}})")},
         true, R"({"reachable":true,"samples":[{"seq":1,"latencyMs":0.0}]})", 1},
        {"closed port: not reachable, no samples", 4, {}, false, R"({"reachable":false,"samples":[]})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New servers for each case, so the request counts start from zero.
        DeviceServer dish(FakeDevice::dish);
        DeviceServer router(FakeDevice::router);
        point(dish, router);
        // Replaces the address that point() has just set; the running fake router then sees 0
        // requests.
        if (!c.router_up) {
            device::set_router_address_override(closed_url());
            run("reset_channels");
        }
        // An empty Behaviour{} in the queue lets its ping through normally, which moves the
        // failure behind it to the second ping.
        for (const auto& b : c.queued) router.queue_behaviour("ping_host", b);
        auto result = run("router_ping_multi", {{"address", "1.1.1.1"}, {"count", c.count}});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->get<std::string>(), c.expected);
        EXPECT_EQ(router.request_count("ping_host"), c.expected_requests);
    }
}

// A count of 25 is cut to 10. Sequence numbers start at 1, so the last sample carries 10, and the
// server's own count shows that no further pings were sent.
TEST_F(DeviceCommands, SeriesIsCappedAtTenRequests) {
    DeviceServer dish(FakeDevice::dish);
    DeviceServer router(FakeDevice::router);
    point(dish, router);
    auto result = device::router_ping_multi("1.1.1.1", 25);
    EXPECT_TRUE(result.reachable);
    ASSERT_EQ(result.samples.size(), 10u);
    EXPECT_EQ(result.samples.back().seq, 10u);
    EXPECT_EQ(router.request_count("ping_host"), 10u);
}

// Needs no device, as only the parsing of an answer is tested. Both camelCase and snake_case
// member names are read; a string, even "NaN", a missing member or text that is not JSON gives no
// value, while 0 is kept as a number.
TEST(RouterPingLatency, ReadsTheLatencyOnlyWhereItIsANumber) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {R"({"pingHost":{"result":{"latencyMs":12.5}}})", 12.5},
        {R"({"ping_host":{"result":{"latency_ms":7}}})", 7.0},
        {R"({"pingHost":{"result":{"latencyMs":0}}})", 0.0},
        {R"({"pingHost":{"result":{"latencyMs":"NaN"}}})", std::nullopt},
        {R"({"pingHost":{"result":{"dropRate":1}}})", std::nullopt},
        {R"({"pingHost":{}})", std::nullopt},
        {R"({"getPing":{}})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(device::ping_answer_latency(text), expected) << text;
}

TEST_F(DeviceCommands, FirmwareReportAnswersCompactText) {
    // With both devices switched off the report still has its full shape, with empty objects and
    // null schemas.
    auto answer = run("collect_firmware_report", {{"dish", false}, {"router", false}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->get<std::string>(),
              R"({"commands":{},"dish":{},"router":{},"schema":{"dish":null,"router":null,"source":"bundled"}})");
    // Both flags are required: leaving out router throws instead of falling back to a default.
    EXPECT_THROW(run("collect_firmware_report", {{"dish", true}}), base::ArgError);
}
