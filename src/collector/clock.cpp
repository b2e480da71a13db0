/*
 * Answers time queries from the system clocks or, in virtual mode, from two counters that advance
 * by the same amounts. Virtual sleeps go through try_advance, which refuses to pass a hold point
 * and wakes whoever is blocked in wait_held.
 */
#include "collector/clock.hpp"

#include <ctime>
#include "base/no_destructor.hpp"

namespace collector {

SteadyInstant Clock::steady_now() const {
    if (virtual_.load())
        return SteadyInstant(std::chrono::nanoseconds(virtual_steady_ns_.load()));
    return std::chrono::steady_clock::now();
}

std::int64_t Clock::wall_ms() const {
    if (virtual_.load()) return virtual_wall_ms_.load();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::chrono::year_month_day Clock::local_date() const {
    // Built on wall_ms, so the date follows virtual time too, read in the local time zone.
    std::time_t secs = static_cast<std::time_t>(wall_ms() / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return std::chrono::year_month_day(std::chrono::year(tm.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(tm.tm_mday)));
}

void Clock::use_virtual(std::int64_t wall) {
    // Start far from zero so instants "long ago" stay representable.
    virtual_steady_ns_.store(std::chrono::steady_clock::now().time_since_epoch().count());
    virtual_wall_ms_.store(wall);
    // Set last, so a reader that sees virtual mode also sees both starting values.
    virtual_.store(true);
}

void Clock::use_real() {
    virtual_.store(false);
    hold_at(std::nullopt);
}

void Clock::advance(std::chrono::milliseconds d) {
    virtual_steady_ns_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    virtual_wall_ms_.fetch_add(d.count());
}

void Clock::hold_at(std::optional<std::int64_t> wall_ms) {
    std::lock_guard lock(hold_mutex_);
    hold_ = wall_ms;
    // Forgets a stop at the previous hold point, so wait_held waits for one at the new point.
    held_ = false;
}

bool Clock::wait_held(std::chrono::milliseconds limit) {
    std::unique_lock lock(hold_mutex_);
    return hold_changed_.wait_for(lock, limit, [&] { return held_; });
}

bool Clock::try_advance(std::chrono::milliseconds d) {
    {
        std::lock_guard lock(hold_mutex_);
        // Landing exactly on the hold is allowed: at 4000 with a hold of 5000, a step of 1000
        // passes, while 1001 is refused and time stays at 4000.
        if (hold_ && virtual_wall_ms_.load() + d.count() > *hold_) {
            held_ = true;
            hold_changed_.notify_all();
            return false;
        }
    }
    advance(d);
    return true;
}

Clock& collector_clock() {
    static base::NoDestructor<Clock> clock;
    return *clock;
}

}  // namespace collector
