#pragma once
// Batches of samples handed over by the interface as JSON text, decoded strictly: exact keys,
// integers without fraction, required keys present, no duplicates, nothing after the array.
// Failure texts carry the position as " at line L column C".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "store/database.hpp"
#include "store/writers.hpp"

namespace store {

Result<std::vector<TelemetrySample>> decode_telemetry_samples(std::string_view text);
Result<std::vector<PingSample>> decode_ping_samples(std::string_view text);

// Bodies of insert_telemetry_batch_cmd / insert_ping_batch_cmd once the database is open.
Result<std::size_t> insert_telemetry_batch(Database& db, const std::string& device_id, std::string_view samples_json);
Result<std::size_t> insert_ping_batch(Database& db, const std::string& device_id, std::string_view samples_json);

}  // namespace store
