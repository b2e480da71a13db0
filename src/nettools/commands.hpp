#pragma once
// The commands of nettools/ (ping, traceroute, DNS lookups, port and route checks, iperf3 and the
// public address), which the page calls by name.

namespace nettools {

// Adds them to the command table (base/command_table.hpp); shell::register_all_commands calls
// it once.
void register_commands();

}  // namespace nettools
