/*
 * Supplies satellite orbit records as JSON text, from a mirror when possible and from a cache file
 * otherwise. fetch_tle_data reads the cache first, then asks the mirror's small metadata document
 * whether the epoch has changed. An unchanged epoch answers from the cache as "current"; otherwise
 * the full dataset is downloaded, checked, cached and returned as "fresh". If the mirror cannot be
 * reached or the download fails, the cache is returned as "offline", and only without a cache does
 * that become an error.
 */
#include "position/tle.hpp"

#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "base/files.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "platform/http.hpp"
#include "platform/paths.hpp"
#include "platform/service_urls.hpp"

namespace position {

namespace {

// A shorter dataset is treated as a failed download, so it cannot replace a larger cached one.
constexpr std::size_t min_records = 1000;

struct TleFetchLimits {
    std::chrono::seconds metadata{15};
    std::chrono::seconds dataset{90};
};

const TleFetchLimits& tle_fetch_limits() {
    static const TleFetchLimits limits;
    return limits;
}

std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A system clock set before 1970 gives a negative count, which the cast would turn into a huge
    // time.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void tle_log(const std::string& line) { std::cerr << "[TLE] " << base::log_text(line) << '\n'; }

// The strict handler throws on text that is not valid UTF-8, so callers with unchecked strings
// must be ready to catch.
std::string dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::string status_text(long status) {
    std::string out = std::to_string(status);
    if (auto phrase = platform::http::reason_phrase(status); !phrase.empty()) out += " " + std::string(phrase);
    return out;
}

platform::http::Request mirror_get(const std::string& url, std::chrono::seconds timeout) {
    platform::http::Request request;
    request.url = url;
    request.timeout = timeout;
    // Connecting has its own limit, so an unreachable host need not use up the much longer dataset
    // timeout.
    request.connect_timeout = std::chrono::seconds(15);
    request.user_agent = "Quilm/1.0";
    return request;
}

// The freshness answer; `newestEpoch` is left out when there is none.
std::string freshness_json(const nlohmann::json& records, std::uint64_t fetched_at, const char* freshness,
                           const std::optional<std::string>& newest_epoch) {
    // The object is assembled as text, so freshness goes in unescaped and must be a plain word;
    // the epoch goes through dump, which quotes and escapes it.
    std::string out = "{\"records\":" + dump(records) + ",\"fetchedAt\":" + std::to_string(fetched_at) +
                      ",\"source\":\"quilm\",\"freshness\":\"" + freshness + "\"";
    if (newest_epoch) out += ",\"newestEpoch\":" + dump(nlohmann::json(*newest_epoch));
    out += "}";
    return out;
}

// Keeps the cache's own fetched_at and not the present time, so the receiver can see how old the
// data is.
Result<std::string> offline_answer(const TleCache& cache) {
    return freshness_json(cache.records, cache.fetched_at, "offline", cache.newest_epoch);
}

std::string seconds_text(std::chrono::seconds limit) { return std::to_string(limit.count()); }

}  // namespace

// Any missing or wrongly typed required field rejects the whole file, which then counts as no
// cache and leads to a full download.
std::optional<TleCache> read_tle_cache(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Invalid UTF-8 or any parse error means no cache.
    auto parsed = base::parse_json(text);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    auto records = parsed.find("records");
    auto fetched = parsed.find("fetched_at");
    auto source = parsed.find("source");
    if (records == parsed.end() || !records->is_array()) return std::nullopt;
    // Accepts only a non-negative whole number, so the conversion below cannot wrap.
    if (fetched == parsed.end() || !fetched->is_number_unsigned()) return std::nullopt;
    if (source == parsed.end() || !source->is_string()) return std::nullopt;
    TleCache cache;
    cache.records = std::move(*records);
    cache.fetched_at = fetched->get<std::uint64_t>();
    cache.source = source->get<std::string>();
    // The epoch may be absent or null, but a value of another type rejects the cache.
    if (auto epoch = parsed.find("newest_epoch"); epoch != parsed.end() && !epoch->is_null()) {
        if (!epoch->is_string()) return std::nullopt;
        cache.newest_epoch = epoch->get<std::string>();
    }
    return cache;
}

// Saving is best effort: neither a serialisation error nor a failed write reaches the caller, who
// still has the data to return.
void write_tle_cache_json(const std::filesystem::path& path, const TleCache& cache) {
    std::string text;
    try {
        text = "{\"records\":" + dump(cache.records) + ",\"fetched_at\":" + std::to_string(cache.fetched_at) +
               ",\"source\":" + dump(nlohmann::json(cache.source)) + ",\"newest_epoch\":" +
               (cache.newest_epoch ? dump(nlohmann::json(*cache.newest_epoch)) : std::string("null")) + "}";
    } catch (const nlohmann::json::exception&) {
        return;
    }
    // Through a temporary sibling: a crash mid-write must not cost the last good dataset.
    (void)base::write_file_atomic(path, text);
}

Result<std::string> fetch_tle_data() {
    const std::filesystem::path dir = platform::user_data_dir() / QUILM_APP_IDENTIFIER;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail("Failed to create app data dir: " + ec.message());
    const auto cache_path = dir / "tle-cache.json";
    const std::uint64_t now = now_ms();
    // Read before any request, since it serves both as the epoch to compare with and as the
    // fallback.
    const std::optional<TleCache> cache = read_tle_cache(cache_path);
    const auto& limits = tle_fetch_limits();
    const std::string base = platform::service_url(platform::Service::tle_mirror);

    // Has the mirror's dataset changed?
    const std::string metadata_url = base + "/starlink/metadata.json";
    tle_log("Checking metadata: " + metadata_url);
    std::optional<std::string> mirror_epoch;
    auto metadata = platform::http::perform(mirror_get(metadata_url, limits.metadata));
    // No response head means the mirror was not reached at all, so the larger download is not
    // tried. A failure after the head falls through to the download.
    if (!metadata && !metadata.error().head_received) {
        tle_log("Metadata check failed: " + metadata.error().text);
        if (!cache) return fail("TLE metadata fetch failed: " + metadata.error().text);
        tle_log("Network unavailable, returning cached data");
        return offline_answer(*cache);
    }
    // An HTTP error on the metadata is only logged; mirror_epoch stays empty and the full dataset
    // is requested.
    if (metadata && (metadata->status < 200 || metadata->status > 299)) {
        tle_log("Metadata check failed: HTTP " + status_text(metadata->status));
    } else if (metadata) {
        auto body = base::parse_json(platform::http::body_text(*metadata));
        if (body.is_object()) {
            auto epoch = body.find("newest_epoch");
            auto count = body.find("record_count");
            // record_count is only a check that the document has the expected shape; without it
            // the epoch is not used.
            if (epoch != body.end() && epoch->is_string() && count != body.end() && count->is_number_unsigned()) {
                mirror_epoch = epoch->get<std::string>();
                tle_log("R2 newest_epoch=" + *mirror_epoch);
            }
        }
    }

    // Unless both epochs are known they cannot be compared, and the download goes ahead.
    if (mirror_epoch && cache && cache->newest_epoch) {
        if (*mirror_epoch == *cache->newest_epoch) {
            tle_log("Epoch unchanged (" + *cache->newest_epoch + "), data is current");
            // The records stay the same, but the check has just confirmed them, so the cache is
            // saved again with the new time.
            TleCache refreshed = *cache;
            refreshed.fetched_at = now;
            write_tle_cache_json(cache_path, refreshed);
            return freshness_json(cache->records, now, "current", cache->newest_epoch);
        }
        tle_log("Epoch changed: " + *cache->newest_epoch + " -> " + *mirror_epoch);
    }

    const std::string dataset_url = base + "/starlink/current.json";
    tle_log("Downloading full dataset: " + dataset_url);
    auto download = [&]() -> Result<nlohmann::json> {
        auto response = platform::http::perform(mirror_get(dataset_url, limits.dataset));
        if (!response) {
            const auto& error = response.error();
            if (error.timed_out) return fail("TLE download timed out after " + seconds_text(limits.dataset) + "s");
            // The wording tells a transfer that broke off after the response head ("download")
            // from one that never got that far ("fetch").
            return fail(std::string("TLE ") + (error.head_received ? "download" : "fetch") + " failed: " + error.text);
        }
        if (response->status < 200 || response->status > 299) return fail("TLE HTTP " + status_text(response->status));
        auto parsed = base::parse_json_checked(platform::http::body_text(*response));
        if (!parsed) return fail("TLE parse failed: " + parsed.error());
        nlohmann::json records = std::move(*parsed);
        if (!records.is_array()) return fail("TLE parse failed: the dataset is not a JSON array");
        if (records.size() < min_records)
            return fail("TLE dataset too small (" + std::to_string(records.size()) + " records, expected >= " +
                        std::to_string(min_records) + ")");
        return records;
    }();
    if (!download) {
        tle_log("Download failed: " + download.error());
        // The specific error is reported only when there is no older dataset to return.
        if (!cache) return fail(download.error());
        tle_log("Returning cached data after download failure");
        return offline_answer(*cache);
    }

    tle_log("Downloaded " + std::to_string(download->size()) + " records");
    // The cache takes a copy because the records are needed again for the answer. An unknown epoch
    // is stored as null, so the next call cannot match it and downloads again.
    write_tle_cache_json(cache_path, TleCache{*download, now, "quilm", mirror_epoch});
    try {
        return freshness_json(*download, now, "fresh", mirror_epoch);
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("JSON serialisation failed: ") + e.what());
    }
}

}  // namespace position
