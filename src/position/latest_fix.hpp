#pragma once
// The latest position known from any source, and whether an outside source has taken over
// from the dish's own GPS. Position sources write it; the collector reads it and writes the
// fixes it gets from the dish.
#include <atomic>
#include <cstdint>
#include <optional>

#include "base/locked.hpp"

namespace position {

struct Fix {
    std::optional<double> lat, lon, alt;
};

struct LatestFix {
    base::Locked<Fix> fix;
    // An outside source is running: the dish is not asked for its location.
    std::atomic<bool> dish_gps_off{false};
    // Dish location requests that failed in a row.
    std::atomic<std::uint32_t> gps_failures{0};
};

// Built on first use, never destroyed.
LatestFix& latest_fix();

}  // namespace position
