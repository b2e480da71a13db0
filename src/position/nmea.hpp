#pragma once
// NMEA 0183 position sentences (RMC and GGA of the GP and GN talkers): checksum, parsing and
// the merge of the latest RMC and GGA of one reader into a fix. Pure functions, no state.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace position {

struct NmeaSentence {
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::optional<double> speed_knots;
    std::optional<double> heading;
    std::optional<double> hdop;
    std::string raw_sentence;
    std::optional<std::string> utc_time;
    std::optional<std::uint32_t> satellites;
    std::optional<std::uint32_t> fix_quality;
};

struct GpsFix {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;
    std::optional<double> speed_knots;
    std::optional<double> heading;
    std::optional<std::uint32_t> satellites;
    std::optional<std::uint32_t> fix_quality;
    std::optional<double> hdop;
    std::optional<std::string> utc_time;
    std::string raw_sentence;
    std::string source_type;
};

bool nmea_checksum_ok(std::string_view line);
std::optional<NmeaSentence> parse_nmea_sentence(std::string_view line);
// ddmm.mmmm / dddmm.mmmm with "N"/"S"/"E"/"W"; south and west negative.
std::optional<double> parse_nmea_coordinate(std::string_view value, std::string_view hemisphere);
// "hhmmss[.ss]" as "hh:mm:ss".
std::optional<std::string> parse_nmea_time(std::string_view field);
std::optional<double> parse_nmea_float(std::string_view field);
std::optional<std::uint32_t> parse_nmea_uint(std::string_view field);

// Position from the GGA when it has one, else from the RMC; altitude, satellites, quality and
// HDOP from the GGA, speed and heading from the RMC, time from the RMC first.
std::optional<GpsFix> merge_gga_rmc(const std::optional<NmeaSentence>& rmc,
                                    const std::optional<NmeaSentence>& gga, std::string_view raw,
                                    std::string_view source_type);

// A record older than this no longer takes part in a merge: a receiver that stopped sending
// one kind of sentence must not keep reporting its last position as current.
inline constexpr std::chrono::seconds kNmeaRecordMaxAge{10};

// The latest RMC and GGA of one reader.
class NmeaMergeState {
public:
    using Clock = std::chrono::steady_clock;
    // Files `record` (parsed from the trimmed `line`) into its slot and merges both slots.
    std::optional<GpsFix> file(NmeaSentence record, std::string_view line,
                               std::string_view source_type, Clock::time_point now = Clock::now());

private:
    struct Slot {
        std::optional<NmeaSentence> record;
        Clock::time_point at{};
    };
    Slot rmc_, gga_;
};

// The fix as the JSON text of the "gps:external" event.
std::string gps_fix_json(const GpsFix& fix);

}  // namespace position
