#pragma once
// The installation's own id: stable across restarts and reinstalls, stored nowhere.
#include <filesystem>
#include <string>

namespace device {

// "QLM-" and 32 lower-case hex digits, from the machine-id files, read on every call.
std::string compute_device_id();

// The same from the given files (the D-Bus machine id, then the system machine id).
std::string compute_device_id(const std::filesystem::path& dbus_machine_id,
                              const std::filesystem::path& system_machine_id);

}  // namespace device
