#pragma once
// Runs one of the measuring programs (ping, dig, traceroute, iperf3) to its end with the
// base runner. A program that never ends is killed with its process group once `limit`
// has passed, so a stalled tool cannot hold a task for ever.
#include <chrono>
#include <string>
#include <vector>

#include "base/process.hpp"
#include "base/result.hpp"

namespace nettools {

struct ProgramCommand {
    std::string program;
    std::vector<std::string> args;
};

// Fails with the system's description and " (os error N)" when the program cannot be
// started (a missing program's text begins with "No such file"). `stop`, when given, ends the
// program early on request.
Result<base::CommandOutput> run_program(const ProgramCommand& command, std::chrono::milliseconds limit,
                                        const base::StopSignal* stop = nullptr);

// Sentence for a program that had to be killed after running past its limit.
std::string killed_at_limit_text(const std::string& program, std::chrono::milliseconds limit);

}  // namespace nettools
