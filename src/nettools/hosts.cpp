/*
 * Decides which target texts the network tools accept and which of them are IP literals.
 * is_valid_hostname is a filter on characters and length, so a text that passes may still name no
 * host. ip_literal_kind parses strictly and tells callers whether a name lookup is needed. The
 * functions keep no state and can be called in any order.
 */
#include "nettools/hosts.hpp"

#include <arpa/inet.h>

#include <unicode/uchar.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "base/utf8.hpp"

namespace nettools {

namespace {

// ASCII is settled without ICU. Above it, letters of any script and three number categories count,
// so U+00BD (one half, "other number") passes.
bool is_unicode_alphanumeric(std::int32_t cp) {
    if (cp < 0x80) {
        return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    }
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    auto type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_ipv4_literal(std::string_view s) {
    if (s.size() > 15) return false;
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = s.find('.', pos);
        std::string_view part = s.substr(pos, end == std::string_view::npos ? s.npos : end - pos);
        if (part.empty() || part.size() > 3) return false;
        if (part.size() > 1 && part[0] == '0') return false;
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (ec != std::errc() || ptr != part.data() + part.size() || value > 255) return false;
        ++parts;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return parts == 4;
}

}  // namespace

std::string_view strip_ip_brackets(std::string_view target) {
    std::string_view t = base::trim_unicode_space(target);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return t.substr(1, t.size() - 2);
    return t;
}

bool is_valid_hostname(std::string_view target) {
    if (target.empty() || target.size() > 253) return false;
    std::size_t i = 0;
    while (i < target.size()) {
        auto d = base::decode_utf8(target, i);
        if (d.cp < 0) return false;
        bool ok = is_unicode_alphanumeric(d.cp) || d.cp == '-' || d.cp == '.' || d.cp == ':' ||
                  d.cp == '[' || d.cp == ']' || d.cp == '_';
        if (!ok) return false;
        i += d.len;
    }
    // A leading "-" would reach ping, dig and traceroute as an option.
    return target.front() != '-';
}

IpLiteralKind ip_literal_kind(std::string_view target) {
    // inet_pton reads a C string and would stop at a NUL, taking "::1" followed by NUL and more
    // text for an address.
    if (target.find('\0') != target.npos) return IpLiteralKind::not_ip;
    std::string text(target);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IpLiteralKind::ipv6;
    if (is_ipv4_literal(target)) return IpLiteralKind::ipv4;
    return IpLiteralKind::not_ip;
}

}  // namespace nettools
