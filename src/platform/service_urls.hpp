#pragma once
// Base addresses of the outside services. Each starts as its build setting and can be
// replaced through its environment variable (for private deployments and loopback tests).
#include <string>

namespace platform {

enum class Service {
    account,     // QUILM_ACCOUNT_SERVER_URL: uploads
    weather,     // QUILM_WEATHER_URL: current weather and geocoding
    tle_mirror,  // QUILM_TLE_MIRROR_URL: satellite orbital elements
    public_ip,   // QUILM_PUBLIC_IP_URL: public address lookup
};

std::string service_url(Service service);
// Replaces the address for the rest of the process.
void set_service_url(Service service, std::string url);

}  // namespace platform
