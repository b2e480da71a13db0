#pragma once

namespace shell {

// Assembles the application on the platform layer and hands the main thread to the event loop.
[[noreturn]] void run_app();

}  // namespace shell
