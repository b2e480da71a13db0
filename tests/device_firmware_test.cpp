// Server reflection, the schema cache and the firmware report, against loopback fakes.
#include <gtest/gtest.h>

#include <set>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

#include "device/endpoints.hpp"
#include "device/firmware.hpp"
#include "device/firmware_reflect.hpp"
#include "device/schemas.hpp"
#include "device/uploads.hpp"
#include "fakes/device_server.hpp"
#include "fakes/http_server.hpp"
#include "platform/service_urls.hpp"

using fakes::Behaviour;
using fakes::DeviceServer;
using fakes::FakeDevice;
using fakes::ReflectionMode;
using fakes::ReflectionRequest;
using device::ReportTarget;
using Json = nlohmann::json;

namespace {

// Builds a loopback address on the port that closed_loopback_port hands out, so a test that sets
// up no fake gets a refused connection and does not reach real hardware.
std::string closed_url() { return "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()); }

// The endpoints and their address overrides are shared by the whole process, so every test of this
// fixture starts by replacing what an earlier test left. A test then points just the devices it
// needs at its own fakes; the other endpoint stays on a closed port.
class Firmware : public ::testing::Test {
protected:
    // The overrides come before the resets: a reset drops the cached channel, and the next channel
    // is built from the address in force at that moment.
    void SetUp() override {
        device::set_dish_address_override(closed_url());
        device::set_router_address_override(closed_url());
        device::reset_device_channel(device::dish_endpoint);
        device::reset_device_channel(device::router_endpoint);
    }
    // Changing the override alone would leave a channel cached for the previous address in use, so
    // the reset belongs to the switch. The fake must outlive the calls made to it.
    void point(const DeviceServer& dish) {
        device::set_dish_address_override(dish.url());
        device::reset_device_channel(device::dish_endpoint);
    }
    void point_router(const DeviceServer& router) {
        device::set_router_address_override(router.url());
        device::reset_device_channel(device::router_endpoint);
    }
};

// A file for a scripted peer: `deps` imported, and the device service and Request when `root`.
std::string file(const std::string& name, const std::vector<std::string>& deps, bool root, bool with_request = true,
                 std::string package = {}) {
    // Builds the descriptor in memory, so that a case can choose imports and packages freely
    // without any .proto file on disk.
    google::protobuf::FileDescriptorProto f;
    f.set_name(name);
    f.set_syntax("proto3");
    // A file without a package of its own gets one derived from its name, something like p4711, so
    // that the M of a.proto and the M of b.proto have different full names. Passing the same
    // package for two files brings about the clash on purpose.
    if (package.empty()) package = root ? "SpaceX.API.Device" : "p" + std::to_string(std::hash<std::string>()(name) % 100000);
    f.set_package(package);
    for (const auto& d : deps) f.add_dependency(d);
    if (root) {
        if (with_request) {
            auto* request = f.add_message_type();
            request->set_name("Request");
        }
        // Response is declared even when Request is left out, because the service method below
        // needs a type that resolves.
        auto* response = f.add_message_type();
        response->set_name("Response");
        auto* service = f.add_service();
        service->set_name("Device");
        auto* handle = service->add_method();
        handle->set_name("Handle");
        // Both directions use Response, so the file still builds with with_request false, and the
        // one thing wrong with it is the absent Request message.
        handle->set_input_type(".SpaceX.API.Device.Response");
        handle->set_output_type(".SpaceX.API.Device.Response");
    } else {
        // One empty message is enough for a dependency: it gives the file a symbol that can
        // collide with another file's.
        f.add_message_type()->set_name("M");
    }
    // The serialized descriptor is the form in which reflection answers carry a file.
    return f.SerializeAsString();
}

}  // namespace

// The fingerprint is the first twelve hex digits, that is six bytes, of the SHA-256 digest. The
// published digest of "abc" starts ba7816bf8f01cfea, which is cut after 8f01.
TEST(FirmwareReflect, FingerprintIsTheSha256Prefix) {
    EXPECT_EQ(device::schema_fingerprint("abc"), "ba7816bf8f01");
    EXPECT_EQ(device::schema_fingerprint(""), "e3b0c44298fc");
}

// Resolves the dish schema three times and uses the fake's request log to tell a cached answer
// from a fresh one: the same version again causes no traffic, an unknown version does.
TEST_F(Firmware, ReflectedSchemaIsFingerprintedAndCachedPerVersion) {
    DeviceServer dish(FakeDevice::dish, ReflectionMode::with_dependencies);
    point(dish);
    // The capture spans all three resolutions, so the empty text expected at the end shows that
    // neither reflecting nor a cache hit prints anything.
    testing::internal::CaptureStderr();
    auto first = device::resolve_report_schema(ReportTarget::Dish, "v1");
    EXPECT_TRUE(first->reflected);
    // The device serves exactly our files, so both fingerprints agree.
    EXPECT_EQ(first->fingerprint, device::embedded_report_schema(ReportTarget::Dish).fingerprint);
    EXPECT_NE(first->pool->pool.FindMessageTypeByName("SpaceX.API.Device.Request"), nullptr);
    // This count is the baseline for the later checks. Its exact value depends on how the fake
    // groups the files, so just a lower bound is asserted.
    const auto exchanges = dish.reflection_requests().size();
    EXPECT_GE(exchanges, 1u);

    // The comparison below is between pointers: the cache has to return the same schema object,
    // not an equal one built again.
    auto again = device::resolve_report_schema(ReportTarget::Dish, "v1");
    EXPECT_EQ(again, first);  // from the cache, without traffic
    EXPECT_EQ(dish.reflection_requests().size(), exchanges);

    // Without a version there is no key to look up, so the device is asked again although a schema
    // for v1 is already cached.
    auto unknown_version = device::resolve_report_schema(ReportTarget::Dish, std::nullopt);
    EXPECT_TRUE(unknown_version->reflected);
    EXPECT_GT(dish.reflection_requests().size(), exchanges);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The embedded fingerprints differ between the two schema revisions.
    EXPECT_NE(device::embedded_report_schema(ReportTarget::Dish).fingerprint,
              device::embedded_report_schema(ReportTarget::Router).fingerprint);
}

// Runs through the ways reflection can fail and expects the same result from each: one line on
// stderr naming the cause, and the bundled router schema in place of a reflected one.
TEST_F(Firmware, FailedReflectionFallsBackToTheBundledSchema) {
    struct Case {
        const char* name;
        ReflectionMode mode;
        // This ends the reflection call with a status, while raw_answer replaces the bytes of the
        // answer. When neither is set, the mode alone decides what happens.
        std::optional<Behaviour> override_behaviour;
        std::optional<std::string> raw_answer;
        std::string expected_line;
    };
    // An empty string decodes as a valid message with no field set, hence "no reflection answer".
    // The bytes 22 05 0a announce field 4 with five bytes of content but carry just one, so
    // decoding fails and is reported as Internal. Their length is passed explicitly to make the
    // three bytes exact.
    const std::vector<Case> cases = {
        {"no reflection service", ReflectionMode::off, {}, {},
         "[FirmwareReport] Router reflection failed (Unimplemented), using the bundled schema\n"},
        {"error answer", ReflectionMode::one_file, {}, fakes::reflection_error_answer(5, "whatever"),
         "[FirmwareReport] Router reflection failed (reflection error 5), using the bundled schema\n"},
        {"answer without a variant", ReflectionMode::one_file, {}, std::string(),
         "[FirmwareReport] Router reflection failed (no reflection answer), using the bundled schema\n"},
        {"undecodable answer", ReflectionMode::one_file, {}, std::string("\x22\x05\x0a", 3),
         "[FirmwareReport] Router reflection failed (Internal), using the bundled schema\n"},
        {"status from the device", ReflectionMode::one_file, Behaviour::fail(grpc::StatusCode::PERMISSION_DENIED, "no"), {},
         "[FirmwareReport] Router reflection failed (PermissionDenied), using the bundled schema\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceServer router(FakeDevice::router, c.mode);
        router.set_reflection_override(c.override_behaviour, c.raw_answer);
        point_router(router);
        testing::internal::CaptureStderr();
        // The case name is part of the version, as in "v-error answer", so a schema cached under
        // another case's version cannot answer here.
        auto schema = device::resolve_report_schema(ReportTarget::Router, "v-" + std::string(c.name));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected_line);
        EXPECT_FALSE(schema->reflected);
        EXPECT_EQ(schema->fingerprint, device::embedded_report_schema(ReportTarget::Router).fingerprint);
        // Comparing addresses shows that the fallback hands out the bundled pool itself and does
        // not build a second one from the same files.
        EXPECT_EQ(&schema->pool->pool, &device::router_descriptor_pool().pool);
    }
}

// The first request looks up the service by symbol (4), the later ones ask for files by name (3).
// root.proto leaves a and b waiting; b was added last and goes first, which adds c; c goes next,
// then a. By then c is known, so a's import of it causes no fifth request.
TEST_F(Firmware, WalkAsksEachDependencyOnceNewestFirst) {
    DeviceServer dish(FakeDevice::dish, ReflectionMode::one_file);
    const std::vector<std::string> files = {file("root.proto", {"a.proto", "b.proto"}, true),
                                            file("a.proto", {"c.proto"}, false), file("b.proto", {"c.proto"}, false),
                                            file("c.proto", {}, false)};
    dish.set_reflection_files(files);
    point(dish);
    auto walked = device::resolve_report_schema(ReportTarget::Dish, std::nullopt);
    EXPECT_TRUE(walked->reflected);
    EXPECT_EQ(dish.reflection_requests(),
              (std::vector<ReflectionRequest>{
                  {4, "SpaceX.API.Device.Device"}, {3, "b.proto"}, {3, "c.proto"}, {3, "a.proto"}}));

    // The same files sent all at once, in another order, give the same fingerprint.
    DeviceServer other(FakeDevice::dish, ReflectionMode::with_dependencies);
    // The list is reversed, so dependencies come before the root. An equal fingerprint means that
    // it depends on the set of files and not on the order in which they arrive, and the single
    // request shows that files already received are not asked for again.
    other.set_reflection_files({files[3], files[2], files[1], files[0]});
    point(other);
    auto bundled = device::resolve_report_schema(ReportTarget::Dish, std::nullopt);
    EXPECT_TRUE(bundled->reflected);
    EXPECT_EQ(bundled->fingerprint, walked->fingerprint);
    EXPECT_EQ(other.reflection_requests().size(), 1u);
}

// Covers the upper bound on the number of files and the checks made on a reflected schema before
// it is accepted. A refusal must show in the result as well as in the reason printed.
TEST_F(Firmware, FileLimitAndSchemaChecks) {
    // Returns deps leaf files and the root that imports them, deps + 1 files in total: many(255)
    // sits exactly on the limit of 256 and many(256) is one above it.
    auto many = [](int deps) {
        std::vector<std::string> names;
        std::vector<std::string> files;
        for (int i = 0; i < deps; ++i) {
            names.push_back("f" + std::to_string(i) + ".proto");
            files.push_back(file(names.back(), {}, false));
        }
        // The root can be built just now, since its import list needs the names gathered in the
        // loop. It is put in front of the leaves.
        files.insert(files.begin(), file("root.proto", names, true));
        return files;
    };
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string stderr_part;  // empty: reflected
    };
    // In the duplicate case a.proto and b.proto both use the package "same" and both declare M, so
    // the second same.M cannot enter the pool. The library words that error, so just the symbol
    // name is looked for.
    const std::vector<Case> cases = {
        {"256 files are accepted", many(255), ""},
        {"257 files are too many", many(256), "(reflection: too many files)"},
        {"no Request message", {file("root.proto", {}, true, false)}, "(reflection: no Request message)"},
        {"a dependency the device lacks", {file("root.proto", {"gone.proto"}, true)}, "(reflection error 5)"},
        {"duplicate symbol",
         {file("root.proto", {"a.proto", "b.proto"}, true), file("a.proto", {}, false, true, "same"),
          file("b.proto", {}, false, true, "same")},
         "same.M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceServer dish(FakeDevice::dish, ReflectionMode::with_dependencies);
        dish.set_reflection_files(c.files);
        point(dish);
        testing::internal::CaptureStderr();
        // Resolving without a version keeps the cache out of the way, so every case really asks
        // its own fake.
        auto schema = device::resolve_report_schema(ReportTarget::Dish, std::nullopt);
        const auto err = testing::internal::GetCapturedStderr();
        // An empty stderr_part stands for success, so this one line checks acceptance and refusal
        // alike.
        EXPECT_EQ(schema->reflected, c.stderr_part.empty());
        if (!c.stderr_part.empty()) {
            // The line also carries the common prefix and the fallback note, so a search for the
            // reason is enough; the whole text is printed when it is not found.
            EXPECT_NE(err.find(c.stderr_part), std::string::npos) << err;
        }
    }
}

// A command name leads to one of three modes: not sent, sent with just the shape of the answer
// kept, or sent with the full answer kept. The full mode depends on the device's own list.
TEST(FirmwareReport, ClassifiesCommandNames) {
    // The bool picks the list: true for the dish, false for the router. get_speedtest_status is
    // full for the router and skipped for the dish. Case matters: Get_status is skipped, while
    // get_status is among the commands the report calls.
    const std::vector<std::tuple<std::string, bool, device::ProbeMode>> cases = {
        {"factory_reset", true, device::ProbeMode::skip},
        {"get_log", true, device::ProbeMode::skip},
        {"get_connections", true, device::ProbeMode::structure},
        {"get_speedtest_status", false, device::ProbeMode::full},
        {"get_speedtest_status", true, device::ProbeMode::skip},
        {"wifi_get_ping_metrics", false, device::ProbeMode::full},
        {"ping_host", true, device::ProbeMode::skip},
        {"signed_request", true, device::ProbeMode::skip},
        {"dish_get_obstruction_map", true, device::ProbeMode::full},
        {"wifi_get_traceroute_status", false, device::ProbeMode::skip},
        {"transceiver_get_status", true, device::ProbeMode::structure},
        {"Get_status", true, device::ProbeMode::skip},
    };
    for (const auto& [name, dish, expected] : cases)
        EXPECT_EQ(device::classify_command(name, dish ? device::dish_full_answer_commands
                                                      : device::router_full_answer_commands),
                  expected)
            << name;
}

// Member names and nesting stay, values go: numbers become 0, strings "", booleans false, and null
// stays null. A list shrinks to the skeleton of its first element, so [{"a":1},{"b":2}] gives
// [{"a":0}] and b is lost; an empty list stays empty.
TEST(FirmwareReport, SkeletonKeepsOnlyTheShape) {
    const std::vector<std::pair<Json, Json>> cases = {
        {Json::parse(R"({"a":[1,2],"b":{"c":"x","d":true},"e":12.5,"f":null})"),
         Json::parse(R"({"a":[0],"b":{"c":"","d":false},"e":0,"f":null})")},
        {Json::array(), Json::array()},
        {Json::parse(R"([{"a":1},{"b":2}])"), Json::parse(R"([{"a":0}])")},
        {Json::parse(R"({"id":"123","n":-4})"), Json::parse(R"({"id":"","n":0})")},
    };
    // The JSON library treats 0 and 0.0 as equal, so this comparison does not settle whether 12.5
    // becomes an integer or a float zero.
    for (const auto& [input, expected] : cases) EXPECT_EQ(device::json_skeleton(input), expected) << input;
}

// With neither device requested the report still has its full outline. The fingerprints are null
// because no schema was chosen, and comparing the dumped text pins the order of the members too.
TEST_F(Firmware, NothingRequestedContactsNoDevice) {
    EXPECT_EQ(device::build_firmware_report(false, false).dump(),
              R"({"commands":{},"dish":{},"router":{},"schema":{"dish":null,"router":null,"source":"bundled"}})");
}

// Builds a full report from a dish that reflects and a router that does not, then checks the
// report's own lists against what the fakes received.
TEST_F(Firmware, ReportProbesSafeCommandsOnly) {
    DeviceServer dish(FakeDevice::dish, ReflectionMode::with_dependencies);
    DeviceServer router(FakeDevice::router, ReflectionMode::off);
    point(dish);
    point_router(router);
    testing::internal::CaptureStderr();
    const auto report = device::build_firmware_report(true, true);
    const auto err = testing::internal::GetCapturedStderr();
    // The whole text is compared, so a message about the dish would fail the test as well.
    EXPECT_EQ(err, "[FirmwareReport] Router reflection failed (Unimplemented), using the bundled schema\n");
    EXPECT_EQ(report["schema"]["source"], "bundled");  // only the dish was reflected
    EXPECT_EQ(report["schema"]["dish"], device::embedded_report_schema(ReportTarget::Dish).fingerprint);
    EXPECT_EQ(report["schema"]["router"], device::embedded_report_schema(ReportTarget::Router).fingerprint);

    // Both devices go through the same checks; key selects the part of the report and server the
    // fake whose log it is held against.
    for (auto [key, server] : {std::pair{"dish", &dish}, std::pair{"router", &router}}) {
        SCOPED_TRACE(key);
        const auto& summary = report["commands"][key];
        const auto log = server->requests();
        // This comes from the fake's log, not from the report, so a command that was sent and yet
        // listed as skipped is noticed.
        const std::set<std::string> sent(log.begin(), log.end());
        for (const auto& name : summary["skipped"]) EXPECT_FALSE(sent.contains(name.get<std::string>())) << name;
        // A fixed list next to the report's own one: if a name such as reboot were classified
        // wrongly it would not appear under skipped, and the check above would miss it.
        for (const char* unsafe : {"reboot", "factory_reset", "dish_stow", "get_log", "start_speedtest", "ping_host"})
            EXPECT_FALSE(sent.contains(unsafe)) << unsafe;
        // The version probe plus the listed command itself.
        EXPECT_EQ(server->request_count("get_device_info"), 2u);
        EXPECT_NE(std::find(summary["called"].begin(), summary["called"].end(), "get_status"), summary["called"].end());
    }
    EXPECT_EQ(report["dish"]["get_status"]["dishGetStatus"]["deviceState"]["uptimeS"], "86400");
    // This command is kept in structure mode, so apiVersion and id are present but emptied.
    EXPECT_EQ(report["dish"]["get_connections"], Json::parse(R"({"apiVersion":"","getConnections":{},"id":""})"));
    // A command that the device refuses stays in the report, as an object holding the status name.
    EXPECT_EQ(report["dish"]["dish_get_emc"], Json::parse(R"({"_error":"Unimplemented"})"));
    EXPECT_NE(std::find(report["commands"]["dish"]["skipped"].begin(), report["commands"]["dish"]["skipped"].end(),
                        "get_speedtest_status"),
              report["commands"]["dish"]["skipped"].end());
    // The router's list keeps this answer in full, so the real id comes through, whereas the dish
    // skips the same command.
    EXPECT_EQ(report["router"]["get_speedtest_status"]["getSpeedtestStatus"]["status"]["id"], 17);
    EXPECT_FALSE(report["router"].contains("wifi_get_status"));  // no Request member in our schema
}

// With no time left the report still lists what it would have asked. Sorting out the skipped
// commands needs no traffic, and the commands meant to be probed are all entered as errors.
TEST_F(Firmware, ExhaustedBudgetSendsNothingMore) {
    DeviceServer dish(FakeDevice::dish, ReflectionMode::with_dependencies);
    point(dish);
    const auto report = device::build_firmware_report(true, false, std::chrono::seconds(0));
    const auto& summary = report["commands"]["dish"];
    EXPECT_TRUE(summary["called"].empty());
    EXPECT_TRUE(summary["structure_only"].empty());
    EXPECT_FALSE(summary["skipped"].empty());
    // This has to be an assertion that ends the test: with an empty list the loop below would
    // check nothing and pass.
    ASSERT_FALSE(summary["errored"].empty());
    for (const auto& name : summary["errored"])
        EXPECT_EQ(report["dish"][name.get<std::string>()], Json::parse(R"({"_error":"DeadlineExceeded"})"));
    EXPECT_EQ(dish.requests(), std::vector<std::string>{"get_device_info"});  // the version probe only
}

namespace {

using google::protobuf::FieldDescriptorProto;

// Adds one field to a descriptor under construction. No JSON name is set, so the library derives
// it from the field name: client_key becomes clientKey, the spelling the test's JSON uses.
void add_field(google::protobuf::DescriptorProto& m, const std::string& name, int number, FieldDescriptorProto::Type type,
               bool repeated = false, const std::string& type_name = {}) {
    auto* f = m.add_field();
    f->set_name(name);
    f->set_number(number);
    f->set_type(type);
    f->set_label(repeated ? FieldDescriptorProto::LABEL_REPEATED : FieldDescriptorProto::LABEL_OPTIONAL);
    // Needed for message fields alone. The leading dot in the names passed marks them as fully
    // qualified, so they do not depend on the scope of the field.
    if (!type_name.empty()) f->set_type_name(type_name);
}

// The router's own files as a newer firmware declares them: WifiConfig with client_key,
// public_key and dynamic_keys[] {key, name}, AuthRadius with servers[] {address, shared_secret}.
std::vector<std::string> router_files_with_secrets() {
    // Starting from the embedded set keeps the rest of the router schema real; just the additions
    // below differ from it.
    google::protobuf::FileDescriptorSet set;
    const auto blob = device::router_protoset();
    set.ParseFromArray(blob.data(), static_cast<int>(blob.size()));
    std::vector<std::string> files;
    for (auto& f : *set.mutable_file()) {
        if (f.name() == "spacex_api/device/wifi_config.proto") {
            for (auto& m : *f.mutable_message_type()) {
                // The nested type is declared along with the field that refers to it, since the
                // pool refuses a file whose field type it cannot resolve.
                if (m.name() == "AuthRadius") {
                    auto* server = m.add_nested_type();
                    server->set_name("Server");
                    add_field(*server, "address", 1, FieldDescriptorProto::TYPE_STRING);
                    add_field(*server, "shared_secret", 2, FieldDescriptorProto::TYPE_STRING);
                    add_field(m, "servers", 1, FieldDescriptorProto::TYPE_MESSAGE, true,
                              ".SpaceX.API.Device.AuthRadius.Server");
                }
                if (m.name() == "WifiConfig") {
                    // A pool refuses a field whose number lies in a reserved range, so the
                    // additions would not build with the ranges still in place.
                    m.clear_reserved_range();  // our schema keeps these numbers out on purpose
                    auto* key = m.add_nested_type();
                    key->set_name("DynamicKey");
                    add_field(*key, "key", 1, FieldDescriptorProto::TYPE_STRING);
                    add_field(*key, "name", 2, FieldDescriptorProto::TYPE_STRING);
                    add_field(m, "client_key", 76, FieldDescriptorProto::TYPE_BYTES);
                    add_field(m, "public_key", 77, FieldDescriptorProto::TYPE_STRING);
                    add_field(m, "dynamic_keys", 22, FieldDescriptorProto::TYPE_MESSAGE, true,
                              ".SpaceX.API.Device.WifiConfig.DynamicKey");
                }
            }
        }
        // The files keep the order of the set. The test adds them to a pool one at a time, which
        // works only if a file's imports are already there.
        files.push_back(f.SerializeAsString());
    }
    return files;
}

// "secret-client-key" as bytes, in Base64 as any JSON form writes it.
constexpr const char* client_key_base64 = "c2VjcmV0LWNsaWVudC1rZXk=";
// These are the texts searched for in everything that goes out. The server address is among them
// because it belongs to the removed servers list, just like the shared secret.
const std::vector<std::string> router_secrets = {client_key_base64, "DYNAMIC-SECRET", "RADIUS-SECRET", "10.9.9.9"};

}  // namespace

// Sends one answer full of secrets through three exits: the firmware report, the snapshot upload
// and the diagnostics upload. Each must drop the secrets and still keep the harmless values around
// them.
TEST_F(Firmware, ReflectedRouterSecretsNeverLeave) {
    const auto files = router_files_with_secrets();
    google::protobuf::DescriptorPool pool;
    for (const auto& bytes : files) {
        google::protobuf::FileDescriptorProto f;
        ASSERT_TRUE(f.ParseFromString(bytes));
        // Collects the pool's complaints, so that a file that does not build fails the test with a
        // readable reason.
        struct Errors : google::protobuf::DescriptorPool::ErrorCollector {
            std::string text;
            void AddError(const std::string& file, const std::string& element, const google::protobuf::Message*,
                          ErrorLocation, const std::string& message) override {
                text += file + " " + element + ": " + message + "\n";
            }
        } errors;
        ASSERT_NE(pool.BuildFileCollectingErrors(f, &errors), nullptr) << errors.text;
    }
    // The factory uses the pool and the answer uses the factory's type. Declared in this order,
    // they are destroyed in reverse, so nothing outlives what it refers to.
    google::protobuf::DynamicMessageFactory factory(&pool);
    const auto* type = pool.FindMessageTypeByName("SpaceX.API.Device.Response");
    ASSERT_NE(type, nullptr);
    std::unique_ptr<google::protobuf::Message> answer(factory.GetPrototype(type)->New());
    const std::string answer_json = std::string(R"({"apiVersion":"25","wifiGetConfig":{"wifiConfig":{
        "clientKey":")") + client_key_base64 + R"(","publicKey":"PUBLIC-SHOWN",
        "dynamicKeys":[{"key":"DYNAMIC-SECRET","name":"guest"}],
        "networks":[{"domain":"lan","basicServiceSets":[{"ssid":"Home","authRadius":{
            "servers":[{"address":"10.9.9.9","sharedSecret":"RADIUS-SECRET"}]}}]}]}}})";
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(answer_json, answer.get()).ok());

    DeviceServer router(FakeDevice::router, ReflectionMode::with_dependencies);
    router.set_reflection_files(files);
    // The answer is handed over already encoded, because it holds fields that exist in the
    // extended schema alone.
    router.set_behaviour("wifi_get_config", Behaviour::raw(answer->SerializeAsString()));
    point_router(router);
    const auto report = device::build_firmware_report(false, true);
    // The report has to have used the reflected schema. Under the bundled one the added fields
    // would be unknown, and their absence from the JSON would prove nothing about the filtering.
    ASSERT_EQ(report["schema"]["source"], "reflected");
    const auto& config = report["router"]["wifi_get_config"]["wifiGetConfig"]["wifiConfig"];
    EXPECT_EQ(config["publicKey"], "PUBLIC-SHOWN");
    // The member stays as an empty object: that RADIUS is in use remains visible, while its
    // servers are gone.
    EXPECT_EQ(config["networks"][0]["basicServiceSets"][0]["authRadius"], Json::object());
    EXPECT_FALSE(config.contains("clientKey"));
    EXPECT_FALSE(config.contains("dynamicKeys"));
    const auto report_text = report.dump();
    for (const auto& secret : router_secrets) EXPECT_EQ(report_text.find(secret), std::string::npos) << secret;

    // The page's snapshot and diagnostics bundle are its own texts: whatever one holds, the
    // account server receives no secret. Both carry the answer as the library prints it.
    std::string printed;
    ASSERT_TRUE(google::protobuf::util::MessageToJsonString(*answer, &printed).ok());
    // A control for the uploads: the printed answer does contain each secret, so their absence
    // from the request bodies has to come from post_upload.
    for (const auto& secret : router_secrets) ASSERT_NE(printed.find(secret), std::string::npos) << secret;
    fakes::HttpServer account;
    for (const char* path : {"/firmware/snapshot", "/diagnostics/submit"})
        account.server().Post(path, [&account](const httplib::Request& req, httplib::Response& res) {
            // Keeps the request so that its path and body can be examined once both uploads are
            // through.
            account.record(req);
            res.set_content(R"({"bundleId":"b-1"})", "application/json");
        });
    account.start();
    platform::set_service_url(platform::Service::account, account.base_url());
    // The two texts carry the same answer at different depths, here under router and in the bundle
    // under endpoints and router, so the filtering must find it in both places.
    const std::string snapshot = R"({"version":1,"router":{"wifi_get_config":)" + printed + "}}";
    const std::string bundle =
        R"({"bundleVersion":2,"description":"router drops","endpoints":{"dish":{},"router":{"wifi_get_config":)" +
        printed + "}}}";
    EXPECT_EQ(Json::parse(device::post_upload(device::UploadKind::firmware_snapshot, snapshot))["success"], true);
    EXPECT_EQ(Json::parse(device::post_upload(device::UploadKind::diagnostics, bundle, "QLM-test"))["success"], true);
    const auto sent = account.requests();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) {
        SCOPED_TRACE(request.path);
        for (const auto& secret : router_secrets) EXPECT_EQ(request.body.find(secret), std::string::npos) << secret;
        // Dropping the whole configuration would also hide the secrets; the public key and the
        // empty authRadius show that the rest of it was sent.
        EXPECT_NE(request.body.find("PUBLIC-SHOWN"), std::string::npos);
        EXPECT_NE(request.body.find(R"("authRadius":{})"), std::string::npos);
    }
}
