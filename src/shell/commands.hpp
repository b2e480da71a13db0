#pragma once
// The commands of shell/ (the installation's device id, settings, secrets, the cache and the
// glance card), which the page calls by name.

namespace shell {

// Adds them to the command table (base/command_table.hpp); shell::register_all_commands calls
// it once.
void register_commands();

}  // namespace shell
