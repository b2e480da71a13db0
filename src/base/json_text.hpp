#pragma once
// Small pieces of hand-written JSON shared by the fast writers and the argument decoders.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace base {

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped,
// every other byte as it is.
void append_json_string(std::string& out, std::string_view text);

// What a decoding failure says it found, in the JSON library's words ("integer `5`", "map").
std::string describe_json_value(const nlohmann::json& value);

}  // namespace base
