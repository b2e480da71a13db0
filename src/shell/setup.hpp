#pragma once
// The work done on the main thread once the event loop is ready.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace shell {

// Keyring service name, desktop integration, database, retention, tray, close handler and,
// unless started with --hidden, the sized and shown main window with its fitting thread.
Result<void> app_setup();

// Whether the program was started with --hidden (known once setup ran).
bool started_hidden();

// The keyring service name for a configured application identifier.
std::string keyring_service_for(std::string_view identifier);

}  // namespace shell
