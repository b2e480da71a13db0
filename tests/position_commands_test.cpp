// The GPS commands as the page calls them: modes, decoding of the source config, answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/command_table.hpp"
#include "position/commands.hpp"
#include "position/latest_fix.hpp"

using nlohmann::json;

namespace {

// The static initialiser registers the commands once per process, on the first lookup, so tests
// can run in any order or alone. A name missing from the table throws here, which fails the test
// with that name instead of dereferencing a null pointer.
const base::Command& command(std::string_view name) {
    static bool registered = (position::register_commands(), true);
    (void)registered;
    const base::Command* c = base::find_command(name);
    if (!c) throw std::runtime_error("not registered: " + std::string(name));
    return *c;
}

// What the dispatcher would answer.
base::Answer call(std::string_view name, json args = json::object()) {
    try {
        // A handler throws ArgError when its arguments cannot be decoded. The catch turns that
        // into a failed Answer, so tests read both kinds of error through error(). The
        // runtime_error for an unregistered name is not caught.
        return command(name).handler(base::Args(std::string(name), std::move(args)));
    } catch (const base::ArgError& e) {
        return fail(e.message);
    }
}

}  // namespace

TEST(PositionCommands, SourceControlAsThePageCallsIt) {
    EXPECT_EQ(command("gps_set_source").mode, base::Mode::blocking);
    for (const char* sync : {"gps_stop_source", "gps_get_status", "gps_list_serial_ports"}) {
        EXPECT_EQ(command(sync).mode, base::Mode::sync) << sync;
    }

    auto set = call("gps_set_source", {{"config", {{"source_type", "manual"}, {"lat", 51.5}, {"lon", -0.12}}}});
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->is_null());
    EXPECT_EQ(call("gps_get_status")->dump(), R"({"connected":false,"source_type":"manual"})");

    // A config that cannot be decoded fails before the running source is stopped.
    auto bad = call("gps_set_source", {{"config", {{"source_type", "gpsd"}, {"tcp_port", 70000}}}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(),
              "invalid args `config` for command `gps_set_source`: invalid value: integer `70000`, expected u16");
    auto missing = call("gps_set_source");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `config` for command `gps_set_source`: command gps_set_source missing required key config");
    // Still "manual" after two rejected calls: 70000 is above the u16 maximum of 65535 and the
    // second call had no config key, and neither got as far as the stop.
    EXPECT_EQ(call("gps_get_status")->dump(), R"({"connected":false,"source_type":"manual"})");

    // A decoded config with an unknown type stops the running source, then fails.
    auto unknown = call("gps_set_source", {{"config", {{"source_type", "Serial"}}}});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "Unknown GPS source type: Serial");
    // The type is matched with its case, so "Serial" is not "serial". The manual source is gone
    // although nothing replaced it.
    EXPECT_EQ(call("gps_get_status")->dump(), R"({"connected":false,"source_type":null})");
    EXPECT_FALSE(position::latest_fix().dish_gps_off.load());

    auto stopped = call("gps_stop_source");
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->is_null());

    auto ports = call("gps_list_serial_ports");
    ASSERT_TRUE(ports);
    // Only the shape is checked, because the ports found depend on the machine.
    EXPECT_TRUE(ports->is_array());
}
