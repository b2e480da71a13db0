#pragma once
// Range queries over the stored dish, router and ping rows, answered as JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "store/columns.hpp"
#include "store/database.hpp"
#include "store/writers.hpp"

namespace store {

// A stored row is the sample as written plus the row id and the dish it belongs to.
struct TelemetryRow : TelemetrySample {
    std::int64_t id = 0;
    std::string device_id;
};

using RouterMetricsPoint = RouterMetricsRow;

struct PingSampleRow : PingSample {
    std::int64_t id = 0;
    std::string device_id;
};

struct PingBucket {
    std::int64_t bucket_ts = 0;
    std::string target_key;
    std::optional<std::string> service;
    std::optional<std::string> location;
    std::optional<double> avg_latency_ms;
    std::int64_t success_count = 0;
    std::int64_t total_count = 0;
};

inline constexpr std::uint32_t default_telemetry_limit = 100'000;

Result<TelemetryRow> map_telemetry_row(const Stmt& row);
Result<RouterMetricsPoint> map_router_metrics_row(const Stmt& row);
Result<PingSampleRow> map_ping_sample_row(const Stmt& row);
Result<PingBucket> map_ping_bucket_row(const Stmt& row);

std::string write_telemetry_rows_json(const std::vector<TelemetryRow>& rows);
std::string write_router_metrics_json(const std::vector<RouterMetricsPoint>& rows);
// The same rows in columns (see ColumnsText), keys as in the row objects.
std::string write_telemetry_rows_columns(const std::vector<TelemetryRow>& rows);
std::string write_router_metrics_columns(const std::vector<RouterMetricsPoint>& rows);
std::string write_ping_samples_columns(const std::vector<PingSampleRow>& rows);
std::string write_ping_samples_json(const std::vector<PingSampleRow>& rows);
std::string write_ping_buckets_json(const std::vector<PingBucket>& rows);

// Telemetry rows of [from_ms, to_ms], oldest first, at most `limit`.
Result<std::string> query_telemetry(Database& db, const std::string& device_id, std::int64_t from_ms,
                                    std::int64_t to_ms, std::uint32_t limit, Layout layout = Layout::rows);
// "[first,last]" sample times of one dish; "[0,0]" without samples.
Result<std::string> query_telemetry_bounds(Database& db, const std::string& device_id);
// Router rows of [from_ms, to_ms), oldest first (90,000 metrics rows, 2,000 snapshots at most).
Result<std::string> query_router_metrics(Database& db, const std::string& device_id, std::int64_t from_ms,
                                         std::int64_t to_ms, Layout layout = Layout::rows);
Result<std::string> query_router_snapshots(Database& db, const std::string& device_id, std::int64_t from_ms,
                                           std::int64_t to_ms);
// Ping results of [from_ms, to_ms], oldest first (100,000 at most), and their summaries per
// epoch-aligned bucket and target.
Result<std::string> query_ping_samples(Database& db, const std::string& device_id, std::int64_t from_ms,
                                       std::int64_t to_ms, Layout layout = Layout::rows);
Result<std::string> query_ping_samples_bucketed(Database& db, const std::string& device_id, std::int64_t from_ms,
                                                std::int64_t to_ms, std::int64_t bucket_ms);


}  // namespace store
