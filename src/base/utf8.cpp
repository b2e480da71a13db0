/*
 * Decodes UTF-8 one character at a time and builds the replacing, trimming, control-character and
 * log-escaping helpers on that decoder. These helpers advance by the decoded length, which is at
 * least 1 even for broken bytes, so their loops end. Ill-formed bytes come back as code point -1,
 * which matches neither the white space nor the control character test. The two cutting functions
 * do not decode: they only tell continuation bytes from the others.
 */
#include "base/utf8.hpp"

namespace base {

Utf8Char decode_utf8(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = b(i);
    if (b0 < 0x80) return {b0, 1};
    std::size_t need;
    // Bounds for the second byte only; the loop widens them again after it. The narrowed cases
    // refuse overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    unsigned char lo = 0x80, hi = 0xBF;
    std::int32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // A stray continuation byte, C0, C1 or F5 and above can start nothing, so it is one broken
        // unit by itself.
        return {-1, 1};
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= s.size()) return {-1, k};
        unsigned char c = b(i + k);
        // The offending byte is left out of the length, as it may start the next character: E2 82
        // 41 gives {-1, 2}, and 41 is then read as "A".
        if (c < lo || c > hi) return {-1, k};
        lo = 0x80;
        hi = 0xBF;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, k};
}

bool is_unicode_space(std::int32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto d = decode_utf8(bytes, i);
        if (d.cp < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.substr(i, d.len));
        }
        i += d.len;
    }
    return out;
}

std::string_view trim_unicode_space(std::string_view text) {
    // `begin` equal to the text's size means that no visible character has been found yet. Broken
    // bytes count as visible and are kept.
    std::size_t begin = text.size(), end = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        auto d = decode_utf8(text, i);
        if (!is_unicode_space(d.cp)) {
            if (begin == text.size()) begin = i;
            end = i + d.len;
        }
        i += d.len;
    }
    if (begin == text.size()) return text.substr(text.size());
    return text.substr(begin, end - begin);
}

bool is_control_char(std::int32_t cp) {
    return (cp >= 0 && cp < 0x20) || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

bool has_control_chars(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto d = decode_utf8(text, i);
        if (is_control_char(d.cp)) return true;
        i += d.len;
    }
    return false;
}

std::string log_text(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto d = decode_utf8(text, i);
        if (d.cp == '\n') {
            out += "\\n";
        } else if (d.cp == '\r') {
            out += "\\r";
        } else if (d.cp == '\t') {
            out += "\\t";
        } else if (d.cp >= 0 && d.cp < 0x80 && is_control_char(d.cp)) {
            out += "\\x";
            out += hex[d.cp >> 4];
            out += hex[d.cp & 0xF];
        } else if (is_control_char(d.cp)) {
            out += "\\u{";
            for (int shift = d.cp > 0xFF ? 12 : 4; shift >= 0; shift -= 4) out += hex[(d.cp >> shift) & 0xF];
            out += '}';
        } else if (d.cp < 0) {
            for (std::size_t k = 0; k < d.len; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 0xF];
            }
        } else {
            out.append(text.substr(i, d.len));
        }
        i += d.len;
    }
    return out;
}

std::string cut_utf8_bytes(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    // `text[cut]` is the first byte dropped. For 61 C3 A9 and a limit of 2 that is A9, so the cut
    // moves back to 1 and only "a" is left.
    std::size_t cut = max_bytes;
    // Step back over continuation bytes to the start of the sequence that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

std::string cut_utf8_chars(std::string_view text, std::size_t max_chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {  // a lead byte starts a new character
            // The cut waits for the next lead byte, so the last character kept has all its
            // continuation bytes.
            if (count == max_chars) return std::string(text.substr(0, i));
            ++count;
        }
    }
    return std::string(text);
}

}  // namespace base
