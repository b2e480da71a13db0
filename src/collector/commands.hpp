#pragma once
// The commands of collector/ (starting and stopping the polling loop, its session, intervals, ping
// targets, weather key, position and notifications, and its status), which the page calls by name.

namespace collector {

// Adds them to the command table (base/command_table.hpp); shell::register_all_commands calls
// it once.
void register_commands();

}  // namespace collector
