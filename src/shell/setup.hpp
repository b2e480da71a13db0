#pragma once
// The work done on the main thread once the event loop is ready.
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

// Keyring service name, desktop integration, database, retention, tray, close handler and,
// unless started with --hidden, the sized and shown main window with its fitting thread.
Result<void> app_setup();

// Whether the program was started with --hidden (known once setup ran).
bool started_hidden();

// The keyring service name for a configured application identifier.
std::string keyring_service_for(std::string_view identifier);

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
