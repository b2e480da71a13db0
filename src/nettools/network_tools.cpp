/*
 * Implements DNS lookups through dig, a timed TCP port check, and a check of which local address
 * and interface lead to a target. Each tool validates its input first and reports problems inside
 * its result struct, which a matching function writes as JSON. The port and route checks share
 * resolve_host_port, which turns "host:port" text into socket addresses; the first then connects
 * with a time limit, the second only asks the kernel for a route. The functions keep no state
 * between calls.
 */
#include "nettools/network_tools.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <locale.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/files.hpp"
#include "nettools/hosts.hpp"
#include "nettools/text.hpp"

namespace nettools {
namespace {

using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

using text::opt;

double elapsed_ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Upper case, as dns_lookup compares against the upper-cased request. The error text for an
// unknown type lists them in this order.
constexpr std::array<std::string_view, 8> kRecordTypes = {"A", "AAAA", "MX", "TXT", "CNAME", "NS", "SOA", "PTR"};

// dig retries each server with +time=5; a run far past that is stuck.
constexpr std::chrono::seconds kDigLimit{60};

// Owns a descriptor and closes it on every return. In "return errno" the value is read before the
// destructor runs, so the close cannot change it.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The resolver's texts in English whatever locale the interface switched the process to.
std::string resolver_error_text(int code) {
    // EAI_SYSTEM means the real reason is in errno, which must be read before another call
    // overwrites it.
    if (code == EAI_SYSTEM) return base::os_error_text(errno);
    locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale changes the calling thread only, so other threads keep the interface's language.
    // The message is copied before the old locale returns and the "C" one is freed. If none could
    // be made, the text comes in the current locale.
    locale_t previous = c_locale ? ::uselocale(c_locale) : static_cast<locale_t>(nullptr);
    std::string text = ::gai_strerror(code);
    if (c_locale) {
        ::uselocale(previous);
        ::freelocale(c_locale);
    }
    return text;
}

// Either error is set or addresses holds what was found. The list can be empty without an error,
// so callers check both.
struct Resolved {
    std::vector<sockaddr_storage> addresses;
    std::optional<std::string> error;
};

void set_port(sockaddr_storage& sa, std::uint16_t port) {
    if (sa.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(sa).sin_port = htons(port);
    else if (sa.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(sa).sin6_port = htons(port);
}

// Resolves "host:port": an IPv4 literal or a bracketed IPv6 literal stands for itself,
// anything else goes to the system's resolver (the host is what precedes the last ":").
Resolved resolve_host_port(std::string_view text_in) {
    Resolved r;
    // The last colon is the separator, so "::1:80" splits into "::1" and 80. Without brackets that
    // host is not taken as a literal below, and getaddrinfo reads it instead.
    auto colon = text_in.rfind(':');
    if (colon == std::string_view::npos) {
        r.error = "invalid socket address";
        return r;
    }
    std::string host(text_in.substr(0, colon));
    auto port = text::read_u32(text_in.substr(colon + 1));
    if (!port || *port > 65535) {
        r.error = "invalid port value";
        return r;
    }
    // Zeroed, so a family that is still 0 after the two attempts means the host was no literal.
    sockaddr_storage sa{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&sa);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&sa);
    if (nettools::ip_literal_kind(host) == nettools::IpLiteralKind::ipv4 && ::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        sa.ss_family = AF_INET;
    } else if (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
               ::inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6->sin6_addr) == 1) {
        sa.ss_family = AF_INET6;
    }
    if (sa.ss_family != 0) {
        set_port(sa, static_cast<std::uint16_t>(*port));
        r.addresses.push_back(sa);
        return r;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With one socket type given, the resolver lists an address once instead of once for each
    // type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // No service is passed, so the addresses come back with port 0 and set_port fills it in.
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        r.error = "failed to lookup address information: " + resolver_error_text(rc);
        return r;
    }
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
        sockaddr_storage one{};
        std::memcpy(&one, ai->ai_addr, ai->ai_addrlen);
        set_port(one, static_cast<std::uint16_t>(*port));
        r.addresses.push_back(one);
    }
    ::freeaddrinfo(list);
    return r;
}

// The length has to fit the family, not the larger sockaddr_storage. Only the two families that
// resolve_host_port lets through are expected.
socklen_t addr_len(const sockaddr_storage& sa) {
    return sa.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

std::string connect_error_text(int err) {
    switch (err) {
    case ECONNREFUSED: return "Connection refused";
    case EADDRNOTAVAIL: return "Address not available";
    case ETIMEDOUT: return "Connection timed out";
    default: return base::os_error_text(err);
    }
}

// 0 when connected, else the errno of the failure (ETIMEDOUT when the limit ran out).
int connect_with_limit(const sockaddr_storage& sa, std::uint32_t timeout_ms) {
    // Non-blocking, so that connect returns at once with EINPROGRESS and the wait is bounded by
    // poll instead of the kernel's own, much longer timeout.
    Fd fd(::socket(sa.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.fd < 0) return errno;
    if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&sa), addr_len(sa)) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    // A fixed deadline keeps interrupted waits from starting over: with a limit of 1000 ms and a
    // signal after 400 ms, the next poll waits 600 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Rounded up, so a remaining 0.4 ms becomes a wait of 1 ms and not a poll that returns at
        // once.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ETIMEDOUT;
        pollfd p{fd.fd, POLLOUT, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (r == 0) return ETIMEDOUT;
        // The socket becomes ready on failure as well as on success. SO_ERROR holds the outcome,
        // and 0 means connected.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
        return err;
    }
}

}  // namespace

// ---- DNS ----

std::string dns_lookup_json(const DnsLookupResult& r) {
    ordered_json j;
    j["hostname"] = r.hostname;
    j["recordType"] = r.record_type;
    j["server"] = opt(r.server);
    j["records"] = r.records;
    j["queryTimeMs"] = r.query_time_ms;
    j["success"] = r.success;
    j["error"] = opt(r.error);
    j["rawOutput"] = opt(r.raw_output);
    return text::dump(j);
}

// -q marks the next argument as the name to look up, so a host called "mx" is not read as a record
// type. Without a server dig uses the system's. Full form: dig @SERVER -q HOST MX +short +time=5.
ProgramCommand build_dig_command(std::string_view server, std::string_view hostname, std::string_view type) {
    ProgramCommand cmd{"dig", {}};
    if (!server.empty()) cmd.args.push_back("@" + std::string(server));
    cmd.args.emplace_back("-q");
    cmd.args.emplace_back(hostname);
    cmd.args.emplace_back(type);
    cmd.args.emplace_back("+short");
    cmd.args.emplace_back("+time=5");
    return cmd;
}

// Lines starting with ";" are dig's own remarks, not records. From "10 mail.", a blank line and
// ";; note" only "10 mail." is kept. A last line without a newline counts too.
std::vector<std::string> extract_dig_records(std::string_view output) {
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < output.size()) {
        auto nl = output.find('\n', start);
        std::string_view line = output.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        line = text::trim(line);
        if (!line.empty() && line.front() != ';') records.emplace_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return records;
}

DnsLookupResult dns_lookup(const std::string& hostname, const std::string& record_type, const std::string& server) {
    DnsLookupResult r;
    r.hostname = hostname;
    r.record_type = record_type;
    if (!server.empty()) r.server = server;
    // Returns a copy of the result as filled so far, so a refusal still names the host, type and
    // server, and a failed run also carries its time.
    auto refuse = [&](std::string why) {
        r.error = std::move(why);
        return r;
    };
    if (!nettools::is_valid_hostname(hostname) || hostname.starts_with('-')) return refuse("Invalid hostname");
    if (!server.empty() && !nettools::is_valid_hostname(server)) return refuse("Invalid DNS server address");
    std::string upper = text::to_upper(record_type);
    bool known = false;
    for (auto t : kRecordTypes) known = known || upper == t;
    if (!known) {
        std::string list;
        for (auto t : kRecordTypes) list += (list.empty() ? "" : ", ") + std::string(t);
        return refuse("Invalid record type. Valid types: " + list);
    }
    // From here on the answer shows the upper-case type; a refused one keeps the caller's
    // spelling.
    r.record_type = upper;

    auto start = Clock::now();
    auto ran = run_program(build_dig_command(server, hostname, upper), kDigLimit);
    r.query_time_ms = elapsed_ms(start);
    if (!ran) return refuse(ran.error());
    const auto& out = *ran;
    r.records = extract_dig_records(out.stdout);
    // Records decide success, not the exit status: dig also ends normally when a name has none.
    // For an empty answer the time limit is the first explanation tried, then stderr, then the
    // plain text.
    r.success = !r.records.empty();
    if (!r.success) {
        if (ran->killed_at_limit) r.error = killed_at_limit_text("dig", kDigLimit);
        else if (!out.stderr.empty()) r.error = std::string(text::trim(out.stderr));
        else r.error = "No records found";
    }
    r.raw_output = out.stdout;
    return r;
}

// ---- Port check ----

std::string port_check_json(const PortCheckResult& r) {
    ordered_json j;
    j["host"] = r.host;
    j["port"] = r.port;
    j["open"] = r.open;
    j["connectTimeMs"] = opt(r.connect_time_ms);
    j["error"] = opt(r.error);
    return text::dump(j);
}

// The time covers the name lookup as well as the connect, and is set on failure too. timeout_ms
// limits the connect alone.
PortCheckResult connect_port_blocking(const std::string& address_text, std::uint32_t timeout_ms,
                                      const std::string& host, std::uint16_t port) {
    PortCheckResult r{host, port, false, std::nullopt, std::nullopt};
    auto start = Clock::now();
    Resolved resolved = resolve_host_port(address_text);
    if (resolved.error) {
        r.error = "DNS resolution failed: " + *resolved.error;
    } else if (resolved.addresses.empty()) {
        r.error = "No addresses found for hostname";
    } else {
        // Only the first address is tried, in the order the resolver gave, so a name with several
        // addresses is judged by that one.
        int err = connect_with_limit(resolved.addresses.front(), timeout_ms);
        r.open = err == 0;
        if (err != 0) r.error = connect_error_text(err);
    }
    r.connect_time_ms = elapsed_ms(start);
    return r;
}

PortCheckResult check_port(const std::string& host, std::uint16_t port, std::uint32_t timeout_ms) {
    if (!nettools::is_valid_hostname(host)) return {host, port, false, std::nullopt, "Invalid hostname"};
    if (port == 0) return {host, port, false, std::nullopt, "Invalid port number"};
    // Out-of-range limits are adjusted, not refused: 0 becomes 100 ms and 60000 becomes 30000 ms.
    timeout_ms = std::clamp<std::uint32_t>(timeout_ms, 100, 30000);
    return connect_port_blocking(host + ":" + std::to_string(port), timeout_ms, host, port);
}

// ---- Route check ----

std::string route_check_json(const RouteCheckResult& r) {
    ordered_json j;
    j["address"] = r.address;
    j["localAddr"] = r.local_addr;
    j["interfaceName"] = opt(r.interface_name);
    j["isLoopback"] = r.is_loopback;
    return text::dump(j);
}

// Connecting a UDP socket sends nothing; the kernel just picks a route and a source address, which
// getsockname then reads. That is why port 80 need not be open. On failure the answer has an empty
// local address.
RouteCheckResult check_route(const std::string& address) {
    RouteCheckResult failed{address, "", std::nullopt, false};
    if (!nettools::is_valid_hostname(address)) return failed;
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0) return failed;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::bind(fd.fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return failed;
    Resolved resolved = resolve_host_port(address + ":80");
    if (resolved.error || resolved.addresses.empty()) return failed;
    bool connected = false;
    // The socket is IPv4, so connecting to an IPv6 address fails and the loop goes on to the next
    // one.
    for (const auto& sa : resolved.addresses) {
        int rc;
        do {
            rc = ::connect(fd.fd, reinterpret_cast<const sockaddr*>(&sa), addr_len(sa));
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            connected = true;
            break;
        }
    }
    if (!connected) return failed;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd.fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET)
        return failed;
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, buf, sizeof buf);
    RouteCheckResult r{address, buf, std::nullopt, (ntohl(local.sin_addr.s_addr) >> 24) == 127};
    ifaddrs* list = nullptr;
    // If the interfaces cannot be listed, or none has the address, the answer is still given,
    // without a name.
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* it = list; it; it = it->ifa_next) {
            // ifa_addr may be null for an interface without an address, so it is tested before the
            // family is read.
            if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
            if (reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr == local.sin_addr.s_addr) {
                r.interface_name = it->ifa_name;
                break;
            }
        }
        ::freeifaddrs(list);
    }
    return r;
}

}  // namespace nettools
