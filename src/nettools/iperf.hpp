#pragma once
// TCP throughput tests with the system's iperf3 client and its JSON report.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "nettools/process.hpp"

namespace nettools {

enum class IperfDirection { download, upload, bidirectional };

struct IperfResult {
    std::string server;
    std::uint16_t port = 0;
    std::uint32_t duration = 0;
    std::string direction;
    bool success = false;
    std::optional<std::string> error;
    double test_time_ms = 0;
    std::optional<std::uint64_t> sent_bytes;
    std::optional<double> sent_bps;
    std::optional<std::uint64_t> received_bytes;
    std::optional<double> received_bps;
    std::optional<double> sender_mbps;
    std::optional<double> receiver_mbps;
    std::optional<std::string> raw_output;
};

// {"server","port","duration","direction","protocol","success","error","testTimeMs",
//  "sentBytes","sentBps","receivedBytes","receivedBps","senderMbps","receiverMbps","rawOutput"}
std::string iperf_result_json(const IperfResult& result);

// "download" -> download; "bidir"/"bidirectional" -> bidirectional; anything else upload.
// Compared after full Unicode lower-casing, without trimming.
IperfDirection parse_iperf_direction(std::string_view direction);
std::string_view iperf_direction_name(IperfDirection direction);

// -c SERVER -p PORT -t DURATION -J [-R | --bidir]
ProgramCommand build_iperf_command(std::string_view program, std::string_view server, std::uint16_t port,
                                   std::uint32_t duration, IperfDirection direction);

// What is read from iperf3's -J report.
struct IperfReport {
    std::optional<std::string> error;
    std::optional<std::uint64_t> sent_bytes;
    std::optional<double> sent_bps;
    std::optional<std::uint64_t> received_bytes;
    std::optional<double> received_bps;
};

// Strict reading: one JSON object, known keys of the right type, no known key twice in one
// record. The failure is the reader's description of the problem.
Result<IperfReport> parse_iperf_report(std::string_view json_text);

IperfResult iperf_failure_result(std::string_view server, std::uint16_t port, std::uint32_t duration,
                                 std::string_view direction, double elapsed_ms, std::string error,
                                 std::optional<std::string> raw_output);

// The outcome of a program run, turned into the answer.
IperfResult iperf_result_from_output(std::string_view server, std::uint16_t port, std::uint32_t duration,
                                     IperfDirection direction, double elapsed_ms,
                                     const Result<base::CommandOutput>& ran);

// The first of the usual install places that exists, else "iperf3" for the search path.
std::string find_iperf3_binary();

// The error of a test stopped by cancel_iperf.
inline constexpr std::string_view kIperfCancelled = "The iperf3 test was cancelled";

// Blocks for about the test's duration; a run past duration + 30 s is killed. A test with an
// id can be stopped from another thread with cancel_iperf.
IperfResult run_iperf(const std::string& server, std::uint16_t port, std::uint32_t duration,
                      const std::string& direction, const std::optional<std::string>& test_id = std::nullopt);

// Stops the running test with this id: iperf3 and its process group end, and the test answers
// kIperfCancelled. True when such a test was running. An id whose test has not started yet is
// remembered, so that test ends before it starts (a cancel may overtake its own start).
bool cancel_iperf(const std::string& test_id);

}  // namespace nettools
