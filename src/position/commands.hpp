#pragma once
// The commands of position/ (weather, place search, orbit elements and the GPS sources), which the
// page calls by name.

namespace position {

// Adds them to the command table (base/command_table.hpp); shell::register_all_commands calls
// it once.
void register_commands();

}  // namespace position
