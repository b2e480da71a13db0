#pragma once
#include <string_view>

#include "base/result.hpp"

namespace platform::plugins {

// Accepts http and https addresses with a host, and mailto addresses.
Result<void> check_open_address(std::string_view address);

}  // namespace platform::plugins
