#pragma once
// The application: its start, the table of every subsystem's commands, and the handle through
// which the lower floors reach the running windows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/app_handle.hpp"

namespace shell {

// The command line as a GTK application reads it: --help and --version print and give the exit
// code (as does an unknown option); nothing for the window gives no value and the start goes on.
std::optional<int> handle_command_line(int argc, char** argv);

// Assembles the application on the platform layer and hands the main thread to the event loop.
[[noreturn]] void run_app();

// Runs every subsystem's register_commands() once, after installing the platform handle.
void register_all_commands();

// The handle backed by the running application's platform layer.
base::AppHandle platform_app_handle();

// Z85 (ZeroMQ RFC 32) text of 16 bytes: 20 characters.
std::string z85_encode(const std::array<std::uint8_t, 16>& bytes);

}  // namespace shell
