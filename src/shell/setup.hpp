#pragma once
// The work done on the main thread once the event loop is ready.
#include "shell/result.hpp"

namespace shell {

// Shows the main window unless the program was started with --hidden.
Result<void> app_setup();

// Whether the program was started with --hidden (known once setup ran).
bool started_hidden();

}  // namespace shell
