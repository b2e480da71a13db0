#pragma once
// Positions from a gpsd service: its JSON TPV reports over a watched TCP stream.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "position/gps.hpp"

namespace position {

// A fix from one trimmed gpsd report line, or nothing when it is not a TPV with "lat" and "lon".
std::optional<GpsFix> parse_gpsd_report(std::string_view line);

// Connects to gpsd at `host` (a name or an address, IPv6 in brackets) and `port`, asks it to
// watch in JSON and starts the gpsd reader.
Result<void> start_gpsd_source(const AppHandle& app, std::string_view host, std::uint16_t port);

}  // namespace position
