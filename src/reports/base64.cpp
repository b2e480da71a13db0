/*
 * Decodes Base64 into bytes and refuses a text that is not the canonical spelling of them.
 * Symbols, length and padding are checked in that order before a byte is produced, so the decoding
 * loop can use symbol values without testing them for -1. Empty text decodes to no bytes.
 */
#include "reports/base64.hpp"

#include <string>

namespace reports {

namespace {

int symbol_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string invalid_symbol(unsigned char c, std::size_t offset) {
    return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

Result<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text) {
    // The padding run at the end; every "=" before it is a misplaced symbol.
    std::size_t data_len = text.size();
    while (data_len > 0 && text[data_len - 1] == '=') --data_len;
    const std::size_t padding = text.size() - data_len;

    for (std::size_t i = 0; i < data_len; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (symbol_value(c) < 0) return fail(invalid_symbol(c, i));
    }
    // Four symbols carry three bytes, so a remainder of 2 or 3 needs two or one "="; a remainder
    // of 1 holds just 6 bits, too few for a byte.
    const std::size_t rem = data_len % 4;
    if (rem == 1) return fail("Invalid input length.");
    const std::size_t wanted_padding = rem == 0 ? 0 : 4 - rem;
    if (padding != wanted_padding) return fail("Invalid padding.");

    std::vector<std::uint8_t> out;
    out.reserve(data_len / 4 * 3 + 2);
    // Older bits simply shift off the top of acc, as at most the low 12 are in use. "QQ==" gives
    // 16, then 16 * 64 + 16 = 1040: 1040 >> 4 is the byte 65 and the low 4 bits are zero. "QR=="
    // ends at 1041, whose low bit is set, and fails.
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data_len; ++i) {
        acc = (acc << 6) | static_cast<std::uint32_t>(symbol_value(static_cast<unsigned char>(text[i])));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Bits left over from the last symbol must be zero, or two texts would decode alike.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        auto c = static_cast<unsigned char>(text[data_len - 1]);
        return fail("Invalid last symbol " + std::to_string(c) + ", offset " + std::to_string(data_len - 1) + ".");
    }
    return out;
}

Result<std::vector<std::uint8_t>> decode_png_data_uri(std::string_view text) {
    constexpr std::string_view prefix = "data:image/png;base64,";
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    auto bytes = decode_base64_strict(text);
    if (!bytes) return fail("Failed to decode image: " + bytes.error());
    return bytes;
}

}  // namespace reports
