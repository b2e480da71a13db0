/*
 * Posts a JSON payload to the account service and reports the outcome as a JSON string, for
 * failures as well as successes. The kind of upload selects the size limit, timeout, path, error
 * wording and whether a device id is sent. Local checks come first, so an empty, oversized or
 * malformed payload causes no traffic. For kinds other than analytics, secret fields are then
 * removed before the request is made.
 */
#include "device/uploads.hpp"

#include <optional>

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "device/secret_fields.hpp"
#include "platform/http.hpp"
#include "platform/service_urls.hpp"

namespace device {

namespace {

struct UploadSpec {
    // In bytes and inclusive: an analytics payload of 65536 bytes passes and one of 65537 is
    // refused. It is measured on the payload as given, before any fields are dropped.
    std::size_t limit;
    std::chrono::seconds timeout;
    const char* path;
};

UploadSpec spec_of(UploadKind kind) {
    switch (kind) {
        case UploadKind::analytics: return {65536, std::chrono::seconds(30), "/analytics/ingest"};
        case UploadKind::firmware_snapshot: return {1048576, std::chrono::seconds(60), "/firmware/snapshot"};
        case UploadKind::diagnostics: return {5242880, std::chrono::seconds(30), "/diagnostics/submit"};
    }
    // For a value outside the enum, the limit of 0 makes post_upload refuse any payload that is
    // not empty.
    return {0, std::chrono::seconds(30), ""};
}

// Called only for statuses outside 200 to 299. Statuses without their own wording show the number,
// so 400 is explained for a firmware snapshot but appears as a code for the other kinds.
std::string status_message(UploadKind kind, long status) {
    const std::string code = std::to_string(status);
    switch (kind) {
        case UploadKind::analytics:
            if (status == 413) return "Analytics payload is too large.";
            if (status == 429) return "Too many submissions. Please wait and try again.";
            return "Server returned an error (" + code + ").";
        case UploadKind::firmware_snapshot:
            if (status == 400) return "Invalid firmware snapshot payload.";
            if (status == 413) return "Firmware snapshot payload is too large.";
            if (status == 429) return "Too many submissions. Please wait and try again.";
            return "Server returned an error (" + code + ").";
        case UploadKind::diagnostics:
            if (status == 413) return "Diagnostics bundle is too large to submit.";
            if (status == 429) return "Too many submissions. Please wait a few minutes and try again.";
            return "Server returned an error (" + code + "). Please try again later.";
    }
    return {};
}

std::string transport_message(UploadKind kind, const std::string& cause) {
    if (kind == UploadKind::diagnostics)
        return "Could not reach the server. Check your internet connection and try again. (" + cause + ")";
    return "Could not reach the server. (" + cause + ")";
}

// bundleId is present only for diagnostics, as null when there is none; a successful analytics
// upload gives {"success":true,"error":null}. Invalid UTF-8 in an error or id is replaced when
// dumping, where the default handler would throw.
std::string answer(UploadKind kind, bool success, std::optional<std::string> bundle_id,
                   std::optional<std::string> error) {
    nlohmann::ordered_json out;
    out["success"] = success;
    if (kind == UploadKind::diagnostics)
        out["bundleId"] = bundle_id ? nlohmann::ordered_json(*bundle_id) : nlohmann::ordered_json(nullptr);
    out["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string post_upload(UploadKind kind, const std::string& payload, const std::string& device_id) {
    const UploadSpec spec = spec_of(kind);
    if (payload.empty()) return answer(kind, false, std::nullopt, "Payload is empty");
    if (payload.size() > spec.limit)
        return answer(kind, false, std::nullopt,
                      "Payload too large (" + std::to_string(payload.size()) + " bytes, max " +
                          std::to_string(spec.limit) + ")");
    // For analytics the parsed document serves only as a validity check; the original text is what
    // gets sent.
    auto document = base::parse_json(payload);
    if (document.is_discarded()) return answer(kind, false, std::nullopt, "Payload is not valid JSON");
    // Starts as the exact payload and is rewritten only if a field was dropped. The rewritten text
    // is compact, with its keys in sorted order, so it can differ from the input in more than the
    // missing fields.
    std::string body = payload;
    if (kind != UploadKind::analytics) {
        // Snapshots and bundles are built from device answers, which may carry credentials
        // under any name a firmware chose; a payload without any goes out as it came.
        if (drop_secret_fields(document)) body = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    platform::http::Request request;
    request.method = "POST";
    request.url = platform::service_url(platform::Service::account) + spec.path;
    request.timeout = spec.timeout;
    request.headers.emplace_back("Content-Type", "application/json");
    if (kind == UploadKind::diagnostics) request.headers.emplace_back("X-Device-Id", device_id);
    request.body = std::move(body);

    auto response = platform::http::perform(request);
    if (!response) return answer(kind, false, std::nullopt, transport_message(kind, response.error().text));
    // A redirect status that arrives here counts as a failure too: 204 passes, 302 does not.
    if (response->status < 200 || response->status > 299)
        return answer(kind, false, std::nullopt, status_message(kind, response->status));

    // The id is optional: a 2xx reply that is not a JSON object, or whose bundleId is not a
    // string, still counts as success and reports a null id.
    std::optional<std::string> bundle_id;
    if (kind == UploadKind::diagnostics) {
        auto body = base::parse_json(response->body);
        if (body.is_object()) {
            auto it = body.find("bundleId");
            if (it != body.end() && it->is_string()) bundle_id = it->get<std::string>();
        }
    }
    return answer(kind, true, bundle_id, std::nullopt);
}

}  // namespace device
