#pragma once
// One ping and ping series with the system's ping program. run_system_ping is also the
// measurement behind the collector's ping cycle.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/process.hpp"
#include "nettools/hosts.hpp"
#include "nettools/process.hpp"

namespace nettools {

// The outcome of one ping.
struct PingResult {
    std::string address;           // as the caller passed it
    std::optional<double> latency;  // round-trip milliseconds
    bool success = false;           // a latency was read
    std::optional<std::string> error;
    std::optional<std::string> output;  // trimmed standard output; absent when ping never ran
};

// {"address","latencyMs","success","error","output"}
std::string ping_result_json(const PingResult& result);

// ping -c COUNT -W 2 [-6] TARGET
ProgramCommand build_ping_command(std::string_view target, nettools::IpLiteralKind kind, std::uint32_t count);

PingResult parse_ping_time(std::string_view address, const base::CommandOutput& output);

// Blocks until the single ping ends (about 2 s at most for an address; a name lookup inside
// ping may take longer). Never fails: every outcome is inside the result.
PingResult run_system_ping(const std::string& address);

// The statistics of a ping series.
struct PingStats {
    std::string address;
    std::uint32_t sent = 0;
    std::uint32_t received = 0;
    double packet_loss = 100.0;
    std::optional<double> min, avg, max;
    bool success = false;
    std::optional<std::string> error;
    std::optional<std::string> output;  // untrimmed standard output
};

// {"address","sent","received","packetLoss","min","avg","max","success","error","output"}
std::string ping_stats_json(const PingStats& stats);

PingStats failed_ping_stats(std::string_view address, std::uint32_t count, std::string message);

PingStats parse_ping_summary(std::string_view address, std::uint32_t count, const base::CommandOutput& output);

// Count clamped to 1..100. Blocks until the series ends.
PingStats native_ping_multi(const std::string& address, std::uint32_t count);

}  // namespace nettools
