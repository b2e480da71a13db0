#pragma once
// Text helpers shared by the network tools: Unicode-aware trimming and the number readers
// used on the output of ping, dig and iperf3. Numbers never go through the C locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nettools::text {

// Removes characters with the Unicode White_Space property from both ends.
std::string_view trim(std::string_view s);

// True for a code point of the Unicode general categories Nd, Nl and No.
bool is_numeric(char32_t c);

// The run at the start of `s` whose characters are each numeric (or "." when `with_point`).
std::string_view leading_numeric_run(std::string_view s, bool with_point);

// The run that ends right at the end of `s` whose characters are each numeric or ".".
std::string_view trailing_numeric_run(std::string_view s);

// The last of the words that Unicode white space separates; empty when there is none.
std::string_view last_word(std::string_view s);

// A decimal number made of ASCII digits and at most one point ("14.", ".5" are valid).
std::optional<double> read_decimal(std::string_view s);

// An unsigned 32-bit decimal integer with an optional single leading "+".
std::optional<std::uint32_t> read_u32(std::string_view s);

// Full Unicode upper/lower case of `s`, independent of the process locale.
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);

// Compact JSON text; invalid UTF-8 is replaced rather than thrown on.
std::string dump(const nlohmann::ordered_json& value);

// `v` as a JSON member's value: null when absent.
template <class T>
nlohmann::ordered_json opt(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace nettools::text
