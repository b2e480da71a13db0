/*
 * Makes the weather, geocoding, TLE and GPS functions callable as named commands. Each lambda
 * reads its arguments by name, calls one function of this namespace and turns the outcome into a
 * base::Answer, either JSON or an error. The lambdas capture nothing, so whatever lasts between
 * calls lives behind the functions they call.
 */
#include "position/commands.hpp"

#include "base/command_table.hpp"

#include "base/app_handle.hpp"
#include "position/gps.hpp"
#include "position/gps_serial.hpp"
#include "position/tle.hpp"
#include "position/weather.hpp"

namespace position {

namespace {

// The text becomes one JSON string and is not parsed: a result of {"a":1} is answered as a string
// holding those seven characters, not as an object.
base::Answer text_answer(Result<std::string> result) {
    if (!result) return fail(std::move(result.error()));
    return nlohmann::json(std::move(*result));
}

}  // namespace

void register_commands() {
    using base::Args;
    using base::Mode;
    base::register_command("fetch_weather", Mode::async, [](const Args& args) {
        const double lat = args.number("lat");
        const double lon = args.number("lon");
        const std::string key = args.text("apiKey");
        return text_answer(fetch_current_weather(key, lat, lon));
    });
    // The outcome of the check is itself the answer; no branch here turns a rejected key into a
    // failed command.
    base::register_command("validate_weather_key", Mode::async, [](const Args& args) -> base::Answer {
        return nlohmann::json(validate_weather_key(args.text("apiKey")));
    });
    base::register_command("geocode_location", Mode::async, [](const Args& args) {
        const std::string query = args.text("query");
        const std::string key = args.text("apiKey");
        return text_answer(geocode_location(query, key));
    });
    base::register_command("fetch_tle_data", Mode::async, [](const Args&) { return text_answer(fetch_tle_data()); });

    // Stops, connects (up to 5 s) and waits for readers to leave: a blocking body.
    base::register_command("gps_set_source", Mode::blocking, [](const Args& args) -> base::Answer {
        auto config = decode_gps_source_config(args.value("config"));
        // fail_arg must not return, because the next line dereferences config.
        if (!config) args.fail_arg("config", config.error());
        auto started = gps_set_source(*config, base::app_handle());
        if (!started) return fail(std::move(started.error()));
        // Null means success with nothing to report.
        return nlohmann::json(nullptr);
    });
    base::register_command("gps_stop_source", Mode::sync, [](const Args&) -> base::Answer {
        stop_gps_source();
        return nlohmann::json(nullptr);
    });
    base::register_command("gps_get_status", Mode::sync, [](const Args&) -> base::Answer {
        return nlohmann::json(gps_get_status());
    });
    base::register_command("gps_list_serial_ports", Mode::sync, [](const Args&) -> base::Answer {
        return nlohmann::json(gps_list_serial_ports());
    });
}

}  // namespace position
