#pragma once
// Small helpers shared by every subsystem: identifier checks, atomic file writes, target
// checks for the network tools and the external program runner.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell {

// "Invalid {what}" when `value` is empty, holds "/", "\", ".." or a NUL byte.
Result<void> validate_path_id(std::string_view value, std::string_view what);

// Writes `data` to a sibling file with the extension "tmp", syncs it and renames it over
// `target`, so readers see either the old or the new content. The directory must exist.
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view data);

// The operating system's English text for `err`: "{message} (os error {n})". English on
// purpose: callers match on it, and GTK switches the C library's messages to the user's locale.
std::string os_error_text(int err);

// `bytes` as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// The target without surrounding white space and, for "[...]", without its brackets.
std::string_view strip_ip_brackets(std::string_view target);

// 1 to 253 bytes, each character alphanumeric (any script) or one of - . : [ ] _
bool is_valid_hostname(std::string_view target);

enum class IpLiteralKind { ipv4 = 0, ipv6 = 1, not_ip = 2 };
IpLiteralKind ip_literal_kind(std::string_view target);

struct CommandOutput {
    bool success = false;           // exited normally with code 0
    std::optional<std::int32_t> code;  // none when a signal ended the program
    std::string stdout;
    std::string stderr;
    bool killed_at_limit = false;   // ended by the runner after running past its time limit
};

struct RunOptions {
    // Past this the program and its process group are killed; what they wrote until then is
    // kept. None: the program runs as long as it likes.
    std::optional<std::chrono::milliseconds> time_limit;
    // Bytes kept of each output stream; the rest is read and dropped, so the program never
    // blocks on a full pipe. None: everything is kept.
    std::optional<std::size_t> output_cap;
};

// Runs `program` (searched in PATH when it holds no "/") with `args`, no shell, stdin from
// /dev/null, and collects both output streams and the exit status. Blocks the calling
// thread until the program ends or is killed at its time limit. Fails only when the program
// cannot be started or its output cannot be read. The child is killed when this process ends.
Result<CommandOutput> run_command_output(std::string_view program,
                                         const std::vector<std::string>& args,
                                         const RunOptions& options = {});

}  // namespace shell
