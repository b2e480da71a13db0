#include "shell/command_table.hpp"

namespace shell {

void register_commands() {}

}  // namespace shell
