#pragma once
// Small pieces of hand-written JSON shared by the fast writers and the argument decoders.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace base {

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped,
// every other byte as it is.
void append_json_string(std::string& out, std::string_view text);

// `value` as compact JSON text, exactly as the JSON library writes it (invalid UTF-8
// replaced). A string value, which is how the big query answers travel, is escaped inside
// its own buffer instead: pass it by std::move.
std::string answer_json_text(nlohmann::json value);

// A command's answer as the bridge hands it to the page. A string answer in valid UTF-8 (the
// big query answers are JSON text carried as a string) goes as it is, for the page to take
// without parsing; any other answer goes as answer_json_text, for the page to parse. A byte
// answer is a frame of binary columns (see column_frame.hpp), its bytes as they are.
struct PageAnswer {
    std::string text;
    bool as_is = false;
    bool frame = false;
};
PageAnswer page_answer(nlohmann::json value);

// What a decoding failure says it found, in the JSON library's words ("integer `5`", "map").
std::string describe_json_value(const nlohmann::json& value);

// How deeply arrays and objects may nest in any JSON text the program reads. Writing, copying
// or comparing a value recurses once per level, so a deeper text would overflow the stack.
inline constexpr int kMaxJsonDepth = 128;

// The sentence for a text nested deeper than kMaxJsonDepth.
inline constexpr const char* kJsonTooDeep = "the JSON text is nested more than 128 levels deep";

// True when `text` opens more than `limit` arrays or objects inside one another. Brackets
// inside strings do not count; the text need not be valid JSON.
bool json_too_deep(std::string_view text, int limit = kMaxJsonDepth);

// Parses one JSON value without throwing: a discarded value when the text is not JSON or is
// nested deeper than kMaxJsonDepth.
nlohmann::json parse_json(std::string_view text);
nlohmann::ordered_json parse_ordered_json(std::string_view text);

// The same, with the reason as a sentence when the text is refused.
Result<nlohmann::json> parse_json_checked(std::string_view text);

}  // namespace base
