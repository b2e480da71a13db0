#pragma once
// Minisign (Ed25519) signature checks, as update packages are signed.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform::plugins {

// `public_key` is the standard Base64 text of a minisign public-key file (or the key line
// itself); `signature` the Base64 text of a minisign signature file. Succeeds only when the
// key ids match and both the data signature and the trusted comment's signature verify.
Result<void> verify_minisign(std::string_view data, std::string_view signature, std::string_view public_key);

// Standard Base64 with "=" padding; fails on anything else.
Result<std::string> base64_decode(std::string_view text);

}  // namespace platform::plugins
