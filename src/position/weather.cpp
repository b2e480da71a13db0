/*
 * Fetches current weather and geocoding answers and hands each body back as unparsed text. Both
 * look-ups only build a path and a query; weather_get adds the service's base address, sends the
 * request and passes a completed answer to check_weather_response, which turns the status into a
 * body or a failure sentence. Nothing is kept between calls.
 */
#include "position/weather.hpp"

#include <charconv>
#include <chrono>
#include <cstdint>

#include "platform/http.hpp"
#include "platform/service_urls.hpp"

namespace position {

namespace {

constexpr double probe_lat = 51.5074;
constexpr double probe_lon = -0.1278;

Result<std::string> weather_get(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& query) {
    platform::http::Request request;
    request.url = platform::service_url(platform::Service::weather) + path + "?" + platform::http::form_query(query);
    request.timeout = std::chrono::seconds(10);
    auto response = platform::http::perform(request);
    if (!response) {
        const auto& error = response.error();
        if (error.head_received) return fail("Failed to read response: " + error.text);
        return fail("Request failed: " + error.text);
    }
    return check_weather_response(static_cast<std::uint16_t>(response->status),
                                  platform::http::body_text(*response));
}

}  // namespace

// Fixed notation can need more than 300 characters for the largest and smallest doubles, hence the
// 400-byte buffer; 51.5074 simply gives "51.5074".
std::string format_coordinate(double value) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

Result<std::string> check_weather_response(std::uint16_t status, std::string body) {
    if (status == 401) return fail("Invalid API key");
    if (status >= 200 && status <= 299) return body;
    return fail("API error: " + std::to_string(status));
}

Result<std::string> fetch_current_weather(const std::string& api_key, double lat, double lon) {
    return weather_get("/data/2.5/weather", {{"lat", format_coordinate(lat)},
                                             {"lon", format_coordinate(lon)},
                                             {"appid", api_key},
                                             {"units", "metric"}});
}

// False says only that the fetch failed: a timeout or a 500 answer gives the same result as a 401,
// so it does not prove the key wrong.
bool validate_weather_key(const std::string& api_key) {
    return fetch_current_weather(api_key, probe_lat, probe_lon).has_value();
}

Result<std::string> geocode_location(const std::string& query, const std::string& api_key) {
    return weather_get("/geo/1.0/direct", {{"q", query}, {"limit", "1"}, {"appid", api_key}});
}

}  // namespace position
