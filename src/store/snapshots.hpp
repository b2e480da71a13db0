#pragma once
// The collector's snapshots: weather answers and compressed obstruction maps. Each operation
// locks the connection itself; callers must not hold the lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "store/database.hpp"

namespace store {

// Stores one weather answer (JSON text) of the device, in no session.
Result<void> insert_weather_snapshot(Database& db, const std::string& device_id, std::int64_t timestamp,
                                     const std::string& weather_json);

struct ObstructionSnapshot {
    std::string device_id;
    std::int64_t timestamp = 0;
    std::optional<double> fraction_obstructed;
    std::int64_t num_rows = 0;
    std::int64_t num_cols = 0;
    std::string_view snr_data;  // the compressed grid, stored as a blob
    std::optional<double> min_elevation_deg;
    std::optional<double> max_theta_deg;
};
Result<void> insert_obstruction_snapshot(Database& db, const ObstructionSnapshot& snapshot);

// The time of the device's newest obstruction snapshot, if it has one.
Result<std::optional<std::int64_t>> newest_obstruction_snapshot_time(Database& db, const std::string& device_id);

}  // namespace store
