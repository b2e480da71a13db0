#pragma once
// Start at login: a desktop entry in the user's autostart directory that starts this program
// with the launch arguments the autostart plugin was registered with.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace platform::plugins {

// $XDG_CONFIG_HOME/autostart/<identifier>.desktop (else ~/.config/autostart/...).
std::filesystem::path autostart_entry_path();
// The entry's text for `program` started with `args`.
std::string autostart_entry_text(const std::string& name, const std::filesystem::path& program,
                                 const std::vector<std::string>& args);
// The launch arguments from the autostart plugin's settings ("args").
std::vector<std::string> autostart_args();

Result<void> autostart_enable();
Result<void> autostart_disable();
bool autostart_is_enabled();

}  // namespace platform::plugins
