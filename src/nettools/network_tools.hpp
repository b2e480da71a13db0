#pragma once
// DNS lookups with dig, TCP port checks and route checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nettools/process.hpp"

namespace nettools {

struct DnsLookupResult {
    std::string hostname;
    std::string record_type;
    std::optional<std::string> server;
    std::vector<std::string> records;
    double query_time_ms = 0;
    bool success = false;
    std::optional<std::string> error;
    std::optional<std::string> raw_output;
};

// {"hostname","recordType","server","records","queryTimeMs","success","error","rawOutput"}
std::string dns_lookup_json(const DnsLookupResult& result);

// dig [@SERVER] -q NAME TYPE +short +time=5. The name goes behind -q so that a name such
// as "mx" or "in" is never read as a record type or class.
ProgramCommand build_dig_command(std::string_view server, std::string_view hostname, std::string_view type);

// The answer lines of dig's short output: trimmed, without empty and ";" lines.
std::vector<std::string> extract_dig_records(std::string_view output);

// Blocks until dig ends. An empty server asks the system's resolver.
DnsLookupResult dns_lookup(const std::string& hostname, const std::string& record_type, const std::string& server);

struct PortCheckResult {
    std::string host;
    std::uint16_t port = 0;
    bool open = false;
    std::optional<double> connect_time_ms;
    std::optional<std::string> error;
};

// {"host","port","open","connectTimeMs","error"}
std::string port_check_json(const PortCheckResult& result);

// Validates and clamps, then connects; blocks for up to the time limit plus name resolution.
PortCheckResult check_port(const std::string& host, std::uint16_t port, std::uint32_t timeout_ms);

// The blocking step: resolves "host:port" and connects to the first address only.
PortCheckResult connect_port_blocking(const std::string& address_text, std::uint32_t timeout_ms,
                                      const std::string& host, std::uint16_t port);

struct RouteCheckResult {
    std::string address;
    std::string local_addr;
    std::optional<std::string> interface_name;
    bool is_loopback = false;
};

// {"address","localAddr","interfaceName","isLoopback"}
std::string route_check_json(const RouteCheckResult& result);

// The local IPv4 address and interface the system would use towards `address`.
RouteCheckResult check_route(const std::string& address);

}  // namespace nettools
