/*
 * Asks each requested device for its query commands, one blocking call after another, and gathers
 * the answers into one JSON report. build_firmware_report first calls get_device_info with the
 * embedded schema, uses the version found there to resolve the schema for the rest, then walks the
 * commands that schema declares. classify_command decides from the name alone whether a command is
 * skipped, stored in full or reduced by json_skeleton to its shape. A failing command is recorded
 * in the report and the walk goes on.
 */
#include "device/firmware.hpp"

#include <array>
#include <future>

#include <grpcpp/generic/generic_stub.h>

#include "base/handoff.hpp"
#include "base/json_text.hpp"
#include "device/grpc_status.hpp"
#include "device/request.hpp"
#include "device/secret_fields.hpp"

namespace device {

namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 14> dish_table = {
    "get_status",   "get_device_info",          "dish_get_config",        "dish_get_context",
    "get_history",  "dish_get_history",         "get_diagnostics",        "dish_get_diagnostics",
    "get_location", "dish_get_obstruction_map", "get_network_interfaces", "dish_get_emc",
    "dish_get_data", "get_persistent_stats"};

// Being listed overrides the deny substrings: wifi_get_ping_metrics contains "ping" and
// wifi_self_test contains "test", yet both are called and stored in full.
constexpr std::array<std::string_view, 19> router_table = {
    "get_status",          "get_device_info",          "wifi_get_status",        "wifi_get_clients",
    "wifi_get_client_history", "wifi_get_config",      "wifi_get_firewall",      "wifi_get_diagnostics",
    "wifi_get_ping_metrics", "wifi_self_test",         "wifi_get_history",       "wifi_get_persistent_stats",
    "get_network_interfaces", "get_speedtest_status",  "wifi_guest_info",        "transceiver_get_status",
    "transceiver_get_telemetry", "wifi_backhaul_stats", "wifi_cloud_status"};

// These beat the tables too, because classify_command tests them first; a listed name containing
// one of them would still be skipped.
constexpr std::array<std::string_view, 5> never_probe_words = {"stow", "reboot", "reset", "factory", "update"};

// Consulted just for unlisted query names. Matching is by substring, so "set" also rules out a
// name like get_offset_data; a broad match costs no more than a skipped command.
constexpr std::array<std::string_view, 48> probe_deny_substrings = {
    "reboot",   "stow",       "reset",      "factory",   "set",          "update",     "start",     "clear",
    "enable",   "disable",    "inhibit",    "debug",     "log",          "ping",       "unlock",    "run_",
    "activate", "power_save", "speed_test", "speedtest", "toggle",       "calibration", "write",    "flush",
    "sandbox",  "fuse",       "authenticate", "signed",  "sensitive",    "ssh",        "iperf",     "connectivity",
    "iq_capture", "report",   "test",       "aviation",  "loopback",     "restart",    "telem_proxy", "traceroute",
    "user_reported", "per_vehicle", "ztlm", "next_id",   "heap",         "goroutine",  "dump",      "stack_trace"};

constexpr auto call_bound = std::chrono::seconds(10);

bool contains_any(std::string_view name, std::span<const std::string_view> words) {
    for (auto w : words)
        if (name.find(w) != std::string_view::npos) return true;
    return false;
}

// Names come in declaration order. Without the message or its oneof the list is empty and no
// command is probed.
std::vector<std::string> request_command_names(const DeviceSchema& schema) {
    std::vector<std::string> names;
    const auto* request = schema.pool.FindMessageTypeByName("SpaceX.API.Device.Request");
    if (request == nullptr) return names;
    const auto* oneof = request->FindOneofByName("request");
    if (oneof == nullptr) return names;
    for (int i = 0; i < oneof->field_count(); ++i) names.push_back(oneof->field(i)->name());
    return names;
}

// A failed call, unparsable text, an unexpected shape and an empty string all give nullopt, which
// makes resolve_report_schema bypass its cache.
std::optional<std::string> software_version(const Result<std::string>& probe) {
    if (!probe) return std::nullopt;
    auto json = base::parse_json(*probe);
    if (json.is_discarded()) return std::nullopt;
    const Json* node = &json;
    for (const char* key : {"getDeviceInfo", "deviceInfo", "softwareVersion"}) {
        if (!node->is_object() || !node->contains(key)) return std::nullopt;
        node = &(*node)[key];
    }
    if (!node->is_string() || node->get<std::string>().empty()) return std::nullopt;
    return node->get<std::string>();
}

}  // namespace

const std::span<const std::string_view> dish_full_answer_commands = dish_table;
const std::span<const std::string_view> router_full_answer_commands = router_table;

// The order of the tests sets the precedence. With the router table wifi_get_ping_metrics is full;
// with the dish table the same name falls through to the "_get_" pattern, hits "ping" and is
// skipped. Names that match no pattern are skipped as well.
ProbeMode classify_command(std::string_view name, std::span<const std::string_view> table) {
    if (contains_any(name, never_probe_words)) return ProbeMode::skip;
    for (auto listed : table)
        if (listed == name) return ProbeMode::full;
    if (name.starts_with("get_") || name.find("_get_") != std::string_view::npos)
        return contains_any(name, probe_deny_substrings) ? ProbeMode::skip : ProbeMode::structure;
    return ProbeMode::skip;
}

// Recurses through containers and keeps the keys: {"a": [5, 7], "b": "x"} becomes {"a": [0], "b":
// ""}. An empty array stays empty.
Json json_skeleton(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return nullptr;
    case Json::value_t::boolean: return false;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return 0;
    case Json::value_t::string: return "";
    case Json::value_t::array: {
        Json out = Json::array();
        if (!value.empty()) out.push_back(json_skeleton(value.front()));
        return out;
    }
    case Json::value_t::object: {
        Json out = Json::object();
        for (const auto& [key, item] : value.items()) out[key] = json_skeleton(item);
        return out;
    }
    default: return nullptr;
    }
}

// Makes the callback-style generic call blocking: the callback passes the status to a promise and
// this thread waits on its future. Request and response travel as raw bytes, and `schema` supplies
// their types at run time.
Result<std::string> reflected_handle_call(ReportTarget target, const DeviceSchema& schema, std::string_view name) {
    auto request = build_device_request(schema, name);
    if (!request) return fail("NotFound");
    const auto* response_type = schema.pool.FindMessageTypeByName("SpaceX.API.Device.Response");
    if (response_type == nullptr) return fail("NotFound");
    const auto started = std::chrono::system_clock::now();
    auto channel = device_channel(report_target_endpoint(target));

    // gRPC uses the context, both buffers and the promise until the callback has run, so the
    // function must not return between UnaryCall and future.get().
    grpc::ClientContext context;
    // The channel's own request time-out still applies when it is the shorter.
    context.set_deadline(started + std::min<std::chrono::system_clock::duration>(call_bound, channel->request_timeout));
    std::string bytes;
    (*request)->SerializeToString(&bytes);
    grpc::Slice slice(bytes);
    grpc::ByteBuffer request_buffer(&slice, 1);
    grpc::ByteBuffer response_buffer;
    std::promise<grpc::Status> done;
    auto future = done.get_future();
    base::handed_over(&done);
    channel->stub->UnaryCall(&context, handle_method, grpc::StubOptions(), &request_buffer, &response_buffer,
                             [&done](grpc::Status status) {
                                 base::taken_back(&done);
                                 done.set_value(std::move(status));
                             });
    // This wait has no limit of its own; the context's deadline ends a call to a silent device,
    // which then fails as DeadlineExceeded.
    const auto status = future.get();
    if (!status.ok()) return fail(status_code_name(static_cast<int>(status.error_code())));
    std::vector<grpc::Slice> slices;
    std::string answer;
    if (response_buffer.Valid() && response_buffer.Dump(&slices).ok())
        for (const auto& s : slices) answer.append(reinterpret_cast<const char*>(s.begin()), s.size());
    if (answer.empty()) return fail("Internal");  // no answer message at all
    // The message's type belongs to `schema`, so the schema has to outlive the message.
    std::unique_ptr<google::protobuf::Message> message(schema.factory.GetPrototype(response_type)->New());
    if (!message->ParseFromString(answer)) return fail("DataLoss");
    auto json = response_to_json(*message);
    if (!json) return fail("Internal");
    return std::move(*json);
}

Json build_firmware_report(bool dish, bool router, std::chrono::steady_clock::duration budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    Json report = {{"dish", Json::object()},
                   {"router", Json::object()},
                   {"commands", Json::object()},
                   {"schema", {{"source", "bundled"}, {"dish", nullptr}, {"router", nullptr}}}};
    bool any = false;
    bool all_reflected = true;
    struct Row {
        const char* key;
        ReportTarget target;
        bool wanted;
        std::span<const std::string_view> table;
    };
    const Row rows[] = {{"dish", ReportTarget::Dish, dish, dish_full_answer_commands},
                        {"router", ReportTarget::Router, router, router_full_answer_commands}};
    for (const auto& row : rows) {
        if (!row.wanted) continue;
        any = true;
        const DeviceSchema& embedded = force_descriptor_pool(report_target_endpoint(row.target));
        // The version is the schema cache's key and so must be known first, which is why this call
        // relies on the embedded schema. If it fails, the report still continues without a
        // version.
        const auto version = software_version(reflected_handle_call(row.target, embedded, "get_device_info"));
        // Reflection may not outlast the report's budget either.
        const auto schema = resolve_report_schema(row.target, version, deadline);
        all_reflected = all_reflected && schema->reflected;
        report["schema"][row.key] = schema->fingerprint;

        Json answers = Json::object();
        Json called = Json::array(), skipped = Json::array(), errored = Json::array(), structure = Json::array();
        for (const auto& name : request_command_names(*schema->pool)) {
            const auto mode = classify_command(name, row.table);
            if (mode == ProbeMode::skip) {
                skipped.push_back(name);
                continue;
            }
            std::string failure;
            // Checked before each call: once the budget is spent, the remaining callable commands
            // are marked errored without contacting the device. A call already running is not cut
            // short, so the report can overrun by one call.
            if (std::chrono::steady_clock::now() >= deadline) {
                failure = "DeadlineExceeded";
            } else if (auto text = reflected_handle_call(row.target, *schema->pool, name); !text) {
                failure = text.error();
            } else if (auto value = base::parse_json(*text); value.is_discarded()) {
                failure = "Internal";
            } else if (drop_secret_fields(value); mode == ProbeMode::full) {
                // drop_secret_fields has already run in the condition above, through the comma
                // operator, so it covers both modes before anything is stored.
                answers[name] = std::move(value);
                called.push_back(name);
                continue;
            } else {
                answers[name] = json_skeleton(value);
                structure.push_back(name);
                continue;
            }
            // An errored command shows up twice, here with its failure text and in the errored
            // list; a skipped one appears in its list alone.
            answers[name] = {{"_error", failure}};
            errored.push_back(name);
        }
        report[row.key] = std::move(answers);
        report["commands"][row.key] = {
            {"called", called}, {"skipped", skipped}, {"errored", errored}, {"structure_only", structure}};
    }
    // One fallback keeps "bundled" for the whole report, even if the other device's schema was
    // reflected. `any` is needed because all_reflected starts true and would otherwise claim
    // "reflected" when no device was requested.
    if (any && all_reflected) report["schema"]["source"] = "reflected";
    return report;
}

}  // namespace device
