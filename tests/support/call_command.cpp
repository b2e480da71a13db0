#include <mutex>

#include "support/test_support.hpp"

namespace testsupport {

shell::Answer call_command(const std::string& name, const nlohmann::json& payload) {
    static std::once_flag registered;
    std::call_once(registered, [] { shell::register_all_commands(); });
    const shell::Command* command = shell::find_command(name);
    if (!command) return shell::Answer(std::unexpected("Command " + name + " not found"));
    try {
        return command->handler(shell::Args(name, payload));
    } catch (const shell::ArgError& e) {
        return shell::Answer(std::unexpected(e.message));
    }
}

}  // namespace testsupport
