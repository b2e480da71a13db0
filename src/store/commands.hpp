#pragma once
// The commands of store/ (the database's statistics and upkeep, sessions and their queries, chart,
// raw-row and router queries, batch inserts, retention and the backup), which the page calls by
// name.

namespace store {

// Adds them to the command table (base/command_table.hpp); shell::register_all_commands calls
// it once.
void register_commands();

}  // namespace store
