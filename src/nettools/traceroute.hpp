#pragma once
// The route to a host, as the system's traceroute program prints it.
#include <string>
#include <string_view>

#include "base/process.hpp"
#include "base/result.hpp"
#include "nettools/hosts.hpp"
#include "nettools/process.hpp"

namespace nettools {

// traceroute -n -w 1 -m 30 [-6] TARGET
ProgramCommand build_traceroute_command(std::string_view target, nettools::IpLiteralKind kind);

// The standard output as written, else the trimmed standard error or "Traceroute produced
// no output" as the failure.
Result<std::string> traceroute_output_text(const base::CommandOutput& output);

// Blocks until traceroute ends.
Result<std::string> traceroute_host(const std::string& address);

}  // namespace nettools
