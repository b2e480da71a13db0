#pragma once
// Readers for device answers and settings texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace collector {

// Parses one JSON value with nothing after it; an object that repeats a key fails.
// The failure is the reader's own message.
Result<nlohmann::json> parse_json_strict(std::string_view text);

// The first of the two keys that is present (whatever it holds), or null.
const nlohmann::json* member_either(const nlohmann::json& obj, std::string_view a, std::string_view b);

// The first of the two keys that holds a number, as a double.
std::optional<double> read_number_either(const nlohmann::json& obj, std::string_view a,
                                         std::string_view b);

// Numbers as doubles, anything else as 0.0; same length.
std::vector<double> json_array_to_doubles(const nlohmann::json& array);

// A non-negative JSON integer, or a text of decimal digits with an optional leading "+".
std::optional<std::uint64_t> read_unsigned_loose(const nlohmann::json& v);

// Shortest round-trip text of a double, locale-independent.
std::string number_text(double v);

}  // namespace collector
