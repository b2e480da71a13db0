/*
 * Binds command names to handlers that read named arguments, call the device functions and wrap
 * what comes back as a JSON answer. Requests and single pings pass through answer_text, which
 * turns a device error into a failed command; the other handlers build their JSON value directly.
 */
#include "device/commands.hpp"

#include "base/command_table.hpp"

#include "device/device_id.hpp"
#include "device/endpoints.hpp"
#include "device/firmware.hpp"
#include "device/request.hpp"
#include "device/router_ping.hpp"
#include "device/uploads.hpp"

namespace device {

namespace {

using base::Answer;
using base::Args;
using base::Mode;

// On success the outcome's value becomes the JSON answer as it is; on failure the typed error is
// turned into text for the caller.
Answer answer_text(const DeviceOutcome& outcome) {
    if (!outcome) return fail(device_error_text(outcome.error()));
    return nlohmann::json(*outcome);
}

}  // namespace

void register_commands() {
    base::register_command("dish_request", Mode::async, [](const Args& args) -> Answer {
        return answer_text(device_request(dish_endpoint, args.text("command")));
    });
    base::register_command("router_request", Mode::async, [](const Args& args) -> Answer {
        return answer_text(device_request(router_endpoint, args.text("command")));
    });
    base::register_command("is_dish_reachable", Mode::async, [](const Args&) -> Answer {
        // Reachable means that a get_device_info request succeeded. Any device error gives false,
        // not a failed command, and the reply itself is dropped.
        return nlohmann::json(device_request(dish_endpoint, "get_device_info").has_value());
    });
    base::register_command("is_router_reachable", Mode::async, [](const Args&) -> Answer {
        return nlohmann::json(device_request(router_endpoint, "get_device_info").has_value());
    });
    base::register_command("ping_host", Mode::async, [](const Args& args) -> Answer {
        return answer_text(ping_host(args.text("address")));
    });
    // The series itself waits on timers and gRPC completions only; this command form, like
    // every handler of the table, answers synchronously and so waits for the series' end.
    base::register_command("router_ping_multi", Mode::async, [](const Args& args) -> Answer {
        auto address = args.text("address");
        auto count = args.u32("count");
        return nlohmann::json(router_ping_result_json(router_ping_multi(std::move(address), count)));
    });
    base::register_command("collect_firmware_report", Mode::async, [](const Args& args) -> Answer {
        const bool dish = args.boolean("dish");
        const bool router = args.boolean("router");
        // The report is answered as one JSON string holding the serialised text, not as an object.
        // The replace handler swaps invalid UTF-8 for the replacement character, where the default
        // handler would throw.
        return nlohmann::json(
            build_firmware_report(dish, router).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    });
    base::register_command("reset_channels", Mode::async, [](const Args&) -> Answer {
        // Only drops the cached channels; the next device_channel call for each endpoint builds a
        // new one with the addresses and timeouts then in force.
        reset_device_channel(dish_endpoint);
        reset_device_channel(router_endpoint);
        return nlohmann::json(nullptr);
    });
    base::register_command("submit_analytics", Mode::async, [](const Args& args) -> Answer {
        return nlohmann::json(post_upload(UploadKind::analytics, args.text("payload")));
    });
    base::register_command("submit_firmware_snapshot", Mode::async, [](const Args& args) -> Answer {
        return nlohmann::json(post_upload(UploadKind::firmware_snapshot, args.text("payload")));
    });
    base::register_command("submit_diagnostics", Mode::async, [](const Args& args) -> Answer {
        // This upload passes the installation id along with the payload, computed afresh for each
        // submission.
        const std::string payload = args.text("payload");
        return nlohmann::json(post_upload(UploadKind::diagnostics, payload, device::compute_device_id()));
    });
}

}  // namespace device
