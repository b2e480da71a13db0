#pragma once
// Satellite orbital elements from the maker's mirror, with the last good dataset cached in
// tle-cache.json so the constellation viewer works offline.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace position {

struct TleCache {
    nlohmann::json records;  // array, each record kept as parsed
    std::uint64_t fetched_at = 0;
    std::string source;
    std::optional<std::string> newest_epoch;
};

// The cache file's content, or none when it is missing, unreadable or malformed.
std::optional<TleCache> read_tle_cache(const std::filesystem::path& path);
void write_tle_cache_json(const std::filesystem::path& path, const TleCache& cache);

// The whole fetch: metadata check, download when needed, cache upkeep. Answers the
// freshness record's JSON text, or a failure sentence.
Result<std::string> fetch_tle_data();

}  // namespace position
