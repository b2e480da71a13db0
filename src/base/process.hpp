#pragma once
// The runner of outside programs.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace base {

struct CommandOutput {
    bool success = false;           // exited normally with code 0
    std::optional<std::int32_t> code;  // none when a signal ended the program
    std::string stdout;
    std::string stderr;
    bool killed_at_limit = false;   // ended by the runner after running past its time limit
    bool stopped = false;           // ended (or never started) because its stop was asked for
};

// Asks a running program to end, from any thread: the runner watching it sends SIGTERM to the
// program's process group and, if the group has not ended 2 s later, SIGKILL. A stop asked for
// before the program starts keeps it from starting. Asking again does nothing more.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void request();
    bool requested() const;
    // Readable once the stop is asked for (the runner polls it).
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> requested_{false};
};

struct RunOptions {
    // Past this the program and its process group are killed; what they wrote until then is
    // kept. None: the program runs as long as it likes.
    std::optional<std::chrono::milliseconds> time_limit;
    // Bytes kept of each output stream; the rest is read and dropped, so the program never
    // blocks on a full pipe. None: everything is kept.
    std::optional<std::size_t> output_cap;
    // Watched while the program runs; must outlive the call.
    const StopSignal* stop = nullptr;
};

// Runs `program` (searched in PATH when it holds no "/") with `args`, no shell, stdin from
// /dev/null, and collects both output streams and the exit status. Blocks the calling
// thread until the program ends or is killed at its time limit. Fails only when the program
// cannot be started or its output cannot be read. The child is killed when this process ends.
Result<CommandOutput> run_command_output(std::string_view program,
                                         const std::vector<std::string>& args,
                                         const RunOptions& options = {});

}  // namespace base
