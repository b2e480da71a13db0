#pragma once
// Hourly roll-ups of telemetry and pings, the 95th-percentile latency and router-metrics pruning.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "store/database.hpp"

namespace collector {

constexpr std::int64_t five_minutes_ms = 300'000;
constexpr std::int64_t hour_ms = 3'600'000;

// Inserts the missing telemetry_hourly buckets of the device's samples in [from, to);
// answers the rows inserted. Failure: the database's error.
Result<std::int64_t> insert_hourly_telemetry(store::Database& db, const std::string& device,
                                             std::int64_t from, std::int64_t to);
// Inserts the missing ping_hourly rows of [from, to).
Result<std::int64_t> insert_hourly_pings(store::Database& db, const std::string& device,
                                         std::int64_t from, std::int64_t to);

struct P95Texts {
    const char* query;   // lead of a failed selection
    const char* update;  // lead of a failed update
};
// Sets p95_latency of the device's hourly bucket, where it is still NULL, from the samples
// with a positive latency. Holds the lock for the count, the selection and the update.
Result<void> fill_p95_latency(store::Database& db, const std::string& device, std::int64_t bucket,
                              P95Texts texts);

// The hourly job for the hour before `now`: telemetry with its percentile, pings, pruning.
void run_hourly_rollups(store::Database& db, const std::string& device, std::int64_t now);

// Backfill of missing five-minute and hourly buckets and percentiles since the stored floor.
void aggregate_backfill();

}  // namespace collector
