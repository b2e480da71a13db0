/*
 * Connects the command names the page uses to the functions that do the work. Handlers read their
 * arguments by name, pass them to a tool function and return the outcome as JSON. Bad input to the
 * DNS, port, route and iperf3 commands is judged inside those functions and comes back as an
 * ordinary answer, while a failed traceroute or public address lookup is returned through fail.
 * The mode given with each name says how its handler is to be run.
 */
#include "nettools/commands.hpp"

#include <exception>

#include "base/command_table.hpp"
#include "nettools/iperf.hpp"
#include "nettools/network_tools.hpp"
#include "nettools/ping.hpp"
#include "nettools/public_ip.hpp"
#include "nettools/traceroute.hpp"

namespace nettools {

void register_commands() {
    using base::Args;
    using base::Mode;
    using nlohmann::json;

    base::register_command("native_ping", Mode::async, [](const Args& a) -> base::Answer {
        return json(ping_result_json(run_system_ping(a.text("address"))));
    });
    base::register_command("native_ping_multi", Mode::async, [](const Args& a) -> base::Answer {
        std::string address = a.text("address");
        std::uint32_t count = a.u32("count");
        return json(ping_stats_json(native_ping_multi(address, count)));
    });
    base::register_command("traceroute_host", Mode::async, [](const Args& a) -> base::Answer {
        // A trace that fails has no result to show, so its error becomes the failure of the
        // command itself.
        auto text = traceroute_host(a.text("address"));
        if (!text) return fail(text.error());
        return json(*text);
    });
    base::register_command("dns_lookup", Mode::async, [](const Args& a) -> base::Answer {
        std::string hostname = a.text("hostname");
        std::string type = a.text("recordType");
        std::string server = a.text("server");
        return json(dns_lookup_json(dns_lookup(hostname, type, server)));
    });
    // The connect waits up to the time limit, so it runs on the blocking pool.
    base::register_command("check_port", Mode::blocking, [](const Args& a) -> base::Answer {
        std::string host = a.text("host");
        std::uint16_t port = a.u16("port");
        std::uint32_t timeout_ms = a.u32("timeoutMs");
        PortCheckResult result;
        // An exception is turned into the usual port answer, so the page still gets the same
        // fields: closed, no connect time, and the exception's text after "Task failed: ".
        try {
            result = check_port(host, port, timeout_ms);
        } catch (const std::exception& e) {
            result = PortCheckResult{host, port, false, std::nullopt, std::string("Task failed: ") + e.what()};
        }
        return json(port_check_json(result));
    });
    base::register_command("check_route", Mode::sync, [](const Args& a) -> base::Answer {
        return json(route_check_json(check_route(a.text("address"))));
    });
    base::register_command("run_iperf", Mode::async, [](const Args& a) -> base::Answer {
        std::string server = a.text("server");
        std::uint16_t port = a.u16("port");
        std::uint32_t duration = a.u32("duration");
        std::string direction = a.text("direction");
        // Without an id the test still runs, but cancel_iperf has no way to reach it.
        std::optional<std::string> test_id = a.opt_text("testId");
        return json(iperf_result_json(run_iperf(server, port, duration, direction, test_id)));
    });
    // Ends the running test of that id (true), or keeps a test of that id from starting (false).
    base::register_command("cancel_iperf", Mode::sync, [](const Args& a) -> base::Answer {
        return json(cancel_iperf(a.text("testId")));
    });
    base::register_command("fetch_public_ip", Mode::async, [](const Args&) -> base::Answer {
        auto info = lookup_public_ip();
        if (!info) return fail(std::move(info.error()));
        return json(public_ip_json(*info));
    });
}

}  // namespace nettools
