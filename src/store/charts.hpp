#pragma once
// Chart points: the record, its two row readers and its JSON writer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "store/columns.hpp"
#include "store/database.hpp"

namespace store {

struct ChartPoint {
    std::int64_t timestamp = 0;
    std::optional<double> download;
    std::optional<double> upload;
    std::optional<double> latency;
    std::optional<double> drop_rate;
    std::optional<double> power;
    std::optional<double> satellites;
    std::optional<double> latency_min;
    std::optional<double> latency_max;
};

// A single sample: timestamp, download, upload, latency, drop_rate, power, satellites
// (satellites must be an INTEGER or NULL).
Result<ChartPoint> map_chart_point_row(const Stmt& row);
// An aggregated row: bucket start, then eight optional floats (the six means, then the
// lowest and highest latency).
Result<ChartPoint> map_chart_bucket_row(const Stmt& row);

// Every sample of one dish in [from_ms, to_ms], ascending. Locks the connection itself.
Result<std::vector<ChartPoint>> query_chart_backfill(Database& db, const std::string& device_id, std::int64_t from_ms,
                                                     std::int64_t to_ms);
// One averaged point per non-empty epoch-aligned bucket of bucket_ms in [from_ms, to_ms].
Result<std::vector<ChartPoint>> query_chart_backfill_bucketed(Database& db, const std::string& device_id,
                                                              std::int64_t from_ms, std::int64_t to_ms,
                                                              std::int64_t bucket_ms);

// Compact JSON array, all nine keys in every object, absent or non-finite values as null.
std::string write_chart_points_json(const std::vector<ChartPoint>& points);
// The same points in columns (see ColumnsText).
ColumnsText chart_points_columns(const std::vector<ChartPoint>& points);

// Appends `v` the way the store writes floats: shortest round-trip form, ".0" kept for
// integral values, null when not finite.
void append_json_number(std::string& out, std::optional<double> v);

}  // namespace store
