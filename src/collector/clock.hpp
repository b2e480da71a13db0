#pragma once
// The collector's time: monotonic instants, the wall clock and the local date. Real in the
// product; tests switch to virtual time, which moves only when the loop sleeps or on advance().
#include <atomic>
#include <chrono>
#include <cstdint>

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

private:
    std::atomic<bool> virtual_{false};
    std::atomic<std::int64_t> virtual_steady_ns_{0};
    std::atomic<std::int64_t> virtual_wall_ms_{0};
};

Clock& collector_clock();

inline std::int64_t now_ms() { return collector_clock().wall_ms(); }

}  // namespace collector
