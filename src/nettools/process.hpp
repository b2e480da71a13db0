#pragma once
// Runs one of the measuring programs (ping, dig, traceroute, iperf3) to its end with both
// output streams piped. A program that never ends is killed once `limit` has passed, so a
// stalled tool cannot hold a task for ever; a child also dies when this process dies.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/result.hpp"
#include "shell/utils.hpp"

namespace nettools {

struct ProgramCommand {
    std::string program;
    std::vector<std::string> args;
};

struct RunOutcome {
    shell::CommandOutput output;
    bool killed_at_limit = false;  // we ended it because it ran past its limit
};

// Fails with the system's description and " (os error N)" when the program cannot be
// started (a missing program's text begins with "No such file").
Result<RunOutcome> run_program(const ProgramCommand& command, std::chrono::milliseconds limit);

// Sentence for a program that had to be killed after running past its limit.
std::string killed_at_limit_text(const std::string& program, std::chrono::milliseconds limit);

}  // namespace nettools
