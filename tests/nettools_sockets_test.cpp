// Port and route checks against listeners the test opens on loopback, and iperf3 tests
// against a one-off iperf3 server on a loopback port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fakes/loopback_ports.hpp"
#include "nettools/iperf.hpp"
#include "nettools/network_tools.hpp"
#include "support/listening_child.hpp"

using namespace nettools;

namespace {

// Owns one descriptor and closes it when it goes out of scope. Pass it by reference: a copy would
// hold the same descriptor and close it a second time.
struct Socket {
    // Close-on-exec keeps the socket out of programs the tests start, which could otherwise hold
    // the port open after this object is gone.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// A TCP listener on 127.0.0.1 with an ephemeral port.
std::uint16_t listen_on(Socket& s, int backlog) {
    // Zeroing the structure leaves the port at 0, which asks the kernel to choose a free one at
    // bind. A return value of 0 can therefore serve as the failure sign.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 0;
    if (::listen(s.fd, backlog) != 0) return 0;
    socklen_t len = sizeof sa;
    ::getsockname(s.fd, reinterpret_cast<sockaddr*>(&sa), &len);
    // getsockname has replaced the 0 with the chosen port, in network byte order.
    return ntohs(sa.sin_port);
}

// iperf3 -s -1 on 127.0.0.1 at a free port, stopped when the object goes away.
Result<testsupport::ListeningChild> one_off_iperf_server() {
    // exec replaces the shell with iperf3, so stopping the child stops the server itself and not
    // just a shell around it. With -1 the server exits after one test.
    return testsupport::start_listening([](int port) {
        return std::vector<std::string>{"sh", "-c", "exec iperf3 -s -1 -B 127.0.0.1 -p " + std::to_string(port) + " >/dev/null"};
    });
}

}  // namespace

TEST(NettoolsPortCheck, OpenClosedAndTimedOut) {
    Socket open_socket;
    std::uint16_t open_port = listen_on(open_socket, 8);
    ASSERT_NE(open_port, 0);
    PortCheckResult open = check_port("127.0.0.1", open_port, 1000);
    EXPECT_TRUE(open.open) << open.error.value_or("");
    EXPECT_EQ(open.error, std::nullopt);
    ASSERT_TRUE(open.connect_time_ms.has_value());
    EXPECT_GE(*open.connect_time_ms, 0.0);
    // Only the start is compared, because the measured time that follows differs from run to run.
    EXPECT_TRUE(port_check_json(open).starts_with(R"({"host":"127.0.0.1","port":)" + std::to_string(open_port) +
                                                  R"(,"open":true,"connectTimeMs":)"));

    PortCheckResult closed = check_port("127.0.0.1", fakes::closed_loopback_port(), 1000);
    EXPECT_FALSE(closed.open);
    EXPECT_EQ(closed.error, "Connection refused");
    // A refusal is an answer from the host, so it carries a time just as an open port does.
    EXPECT_TRUE(closed.connect_time_ms.has_value());

    // A bracketed IPv6 literal reaches the address it names.
    PortCheckResult v6 = check_port("[::1]", fakes::closed_loopback_port(), 1000);
    // A refused connection, rather than "Invalid hostname", shows that the brackets were taken off
    // before connecting.
    EXPECT_EQ(v6.error, "Connection refused");

    // Backlog 0 and one connection never accepted: the next one is never answered.
    Socket full_socket;
    std::uint16_t full_port = listen_on(full_socket, 0);
    Socket first;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(full_port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes this handshake without an accept call, which fills the queue. The
    // socket must stay open through the next check to keep it full.
    ASSERT_EQ(::connect(first.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    PortCheckResult timed_out = check_port("127.0.0.1", full_port, 50);  // clamped to 100 ms
    EXPECT_FALSE(timed_out.open);
    EXPECT_EQ(timed_out.error, "Connection timed out");
    ASSERT_TRUE(timed_out.connect_time_ms.has_value());
    // Asking for 50 ms and waiting at least 100 proves the lower bound is applied.
    EXPECT_GE(*timed_out.connect_time_ms, 100.0);
}

TEST(NettoolsPortCheck, RefusedArguments) {
    struct Case {
        std::string host;
        std::uint16_t port;
        std::string error;
    } cases[] = {
        {"", 0, "Invalid hostname"},
        {"a b", 80, "Invalid hostname"},
        {"127.0.0.1", 0, "Invalid port number"},
    };
    // The first row breaks both rules and expects the hostname error, so the host is checked
    // before the port. Nothing is tried in these cases, hence no time and a null in the JSON.
    for (const auto& c : cases) {
        PortCheckResult r = check_port(c.host, c.port, 1000);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.open);
        EXPECT_EQ(r.connect_time_ms, std::nullopt);
        EXPECT_TRUE(port_check_json(r).ends_with(R"("connectTimeMs":null,"error":")" + c.error + "\"}"));
    }
}

TEST(NettoolsRouteCheck, LoopbackAndFailures) {
    RouteCheckResult lo = check_route("127.0.0.1");
    EXPECT_EQ(lo.local_addr, "127.0.0.1");
    EXPECT_TRUE(lo.is_loopback);
    EXPECT_EQ(lo.interface_name, "lo");
    EXPECT_EQ(route_check_json(lo),
              R"({"address":"127.0.0.1","localAddr":"127.0.0.1","interfaceName":"lo","isLoopback":true})");
    // The IPv6 literal is turned away along with the malformed names. Failure shows as an empty
    // local address and no interface, with the input handed back unchanged.
    for (std::string bad : {"::1", "a b", "a/b", ""}) {
        RouteCheckResult r = check_route(bad);
        EXPECT_EQ(r.local_addr, "") << bad;
        EXPECT_EQ(r.interface_name, std::nullopt);
        EXPECT_FALSE(r.is_loopback);
        EXPECT_EQ(r.address, bad);
    }
}

TEST(NettoolsIperfReal, EachDirection) {
    struct Case {
        // Each pair is the direction asked for and the name reported: case is ignored, and "bidir"
        // is spelled out as "bidirectional".
        std::string direction, name;
    } cases[] = {{"upload", "upload"}, {"Download", "download"}, {"bidir", "bidirectional"}};
    for (const auto& c : cases) {
        // Each server handles a single test, so every direction needs a new one.
        auto server = one_off_iperf_server();
        ASSERT_TRUE(server) << server.error();
        IperfResult r = run_iperf("127.0.0.1", server->port, 1, c.direction);
        ASSERT_TRUE(r.success) << c.direction << ": " << r.error.value_or("") << r.raw_output.value_or("");
        EXPECT_EQ(r.direction, c.name);
        EXPECT_EQ(r.error, std::nullopt);
        ASSERT_TRUE(r.sent_bytes && r.received_bytes && r.sent_bps && r.received_bps);
        EXPECT_GT(*r.sent_bytes, 0u);
        EXPECT_GT(*r.received_bytes, 0u);
        // Megabits here are decimal: 25,000,000 bits per second is 25, not a figure divided by
        // 1024 twice.
        EXPECT_DOUBLE_EQ(*r.sender_mbps, *r.sent_bps / 1e6);
        EXPECT_DOUBLE_EQ(*r.receiver_mbps, *r.received_bps / 1e6);
        EXPECT_GE(r.test_time_ms, 1000.0);
        // The figures are the report's own.
        auto report = nlohmann::json::parse(*r.raw_output);
        EXPECT_EQ(report["end"]["sum_sent"]["bytes"].get<std::uint64_t>(), *r.sent_bytes);
        EXPECT_EQ(report["end"]["sum_received"]["bytes"].get<std::uint64_t>(), *r.received_bytes);
        auto answer = nlohmann::json::parse(iperf_result_json(r));
        EXPECT_EQ(answer["protocol"], "tcp");
        EXPECT_EQ(answer["duration"], 1);
    }
}

TEST(NettoolsIperfReal, NothingListening) {
    IperfResult r = run_iperf("127.0.0.1", fakes::closed_loopback_port(), 1, "sideways");
    EXPECT_FALSE(r.success);
    // An unknown direction falls back to upload instead of being refused.
    EXPECT_EQ(r.direction, "upload");
    EXPECT_NE(r.error.value_or("").find("Connection refused"), std::string::npos) << r.error.value_or("");
    ASSERT_TRUE(r.raw_output.has_value());
    // iperf3 puts its failure in the JSON report, and that report is kept as raw output.
    EXPECT_NE(r.raw_output->find("\"error\""), std::string::npos);
    // With no transfer the figures stay unset, so a failed run cannot be mistaken for one that
    // measured zero.
    EXPECT_EQ(r.sent_bytes, std::nullopt);
    EXPECT_EQ(r.sender_mbps, std::nullopt);
}
