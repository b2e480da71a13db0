#pragma once
// Process plugin: restarting the program with the arguments it was started with.
#include <string>
#include <vector>

#include "base/result.hpp"

namespace platform::plugins {

// The program and the arguments a restart would use: this executable, then the original
// arguments after the program name, unchanged.
std::vector<std::string> restart_argv();

// Replaces the process with a fresh start of the program. Answers only when that failed.
Result<void> restart();

}  // namespace platform::plugins
