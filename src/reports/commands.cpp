#include "shell/command_table.hpp"

namespace reports {

void register_commands() {}

}  // namespace reports
