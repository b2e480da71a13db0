#pragma once
// The machine's public address, as a public-IP lookup service reports it.
#include <string>

#include "base/result.hpp"

namespace nettools {

struct PublicIpInfo {
    std::string ip;
    std::string country;
    std::string city;
    std::string org;
};

// GET {service}/json within 10 s. Members missing or not text become "—".
Result<PublicIpInfo> lookup_public_ip();

// {"ip":..,"country":..,"city":..,"org":..} in that order.
std::string public_ip_json(const PublicIpInfo& info);

}  // namespace nettools
