#pragma once
// The desktop entry and icon that make the program show up in the desktop's menus.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace shell {

// Desktop Entry string value escaping; the Exec form also quotes and escapes for the
// command line and doubles '%'.
std::string desktop_escape(std::string_view value);
std::string desktop_exec_quoted(std::string_view program);
std::string desktop_entry_text(std::string_view name, std::string_view program, std::string_view icon);

// $XDG_DATA_HOME when absolute, else ~/.local/share; fails with "no data dir".
Result<std::filesystem::path> desktop_data_dir();
// Writes <identifier>.desktop (always) and <identifier>.png (only when missing).
Result<void> install_desktop_integration(std::string_view identifier, std::string_view product_name);

}  // namespace shell
