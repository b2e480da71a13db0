#pragma once
// The hourly roll-up job and the aggregate backfill; their statements are the store's
// (store/rollups.hpp).
#include <cstdint>
#include <string>

#include "store/database.hpp"

namespace collector {

constexpr std::int64_t five_minutes_ms = 300'000;
constexpr std::int64_t hour_ms = 3'600'000;

// The hourly job for the hour before `now`: telemetry with its percentile, pings, pruning.
void run_hourly_rollups(store::Database& db, const std::string& device, std::int64_t now);

// Backfill of missing five-minute and hourly buckets and percentiles since the stored floor.
void aggregate_backfill();

}  // namespace collector
