/*
 * Runs the system's traceroute against a checked host: the brackets of an IP literal are stripped,
 * the arguments built, and the finished run turned into its output or an error sentence.
 */
#include "nettools/traceroute.hpp"

#include "nettools/text.hpp"

namespace nettools {
namespace {
// 30 hops of three probes waiting 1 s each stay far below this; a run past it is stuck.
constexpr std::chrono::seconds kTracerouteLimit{150};
}  // namespace

ProgramCommand build_traceroute_command(std::string_view target, nettools::IpLiteralKind kind) {
    ProgramCommand cmd{"traceroute", {"-n", "-w", "1", "-m", "30"}};
    if (kind == nettools::IpLiteralKind::ipv6) cmd.args.emplace_back("-6");
    cmd.args.emplace_back(target);
    return cmd;
}

Result<std::string> traceroute_output_text(const base::CommandOutput& output) {
    if (!output.stdout.empty()) return output.stdout;
    if (!output.stderr.empty()) return fail(std::string(text::trim(output.stderr)));
    return fail("Traceroute produced no output");
}

Result<std::string> traceroute_host(const std::string& address) {
    std::string target(nettools::strip_ip_brackets(address));
    // A target with a leading dash would be read by traceroute as an option, not as a host.
    if (!nettools::is_valid_hostname(target) || target.starts_with('-')) return fail("Invalid target address");
    auto ran = run_program(build_traceroute_command(target, nettools::ip_literal_kind(target)), kTracerouteLimit);
    if (!ran) return fail("Failed to execute traceroute: " + ran.error());
    // A run stopped at the limit fails here only when it printed nothing; hops already printed are
    // still returned as the output.
    if (ran->killed_at_limit && ran->stdout.empty())
        return fail(killed_at_limit_text("traceroute", kTracerouteLimit));
    return traceroute_output_text(*ran);
}

}  // namespace nettools
