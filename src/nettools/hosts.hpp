#pragma once
// Checks on the targets the network tools are given: host names and IP literals.
#include <string_view>

namespace nettools {

// The target without surrounding white space and, for "[...]", without its brackets.
std::string_view strip_ip_brackets(std::string_view target);

// 1 to 253 bytes, each character alphanumeric (any script) or one of - . : [ ] _
bool is_valid_hostname(std::string_view target);

enum class IpLiteralKind { ipv4 = 0, ipv6 = 1, not_ip = 2 };
IpLiteralKind ip_literal_kind(std::string_view target);

}  // namespace nettools
