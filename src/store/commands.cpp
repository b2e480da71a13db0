#include "shell/command_table.hpp"

namespace store {

void register_commands() {}

}  // namespace store
