#pragma once
// The plugin modules' command tables and the small argument readers they share.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "platform/plugins/router.hpp"

namespace platform::plugins {

using Commands = std::vector<std::pair<std::string, Handler>>;

Commands core_commands();          // app and window
Commands shell_commands();
Commands fs_commands();
Commands keyring_commands();
Commands notification_commands();
Commands os_commands();
Commands autostart_commands();
Commands updater_commands();
Commands process_commands();

// "invalid args `name` for command `key`: why", as every command's argument failures read.
std::string arg_error(const Call& call, std::string_view name, std::string_view why);
// The same for an argument the call lacks: "... command key missing required key name".
std::string missing_arg(const Call& call, std::string_view name);
// A required text argument; fails "invalid args `name` for command `key`: ..." otherwise.
Result<std::string> text_arg(const Call& call, const nlohmann::json& object, std::string_view name);
// An optional text argument: none when missing or null.
Result<std::optional<std::string>> opt_text_arg(const Call& call, const nlohmann::json& object, std::string_view name);
// The processor architecture ("x86_64", "aarch64", ...).
std::string arch_name();

bool bool_option(const nlohmann::json& object, std::string_view name, bool fallback);

}  // namespace platform::plugins
