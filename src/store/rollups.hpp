#pragma once
// The hourly roll-ups of telemetry and pings, the hourly 95th-percentile latency, the pruning
// of router metrics, and what the collector's aggregate backfill reads and keeps: the devices'
// sample spans, the next sample of a device, the hours still without a percentile and the
// stored floor. Each operation locks the connection itself; callers must not hold the lock.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// The stored floor of the aggregate backfill: the time of its last complete run; 0 when none
// is stored or it cannot be read.
std::int64_t read_backfill_floor(Database& db);
Result<void> write_backfill_floor(Database& db, std::int64_t now);

// A device with samples at or after `since`, its first sample from then and its last sample.
using DeviceSpan = std::tuple<std::string, std::int64_t, std::int64_t>;
// The devices with samples at or after `since`, ordered by device id; index probes only, so
// the cost does not grow with the rows.
Result<std::vector<DeviceSpan>> telemetry_device_spans(Database& db, std::int64_t since);
// The time of the device's first sample at or after `from`, if any.
Result<std::optional<std::int64_t>> first_sample_at_or_after(Database& db, const std::string& device,
                                                             std::int64_t from);
// The hourly buckets from `since` on whose percentile is still NULL, oldest first, at most
// 10,000.
Result<std::vector<std::pair<std::string, std::int64_t>>> hourly_buckets_without_p95(Database& db,
                                                                                     std::int64_t since);

}  // namespace store
