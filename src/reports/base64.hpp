#pragma once
// Strict Base64 (RFC 4648 standard alphabet, canonical "=" padding, nothing else accepted).
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace reports {

// The bytes, or a description of the first fault (symbol and offset, length or padding).
Result<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text);

// Removes exactly "data:image/png;base64," when the text starts with it, then decodes strictly.
// Failure: "Failed to decode image: " and the decoder's description.
Result<std::vector<std::uint8_t>> decode_png_data_uri(std::string_view text);

}  // namespace reports
