#include "shell/command_table.hpp"

#include "position/tle.hpp"
#include "position/weather.hpp"

namespace position {

namespace {

shell::Answer text_answer(Result<std::string> result) {
    if (!result) return fail(std::move(result.error()));
    return nlohmann::json(std::move(*result));
}

}  // namespace

void register_commands() {
    using shell::Args;
    using shell::Mode;
    shell::register_command("fetch_weather", Mode::async, [](const Args& args) {
        const double lat = args.number("lat");
        const double lon = args.number("lon");
        const std::string key = args.text("apiKey");
        return text_answer(fetch_current_weather(key, lat, lon));
    });
    shell::register_command("validate_weather_key", Mode::async, [](const Args& args) -> shell::Answer {
        return nlohmann::json(validate_weather_key(args.text("apiKey")));
    });
    shell::register_command("geocode_location", Mode::async, [](const Args& args) {
        const std::string query = args.text("query");
        const std::string key = args.text("apiKey");
        return text_answer(geocode_location(query, key));
    });
    shell::register_command("fetch_tle_data", Mode::async, [](const Args&) { return text_answer(fetch_tle_data()); });
}

}  // namespace position
