#include "base/json_text.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/utf8.hpp"

namespace base {

namespace {

// Appends the escape of byte `c` (a quote, a backslash or a control character).
void append_escape(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: {
            const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(u, 6);
        }
    }
}

// How many bytes an ASCII byte grows by in a JSON string: one for the two-character
// escapes, five for \u00XX.
constexpr std::array<unsigned char, 128> kGrowth = [] {
    std::array<unsigned char, 128> g{};
    for (int c = 0; c < 0x20; ++c) g[c] = 5;
    for (unsigned char c : {'\b', '\f', '\n', '\r', '\t', '"', '\\'}) g[c] = 1;
    return g;
}();

// Eight bytes at a time: most of an answer needs no escape, and a whole word is checked in
// a few operations.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

std::uint64_t load_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The top bit of each byte of `w` that is below 0x20 (bytes from 0x80 up are not).
std::uint64_t control_bytes(std::uint64_t w) { return ~(((w & kLow7) + kOnes * 0x60) | w) & kHigh; }

// The top bit of each byte of `w` that must be escaped: quotes, backslashes, controls.
std::uint64_t escaped_bytes(std::uint64_t w) {
    auto equal = [w](unsigned char b) {
        const std::uint64_t x = w ^ (kOnes * b);
        return ~(((x & kLow7) + kLow7) | x) & kHigh;
    };
    return equal('"') | equal('\\') | control_bytes(w);
}

}  // namespace

// The answers are mostly JSON text, with a quote every few bytes. The escaped length is
// counted first, then the text is escaped from its end backwards inside its own buffer: an
// answer of many megabytes is not copied into a second one, whose fresh pages cost more
// than the escaping.
std::string answer_json_text(nlohmann::json value) {
    if (!value.is_string()) return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string text = std::move(value.get_ref<std::string&>());
    const std::size_t n = text.size();
    std::size_t size = n + 2;
    for (std::size_t i = 0; i < n;) {
        if (i + 8 <= n) {
            const std::uint64_t w = load_word(text.data() + i);
            if ((w & kHigh) == 0) {
                const std::uint64_t marked = escaped_bytes(w);
                if (marked != 0 && control_bytes(w) == 0)
                    size += static_cast<std::size_t>(((marked >> 7) * kOnes) >> 56);
                else if (marked != 0)
                    for (std::size_t k = 0; k < 8; ++k) size += kGrowth[static_cast<unsigned char>(text[i + k])];
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            size += kGrowth[c];
            ++i;
            continue;
        }
        Utf8Char u = decode_utf8(text, i);
        // The library replaces ill-formed bytes: its way.
        if (u.cp < 0) return nlohmann::json(std::move(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        i += u.len;
    }
    text.resize_and_overwrite(size, [n, size](char* p, std::size_t) {
        static constexpr char hex[] = "0123456789abcdef";
        // Every byte is read before anything is written over it: the write position never
        // falls below the read position.
        std::size_t to = size - 1;
        p[to] = '"';
        for (std::size_t i = n; i > 0;) {
            std::size_t stop = i - 1;  // this step handles the bytes [stop, i)
            if (i >= 8) {
                const std::uint64_t w = load_word(p + i - 8);
                const std::uint64_t marked = escaped_bytes(w);
                if (marked == 0) {
                    to -= 8;
                    std::memcpy(p + to, &w, sizeof w);
                    i -= 8;
                    continue;
                }
                // Quotes and backslashes only: each byte goes where the escapes before it in
                // the word put it, with a backslash written before it that the next byte
                // covers when it is not escaped. No write falls below the word's own place,
                // so nothing still to be read is touched.
                if (control_bytes(w) == 0) {
                    const std::uint64_t upto = (marked >> 7) * kOnes;  // byte k: escapes in bytes 0..k
                    to -= 8 + (upto >> 56);
#pragma GCC unroll 8
                    for (int k = 7; k >= 0; --k) {
                        char* at = p + to + k + ((upto >> (8 * k)) & 0xFF);
                        at[0] = static_cast<char>(w >> (8 * k));
                        at[-1] = '\\';
                    }
                    i -= 8;
                    continue;
                }
                stop = i - 8;
            }
            while (i > stop) {
                const auto c = static_cast<unsigned char>(p[--i]);
                if (c >= 0x80 || kGrowth[c] == 0) {
                    p[--to] = static_cast<char>(c);
                    continue;
                }
                switch (c) {
                    case '"': p[--to] = '"'; break;
                    case '\\': p[--to] = '\\'; break;
                    case '\b': p[--to] = 'b'; break;
                    case '\f': p[--to] = 'f'; break;
                    case '\n': p[--to] = 'n'; break;
                    case '\r': p[--to] = 'r'; break;
                    case '\t': p[--to] = 't'; break;
                    default:
                        p[--to] = hex[c & 0xF];
                        p[--to] = hex[c >> 4];
                        p[--to] = '0';
                        p[--to] = '0';
                        p[--to] = 'u';
                }
                p[--to] = '\\';
            }
        }
        p[0] = '"';
        return size;
    });
    return text;
}

namespace {

// True when `text` is well-formed UTF-8 as the JSON library reads it (no surrogates, no
// overlong forms). Runs of ASCII are skipped a word at a time.
bool is_utf8(std::string_view text) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        if (i + 8 <= n && (load_word(text.data() + i) & kHigh) == 0) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char u = decode_utf8(text, i);
        if (u.cp < 0) return false;
        i += u.len;
    }
    return true;
}

}  // namespace

PageAnswer page_answer(nlohmann::json value) {
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        return {std::string(bytes.begin(), bytes.end()), false, true};
    }
    if (value.is_string() && is_utf8(value.get_ref<const std::string&>()))
        return {std::move(value.get_ref<std::string&>()), true};
    return {answer_json_text(std::move(value)), false};
}

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t run = 0;  // start of the stretch that needs no escaping
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        append_escape(out, c);
    }
    out.append(text, run, text.size() - run);
    out.push_back('"');
}

std::string describe_json_value(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::string: return "string " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case nlohmann::json::value_t::object: return "map";
        case nlohmann::json::value_t::array: return "sequence";
        case nlohmann::json::value_t::binary: return "byte array";
        case nlohmann::json::value_t::discarded: break;
    }
    return "unknown value";
}

bool json_too_deep(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return false;
}

nlohmann::json parse_json(std::string_view text) {
    if (json_too_deep(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

nlohmann::ordered_json parse_ordered_json(std::string_view text) {
    if (json_too_deep(text)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return nlohmann::ordered_json::parse(text, nullptr, false);
}

Result<nlohmann::json> parse_json_checked(std::string_view text) {
    if (json_too_deep(text)) return fail(kJsonTooDeep);
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
}

}  // namespace base
