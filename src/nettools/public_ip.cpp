/*
 * Asks a lookup service for the machine's public address and renders the answer as JSON. Transport
 * errors, a status outside 2xx and malformed JSON each become a failure with its own text, while
 * gaps in a well-formed answer become dashes.
 */
#include "nettools/public_ip.hpp"

#include <chrono>

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "platform/http.hpp"
#include "platform/service_urls.hpp"

namespace nettools {

namespace {

const char* const dash = "\u2014";

std::string member_text(const nlohmann::json& answer, const char* key) {
    // Valid JSON that is not an object, such as a list, therefore yields four dashes, not a
    // failure. An empty string counts as text and is kept.
    if (!answer.is_object()) return dash;
    auto it = answer.find(key);
    if (it == answer.end() || !it->is_string()) return dash;
    return it->get<std::string>();
}

}  // namespace

Result<PublicIpInfo> lookup_public_ip() {
    platform::http::Request request;
    request.url = platform::service_url(platform::Service::public_ip) + "/json";
    request.timeout = std::chrono::seconds(10);
    auto response = platform::http::perform(request);
    if (!response) {
        const auto& error = response.error();
        // Once the response head has arrived the request itself worked, so the error is reported
        // as one of reading the answer.
        if (error.head_received) return fail("Failed to parse response: " + error.text);
        return fail("Request failed: " + error.text);
    }
    // An error page is no address: a failure, not four dashes.
    if (response->status < 200 || response->status > 299) {
        std::string status = std::to_string(response->status);
        // Gives "HTTP 404 Not Found", or the number alone when no phrase is known.
        if (auto phrase = platform::http::reason_phrase(response->status); !phrase.empty())
            status += " " + std::string(phrase);
        return fail("Request failed: HTTP " + status);
    }
    auto parsed = base::parse_json_checked(platform::http::body_text(*response));
    if (!parsed) return fail("Failed to parse response: " + parsed.error());
    const nlohmann::json answer = std::move(*parsed);
    // The values are matched by position, so their order must follow the fields of PublicIpInfo.
    return PublicIpInfo{member_text(answer, "ip"), member_text(answer, "country"), member_text(answer, "city"),
                        member_text(answer, "org")};
}

std::string public_ip_json(const PublicIpInfo& info) {
    nlohmann::ordered_json out;
    out["ip"] = info.ip;
    out["country"] = info.country;
    out["city"] = info.city;
    out["org"] = info.org;
    // With the replace handler, invalid UTF-8 is substituted; the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace nettools
