/*
 * Runs an app command by name inside the test process, registering all commands once on first use,
 * and turns an unknown name or a thrown ArgError into an error Answer.
 */
#include <mutex>

#include "shell/app.hpp"
#include "support/test_support.hpp"

namespace testsupport {

base::Answer call_command(const std::string& name, const nlohmann::json& payload) {
    static std::once_flag registered;
    std::call_once(registered, [] { shell::register_all_commands(); });
    const base::Command* command = base::find_command(name);
    if (!command) return base::Answer(std::unexpected("Command " + name + " not found"));
    try {
        return command->handler(base::Args(name, payload));
    } catch (const base::ArgError& e) {
        return base::Answer(std::unexpected(e.message));
    }
}

}  // namespace testsupport
