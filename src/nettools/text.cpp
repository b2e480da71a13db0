/*
 * Reads UTF-8 text one code point at a time, forwards through decode and backwards through
 * prev_start. Trimming, numeric runs and word search build on these two and return views into the
 * caller's text, which must outlive them. The number readers then accept or refuse such a run as a
 * whole, and the case functions build new strings.
 */
#include "nettools/text.hpp"

#include <charconv>

#include <glib.h>

namespace nettools::text {
namespace {

// Decodes one code point at s[i]; an invalid sequence yields U+FFFD over one byte.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
    // The lead byte gives the length and the high bits, and each following byte adds six bits: C2
    // A0 starts with 2, then (2 << 6) | 0x20 gives 0xA0.
    auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        // A length of 1 on bad input keeps the callers' loops moving forward.
        len = 1;
        return 0xFFFD;
    }
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) {
        auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) {
            len = 1;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    len = static_cast<std::size_t>(n);
    return c;
}

// Start of the code point that ends right before byte `end`.
std::size_t prev_start(std::string_view s, std::size_t end) {
    // Needs end > 0. It steps back over at most three continuation bytes and accepts the start
    // only if the sequence ends exactly at end. For C3 A9 80 with end 3, the sequence at 0 ends at
    // 2, so the stray last byte stands alone.
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    std::size_t len = 0;
    decode(s, i, len);
    return i + len == end ? i : end - 1;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

void append_utf8(std::string& out, char32_t c) {
    // GLib writes up to six bytes and no terminator, so the returned length decides what is
    // appended.
    char buf[6];
    int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
    out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t len = 0;
        if (!is_white_space(decode(s, begin, len))) break;
        begin += len;
    }
    std::size_t end = s.size();
    // Stopping at begin makes text of nothing but white space come out empty.
    while (end > begin) {
        std::size_t start = prev_start(s, end);
        std::size_t len = 0;
        if (!is_white_space(decode(s, start, len))) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool is_numeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    switch (g_unichar_type(static_cast<gunichar>(c))) {
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

// "12.3 ms" gives "12.3" with the point and "12" without. Non-ASCII digits stay in the run, so the
// readers refuse "12²" as a whole instead of returning 12.
std::string_view leading_numeric_run(std::string_view s, bool with_point) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        char32_t c = decode(s, i, len);
        if (!(is_numeric(c) || (with_point && c == '.'))) break;
        i += len;
    }
    return s.substr(0, i);
}

std::string_view trailing_numeric_run(std::string_view s) {
    std::size_t begin = s.size();
    while (begin > 0) {
        std::size_t start = prev_start(s, begin);
        std::size_t len = 0;
        char32_t c = decode(s, start, len);
        if (!(is_numeric(c) || c == '.')) break;
        begin = start;
    }
    return s.substr(begin);
}

std::string_view last_word(std::string_view s) {
    std::size_t word_start = 0, word_end = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        bool space = is_white_space(decode(s, i, len));
        if (!space && !in_word) word_start = i;
        // The end moves only on word characters, so white space after the last word is left out.
        if (!space) word_end = i + len;
        in_word = !space;
        i += len;
    }
    return s.substr(word_start, word_end - word_start);
}

std::optional<double> read_decimal(std::string_view s) {
    int points = 0;
    int digits = 0;
    // from_chars alone would also take a minus sign, "inf" or "nan"; this scan admits only digits
    // and points.
    for (char c : s) {
        if (c == '.') ++points;
        else if (c >= '0' && c <= '9') ++digits;
        else return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    // A value out of double's range is refused here.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> read_u32(std::string_view s) {
    // from_chars does not accept a plus sign, so one is removed; "+7" gives 7, and "++7" fails the
    // digit check.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Overflow ends here: 4294967296 gives no value.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

namespace {

// `s` with each character replaced by what `map(out, c)` appends for it.
template <class F>
std::string map_chars(std::string_view s, F&& map) {
    // The map appends to the output itself because one character may become several. Each invalid
    // byte reaches it as U+FFFD, so the reserved size is only an estimate.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        map(out, decode(s, i, len));
        i += len;
    }
    return out;
}

}  // namespace

std::string to_upper(std::string_view s) {
    return map_chars(s, [](std::string& out, char32_t c) {
        // ASCII is mapped by arithmetic, without a GLib call.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
        } else if (c == 0xDF) {
            out += "SS";  // the one common letter whose capital is two letters
        } else {
            append_utf8(out, g_unichar_toupper(static_cast<gunichar>(c)));
        }
    });
}

std::string to_lower(std::string_view s) {
    return map_chars(s, [](std::string& out, char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        } else if (c == 0x130) {
            out += "i\xCC\x87";  // capital I with dot keeps its dot as a combining mark
        } else {
            append_utf8(out, g_unichar_tolower(static_cast<gunichar>(c)));
        }
    });
}

std::string dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace nettools::text
