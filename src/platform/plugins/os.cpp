// OS-information plugin: the values the interface shows and reports.
#include <sys/utsname.h>

#include "platform/plugins/modules.hpp"

namespace platform::plugins {

// The processor names as the interface and the update manifests know them.
std::string arch_name() {
    struct utsname names{};
    if (uname(&names) != 0) return "unknown";
    std::string machine = names.machine;
    if (machine == "amd64") return "x86_64";
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") return "x86";
    if (machine == "arm64") return "aarch64";
    if (machine.starts_with("armv")) return "arm";
    return machine;
}

Commands os_commands() {
    return {
        {"plugin:os|os_type", [](Call&& call) { call.answer(nlohmann::json("linux")); }},
        {"plugin:os|platform", [](Call&& call) { call.answer(nlohmann::json("linux")); }},
        {"plugin:os|family", [](Call&& call) { call.answer(nlohmann::json("unix")); }},
        {"plugin:os|arch", [](Call&& call) { call.answer(nlohmann::json(arch_name())); }},
    };
}

}  // namespace platform::plugins
