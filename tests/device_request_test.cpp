// The device request path against a real gRPC server on loopback.
//
// In order: requests through the fixture (DeviceRequest), the endpoints' addresses and
// channels (DeviceEndpoints), and the JSON form of messages (DeviceJson).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/wrappers.pb.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "device/endpoints.hpp"
#include "device/proto_json.hpp"
#include "device/request.hpp"
#include "fakes/device_server.hpp"

using namespace std::chrono_literals;
using fakes::Behaviour;
using fakes::DeviceServer;
using fakes::FakeDevice;
using Json = nlohmann::json;

namespace {

// Gives an address where a connection is refused at once, for endpoints that a test does not point
// at a fake.
std::string closed_url() { return "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()); }

// Address overrides, time-outs, cached channels and failure counters belong to the process, not to
// a test, so the fixture puts them into a known state before each one.
class DeviceRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // Never the built-in 192.168.x addresses.
        device::set_dish_address_override(closed_url());
        device::set_router_address_override(closed_url());
        // An earlier test may have set a time-out of its own; nullopt takes such a setting back.
        device::set_connect_timeout_secs(std::nullopt);
        device::set_request_timeout_secs(std::nullopt);
        // The resets come last, because a channel takes its address and time-out when it is built.
        // They also set the failure counters to zero.
        device::reset_device_channel(device::dish_endpoint);
        device::reset_device_channel(device::router_endpoint);
    }
    // Besides dropping the old channel, the reset clears the failure count, so a test that calls
    // this again starts counting from zero.
    void point_dish(const DeviceServer& server) {
        device::set_dish_address_override(server.url());
        device::reset_device_channel(device::dish_endpoint);
    }
    void point_router(const DeviceServer& server) {
        device::set_router_address_override(server.url());
        device::reset_device_channel(device::router_endpoint);
    }
    // Reads the cached channel as it stands, under the lock that guards it. device_channel would
    // build one if there were none, which would hide whether a channel had been dropped.
    std::shared_ptr<device::DeviceChannel> cached(device::DeviceEndpoint& endpoint) {
        std::shared_lock guard(endpoint.channel_lock);
        return endpoint.cached_channel;
    }
};

// Encodes one length-delimited field: tag, length, bytes. field(1, "ab") gives 0A 02 61 62. Since
// a nested message has the same form on the wire, calls can be nested to build whole messages from
// field numbers alone.
std::string field(int number, const std::string& bytes) {
    std::string out;
    {
        // The streams need their own scope. The output stream enlarges the string ahead of the
        // writing, and the coded stream gives back the unused part when it is destroyed; until
        // then the string may hold surplus bytes at its end.
        google::protobuf::io::StringOutputStream stream(&out);
        google::protobuf::io::CodedOutputStream coded(&stream);
        coded.WriteTag(static_cast<std::uint32_t>(number << 3 | 2));
        coded.WriteVarint32(static_cast<std::uint32_t>(bytes.size()));
        coded.WriteString(bytes);
    }
    return out;
}

}  // namespace

// Follows one successful call from the command name to the JSON text, and fixes how defaults,
// 64-bit numbers, special floats and enums are written.
TEST_F(DeviceRequest, DishStatusBecomesCompactProtoJson) {
    DeviceServer dish(FakeDevice::dish);
    point_dish(dish);
    auto answer = device::device_request(device::dish_endpoint, "get_status");
    ASSERT_TRUE(answer.has_value()) << device::device_error_text(answer.error());
    EXPECT_EQ(answer->find('\n'), std::string::npos);
    // Together with the check for line breaks this establishes the compact form. It relies on the
    // fixture having no text value that contains a colon and a space.
    EXPECT_EQ(answer->find(": "), std::string::npos);
    const auto json = Json::parse(*answer);
    EXPECT_EQ(json["id"], "0");  // a zero 64-bit value is still written, quoted
    EXPECT_EQ(json["apiVersion"], "25");
    const auto& status = json["dishGetStatus"];
    EXPECT_EQ(status["deviceState"]["uptimeS"], "86400");
    EXPECT_EQ(status["outage"]["durationNs"], "0");
    // 64-bit integers are quoted, since a JSON reader that keeps numbers as doubles is exact just
    // up to 2^53 and this value lies far above that.
    EXPECT_EQ(status["outage"]["startTimestampNs"], "1420070400000000000");
    EXPECT_EQ(status["gpsStats"]["gpsSats"], 13);
    // JSON has no literal for a number that is not finite, so it is written as a string.
    EXPECT_EQ(status["obstructionStats"]["avgProlongedObstructionDurationS"], "NaN");
    EXPECT_EQ(status["mobilityClass"], "STATIONARY");
    EXPECT_EQ(status["disablementCode"], "OKAY");
    EXPECT_EQ(status["dlBandwidthRestrictedReason"], "UNKNOWN");  // enum default by name
    EXPECT_EQ(status["stowRequested"], false);                   // scalar default written
    EXPECT_EQ(status["connectedRouters"], Json::array());        // empty repeated written
    EXPECT_FALSE(status.contains("readyStates"));                 // unset message left out
    EXPECT_EQ(dish.requests(), std::vector<std::string>{"get_status"});
    EXPECT_EQ(device::dish_endpoint.consecutive_failures.load(), 0u);
}

// The two devices have different schema revisions; these router answers come out right only when
// decoded with the router's.
TEST_F(DeviceRequest, RouterAnswersDecodeWithTheRouterSchema) {
    DeviceServer router(FakeDevice::router);
    point_router(router);
    auto status = device::device_request(device::router_endpoint, "get_status");
    ASSERT_TRUE(status.has_value()) << device::device_error_text(status.error());
    const auto json = Json::parse(*status);
    // The count is above 4294967295, so it also shows that the value is not cut to 32 bits.
    EXPECT_EQ(json["wifiGetStatus"]["clients"][0]["rxStats"]["bytes"], "5000000000");
    EXPECT_EQ(json["wifiGetStatus"]["clients"][0]["iface"], "RF_5GHZ");

    auto info = device::device_request(device::router_endpoint, "get_device_info");
    ASSERT_TRUE(info.has_value()) << device::device_error_text(info.error());
    const auto boot = Json::parse(*info)["getDeviceInfo"]["deviceInfo"]["boot"];
    EXPECT_EQ(boot["lastReason"], 2);
    // The pairs stay a list of objects with key and value, and are not folded into one JSON
    // object.
    EXPECT_EQ(boot["countByReason"], Json::parse(R"([{"key":2,"value":5}])"));

    // Only the router revision knows toggle_mode_status.
    EXPECT_TRUE(device::build_device_request(device::router_descriptor_pool(), "toggle_mode_status").has_value());
    EXPECT_FALSE(device::build_device_request(device::dish_descriptor_pool(), "toggle_mode_status").has_value());
}

// Sends a router configuration containing a password and a client key, and expects the JSON to
// leave both out while the network's name and security type remain.
TEST_F(DeviceRequest, WifiSecretsNeverReachTheJson) {
    // Response{wifi_get_config{wifi_config{networks{bss{ssid, auth_wpa2{password}}}, client_key}}}
    const std::string bss = field(1005, "Home") + field(2002, field(1, "hunter2-secret"));
    const std::string config = field(1100, field(1007, bss)) + field(76, "RAW-CLIENT-KEY");
    const std::string response = field(3009, field(1, config));
    DeviceServer router(FakeDevice::router);
    // Raw bytes go out as they are, so the fake does not have to know the fields either.
    router.set_behaviour("wifi_get_config", Behaviour::raw(response));
    point_router(router);
    auto answer = device::device_request(device::router_endpoint, "wifi_get_config");
    ASSERT_TRUE(answer.has_value()) << device::device_error_text(answer.error());
    EXPECT_EQ(answer->find("hunter2"), std::string::npos);
    EXPECT_EQ(answer->find("RAW-CLIENT-KEY"), std::string::npos);
    const auto bss_json = Json::parse(*answer)["wifiGetConfig"]["wifiConfig"]["networks"][0]["basicServiceSets"][0];
    EXPECT_EQ(bss_json["ssid"], "Home");
    EXPECT_EQ(bss_json["authWpa2"], Json::object());  // the security type still shows
}

// Tells apart a status sent by the device, a call that ends without a message, and a message that
// cannot be decoded.
TEST_F(DeviceRequest, FailedCallsAreGrpcErrorsWithTheDevicesStatus) {
    DeviceServer dish(FakeDevice::dish);
    point_dish(dish);
    struct Case {
        Behaviour behaviour;
        std::string expected_text;
    };
    // The three FF bytes start a varint that does not end, so the tag cannot be read and the error
    // is a decoding error, not a gRPC one. Its details are the library's wording, so just the
    // beginning of the text is compared.
    const std::vector<Case> cases = {
        {Behaviour::fail(grpc::StatusCode::UNIMPLEMENTED, "not supported"),
         "gRPC error: status: Unimplemented, message: \"not supported\""},
        {Behaviour::zero_bytes(), "gRPC error: status: Internal, message: \"Missing response message.\""},
        {Behaviour::raw(std::string("\xff\xff\xff", 3)), "Protobuf error: "},
    };
    for (const auto& c : cases) {
        dish.set_behaviour("get_location", c.behaviour);
        auto answer = device::device_request(device::dish_endpoint, "get_location");
        ASSERT_FALSE(answer.has_value());
        EXPECT_TRUE(device::device_error_text(answer.error()).starts_with(c.expected_text))
            << device::device_error_text(answer.error());
    }
}

// A name absent from the schema is refused before anything is sent, so it says nothing about the
// state of the connection and must not touch the counter.
TEST_F(DeviceRequest, UnknownCommandSendsNothingAndCountsNothing) {
    DeviceServer dish(FakeDevice::dish);
    point_dish(dish);
    // Two is the telling value: a counted failure would be the third and turn it to 0, and a
    // success would clear it as well. Just a call that is not counted leaves 2.
    device::dish_endpoint.consecutive_failures.store(2);
    auto answer = device::device_request(device::dish_endpoint, "get_stats");
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, device::DeviceRequestError::Kind::DescriptorNotFound);
    EXPECT_EQ(device::device_error_text(answer.error()),
              "Descriptor not found: Command field 'get_stats' not found in Request");
    EXPECT_TRUE(dish.requests().empty());
    EXPECT_EQ(device::dish_endpoint.consecutive_failures.load(), 2u);
}

// id is a field of the request but not a command. The name is found, so the call goes ahead with
// no command set, which the fake logs as an empty name.
TEST_F(DeviceRequest, PlainFieldNameSendsAnEmptyRequest) {
    DeviceServer dish(FakeDevice::dish);
    point_dish(dish);
    auto answer = device::device_request(device::dish_endpoint, "id");
    EXPECT_FALSE(answer.has_value());  // the fake has no answer for an empty request
    EXPECT_EQ(dish.requests(), std::vector<std::string>{""});
}

// A failure raises the counter; the third one in a row sets it back to 0 and replaces the channel,
// and a success in between starts the count again.
TEST_F(DeviceRequest, EveryThirdFailureInARowRebuildsTheChannel) {
    // Each step: how the call ends, then the expected counter and whether the channel changed.
    struct Step {
        bool succeed;
        std::uint32_t counter;
        bool rebuilt;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case the counter runs 1, 2, 0, 1 and the channel changes at the third call
    // alone. In the second a success comes after two failures, so the next two count 1 and 2 and
    // there is no rebuild.
    const std::vector<Case> cases = {
        {"three failures rebuild, the fourth counts one",
         {{false, 1, false}, {false, 2, false}, {false, 0, true}, {false, 1, false}}},
        {"a success after two failures resets the count",
         {{false, 1, false}, {false, 2, false}, {true, 0, false}, {false, 1, false}, {false, 2, false}}},
    };
    DeviceServer dish(FakeDevice::dish);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also resets the channel and the counter, so the second case does not carry on from the
        // first one's count.
        point_dish(dish);
        for (const auto& step : c.steps) {
            // Queued for the one call that follows; a default Behaviour lets the fake give its
            // normal answer.
            dish.queue_behaviour("get_status", step.succeed ? Behaviour{}
                                                            : Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "down"));
            // Holding this pointer keeps the old channel alive during the call. A new one
            // therefore cannot be placed at the same address, and the comparison below is
            // reliable.
            auto before = device::device_channel(device::dish_endpoint);
            auto answer = device::device_request(device::dish_endpoint, "get_status");
            EXPECT_EQ(answer.has_value(), step.succeed);
            EXPECT_EQ(device::dish_endpoint.consecutive_failures.load(), step.counter);
            EXPECT_EQ(cached(device::dish_endpoint) != before, step.rebuilt);
        }
    }
}

// The same counting with no server at all: a refused connection is a failure like a status from
// the device.
TEST_F(DeviceRequest, ClosedPortFailsAndRebuildsOnTheThirdFailure) {
    auto first = device::device_channel(device::dish_endpoint);
    // The expected counter after each call: the third failure gives 0, and the fourth starts again
    // at 1.
    for (std::uint32_t expected : {1u, 2u, 0u, 1u}) {
        auto answer = device::device_request(device::dish_endpoint, "get_status");
        ASSERT_FALSE(answer.has_value());
        EXPECT_TRUE(device::device_error_text(answer.error()).starts_with("gRPC error: status: Unavailable"))
            << device::device_error_text(answer.error());
        EXPECT_EQ(device::dish_endpoint.consecutive_failures.load(), expected);
    }
    // The first channel has been replaced by now, as the third of the four calls passed the limit.
    EXPECT_NE(cached(device::dish_endpoint), first);
}

// The caller's own limit can end the wait before the call has a result. Such an outcome is neither
// a success nor a failure, so the counter stays as it was.
TEST_F(DeviceRequest, RouterRequestTimesOutWithoutCounting) {
    DeviceServer router(FakeDevice::router);
    router.set_behaviour("get_status", Behaviour::silent());
    point_router(router);
    // Connected first, so that the two seconds are the call's alone (a slow build connects slowly).
    ASSERT_TRUE(device::device_channel(device::router_endpoint)
                    ->channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(60)));
    // Starting from 1 makes both mistakes visible: a counted failure would give 2 and a counted
    // success 0.
    device::router_endpoint.consecutive_failures.store(1);
    auto outcome = device::router_device_request("get_status", 2s);
    EXPECT_TRUE(outcome.timed_out());
    EXPECT_EQ(device::router_endpoint.consecutive_failures.load(), 1u);
    // The request did reach the router, so it was the wait for the answer that ran out and not the
    // connecting.
    EXPECT_EQ(router.requests(), std::vector<std::string>{"get_status"});

    // An answer within the limit is the outcome (a generous limit: a slow build answers too).
    auto answered = device::router_device_request("get_speedtest_status", 30s);
    ASSERT_FALSE(answered.timed_out());
    // There are two layers here: outcome is empty when the limit ran out, and otherwise holds
    // either the JSON text or an error.
    ASSERT_TRUE(answered.outcome->has_value());
    EXPECT_EQ(Json::parse(**answered.outcome)["getSpeedtestStatus"]["status"]["id"], 17);
    // A real answer clears the 1 that the time-out had left alone.
    EXPECT_EQ(device::router_endpoint.consecutive_failures.load(), 0u);
}

// The request time-out is fixed in a channel when it is built. The test changes the setting
// between calls and tells from the way a call ends which value was in force.
TEST_F(DeviceRequest, TimeoutSettingReachesOnlyChannelsBuiltAfterAReset) {
    DeviceServer router(FakeDevice::router);
    router.set_behaviour("get_status", Behaviour::silent());
    // Set before point_router, whose reset makes the next call build a channel with these 60
    // seconds.
    device::set_request_timeout_secs(60);
    point_router(router);
    EXPECT_TRUE(device::router_device_request("get_status", 2s).timed_out());

    // There is no reset after this change, so the cached channel keeps its 60 seconds and the
    // caller's two-second limit still ends the next call.
    device::set_request_timeout_secs(1);
    EXPECT_EQ(device::device_channel(device::router_endpoint)->request_timeout, 60s);
    EXPECT_TRUE(device::router_device_request("get_status", 2s).timed_out());

    // The new channel's one-second time-out ends the call long before the limit, which only
    // the old minute would reach.
    device::reset_device_channel(device::router_endpoint);
    auto outcome = device::router_device_request("get_status", 30s);
    ASSERT_FALSE(outcome.timed_out());
    // Now the call ends by itself: the result is an error with the status DeadlineExceeded, not a
    // wait that the caller gave up.
    ASSERT_FALSE(outcome.outcome->has_value());
    EXPECT_TRUE(device::device_error_text(outcome.outcome->error()).starts_with("gRPC error: status: DeadlineExceeded"))
        << device::device_error_text(outcome.outcome->error());
}

// Turns a URL into host and port for a channel. A URL without a port gets its scheme's default, 80
// or 443, a trailing slash is dropped, and the brackets of an IPv6 address stay.
TEST(DeviceEndpoints, ChannelTargetsFromUrls) {
    // Refused are another scheme or none, an empty host or port, a port above 65535 or with a
    // letter in it, a blank in the host, and user information.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"http://192.168.100.1:9200", "192.168.100.1:9200"},
        {"http://192.168.1.1:9000/", "192.168.1.1:9000"},
        {"http://dish.local", "dish.local:80"},
        {"https://dish.local", "dish.local:443"},
        {"http://[::1]:9200", "[::1]:9200"},
        {"ftp://127.0.0.1:21", std::nullopt},
        {"127.0.0.1:9200", std::nullopt},
        {"http://:9200", std::nullopt},
        {"http://host:", std::nullopt},
        {"http://host:70000", std::nullopt},
        {"http://host:9x", std::nullopt},
        {"http://ho st:1", std::nullopt},
        {"http://user@host:1", std::nullopt},
    };
    for (const auto& [url, target] : cases) EXPECT_EQ(device::channel_target(url), target) << url;
}

// No fixture here, since the built-in addresses themselves are the subject. The test just reads
// them and makes no request to them.
TEST(DeviceEndpoints, AddressesFollowTheirOwnOverride) {
    device::set_dish_address_override(std::nullopt);
    device::set_router_address_override(std::nullopt);
    EXPECT_EQ(device::device_address(device::dish_endpoint), "http://192.168.100.1:9200");
    EXPECT_EQ(device::device_address(device::router_endpoint), "http://192.168.1.1:9000");
    device::set_dish_address_override("http://127.0.0.1:1234");
    EXPECT_EQ(device::device_address(device::dish_endpoint), "http://127.0.0.1:1234");
    // The dish override must not carry over to the router, which still reports its built-in
    // address.
    EXPECT_EQ(device::device_address(device::router_endpoint), "http://192.168.1.1:9000");
    // An address that does not parse points the channel at a port where nothing listens.
    EXPECT_EQ(device::build_device_channel("not a url")->target, "127.0.0.1:1");
    device::set_dish_address_override(std::nullopt);
}

// A reset drops the channel without building a successor, so after it the cache is empty. Building
// is left to the next use.
TEST(DeviceEndpoints, ResetWithoutChannelOnlyClearsTheCounter) {
    device::router_endpoint.consecutive_failures.store(2);
    device::reset_device_channel(device::router_endpoint);
    EXPECT_EQ(device::router_endpoint.consecutive_failures.load(), 0u);
    // cached_channel is guarded by this lock, so even a test reads it with the lock held.
    std::shared_lock guard(device::router_endpoint.channel_lock);
    EXPECT_EQ(device::router_endpoint.cached_channel, nullptr);
}

// Takes the protobuf library's own printer as the reference for the hand-written one, over the
// recorded device answers and a few shapes added by hand.
TEST(DeviceJson, MatchesTheProtobufLibrarysJsonForm) {
    namespace fs = std::filesystem;
    // Every text is kept with the schema it belongs to, because the dish and the router define
    // Response differently.
    std::vector<std::pair<const device::DeviceSchema*, std::string>> answers;
    for (const auto* dir : {"dish", "router"}) {
        const auto* schema = std::string(dir) == "dish" ? &device::dish_descriptor_pool() : &device::router_descriptor_pool();
        for (const auto& entry : fs::directory_iterator(fs::path(QUILM_SOURCE_DIR) / "tests/fixtures/device" / dir)) {
            std::ifstream in(entry.path());
            answers.emplace_back(schema, std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    // Shapes the fixtures lack: bytes, maps, negative and unknown enum numbers, infinities.
    const auto* router = &device::router_descriptor_pool();
    // The id is the largest unsigned 64-bit value, and the message holds a quote, a line break and
    // a control character that have to be escaped.
    answers.emplace_back(router, R"({"id":"18446744073709551615","status":{"code":-3,"message":"t\"ab\n\u0001"}})");
    answers.emplace_back(router, R"({"getDeviceInfo":{"deviceInfo":{"hardwareIndex":9999,"generationNumber":"-5","utcOffsetS":-3600}}})");
    answers.emplace_back(router, R"({"getPing":{"results":{"a":{"latencyMs":"Infinity"},"b":{"dropRate":"-Infinity"}}}})");
    answers.emplace_back(router, R"({"getLocation":{"lla":{"lat":1e-300,"lon":-0.1,"alt":123456789.125}}})");
    for (const auto& [schema, text] : answers) {
        // A fresh message for each text, so no field is left over from the one before.
        auto message = schema->new_message("SpaceX.API.Device.Response");
        ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(text, message.get()).ok()) << text;
        google::protobuf::util::JsonPrintOptions options;
        // The library leaves out fields at their default value unless told otherwise, whereas
        // response_to_json writes them.
        options.always_print_primitive_fields = true;
        std::string expected;
        ASSERT_TRUE(google::protobuf::util::MessageToJsonString(*message, &expected, options).ok());
        auto ours = device::response_to_json(*message);
        ASSERT_TRUE(ours.has_value());
        // Both texts are parsed first, so blanks and the order of members do not count as
        // differences.
        EXPECT_EQ(Json::parse(*ours), Json::parse(expected)) << text;
    }
    // Bytes (Base64 with padding) and integer-keyed maps, on a schema of their own.
    google::protobuf::FileDescriptorProto file;
    // The map is declared the way descriptors represent it: a repeated message field whose nested
    // entry type carries map_entry, a key and a value.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(
        name: "t.proto" package: "t" syntax: "proto3"
        message_type { name: "T"
          field { name: "b" number: 1 type: TYPE_BYTES label: LABEL_REPEATED json_name: "b" }
          field { name: "m" number: 2 type: TYPE_MESSAGE label: LABEL_REPEATED type_name: ".t.T.MEntry" json_name: "m" }
          nested_type { name: "MEntry" options { map_entry: true }
            field { name: "key" number: 1 type: TYPE_INT32 label: LABEL_OPTIONAL json_name: "key" }
            field { name: "value" number: 2 type: TYPE_STRING label: LABEL_OPTIONAL json_name: "value" } } })",
                                                              &file));
    google::protobuf::FileDescriptorSet set;
    *set.add_file() = file;
    auto schema = device::build_schema(set.SerializeAsString());
    ASSERT_TRUE(schema.has_value()) << schema.error();
    auto message = (*schema)->new_message("t.T");
    // The byte values are 0 to 4 bytes long. "A" gives QQ== and "AB" gives QUI=, so both amounts
    // of padding occur, and "ABCD" adds a second group.
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(R"({"b":["", "QQ==", "QUI=", "QUJD", "QUJDRA=="],"m":{"-2":"x","7":"y"}})",
                                                            message.get()).ok());
    // Here the text itself is compared, which also fixes the form of integer keys: quoted, with
    // their sign.
    EXPECT_EQ(*device::proto_to_json(*message), R"({"b":["","QQ==","QUI=","QUJD","QUJDRA=="],"m":{"-2":"x","7":"y"}})");
}

namespace {

// N nests through a message member, a list and a map; s is a text at any level.
std::unique_ptr<device::DeviceSchema> nesting_schema() {
    // Uses expectations that do not stop the test, because a fatal gtest assertion returns from
    // the function without a value and so works in void functions alone.
    google::protobuf::FileDescriptorProto file;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(
        name: "n.proto" package: "n" syntax: "proto3" dependency: "google/protobuf/wrappers.proto"
        message_type { name: "N"
          field { name: "n" number: 1 type: TYPE_MESSAGE label: LABEL_OPTIONAL type_name: ".n.N" json_name: "n" }
          field { name: "r" number: 2 type: TYPE_MESSAGE label: LABEL_REPEATED type_name: ".n.N" json_name: "r" }
          field { name: "m" number: 3 type: TYPE_MESSAGE label: LABEL_REPEATED type_name: ".n.N.MEntry" json_name: "m" }
          field { name: "s" number: 4 type: TYPE_STRING label: LABEL_OPTIONAL json_name: "s" }
          field { name: "l" number: 5 type: TYPE_STRING label: LABEL_REPEATED json_name: "l" }
          field { name: "w" number: 6 type: TYPE_MESSAGE label: LABEL_OPTIONAL type_name: ".google.protobuf.UInt32Value" json_name: "w" }
          field { name: "b" number: 7 type: TYPE_BYTES label: LABEL_OPTIONAL json_name: "b" }
          nested_type { name: "MEntry" options { map_entry: true }
            field { name: "key" number: 1 type: TYPE_STRING label: LABEL_OPTIONAL json_name: "key" }
            field { name: "value" number: 2 type: TYPE_MESSAGE label: LABEL_OPTIONAL type_name: ".n.N" json_name: "value" } } })",
                                                              &file));
    google::protobuf::FileDescriptorSet set;
    // The wrappers file goes in ahead of the file that imports it, so that the import can be
    // resolved.
    google::protobuf::UInt32Value::descriptor()->file()->CopyTo(set.add_file());
    *set.add_file() = file;
    auto schema = device::build_schema(set.SerializeAsString());
    EXPECT_TRUE(schema.has_value()) << schema.error();
    // Ownership passes to the caller, who has to keep the schema for as long as messages made from
    // it exist.
    return std::move(*schema);
}

using google::protobuf::Message;

// Asking for the mutable member creates it when it is absent. Some tests call this for that effect
// alone and ignore the result. The name must exist in the message, as no null check follows the
// lookup.
Message* member(Message& m, const char* name) {
    return m.GetReflection()->MutableMessage(&m, m.GetDescriptor()->FindFieldByName(name));
}

// `levels` objects below the top one, each reached through `how` ('n', 'r' or 'm').
Message* nest(Message& top, char how, int levels) {
    // Steps down one message per round and returns the deepest one, ready to be filled; with
    // levels 0 that is the top itself.
    Message* at = &top;
    for (int i = 0; i < levels; ++i) {
        const auto* r = at->GetReflection();
        if (how == 'n') {
            at = member(*at, "n");
        } else if (how == 'r') {
            at = r->AddMessage(at, at->GetDescriptor()->FindFieldByName("r"));
        } else {
            // Through reflection a map is a list of entry messages. The key is set first, and the
            // entry's value becomes the next level.
            Message* entry = r->AddMessage(at, at->GetDescriptor()->FindFieldByName("m"));
            entry->GetReflection()->SetString(entry, entry->GetDescriptor()->FindFieldByName("key"), "k");
            at = member(*entry, "value");
        }
    }
    return at;
}

// The slow but certain answer, used as the reference: write the text, then try to parse it. The
// parser marks bad input as discarded.
bool text_reads_back(const Message& m) { return !base::parse_json(*device::proto_to_json(m)).is_discarded(); }

}  // namespace

// Whether a message's JSON text reads back is told without writing the text, and the answer
// is the one writing and reading it gives: at the nesting limit and for bad UTF-8 anywhere.
TEST(DeviceJson, ReadsBackExactlyWhenTheTextDoes) {
    auto schema = nesting_schema();
    // A step through n adds one JSON nesting, while a step through a list or a map adds two, the
    // container and the object in it. Those two therefore reach the limit after about half as many
    // levels, which is why the range is this wide.
    for (char how : {'n', 'r', 'm'}) {
        // Both outcomes have to turn up; otherwise a function that gave the same answer for
        // everything could pass the comparison.
        std::set<bool> outcomes;
        for (int levels = 55; levels <= 130; ++levels) {
            auto top = schema->new_message("n.N");
            nest(*top, how, levels);
            EXPECT_EQ(device::json_text_reads_back(*top), text_reads_back(*top)) << how << levels;
            outcomes.insert(text_reads_back(*top));
        }
        EXPECT_EQ(outcomes.size(), 2u) << how;  // the limit lies inside the range
    }
    // The valid texts go up to F4 8F BF BF, which is U+10FFFF, the last code point; F4 90 80 80 is
    // the first value past it.
    struct {
        const char* text;
        bool valid;
    } texts[] = {{"plain", true},
                 {"\xC3\xBC", true},
                 {"\xF0\x9F\x98\x80", true},
                 {"\xEF\xBF\xBF", true},
                 {"\xF4\x8F\xBF\xBF", true},
                 {"\xC0\x80", false},  // overlong
                 {"\xC1\xBF", false},
                 {"\xE0\x9F\x80", false},
                 {"\xF0\x8F\x80\x80", false},
                 {"\xED\xA0\x80", false},  // surrogate
                 {"\xF4\x90\x80\x80", false},  // above U+10FFFF
                 {"\xF5\x80\x80\x80", false},
                 {"\xE2\x82", false},  // cut short
                 {"a\xC3", false},
                 {"\x80", false},
                 {"\xFF", false}};
    for (const auto& c : texts) {
        // The text goes into a string field, a list of strings, a map key and a bytes field in
        // turn, because each has its own path to the JSON text.
        for (int where = 0; where < 4; ++where) {
            auto top = schema->new_message("n.N");
            // The index runs n, r, m and again n, so the text sits three levels down in different
            // kinds of container.
            Message* at = nest(*top, "nrm"[where % 3], 3);
            const auto* d = at->GetDescriptor();
            const auto* r = at->GetReflection();
            if (where == 0) r->SetString(at, d->FindFieldByName("s"), c.text);
            if (where == 1) r->AddString(at, d->FindFieldByName("l"), c.text);
            if (where == 2) {
                Message* entry = r->AddMessage(at, d->FindFieldByName("m"));
                entry->GetReflection()->SetString(entry, entry->GetDescriptor()->FindFieldByName("key"), c.text);
            }
            if (where == 3) r->SetString(at, d->FindFieldByName("b"), c.text);  // bytes go as Base64
            EXPECT_EQ(device::json_text_reads_back(*top), text_reads_back(*top)) << c.text << " at " << where;
            // In a bytes field any content is valid, since Base64 turns it into plain ASCII;
            // elsewhere the validity of the text decides.
            EXPECT_EQ(text_reads_back(*top), c.valid || where == 3) << c.text << " at " << where;
        }
    }
    // A well-known type goes through the library's printer: never taken as reading back.
    auto top = schema->new_message("n.N");
    // The bare call creates an empty wrapper message two levels down, which is enough to involve
    // the library's printer. A false answer here although the text does read back shows that the
    // quick check may err in this direction.
    member(*nest(*top, 'r', 2), "w");
    EXPECT_TRUE(text_reads_back(*top));
    EXPECT_FALSE(device::json_text_reads_back(*top));
}

// The picked text is the whole text with the members not picked left out.
TEST(DeviceJson, PickedTextKeepsOnlyThePickedMembers) {
    auto schema = nesting_schema();
    auto top = schema->new_message("n.N");
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(
                    R"({"n":{"s":"a","n":{"s":"b"},"l":["x"]},"r":[{"s":"c"}],"s":"d","m":{"k":{"s":"e"}},"b":"QQ=="})",
                    top.get())
                    .ok());
    using device::JsonPick;
    // A pick names a member and, for a message, the members wanted inside it. The top-level b is
    // in the data but not picked, so it must not appear.
    std::vector<JsonPick> picks = {{"n", {{"n", {{"s", {}}}}, {"l", {}}}}, {"r", {{"s", {}}}}, {"m", {{"s", {}}}}, {"s", {}}};
    auto picked = device::proto_to_json_picked(*top, picks);
    ASSERT_TRUE(picked.has_value());
    // Lists and maps are written whole; a message member's members only as picked.
    EXPECT_EQ(*picked, R"({"n":{"n":{"s":"b"},"l":["x"]},"r":[{"r":[],"m":{},"s":"c","l":[],"b":""}],)"
                       R"("m":{"k":{"r":[],"m":{},"s":"e","l":[],"b":""}},"s":"d"})");
    // No picks give an empty object, not the whole message.
    EXPECT_EQ(*device::proto_to_json_picked(*top, {}), "{}");
    // A name the message does not have is passed over without an error, so one list of picks can
    // serve messages of different types.
    EXPECT_EQ(*device::proto_to_json_picked(*top, {{"zz", {}}}), "{}");
}

namespace {

// Same JSON value, number kinds included (the library's == takes 1 and 1.0 as equal).
bool same_value(const Json& a, const Json& b) {
    // The library has separate types for signed, unsigned and floating numbers, so 1 and 1.0
    // already part here.
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        // With equal sizes it is enough to find each key of a in b: b then has no room for another
        // one.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !same_value(*it, b.at(it.key()))) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_value(a[i], b[i])) return false;
        return true;
    }
    // Comparing the bits tells -0.0 from 0.0, which == would take as equal.
    if (a.is_number_float()) return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
    return a == b;
}

}  // namespace

// The value built from a message is the one the JSON reader makes of its text: for the device
// fixtures, numbers of every kind (random floats and doubles among them), maps, bytes,
// well-known types, and with members picked.
TEST(DeviceJson, ValueBuiltFromTheMessageIsTheTextReadBack) {
    namespace fs = std::filesystem;
    auto schema = nesting_schema();  // outlives the messages
    // All messages are gathered first, and one loop at the end puts them through the same checks.
    std::vector<std::unique_ptr<google::protobuf::Message>> messages;
    for (const auto* dir : {"dish", "router"}) {
        const auto* device_schema = std::string(dir) == "dish" ? &device::dish_descriptor_pool() : &device::router_descriptor_pool();
        for (const auto& entry : fs::directory_iterator(fs::path(QUILM_SOURCE_DIR) / "tests/fixtures/device" / dir)) {
            std::ifstream in(entry.path());
            auto message = device_schema->new_message("SpaceX.API.Device.Response");
            ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(std::string(std::istreambuf_iterator<char>(in), {}),
                                                                    message.get())
                            .ok())
                << entry.path();
            messages.push_back(std::move(message));
        }
    }
    const auto& router = device::router_descriptor_pool();
    // The number -0.0 is included for the sake of its sign, which the bitwise comparison in
    // same_value can see.
    for (const char* text : {R"({"id":"18446744073709551615","status":{"code":-3,"message":"t\"ab\n\u0001"}})",
                             R"({"getDeviceInfo":{"deviceInfo":{"hardwareIndex":9999,"generationNumber":"-5","utcOffsetS":-3600}}})",
                             R"({"getPing":{"results":{"a":{"latencyMs":"Infinity"},"b":{"dropRate":"-Infinity"}}}})",
                             R"({"getLocation":{"lla":{"lat":-0.0,"lon":1e-300,"alt":123456789.125}}})"}) {
        auto message = router.new_message("SpaceX.API.Device.Response");
        ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(text, message.get()).ok()) << text;
        messages.push_back(std::move(message));
    }
    // Random bit patterns as dish history floats and router location doubles.
    std::mt19937_64 random(54);
    auto history = device::dish_descriptor_pool().new_message("SpaceX.API.Device.Response");
    Message* h = member(*history, "dish_get_history");
    auto location = router.new_message("SpaceX.API.Device.Response");
    // Creates the nested members once, so the copies made from this message below start with them.
    member(*member(*location, "get_location"), "lla");
    for (int i = 0; i < 4000; ++i) {
        const auto bits = random();
        // Returns byte k of the random number, counted from the lowest. The choices below use it
        // to give some kinds of number a fixed share.
        auto pick = [&](int k) { return bits >> (k * 8) & 0xFF; };
        // The lower 32 bits taken as they are can give any float, NaN, infinities and subnormal
        // numbers among them.
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        // 32 of 256 byte values lead here, one in eight. Shifting by 40 leaves 24 bits, at most
        // 16777215, which a float holds exactly.
        if (pick(4) < 32) f = static_cast<float>(static_cast<std::int32_t>(bits >> 40));  // whole numbers
        // About one value in 32, overriding the line above when both apply. The product reaches
        // some 9e24, beyond any 64-bit integer but well within a float's range.
        if (pick(5) < 8) f = static_cast<float>(static_cast<std::int64_t>(bits)) * 1e6f;  // large whole numbers
        h->GetReflection()->AddFloat(h, h->GetDescriptor()->FindFieldByName("power_in"), f);
    }
    messages.push_back(std::move(history));
    for (int i = 0; i < 300; ++i) {
        // New creates an empty message of the same type, so each copy can carry its own pair of
        // numbers.
        auto copy = std::unique_ptr<google::protobuf::Message>(location->New());
        copy->CopyFrom(*location);
        Message* at = member(*member(*copy, "get_location"), "lla");
        const auto bits = random();
        double d = std::bit_cast<double>(bits);
        // One in eight becomes a whole number. The top six bits give a shift of 0 to 63, so the
        // sizes range from huge down to 0 or -1.
        if ((bits & 7) == 0) d = static_cast<double>(static_cast<std::int64_t>(bits) >> (bits >> 58));
        at->GetReflection()->SetDouble(at, at->GetDescriptor()->FindFieldByName("lat"), d);
        // The negated value tests the same digits with the other sign.
        at->GetReflection()->SetDouble(at, at->GetDescriptor()->FindFieldByName("lon"), -d);
        messages.push_back(std::move(copy));
    }
    auto nested = schema->new_message("n.N");
    // Gathers the awkward cases in one message: an embedded NUL character, an empty map key, bytes
    // in a list, and wrappers with zero and non-zero values.
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(
                    R"({"n":{"s":"a\u0000","l":["x","\u00fc"]},"r":[{"b":"QUJD"},{"w":7}],"m":{"k":{"s":"e"},"":{}},"w":0})",
                    nested.get())
                    .ok());
    // A map entry whose key comes again later: the later value stands.
    Message* entry = nested->GetReflection()->AddMessage(nested.get(), nested->GetDescriptor()->FindFieldByName("m"));
    entry->GetReflection()->SetString(entry, entry->GetDescriptor()->FindFieldByName("key"), "k");
    Message* later = member(*entry, "value");
    later->GetReflection()->SetString(later, later->GetDescriptor()->FindFieldByName("s"), "later");
    messages.push_back(std::move(nested));

    using device::JsonPick;
    // The long list mixes names from dish answers, router answers and the nesting schema. Each
    // message uses the names it knows, so the same lists run over all of them.
    const std::vector<std::vector<JsonPick>> pickings = {
        {},
        {{"dishGetStatus", {{"deviceInfo", {{"id", {}}}}, {"obstructionStats", {}}, {"popPingLatencyMs", {}}}},
         {"dishGetHistory", {{"powerIn", {}}, {"current", {}}}},
         {"getLocation", {{"lla", {{"lat", {}}}}}},
         {"n", {{"l", {}}}},
         {"r", {{"b", {}}}},
         {"w", {}}}};
    for (const auto& m : messages) {
        // The device messages must take the quick path to be a fair test of it. N is exempt
        // because its wrapper fields make json_text_reads_back answer false.
        ASSERT_TRUE(device::json_text_reads_back(*m) || m->GetDescriptor()->name() == "N");
        auto whole = device::proto_to_json_value(*m);
        ASSERT_TRUE(whole.has_value()) << whole.error();
        const std::string text = *device::proto_to_json(*m);
        // A difference prints just the first 2000 characters, since the history message alone
        // holds 4000 random numbers.
        EXPECT_TRUE(same_value(*whole, base::parse_json(text))) << text.substr(0, 2000);
        for (const auto& picks : pickings) {
            auto picked = device::proto_to_json_value_picked(*m, picks);
            ASSERT_TRUE(picked.has_value());
            // Picking while building the value must give the same as picking while writing the
            // text and then reading it.
            EXPECT_TRUE(same_value(*picked, base::parse_json(*device::proto_to_json_picked(*m, picks))))
                << *device::proto_to_json_picked(*m, picks);
        }
    }
}
