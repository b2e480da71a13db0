/*
 * Resolves a service's address in order: an override set in the process, a non-empty environment
 * variable, the build default. Overrides are read and written under one mutex.
 */
#include "platform/service_urls.hpp"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace platform {

namespace {

struct Entry {
    const char* env;
    const char* build_default;
};

// Indexed by the numeric value of Service, so the rows must keep the enum's order: weather is 1
// and takes the second row.
constexpr std::array<Entry, 4> entries{{
    {"QUILM_ACCOUNT_SERVER_URL", QUILM_ACCOUNT_SERVER_URL},
    {"QUILM_WEATHER_URL", QUILM_WEATHER_URL},
    {"QUILM_TLE_MIRROR_URL", QUILM_TLE_MIRROR_URL},
    {"QUILM_PUBLIC_IP_URL", QUILM_PUBLIC_IP_URL},
}};

std::mutex overrides_mutex;
std::array<std::optional<std::string>, entries.size()> overrides;

}  // namespace

std::string service_url(Service service) {
    const auto index = static_cast<std::size_t>(service);
    {
        std::lock_guard lock(overrides_mutex);
        // An override wins even when it is an empty string.
        if (overrides[index]) return *overrides[index];
    }
    if (const char* env = std::getenv(entries[index].env); env && *env) return env;
    return entries[index].build_default;
}

void set_service_url(Service service, std::string url) {
    std::lock_guard lock(overrides_mutex);
    overrides[static_cast<std::size_t>(service)] = std::move(url);
}

}  // namespace platform
