// The tools against real ping, traceroute and dig on loopback or inside a network namespace
// the test makes, so nothing leaves the machine and the machine's resolver is never asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "fakes/dns_netns.hpp"
#include "nettools/iperf.hpp"
#include "nettools/network_tools.hpp"
#include "nettools/ping.hpp"
#include "nettools/process.hpp"
#include "nettools/traceroute.hpp"
#include "support/iperf_server.hpp"
#include "support/test_support.hpp"

using namespace nettools;

namespace {
// Points PATH somewhere for the life of the object.
struct PathOverride {
    // The member initializer runs before the constructor body, so this holds the old PATH before
    // setenv replaces it.
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH belongs to the whole process, so programs started by any thread are looked up here
    // until the destructor puts the old value back.
    explicit PathOverride(const std::string& path) { setenv("PATH", path.c_str(), 1); }
    ~PathOverride() { setenv("PATH", saved.c_str(), 1); }
};
}  // namespace

TEST(NettoolsPingReal, AnswersOnLoopback) {
    // Bracketed, padded and bare forms must all reach ping as a plain address, while the result
    // keeps the caller's spelling, brackets and spaces included.
    for (std::string address : {"127.0.0.1", "[::1]", " 127.0.0.1 ", "::1"}) {
        PingResult r = run_system_ping(address);
        EXPECT_TRUE(r.success) << address << ": " << r.error.value_or("") << r.output.value_or("");
        EXPECT_EQ(r.address, address);
        ASSERT_TRUE(r.latency.has_value()) << address;
        EXPECT_GE(*r.latency, 0.0);
        EXPECT_EQ(r.error, std::nullopt);
        ASSERT_TRUE(r.output.has_value());
        // A single probe is sent, so ping's own summary must count exactly one reply.
        EXPECT_NE(r.output->find("1 received"), std::string::npos) << *r.output;
    }
}

TEST(NettoolsPingReal, RefusedTargetsStartNothing) {
    // With no ping reachable, anything that did start a program would answer "No such file".
    testsupport::TempDir empty;
    // Declared after the directory, so it is destroyed first: PATH points back at the real
    // programs before the directory goes.
    PathOverride no_programs(empty.path());
    // The check looks inside brackets too: "[]" is as empty as "", and "[-c]" is refused like
    // "-c", which ping would read as an option.
    for (std::string address : std::vector<std::string>{"", "   ", "[]", "a b", "a%b", "-c", "[-c]", "a/b", std::string(254, 'a')}) {
        PingResult r = run_system_ping(address);
        EXPECT_EQ(r.error, "Invalid address") << address;
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.output, std::nullopt);
        PingStats s = native_ping_multi(address, 5);
        EXPECT_EQ(s.error, "Invalid address") << address;
        // Five probes were asked for, but a refused target counts none as sent, and the loss is
        // reported as 100 percent rather than worked out from zero probes.
        EXPECT_EQ(s.sent, 0u);
        EXPECT_EQ(s.packet_loss, 100.0);
        EXPECT_EQ(s.output, std::nullopt);
    }
    // A valid target does reach the (missing) program.
    PingResult missing = run_system_ping("127.0.0.1");
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_NE(missing.error->find("No such file"), std::string::npos) << *missing.error;
    EXPECT_EQ(missing.output, std::nullopt);
    PingStats missing_multi = native_ping_multi("127.0.0.1", 250);
    // The count is capped: 250 becomes 100, and the capped figure is reported even though ping
    // could not be started.
    EXPECT_EQ(missing_multi.sent, 100u);
    EXPECT_NE(missing_multi.error.value_or("").find("No such file"), std::string::npos);
    auto trace = traceroute_host("127.0.0.1");
    ASSERT_FALSE(trace);
    // Traceroute returns either text or an error, so a failed start arrives as the error, with a
    // prefix naming the tool.
    EXPECT_TRUE(trace.error().starts_with("Failed to execute traceroute: No such file")) << trace.error();
    DnsLookupResult dns = dns_lookup("web.test", "a", "127.0.0.1");
    EXPECT_NE(dns.error.value_or("").find("No such file"), std::string::npos);
    // The record type is put in upper case whether or not dig runs, so "a" comes back as "A". The
    // query time is filled in on this path as well.
    EXPECT_EQ(dns.record_type, "A");
    EXPECT_EQ(dns.raw_output, std::nullopt);
    EXPECT_GT(dns.query_time_ms, 0.0);
}

TEST(NettoolsPingReal, SeriesOnLoopback) {
    PingStats s = native_ping_multi("127.0.0.1", 3);
    EXPECT_TRUE(s.success) << s.output.value_or("");
    EXPECT_EQ(s.sent, 3u);
    EXPECT_EQ(s.received, 3u);
    EXPECT_EQ(s.packet_loss, 0.0);
    // The three times are optional, so this must stop the test before they are dereferenced below.
    ASSERT_TRUE(s.min && s.avg && s.max);
    EXPECT_LE(*s.min, *s.avg);
    EXPECT_LE(*s.avg, *s.max);
    // A count of 0 is raised to 1, so the series still sends one probe.
    PingStats one = native_ping_multi("[::1]", 0);
    EXPECT_EQ(one.sent, 1u);
    EXPECT_EQ(one.received, 1u);
    EXPECT_EQ(one.address, "[::1]");
    auto answer = nlohmann::json::parse(ping_stats_json(one));
    EXPECT_EQ(answer["sent"], 1);
    EXPECT_TRUE(answer["output"].get<std::string>().ends_with("ms\n"));  // untrimmed
}

TEST(NettoolsPingReal, NoReplyInsideNamespace) {
    QUILM_IN_PRIVATE_NETNS();
    // This has to follow the namespace macro: the setting is kept per network namespace, and here
    // it makes the kernel drop echo requests without touching the machine's own network.
    ASSERT_EQ(std::system("sysctl -q -w net.ipv4.icmp_echo_ignore_all=1"), 0);
    PingResult r = run_system_ping("127.0.0.1");
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.latency, std::nullopt);
    // Silence is not an error. Ping ran and gave its report, so the outcome shows in success, the
    // missing latency and the output, while error stays unset.
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_NE(r.output.value_or("").find("100% packet loss"), std::string::npos);
    PingStats s = native_ping_multi("127.0.0.1", 2);
    EXPECT_FALSE(s.success);
    EXPECT_EQ(s.sent, 2u);
    EXPECT_EQ(s.received, 0u);
    EXPECT_EQ(s.packet_loss, 100.0);
    EXPECT_EQ(s.avg, std::nullopt);
    EXPECT_EQ(s.error, std::nullopt);

    // Without a usable network the program only complains on standard error.
    ASSERT_EQ(std::system("ip link set lo down && ip addr flush dev lo"), 0);
    PingResult down = run_system_ping("127.0.0.1");
    EXPECT_FALSE(down.success);
    EXPECT_NE(down.error.value_or("").find("Network is unreachable"), std::string::npos) << down.error.value_or("");
    // The two calls differ when ping prints nothing on standard output: a single ping gives an
    // empty string, a series gives no output at all.
    EXPECT_EQ(down.output, "");
    PingStats down_multi = native_ping_multi("127.0.0.1", 2);
    EXPECT_NE(down_multi.error.value_or("").find("Network is unreachable"), std::string::npos);
    EXPECT_EQ(down_multi.output, std::nullopt);
}

TEST(NettoolsTracerouteReal, OneHopOnLoopback) {
    auto out = traceroute_host("127.0.0.1");
    ASSERT_TRUE(out) << out.error();
    EXPECT_TRUE(out->starts_with("traceroute to 127.0.0.1")) << *out;
    // The leading newline ties the hop number to the start of a line, so the address in the header
    // line cannot match. The next check uses the same anchor to show there is no second hop.
    EXPECT_NE(out->find("\n 1  127.0.0.1  "), std::string::npos) << *out;
    EXPECT_EQ(out->find("\n 2 "), std::string::npos) << *out;
    EXPECT_TRUE(out->ends_with("\n"));  // not trimmed
}

TEST(NettoolsDnsReal, RecordsFromOwnServer) {
    QUILM_IN_PRIVATE_NETNS();
    testfakes::DnsServer server({"--host-record=web.test,10.1.2.3", "--host-record=mx,10.9.9.9",
                                 "--mx-host=mail.test,mx1.mail.test,10", "--txt-record=txt.test,hello world",
                                 "--cname=alias.test,web.test"});
    // Queries sent before the server answers would fail for the wrong reason, so the test stops
    // here if it did not come up.
    ASSERT_TRUE(server.ready());
    // An empty server stands for the system resolver. The records are compared as a whole list, so
    // order counts: alias.test asked for A gives the alias target first, then 10.1.2.3. Trailing
    // dots and the quotes around TXT data are kept as dig prints them.
    struct Case {
        std::string host, type, server;
        std::vector<std::string> records;
    } cases[] = {
        {"web.test", "A", "127.0.0.1", {"10.1.2.3"}},
        {"mail.test", "mx", "127.0.0.1", {"10 mx1.mail.test."}},
        {"txt.test", "TXT", "127.0.0.1", {"\"hello world\""}},
        {"alias.test", "A", "127.0.0.1", {"web.test.", "10.1.2.3"}},
        {"alias.test", "CNAME", "127.0.0.1", {"web.test."}},
        {"mx", "A", "127.0.0.1", {"10.9.9.9"}},  // a name that reads like a record type
        {"web.test", "A", "", {"10.1.2.3"}},      // the system resolver: our server in here
    };
    for (const auto& c : cases) {
        DnsLookupResult r = dns_lookup(c.host, c.type, c.server);
        EXPECT_TRUE(r.success) << c.host << " " << r.error.value_or("") << r.raw_output.value_or("");
        EXPECT_EQ(r.records, c.records) << c.host << " " << c.type;
        EXPECT_EQ(r.error, std::nullopt);
        EXPECT_GT(r.query_time_ms, 0.0);
        ASSERT_TRUE(r.raw_output.has_value());
        auto answer = nlohmann::json::parse(dns_lookup_json(r));
        // Only the "mx" row is in lower case, so it is the one that shows the type being
        // normalised.
        EXPECT_EQ(answer["recordType"], c.type == "mx" ? "MX" : c.type);
        // An empty server is written to JSON as null, not as an empty string.
        EXPECT_EQ(answer["server"], c.server.empty() ? nlohmann::json(nullptr) : nlohmann::json(c.server));
    }
    // web.test has only an IPv4 address, so the server answers without records. That counts as a
    // failed lookup, although dig itself ran and printed nothing.
    DnsLookupResult none = dns_lookup("web.test", "AAAA", "127.0.0.1");
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.error, "No records found");
    EXPECT_EQ(none.raw_output, "");

    // Nothing listens on 127.0.0.2: dig reports it in ";;" lines only.
    DnsLookupResult dead = dns_lookup("web.test", "A", "127.0.0.2");
    EXPECT_FALSE(dead.success);
    // The ";;" lines stay in the raw output but must not be taken for records, or an unreachable
    // server would look like a successful lookup.
    EXPECT_TRUE(dead.records.empty());
    EXPECT_EQ(dead.error, "No records found");
    EXPECT_NE(dead.raw_output.value_or("").find(";; "), std::string::npos);

    // Port check through the resolver: a name that does not exist.
    PortCheckResult unknown = check_port("nothere.test", 80, 1000);
    EXPECT_FALSE(unknown.open);
    EXPECT_TRUE(unknown.error.value_or("").starts_with("DNS resolution failed: ")) << unknown.error.value_or("");
    // The time is set even when resolving fails and no connection is tried, unlike for arguments
    // that are refused outright.
    EXPECT_TRUE(unknown.connect_time_ms.has_value());
}

// The tools' runner hands its limit to the shell's runner: a stuck tool is stopped.
TEST(NettoolsProcess, StuckProgramIsStoppedAtItsLimit) {
    auto stuck = run_program({"sleep", {"30"}}, std::chrono::milliseconds(200));
    // Being stopped at the limit is still a result, not an error: the program did start. The flag
    // tells it apart from a normal exit, and there is no exit code.
    ASSERT_TRUE(stuck) << stuck.error();
    EXPECT_TRUE(stuck->killed_at_limit);
    EXPECT_EQ(stuck->code, std::nullopt);
    // The text gives whole seconds, so 200 ms reads as 0.
    EXPECT_EQ(killed_at_limit_text("sleep", std::chrono::milliseconds(200)),
              "sleep did not finish within 0 seconds and was stopped");
}

namespace {
// The condition is tested before the clock, so one that already holds returns at once, and after
// the last sleep it gets one more try. The wait can therefore run past the limit by about one 50
// ms step plus the time the condition takes.
bool poll_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
}  // namespace

// Cancel ends iperf3 and its group and the test answers so; the server is free for the next test
// at once. A cancel that overtakes its test's start keeps the test from starting.
TEST(NettoolsIperfReal, CancelEndsTheClientAndFreesTheServer) {
    auto server = testsupport::IperfServer::start();
    ASSERT_TRUE(server) << server.error();
    const int port = (*server)->port();

    // run_iperf blocks until its test ends, so it needs its own thread. The future is declared
    // after the server and port it uses; if an assertion leaves early, its destructor waits for
    // the run while both still exist.
    auto running = std::async(std::launch::async, [&] { return run_iperf("127.0.0.1", port, 60, "upload", "test-a"); });
    // Waiting for the client process makes sure the cancel hits a running test rather than one
    // that has yet to start.
    ASSERT_TRUE(poll_until([&] { return testsupport::iperf3_clients(port) == 1; }, std::chrono::seconds(30)))
        << "the test never started";
    EXPECT_TRUE(cancel_iperf("test-a"));
    // The 30 second wait is half the 60 second test, so a run that merely finished by itself could
    // not pass.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the test ran on";
    IperfResult cancelled = running.get();
    EXPECT_FALSE(cancelled.success);
    EXPECT_EQ(cancelled.error, kIperfCancelled);
    EXPECT_EQ(cancelled.direction, "upload");
    EXPECT_EQ(cancelled.sent_bytes, std::nullopt);
    EXPECT_EQ(cancelled.receiver_mbps, std::nullopt);
    // The client must be gone by the time run_iperf returns, not some time later.
    EXPECT_EQ(testsupport::iperf3_clients(port), 0);
    EXPECT_FALSE(cancel_iperf("test-a")) << "nothing runs under that id any more";

    IperfResult next = run_iperf("127.0.0.1", port, 1, "download", "test-b");
    ASSERT_TRUE(next.success) << next.error.value_or("") << next.raw_output.value_or("");
    ASSERT_TRUE(next.received_bytes.has_value());
    EXPECT_GT(*next.received_bytes, 0u);

    // Nothing runs under this id, so the answer is false, yet the cancel is remembered and the run
    // that follows with the same id is refused.
    EXPECT_FALSE(cancel_iperf("test-c"));
    IperfResult early = run_iperf("127.0.0.1", port, 5, "upload", "test-c");
    EXPECT_EQ(early.error, kIperfCancelled);
    EXPECT_EQ(early.raw_output, std::nullopt) << "iperf3 started";

    // Through the command table: the answer is whether a test was running.
    auto answer = testsupport::call_command("cancel_iperf", {{"testId", "nobody"}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, false);
    EXPECT_FALSE(cancel_iperf(""));
}
