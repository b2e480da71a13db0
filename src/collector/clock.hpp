#pragma once
// The collector's time: monotonic instants, the wall clock and the local date. Real in the
// product; tests switch to virtual time, which moves only when the loop sleeps or on advance().
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace collector {

using SteadyInstant = std::chrono::steady_clock::time_point;

class Clock {
public:
    SteadyInstant steady_now() const;
    std::int64_t wall_ms() const;  // UTC milliseconds since the epoch
    std::chrono::year_month_day local_date() const;

    void use_virtual(std::int64_t wall_ms);
    void use_real();
    bool is_virtual() const { return virtual_.load(); }
    void advance(std::chrono::milliseconds d);

    // Virtual time only: the loop's sleep does not carry the clock past `wall_ms` (none: no
    // limit). Lets a test look at the store at an exact point of the schedule.
    void hold_at(std::optional<std::int64_t> wall_ms);
    // Waits until a sleep stands at the hold point; false when `limit` passed first.
    bool wait_held(std::chrono::milliseconds limit);
    // The loop's virtual sleep: advances by `d`, or answers false while the hold forbids it.
    bool try_advance(std::chrono::milliseconds d);

private:
    std::atomic<bool> virtual_{false};
    std::atomic<std::int64_t> virtual_steady_ns_{0};
    std::atomic<std::int64_t> virtual_wall_ms_{0};
    std::mutex hold_mutex_;
    std::condition_variable hold_changed_;
    std::optional<std::int64_t> hold_;
    bool held_ = false;
};

Clock& collector_clock();

inline std::int64_t now_ms() { return collector_clock().wall_ms(); }

}  // namespace collector
