#include "shell/command_table.hpp"

namespace nettools {

void register_commands() {}

}  // namespace nettools
