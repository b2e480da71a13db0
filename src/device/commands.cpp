#include "shell/command_table.hpp"

namespace device {

void register_commands() {}

}  // namespace device
