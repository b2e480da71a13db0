#include "shell/command_table.hpp"
#include "shell/device_id.hpp"

namespace shell {

void register_commands() {
    register_command("get_device_id", Mode::sync,
                     [](const Args&) -> Answer { return nlohmann::json(compute_device_id()); });
}

}  // namespace shell
