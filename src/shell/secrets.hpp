#pragma once
// Small secrets of the interface (the weather key) in the desktop's Secret Service, under
// (service = keyring service name, user = key). Values never reach a diagnostic line.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace shell {

// Set once at start-up from the application identifier.
void set_keyring_service(std::string service);

Result<void> secret_store_set(const std::string& key, const std::string& value);
// The value trimmed of white space at both ends; none when missing or empty after trimming.
Result<std::optional<std::string>> secret_store_get(const std::string& key);
// Deleting a missing entry succeeds.
Result<void> secret_store_delete(const std::string& key);

}  // namespace shell
