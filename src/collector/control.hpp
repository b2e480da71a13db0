#pragma once
// Bodies of the collector's control commands.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_handle.hpp"
#include "base/result.hpp"

namespace collector {

struct StartRequest {
    std::uint64_t poll_ms = 1000;
    std::string device_id;
    std::optional<bool> router_absent;
    std::optional<bool> auto_session;
};

Result<void> start_collector(const StartRequest& req, base::AppHandle handle);
void stop_collector();
void set_collector_session(std::optional<std::string> session_id);
void set_collector_intervals(std::uint64_t poll_ms);
void set_collector_router_absent(bool absent);
void set_collector_ui_events(bool enabled);
void collector_flush_now();
void collector_ping_now();
Result<void> set_collector_ping_targets(std::string_view targets_json);
void set_collector_weather_key(std::optional<std::string> key);
void set_collector_manual_gps(std::optional<double> lat, std::optional<double> lon);
// Waits until every collection thread has written its buffers and ended; false when `limit`
// passed first.
bool wait_collector_stopped(std::chrono::milliseconds limit);
// The status object as JSON text.
std::string get_collector_status();

}  // namespace collector
