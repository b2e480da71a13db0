#pragma once
// The few interface settings the backend itself needs, pushed through small commands, and
// the read-only facts the settings and start-up views ask for.
#include <optional>
#include <string>

namespace shell {

// "http://" in front of a scheme-less address; none for an empty or unusable address.
std::optional<std::string> normalize_device_url(const std::optional<std::string>& value);

// Whether closing the main window hides it instead.
bool minimise_to_tray();
void set_minimise_to_tray(bool enabled);

// Whether the process was started by the autostart entry (with --hidden).
bool autostart_launch();
void set_autostart_launch(bool hidden);

// The system's IPv4 interfaces as a JSON array of {name, address}, loopback left out,
// each interface once with its first address.
std::string list_network_interfaces_json();

// The user's locale tag from LANGUAGE, LC_ALL, LC_MESSAGES, LANG; "en" when none.
std::string get_system_locale();

// Registers the settings commands above.
void register_settings_commands();

}  // namespace shell
