#include "shell/command_table.hpp"

namespace position {

void register_commands() {}

}  // namespace position
