// Readers of ping, dig and iperf3 output, and the command lines the tools build.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nettools/iperf.hpp"
#include "nettools/network_tools.hpp"
#include "nettools/ping.hpp"
#include "nettools/text.hpp"
#include "nettools/traceroute.hpp"

using namespace nettools;
using nlohmann::json;

namespace {

// The defaults describe a run that ended well. The exit code is optional because a process may end
// without one, which the iperf3 cases use.
base::CommandOutput output(std::string out, std::string err = "", bool success = true,
                            std::optional<std::int32_t> code = 0) {
    base::CommandOutput o;
    o.stdout = std::move(out);
    o.stderr = std::move(err);
    o.success = success;
    o.code = code;
    return o;
}

// Captured from iputils ping against 127.0.0.1 on this kind of machine.
const std::string kLinuxTwoReplies =
    "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
    "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.042 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.065 ms\n"
    "\n--- 127.0.0.1 ping statistics ---\n"
    "2 packets transmitted, 2 received, 0% packet loss, time 1007ms\n"
    "rtt min/avg/max/mdev = 0.042/0.053/0.065/0.011 ms\n";
// With no reply there is no rtt line at all, so a reader must cope with a summary that has counts
// but no times.
const std::string kLinuxAllLost =
    "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
    "\n--- 127.0.0.1 ping statistics ---\n"
    "2 packets transmitted, 0 received, 100% packet loss, time 1027ms\n\n";

}  // namespace

TEST(NettoolsText, NumbersAndCase) {
    // Digits may be missing on one side of the point but not on both, and the whole text has to be
    // the number: 1.2.3 is refused rather than read as 1.2.
    EXPECT_EQ(text::read_decimal("14.2"), 14.2);
    EXPECT_EQ(text::read_decimal("14."), 14.0);
    EXPECT_EQ(text::read_decimal(".5"), 0.5);
    EXPECT_EQ(text::read_decimal("."), std::nullopt);
    EXPECT_EQ(text::read_decimal(""), std::nullopt);
    EXPECT_EQ(text::read_decimal("1.2.3"), std::nullopt);
    EXPECT_EQ(text::read_decimal("\u0663"), std::nullopt);  // Arabic-Indic three: numeric, not a decimal
    // One leading plus is allowed. 4294967296 is 2 to the 32nd, one more than the type holds, and
    // gives no value instead of wrapping to 0.
    EXPECT_EQ(text::read_u32("+7"), 7u);
    EXPECT_EQ(text::read_u32("++7"), std::nullopt);
    EXPECT_EQ(text::read_u32("4294967296"), std::nullopt);
    // The run accepts any numeric character, so it can hold digits that read_decimal refuses, and
    // finding a run does not mean it converts. The escape takes exactly four hex digits, so the 3
    // after it is a plain digit.
    EXPECT_EQ(text::leading_numeric_run("12\u06633ms", true), "12\u06633");
    EXPECT_EQ(text::trailing_numeric_run("loss 4.5"), "4.5");
    // Trimming covers Unicode blanks, here the no-break space and the ideographic space, and
    // leaves the one between the words.
    EXPECT_EQ(text::trim("\u00a0 x y\u3000\n"), "x y");
    EXPECT_EQ(text::last_word("5 packets  3  "), "3");
    EXPECT_EQ(text::to_upper("mx"), "MX");
    EXPECT_EQ(text::to_upper("\u017Foa"), "SOA");  // long s capitalises to S
    EXPECT_EQ(text::to_lower("B\u0130DIR"), "bi\u0307dir");
}

TEST(NettoolsPing, CommandLines) {
    // Arguments are compared as a list, one entry each, so order matters: the address comes last,
    // and for an IPv6 literal -6 is put just before it.
    EXPECT_EQ(build_ping_command("192.168.1.1", nettools::IpLiteralKind::ipv4, 1).args,
              (std::vector<std::string>{"-c", "1", "-W", "2", "192.168.1.1"}));
    EXPECT_EQ(build_ping_command("fe80::1", nettools::IpLiteralKind::ipv6, 5).args,
              (std::vector<std::string>{"-c", "5", "-W", "2", "-6", "fe80::1"}));
    EXPECT_EQ(build_ping_command("example.org", nettools::IpLiteralKind::not_ip, 1).program, "ping");
    EXPECT_EQ(build_traceroute_command("2001:db8::1", nettools::IpLiteralKind::ipv6).args,
              (std::vector<std::string>{"-n", "-w", "1", "-m", "30", "-6", "2001:db8::1"}));
    EXPECT_EQ(build_traceroute_command("host", nettools::IpLiteralKind::not_ip).args.back(), "host");
    // The name follows -q, so that dig takes a host called mx as a name and not as a record type.
    // Without a server there is no @ argument; with one it comes first.
    EXPECT_EQ(build_dig_command("", "mx", "A").args, (std::vector<std::string>{"-q", "mx", "A", "+short", "+time=5"}));
    EXPECT_EQ(build_dig_command("1.1.1.1", "x.org", "MX").args.front(), "@1.1.1.1");
    // An iperf3 client sends by default, so upload adds nothing after -J, download adds -R to
    // reverse the flow, and both ways adds --bidir.
    EXPECT_EQ(build_iperf_command("iperf3", "10.0.0.2", 5201, 10, IperfDirection::download).args,
              (std::vector<std::string>{"-c", "10.0.0.2", "-p", "5201", "-t", "10", "-J", "-R"}));
    EXPECT_EQ(build_iperf_command("iperf3", "h", 1, 1, IperfDirection::bidirectional).args.back(), "--bidir");
    EXPECT_EQ(build_iperf_command("iperf3", "h", 1, 1, IperfDirection::upload).args.back(), "-J");
}

TEST(NettoolsPing, ParseSingleReply) {
    struct Case {
        std::string out, err;
        std::optional<double> latency;
        std::optional<std::string> error;
    } cases[] = {
        {"64 bytes from 1.1.1.1: icmp_seq=1 ttl=57 time=14.2 ms", "", 14.2, std::nullopt},
        {"reply time<1ms", "", 0.5, std::nullopt},
        {"reply time= 3 ms time<1ms", "", std::nullopt, std::nullopt},  // "time=" found: no fallback
        {kLinuxTwoReplies, "", 0.042, std::nullopt},                       // only the first reply counts
        {"time=14. ms", "", 14.0, std::nullopt},
        {kLinuxAllLost, "", std::nullopt, std::nullopt},
        {"", "ping: nosuch: Name or service not known\n", std::nullopt, "ping: nosuch: Name or service not known"},
        {"", "   \n", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // The run is passed as failed with code 1 in every case, yet success follows from the
        // latency alone. "time<1ms" has no exact value and is read as 0.5.
        PingResult r = parse_ping_time(" [::1] ", output(c.out, c.err, false, 1));
        // The address is repeated as given, with its blanks and brackets.
        EXPECT_EQ(r.address, " [::1] ");
        EXPECT_EQ(r.latency, c.latency) << c.out;
        EXPECT_EQ(r.success, c.latency.has_value()) << c.out;
        // The error is the trimmed standard error, so one holding only blanks gives an empty text,
        // which is not the same as no error.
        EXPECT_EQ(r.error, c.error) << c.out;
        EXPECT_EQ(r.output, std::string(text::trim(c.out)));
    }
    PingResult lost = parse_ping_time("h", output(kLinuxAllLost, "", false, 1));
    // Parsing both sides compares the content without regard to key order, which is why the order
    // is checked separately on the raw text.
    EXPECT_EQ(json::parse(ping_result_json(lost)),
              json::parse(R"({"address":"h","latencyMs":null,"success":false,"error":null,"output":)" +
                          json(std::string(text::trim(kLinuxAllLost))).dump() + "}"));
    // Key order is part of the answer.
    EXPECT_TRUE(ping_result_json(lost).starts_with(R"({"address":"h","latencyMs":null,"success":false,"error":null,"output":)"));
}

// Cases run from complete summaries to single fragments, to pin down which part of the text each
// figure is taken from and what replaces it when it is missing.
TEST(NettoolsPing, ParseSummary) {
    struct Case {
        std::uint32_t count;
        std::string out;
        std::uint32_t received;
        double loss;
        std::optional<double> min, avg, max;
        bool success;
    } cases[] = {
        {2, kLinuxTwoReplies, 2, 0.0, 0.042, 0.053, 0.065, true},
        {2, kLinuxAllLost, 0, 100.0, std::nullopt, std::nullopt, std::nullopt, false},
        {5, "5 packets transmitted, 3 received, 40% packet loss", 3, 40.0, std::nullopt, std::nullopt, std::nullopt, false},
        {3, "3 packets transmitted, 1 packets received, 66.7% packet loss\nround-trip min/avg/max/stddev = 1.0/2.0/3.0/0.5 ms",
         1, ((3.0 - 1.0) / 3.0) * 100.0, 1.0, 2.0, 3.0, true},
        {1, "min/avg/max = 1.0/2.0/3.0 ms\n1 received, 0% packet loss", 1, 0.0, 1.0, 2.0, 3.0, true},
        // Two values only: the Windows texts are looked for instead.
        {4, "min/avg/max = 1.0/2.0 ms\n    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),\n"
            "    Minimum = 14ms, Maximum = 16ms, Average = 15ms",
         4, 0.0, 14.0, 15.0, 16.0, true},
        {4, "100.0% packet loss", 0, 100.0, std::nullopt, std::nullopt, std::nullopt, false},
        {4, "% packet loss", 0, 100.0, std::nullopt, std::nullopt, std::nullopt, false},
        {4, "4 packets transmitted, 5 received, 0% packet loss", 5, -25.0, std::nullopt, std::nullopt, std::nullopt, false},
        {4, "nothing recognisable", 0, 100.0, std::nullopt, std::nullopt, std::nullopt, false},
        {4, "25% packet loss", 3, 25.0, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        PingStats s = parse_ping_summary("a", c.count, output(c.out, "complaint", false, 1));
        EXPECT_EQ(s.sent, c.count) << c.out;
        // Without a received count, the count follows from the percentage: 25% of 4 lost leaves 3.
        // With neither, or with a percent sign that has no number before it, nothing counts as
        // received.
        EXPECT_EQ(s.received, c.received) << c.out;
        // When there is a received count the loss is computed from it, not copied: 1 of 3 gives
        // 66.66..., not the printed 66.7, and 5 of 4 gives (4 - 5) / 4 * 100 = -25, which is not
        // clamped.
        EXPECT_DOUBLE_EQ(s.packet_loss, c.loss) << c.out;
        EXPECT_EQ(s.min, c.min) << c.out;
        // The Windows line lists minimum, maximum, average, so the average 15 is its third value
        // but lands between 14 and 16 here.
        EXPECT_EQ(s.avg, c.avg) << c.out;
        EXPECT_EQ(s.max, c.max) << c.out;
        // Replies alone are not enough: 3 of 5 received without a line of times is still no
        // success.
        EXPECT_EQ(s.success, c.success) << c.out;
        EXPECT_EQ(s.error, std::nullopt) << c.out;  // stderr only counts when stdout is empty
        // Unlike the single ping, the summary keeps the output untrimmed, with its final line
        // break.
        EXPECT_EQ(s.output, c.out);
    }
    // A failed run with nothing on standard output.
    EXPECT_EQ(parse_ping_summary("a", 3, output("", "", false, 2)).error, "Ping command failed");
    // Blanks on standard error count as a message and trim to an empty text; the default message
    // above is for standard error that is truly empty.
    EXPECT_EQ(parse_ping_summary("a", 3, output("", "  ", false, 2)).error, "");
    PingStats failed = parse_ping_summary("a", 3, output("", "ping: connect: Network is unreachable\n", false, 2));
    EXPECT_EQ(failed.error, "ping: connect: Network is unreachable");
    // The sent figure is the count asked for, even when ping could not send anything.
    EXPECT_EQ(failed.sent, 3u);
    EXPECT_EQ(failed.output, std::nullopt);
    // Comparing the text itself fixes the key order and the number format, such as 100.0 with its
    // decimal.
    EXPECT_EQ(ping_stats_json(failed),
              R"({"address":"a","sent":3,"received":0,"packetLoss":100.0,"min":null,"avg":null,"max":null,)"
              R"("success":false,"error":"ping: connect: Network is unreachable","output":null})");
}

TEST(NettoolsDns, ExtractRecords) {
    // The carriage return is removed with the line break, and the empty line gives no record.
    EXPECT_EQ(extract_dig_records("93.184.216.34\r\n\n"), (std::vector<std::string>{"93.184.216.34"}));
    // Lines that start with a semicolon are dig's own remarks and must not appear as records.
    EXPECT_EQ(extract_dig_records(";; connection timed out; no servers could be reached\n"), std::vector<std::string>{});
    // A name that is an alias gives its target first and then the address; both are kept in that
    // order, and the last line needs no line break.
    EXPECT_EQ(extract_dig_records("web.test.\n10.1.2.3"), (std::vector<std::string>{"web.test.", "10.1.2.3"}));
    // Blanks around a line go, but quotes stay, and equal records are not merged.
    EXPECT_EQ(extract_dig_records("  10 mx1.mail.test.  \n\"a b\"\n\"a b\"\n"),
              (std::vector<std::string>{"10 mx1.mail.test.", "\"a b\"", "\"a b\""}));
    EXPECT_EQ(extract_dig_records(""), std::vector<std::string>{});
}

TEST(NettoolsDns, RefusedArguments) {
    struct Case {
        std::string host, type, server, error;
    } cases[] = {
        {"", "A", "", "Invalid hostname"},
        {"-x", "A", "", "Invalid hostname"},
        {"a b", "A", "", "Invalid hostname"},
        {"ok.test", "A", "1.1.1.1 ", "Invalid DNS server address"},
        {"ok.test", "ANY", "", "Invalid record type. Valid types: A, AAAA, MX, TXT, CNAME, NS, SOA, PTR"},
        {"ok.test", " A", "", "Invalid record type. Valid types: A, AAAA, MX, TXT, CNAME, NS, SOA, PTR"},
    };
    for (const auto& c : cases) {
        DnsLookupResult r = dns_lookup(c.host, c.type, c.server);
        EXPECT_EQ(r.error, c.error) << c.host << "/" << c.type;
        EXPECT_EQ(r.record_type, c.type);
        EXPECT_FALSE(r.success);
        // A refused lookup reports exactly zero time and no raw output, so a caller can tell it
        // from a query that ran and found nothing.
        EXPECT_EQ(r.query_time_ms, 0.0);
        EXPECT_EQ(r.raw_output, std::nullopt);
        EXPECT_TRUE(r.records.empty());
    }
    EXPECT_EQ(dns_lookup_json(dns_lookup("-x", "a", "")),
              R"({"hostname":"-x","recordType":"a","server":null,"records":[],"queryTimeMs":0.0,)"
              R"("success":false,"error":"Invalid hostname","rawOutput":null})");
}

TEST(NettoolsIperf, Directions) {
    struct Case {
        std::string in;
        IperfDirection want;
    } cases[] = {
        {"Download", IperfDirection::download}, {"BIDIR", IperfDirection::bidirectional},
        {"Bidirectional", IperfDirection::bidirectional}, {"upload", IperfDirection::upload},
        {"sideways", IperfDirection::upload}, {"", IperfDirection::upload},
        {"download ", IperfDirection::upload}, {"B\u0130DIR", IperfDirection::upload},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_iperf_direction(c.in), c.want) << c.in;
}

TEST(NettoolsIperf, StrictReport) {
    // Members that are not known are skipped whatever they hold, so the number under "other"
    // neither breaks the report nor counts as its error. A null "sum" is accepted as absent.
    auto ok = parse_iperf_report(
        R"( {"start":{"connected":[{"remote_host":"127.0.0.1","remote_port":5201,"x":[1,{"y":2}]}]},)"
        R"("end":{"sum_sent":{"bytes":125000000,"bits_per_second":100000000},)"
        R"("sum_received":{"bytes":0,"bits_per_second":1.5e3},"sum":null},"other":{"error":5}} )");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->sent_bytes, 125000000u);
    EXPECT_EQ(ok->sent_bps, 100000000.0);
    EXPECT_EQ(ok->received_bytes, 0u);
    // Rates are read as floating point and may be written as an integer or with an exponent: 1.5e3
    // is 1500.
    EXPECT_EQ(ok->received_bps, 1500.0);
    EXPECT_EQ(ok->error, std::nullopt);

    auto empty = parse_iperf_report("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->sent_bytes, std::nullopt);
    EXPECT_EQ(parse_iperf_report(R"({"error":"the server is busy running a test. try again later"})")->error,
              "the server is busy running a test. try again later");

    // Known members are strict about type, range and repetition: 65536 is one above the largest
    // u16, byte counts must be whole and not negative, and a second "bytes" or "end" is an error
    // instead of replacing the first.
    struct Bad {
        std::string text, fragment;
    } bad[] = {
        {"", "unexpected end of input"},
        {"{} {}", "expected end of input"},
        {"[]", "expected struct IperfJson"},
        {"null", "expected struct IperfJson"},
        {R"({"error":5})", "expected a string"},
        {R"({"end":{"sum_sent":{"bytes":1.5}}})", "expected u64"},
        {R"({"end":{"sum_sent":{"bytes":-1}}})", "expected u64"},
        {R"({"start":{"connected":[{"local_port":65536}]}})", "expected u16"},
        {R"({"start":{"connected":[null]}})", "expected struct IperfConnected"},
        {R"({"end":{"sum_sent":{"bytes":1,"bytes":2}}})", "duplicate field `bytes`"},
        {R"({"end":{},"end":{}})", "duplicate field `end`"},
        {R"({"end":[]})", "expected struct IperfEnd"},
    };
    for (const auto& b : bad) {
        auto r = parse_iperf_report(b.text);
        // This must stop the test on a success, because error() below may only be read from a
        // failed result.
        ASSERT_FALSE(r) << b.text;
        EXPECT_NE(r.error().find(b.fragment), std::string::npos) << b.text << " -> " << r.error();
    }
    // Unknown keys may repeat and hold anything.
    EXPECT_TRUE(parse_iperf_report(R"({"x":1,"x":[true]})"));
}

TEST(NettoolsIperf, OutcomeOfARun) {
    // Wraps an output in a result as if the process had been started. Server, port, duration,
    // direction and time are fixed, so the cases differ only in what the process left behind.
    auto run = [](base::CommandOutput o) {
        return iperf_result_from_output("srv", 5201, 10, IperfDirection::download, 12.5,
                                        Result<base::CommandOutput>(std::move(o)));
    };
    IperfResult good = run(output(R"({"end":{"sum_sent":{"bytes":125000000,"bits_per_second":100000000}}})"));
    EXPECT_TRUE(good.success);
    // Megabits are decimal: 100000000 bits per second divided by 1000000 is 100. The report has no
    // sum_received, so the receiver's rate stays empty and does not become 0.
    EXPECT_EQ(good.sender_mbps, 100.0);
    EXPECT_EQ(good.receiver_mbps, std::nullopt);
    EXPECT_EQ(iperf_result_json(good),
              R"({"server":"srv","port":5201,"duration":10,"direction":"download","protocol":"tcp","success":true,)"
              R"("error":null,"testTimeMs":12.5,"sentBytes":125000000,"sentBps":100000000.0,"receivedBytes":null,)"
              R"("receivedBps":null,"senderMbps":100.0,"receiverMbps":null,)"
              R"("rawOutput":"{\"end\":{\"sum_sent\":{\"bytes\":125000000,\"bits_per_second\":100000000}}}"})");

    // An empty report from a run that ended well is still a success, only without figures.
    IperfResult no_end = run(output("{}"));
    EXPECT_TRUE(no_end.success);
    EXPECT_EQ(no_end.sent_bytes, std::nullopt);

    // An error inside the report wins over the exit code. Without one the trimmed standard error
    // is used, then the exit code, where a missing code is shown as -1. Code 127 with "command not
    // found" is reported as a missing program.
    struct Case {
        base::CommandOutput out;
        std::string error;
        std::optional<std::string> raw;
    } cases[] = {
        {output(R"({"error":"unable to connect"})", "", false, 1), "unable to connect", R"({"error":"unable to connect"})"},
        {output("", "", false, 1), "iperf3 exited with code 1", ""},
        {output("", "", false, std::nullopt), "iperf3 exited with code -1", ""},
        {output("", " boom \n", false, 1), "boom", " boom \n"},
        {output("", "iperf3: command not found", false, 127),
         "iperf3 is not installed. Please install iperf3 to use this feature.", "iperf3: command not found"},
        {output("", "", true, 0), "Failed to parse iperf3 output: ", ""},
    };
    for (const auto& c : cases) {
        IperfResult r = run(c.out);
        EXPECT_FALSE(r.success);
        // Only the start is compared because the parser's own message follows the text in the last
        // case.
        EXPECT_TRUE(r.error->starts_with(c.error)) << *r.error;
        // The raw output falls back to standard error when standard output is empty, and keeps the
        // blanks that the message loses.
        EXPECT_EQ(r.raw_output, c.raw);
        EXPECT_EQ(r.sent_bytes, std::nullopt);
        EXPECT_EQ(r.direction, "download");
    }
    // The output breaks off in the middle of the JSON, so the limit has to be reported ahead of
    // the parse error it would cause. The partial text is kept as raw output.
    base::CommandOutput killed = output("{\"start\":", "", false, std::nullopt);
    killed.killed_at_limit = true;
    IperfResult stalled = iperf_result_from_output("s", 1, 10, IperfDirection::upload, 40000.0,
                                                   Result<base::CommandOutput>(killed));
    EXPECT_EQ(stalled.error, "iperf3 did not finish within 40 seconds and was stopped");
    EXPECT_EQ(stalled.raw_output, "{\"start\":");
    // Here the process never started, so the result holds an error and there is no output to keep.
    // The message is the same as for code 127.
    IperfResult missing = iperf_result_from_output("s", 1, 1, IperfDirection::upload, 1.0,
                                                   Result<base::CommandOutput>(fail("No such file or directory (os error 2)")));
    EXPECT_EQ(missing.error, "iperf3 is not installed. Please install iperf3 to use this feature.");
    EXPECT_EQ(missing.raw_output, std::nullopt);
}

TEST(NettoolsIperf, RefusedArguments) {
    struct Case {
        std::string server;
        std::uint16_t port;
        std::uint32_t duration;
        std::string error;
    } cases[] = {
        {"", 0, 10, "Invalid server address"},
        {"a b", 5201, 10, "Invalid server address"},
        {"127.0.0.1", 0, 0, "Invalid port number"},
        {"127.0.0.1", 5201, 0, "Duration must be between 1 and 600 seconds"},
        {"127.0.0.1", 5201, 601, "Duration must be between 1 and 600 seconds"},
    };
    for (const auto& c : cases) {
        // The checks run in the order server, port, duration: the first case also has port 0 and
        // reports the server, the third also has duration 0 and reports the port. 0 and 601 lie
        // just outside the allowed 1 to 600.
        IperfResult r = run_iperf(c.server, c.port, c.duration, "sideways");
        EXPECT_EQ(r.error, c.error);
        // The direction is repeated as given, although an unknown word is run as an upload.
        EXPECT_EQ(r.direction, "sideways");
        EXPECT_EQ(r.test_time_ms, 0.0);
        EXPECT_EQ(r.raw_output, std::nullopt);
    }
}

TEST(NettoolsTraceroute, OutputText) {
    // Any standard output is the answer, untrimmed, even when the program failed and also wrote a
    // warning.
    EXPECT_EQ(traceroute_output_text(output("hops\n", "warn", false, 1)), "hops\n");
    EXPECT_EQ(traceroute_output_text(output("", " cannot resolve \n", false, 1)).error(), "cannot resolve");
    // A run that ended well but printed nothing is an error too, since there is no text to show.
    EXPECT_EQ(traceroute_output_text(output("", "", true, 0)).error(), "Traceroute produced no output");
    EXPECT_EQ(traceroute_host("-x").error(), "Invalid target address");
    // Brackets around the target do not hide a leading dash, which the program would otherwise
    // take as an option.
    EXPECT_EQ(traceroute_host("[-x]").error(), "Invalid target address");
    EXPECT_EQ(traceroute_host("a/b").error(), "Invalid target address");
}
