#pragma once
// UTF-8: the one decoder, and the helpers built on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// One decoded UTF-8 character: its code point (or -1 when the bytes are ill-formed) and
// how many bytes it spans. For ill-formed input the span is the maximal subpart, so each
// broken sequence becomes exactly one replacement character.
struct Utf8Char {
    std::int32_t cp;
    std::size_t len;
};

// The character starting at byte `i` of `s` (`i` < `s.size()`).
Utf8Char decode_utf8(std::string_view s, std::size_t i);

// White space as Unicode defines it (the White_Space property).
bool is_unicode_space(std::int32_t cp);

// `bytes` as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// At most `max_bytes` bytes of `text`, cut before a UTF-8 sequence rather than inside it.
std::string cut_utf8_bytes(std::string_view text, std::size_t max_bytes);

// The first `max_chars` characters of a UTF-8 text.
std::string cut_utf8_chars(std::string_view text, std::size_t max_chars);

// `text` without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// A control character: C0, DEL, C1, or the line and paragraph separators.
bool is_control_char(std::int32_t cp);

// Whether `text` holds a control character (ill-formed bytes do not count).
bool has_control_chars(std::string_view text);

// Text from outside made fit for one line of the log: control characters written as escapes
// (\n, \r, \t, \xHH, \u{HHHH}) and ill-formed bytes as \xHH, so that it can neither end the
// line, forge another nor drive the terminal.
std::string log_text(std::string_view text);

}  // namespace base
