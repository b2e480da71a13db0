#pragma once
// The chart series for a range of any length: five-minute aggregates where raw samples are
// gone or the bucket is coarse, raw samples elsewhere.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "store/database.hpp"

namespace store {

// JSON text of the combined chart points, in ascending time. bucket_ms of 0 or less asks
// for unbucketed raw samples. Takes the connection's mutex once per statement.
Result<std::string> query_chart_archive(Database& db, const std::string& device_id, std::int64_t from_ms,
                                        std::int64_t to_ms, std::int64_t bucket_ms);

}  // namespace store
