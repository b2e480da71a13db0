#pragma once
// Current weather and place-name look-ups at the public weather service, with the user's key.
// The key travels only in the request's query: never in a diagnostic line or failure text.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace position {

// Body text of the current-weather answer at (lat, lon), or a failure sentence.
Result<std::string> fetch_current_weather(const std::string& api_key, double lat, double lon);

// True when the key fetches weather at the probe position.
bool validate_weather_key(const std::string& api_key);

// Body text of the geocoding answer for `query`, or a failure sentence.
Result<std::string> geocode_location(const std::string& query, const std::string& api_key);

// The status judgement: 401 "Invalid API key", 2xx the body, else "API error: N".
Result<std::string> check_weather_response(std::uint16_t status, std::string body);

// Shortest decimal text that reads back as the same double, never in exponent form.
std::string format_coordinate(double value);

}  // namespace position
