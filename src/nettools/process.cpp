#include "nettools/process.hpp"

namespace nettools {

// The tools print a few kilobytes; a runaway program cannot fill memory.
constexpr std::size_t kOutputCap = 16 * 1024 * 1024;

Result<base::CommandOutput> run_program(const ProgramCommand& command, std::chrono::milliseconds limit,
                                        const base::StopSignal* stop) {
    return base::run_command_output(command.program, command.args, {limit, kOutputCap, stop});
}

std::string killed_at_limit_text(const std::string& program, std::chrono::milliseconds limit) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return program + " did not finish within " + std::to_string(seconds) + " seconds and was stopped";
}

}  // namespace nettools
