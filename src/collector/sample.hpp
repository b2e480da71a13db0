#pragma once
// The rows the collector builds for the store.
#include <cstdint>
#include <optional>
#include <string>

namespace collector {

struct TelemetrySample {
    std::int64_t timestamp = 0;
    std::optional<double> download;
    std::optional<double> upload;
    std::optional<double> latency;
    std::optional<double> drop_rate;
    std::optional<double> power;
    std::optional<std::int64_t> satellites;
    std::optional<double> obstruction;
    std::optional<std::string> session_id;
    std::optional<double> gps_lat;
    std::optional<double> gps_lon;
    std::optional<double> gps_alt;
};

struct PingSample {
    std::int64_t timestamp = 0;
    std::string address;
    std::string target_key;
    bool success = false;
    std::optional<std::string> location;
    std::optional<std::string> service;
    std::optional<std::string> session_id;
    std::optional<double> latency_ms;
};

struct RouterSnapshotRow {
    std::int64_t timestamp = 0;
    std::string status_json;
};

struct RouterMetricsRow {
    std::int64_t timestamp = 0;
    std::optional<double> dish_latency;
    std::optional<double> pop_latency;
    std::optional<double> pop_ipv6_latency;
    std::optional<double> internet_latency;
    std::optional<double> dish_drop_rate;
    std::optional<double> pop_drop_rate;
    std::optional<double> pop_ipv6_drop_rate;
    std::optional<double> internet_drop_rate;
};

}  // namespace collector
