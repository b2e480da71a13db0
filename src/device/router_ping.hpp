#pragma once
// Pings run by the router: one ping_host request, and a series of up to ten of them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/request.hpp"

namespace device {

struct RouterPingSample {
    std::uint32_t seq = 0;
    std::optional<double> latency_ms;
};

struct RouterPingResult {
    bool reachable = false;
    std::vector<RouterPingSample> samples;
};

// {"reachable":...,"samples":[{"seq":1,"latencyMs":12.5 or null},...]}
std::string router_ping_result_json(const RouterPingResult& result);

// pingHost (or ping_host) → result → latencyMs (or latency_ms) when it is a JSON number.
std::optional<double> ping_answer_latency(std::string_view answer_json);

// One ping_host request through the router endpoint (counted like any request).
void ping_host_async(const std::string& address, std::function<void(DeviceOutcome)> done);
DeviceOutcome ping_host(const std::string& address);

// The series: count 0 means one ping, at most ten; 400 ms between the end of one request and
// the next. A failed first request ends it as unreachable. `done` runs on a gRPC or timer thread.
void router_ping_multi_async(std::string address, std::uint32_t count, std::function<void(RouterPingResult)> done);
RouterPingResult router_ping_multi(std::string address, std::uint32_t count);

}  // namespace device
