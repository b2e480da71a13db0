#pragma once
// The collector's settings, requests and cross-thread slots: one process-wide record, one
// lock per field.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_handle.hpp"
#include "base/locked.hpp"
#include "base/result.hpp"

namespace collector {

struct PingTarget {
    std::string key;
    std::string address;
    std::optional<std::string> location;
    std::optional<std::string> service;
};

struct SpeedTestTracker {
    bool in_progress = false;
    std::optional<std::int64_t> test_id;
    std::optional<std::int64_t> started_at;
    std::optional<std::int64_t> last_captured_id;
};

struct ManualPosition {
    std::optional<double> lat, lon;
};

// The store refuses the collector's rows: why ("diskFull", "readOnly", "ioError", "failed")
// and how many samples were lost since it began.
struct StoreFault {
    std::string cause;
    std::uint64_t unsaved = 0;
};

struct CollectorState {
    base::Locked<SpeedTestTracker> speed_test;
    base::Locked<std::optional<std::string>> session_id;
    base::Locked<std::string> device_id;
    base::Locked<std::vector<PingTarget>> ping_targets;
    base::Locked<std::optional<std::string>> firmware_version;
    base::Locked<std::optional<std::string>> weather_key;
    std::atomic<std::uint64_t> poll_interval_ms{1000};
    base::Locked<std::optional<base::AppHandle>> application_handle;
    base::Locked<ManualPosition> manual_position;
    base::Locked<std::optional<double>> obstruction_fraction;
    std::atomic<bool> running{false};
    std::atomic<bool> ping_now{false};
    std::atomic<bool> weather_announced{false};
    std::atomic<bool> router_absent{false};
    std::atomic<bool> auto_session{false};
    std::atomic<bool> ui_events{true};
    std::atomic<bool> flush_now{false};
    // Set by a flush that failed, cleared by one that wrote all it had.
    base::Locked<std::optional<StoreFault>> store_fault;
    // Bumped by every stop and every start that launches a thread: a loop whose generation is
    // no longer current retires, so a quick stop-start never leaves two loops running.
    std::atomic<std::uint64_t> loop_generation{0};
};

// Built on first use, never destroyed.
CollectorState& collector_state();

constexpr std::uint64_t clamp_poll_interval(std::uint64_t ms) {
    return ms < 500 ? 500 : (ms > 5000 ? 5000 : ms);
}

// Reads a JSON array of ping targets; a repeated key or a missing "key"/"address" fails.
Result<std::vector<PingTarget>> parse_ping_targets(std::string_view text);

}  // namespace collector
