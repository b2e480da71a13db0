#pragma once
// The commands of reports/ (the PDF report, screenshots and the stored reports), which the page
// calls by name.

namespace reports {

// Adds them to the command table (base/command_table.hpp); shell::register_all_commands calls
// it once.
void register_commands();

}  // namespace reports
