#pragma once
// The hourly roll-ups of telemetry and pings, the hourly 95th-percentile latency and the
// pruning of router metrics. Each operation locks the connection itself; callers must not
// hold the lock.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "store/database.hpp"

namespace store {

// Inserts the missing telemetry_hourly buckets of the device's samples in [from, to);
// answers the rows inserted. Failure: the database's error.
Result<std::int64_t> insert_hourly_telemetry(Database& db, const std::string& device, std::int64_t from,
                                             std::int64_t to);
// Inserts the missing ping_hourly rows of [from, to).
Result<std::int64_t> insert_hourly_pings(Database& db, const std::string& device, std::int64_t from,
                                         std::int64_t to);

struct P95Texts {
    const char* query;   // lead of a failed selection
    const char* update;  // lead of a failed update
};
// Sets p95_latency of the device's hourly bucket, where it is still NULL, from the samples
// with a positive latency. Holds the lock for the count, the selection and the update.
Result<void> fill_p95_latency(Database& db, const std::string& device, std::int64_t bucket, P95Texts texts);

// Deletes the router metrics older than `before`.
Result<void> prune_router_metrics(Database& db, std::int64_t before);

}  // namespace store
