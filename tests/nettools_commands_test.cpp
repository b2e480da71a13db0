// The network tools as the page calls them: registered names, modes, argument decoding and
// answers as JSON text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/command_table.hpp"
#include "nettools/commands.hpp"

using nlohmann::json;

namespace {

// Looks a command up by name and throws when it is missing, so a misspelt name ends the test with
// a message instead of a null dereference.
const base::Command& command(std::string_view name) {
    // A static local is initialised once, so registration runs on the first lookup only, however
    // many tests call this.
    static bool registered = (nettools::register_commands(), true);
    (void)registered;
    const base::Command* c = base::find_command(name);
    if (!c) throw std::runtime_error("not registered: " + std::string(name));
    return *c;
}

// Runs a command body with the page's arguments; answers the parsed JSON text.
json call(std::string_view name, json args) {
    // A failed answer becomes a runtime_error, while an ArgError from decoding passes through
    // unchanged. The undecodable cases below rely on that difference.
    const base::Command& c = command(name);
    base::Answer answer = c.handler(base::Args(std::string(name), std::move(args)));
    if (!answer) throw std::runtime_error(answer.error());
    return *answer;
}

}  // namespace

TEST(NettoolsCommands, ModesAndAnswers) {
    struct Case {
        std::string name;
        base::Mode mode;
    } cases[] = {
        {"native_ping", base::Mode::async},   {"native_ping_multi", base::Mode::async},
        {"traceroute_host", base::Mode::async}, {"dns_lookup", base::Mode::async},
        {"check_port", base::Mode::blocking}, {"check_route", base::Mode::sync},
        {"run_iperf", base::Mode::async},
    };
    for (const auto& c : cases) EXPECT_EQ(command(c.name).mode, c.mode) << c.name;

    json ping = call("native_ping", {{"address", "127.0.0.1"}});
    ASSERT_TRUE(ping.is_string());
    json ping_record = json::parse(ping.get<std::string>());
    EXPECT_EQ(ping_record["success"], true);

    // A refused target does not fail this command: the answer is still a record, with the reason
    // in its error field.
    json multi = json::parse(call("native_ping_multi", {{"address", "-x"}, {"count", 3}}).get<std::string>());
    EXPECT_EQ(multi["error"], "Invalid address");

    // The record repeats the type as given although ANY is not an accepted type, and an empty
    // server is reported as null.
    json dns = json::parse(call("dns_lookup", {{"hostname", "x"}, {"recordType", "ANY"}, {"server", ""}}).get<std::string>());
    EXPECT_EQ(dns["recordType"], "ANY");
    EXPECT_EQ(dns["server"], nullptr);

    // Port 0 fits the argument's type, so it decodes and the tool itself refuses it; 70000 in the
    // next test does not get that far.
    json port = json::parse(call("check_port", {{"host", "127.0.0.1"}, {"port", 0}, {"timeoutMs", 100}}).get<std::string>());
    EXPECT_EQ(port["error"], "Invalid port number");

    json route = json::parse(call("check_route", {{"address", "127.0.0.1"}}).get<std::string>());
    EXPECT_EQ(route["isLoopback"], true);

    json iperf = json::parse(
        call("run_iperf", {{"server", "127.0.0.1"}, {"port", 5201}, {"duration", 0}, {"direction", "up"}}).get<std::string>());
    EXPECT_EQ(iperf["error"], "Duration must be between 1 and 600 seconds");

    // traceroute answers its text itself, and fails the command on a refused target.
    json trace = call("traceroute_host", {{"address", "127.0.0.1"}});
    ASSERT_TRUE(trace.is_string());
    EXPECT_TRUE(trace.get<std::string>().starts_with("traceroute to 127.0.0.1"));
    // The handler is called directly because call() would turn the failed answer into an
    // exception, and the error text is wanted here.
    base::Answer refused = command("traceroute_host").handler(base::Args("traceroute_host", {{"address", "-x"}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Invalid target address");
}

TEST(NettoolsCommands, UndecodableArguments) {
    struct Case {
        std::string name;
        json args;
    } cases[] = {
        {"check_port", {{"host", "h"}, {"port", 70000}, {"timeoutMs", 100}}},
        {"check_port", {{"host", "h"}, {"port", 80}, {"timeoutMs", -1}}},
        {"native_ping_multi", {{"address", "h"}, {"count", 1.5}}},
        {"dns_lookup", {{"hostname", "h"}, {"recordType", "A"}}},
        {"run_iperf", {{"server", "h"}, {"port", 1}, {"duration", 1}}},
    };
    for (const auto& c : cases) {
        // The first three cases hold numbers the argument's type cannot take: a port above 65535,
        // a negative timeout, a fractional count. The last two leave out a required key, server
        // and direction; an empty server, as used above, is accepted.
        EXPECT_THROW(call(c.name, c.args), base::ArgError) << c.name << " " << c.args.dump();
    }
}
