#include "shell/command_table.hpp"

namespace collector {

void register_commands() {}

}  // namespace collector
