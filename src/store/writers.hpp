#pragma once
// The write side of the store: batch writers, single-row writers, the five-minute roll-up
// and the row readers of the collector's aggregate backfill. Each operation locks the
// connection itself; callers must not hold the lock.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "store/database.hpp"

namespace store {

struct TelemetrySample {
    std::int64_t timestamp = 0;
    std::optional<std::string> session_id;
    std::optional<double> download;
    std::optional<double> upload;
    std::optional<double> latency;
    std::optional<double> drop_rate;
    std::optional<double> power;
    std::optional<std::int64_t> satellites;
    std::optional<double> obstruction;
    std::optional<double> gps_lat;
    std::optional<double> gps_lon;
    std::optional<double> gps_alt;
};

struct PingSample {
    std::int64_t timestamp = 0;
    std::optional<std::string> session_id;
    std::string address;
    std::string target_key;
    std::optional<std::string> service;
    std::optional<std::string> location;
    std::optional<double> latency_ms;
    bool success = false;
};

struct RouterSnapshotRow {
    std::int64_t timestamp = 0;
    std::string router_json;
};

struct RouterMetricsRow {
    std::int64_t timestamp = 0;
    std::optional<double> dish_latency;
    std::optional<double> pop_latency;
    std::optional<double> pop_ipv6_latency;
    std::optional<double> internet_latency;
    std::optional<double> dish_drop;
    std::optional<double> pop_drop;
    std::optional<double> pop_ipv6_drop;
    std::optional<double> internet_drop;
};

Result<std::size_t> insert_telemetry_samples(Database& db, const std::string& device_id,
                                             const std::vector<TelemetrySample>& samples);
Result<std::size_t> insert_ping_samples(Database& db, const std::string& device_id,
                                        const std::vector<PingSample>& samples);
Result<std::size_t> insert_router_snapshots(Database& db, const std::string& device_id,
                                            const std::optional<std::string>& session_id,
                                            const std::vector<RouterSnapshotRow>& rows);
Result<std::size_t> insert_router_metrics(Database& db, const std::string& device_id,
                                          const std::vector<RouterMetricsRow>& rows);

// What the calling thread's last failed batch insert above met; read right after the failure.
WriteFault last_batch_fault();

Result<void> insert_connection_event(Database& db, const std::string& device_id, std::int64_t timestamp,
                                     const std::string& event_type, const std::optional<std::string>& cause);
// A change of the dish's firmware from `previous` to `firmware`.
Result<void> insert_firmware_event(Database& db, const std::string& device_id, std::int64_t timestamp,
                                   const std::string& firmware, const std::string& previous);

// true: a row was written; false: a test with this device and router test id already exists.
Result<bool> insert_speed_test_result(Database& db, const std::string& device_id,
                                      const std::optional<std::string>& session_id, std::int64_t timestamp,
                                      std::optional<std::int64_t> router_test_id,
                                      std::optional<double> download_avg, std::optional<double> download_peak,
                                      std::optional<double> upload_avg, std::optional<double> upload_peak,
                                      std::int64_t down_samples, std::int64_t up_samples,
                                      std::optional<std::int64_t> duration_ms);

// Rolls the samples of [from_ms, to_ms) up into telemetry_5min; answers the buckets written.
Result<std::int64_t> rollup_telemetry_5min(Database& db, const std::string& device_id, std::int64_t from_ms,
                                           std::int64_t to_ms);

Result<std::pair<std::string, std::int64_t>> map_device_bucket_row(const Stmt& row);
Result<std::tuple<std::string, std::int64_t, std::int64_t>> map_device_range_row(const Stmt& row);

}  // namespace store
