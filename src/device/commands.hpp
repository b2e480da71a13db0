#pragma once
// The commands of device/ (requests to the dish and router, reachability, router pings, the
// firmware report, channel resets and uploads), which the page calls by name.

namespace device {

// Adds them to the command table (base/command_table.hpp); shell::register_all_commands calls
// it once.
void register_commands();

}  // namespace device
