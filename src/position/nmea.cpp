/*
 * Turns NMEA text lines into position fixes and fixes into JSON. parse_nmea_sentence trims a line,
 * verifies its checksum, splits it at the commas and reads the fields by position with the small
 * number, time and coordinate parsers. NmeaMergeState::file stores the result as the latest RMC or
 * GGA, drops records that are too old and lets merge_gga_rmc combine what is left. The parsers
 * report bad input as an empty optional and do not throw for it. The merge state has no lock of
 * its own, so one reader should own it.
 */
#include "position/nmea.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"

namespace position {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool equals_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The checksum after "*": one optional "+", then hexadecimal digits, value at most 255.
std::optional<std::uint8_t> parse_hex_u8(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        int d = hex_value(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
        // Testing after each digit keeps the value from overflowing however long the text is;
        // leading zeros are allowed, so "+0047" gives 71.
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// The text between "$" and the first "*" of a trimmed line that passed the checksum.
std::string_view data_part(std::string_view trimmed) {
    // Needs a line with "$" first and a "*" after it. In "$GPGGA,1*00" the star is at 8, so 7
    // characters are taken: "GPGGA,1".
    return trimmed.substr(1, trimmed.find('*') - 1);
}

// Empty fields are kept, because NMEA fields are known by position: "a,,b" gives three. Empty
// input gives one empty field, so element 0 exists for any input.
std::vector<std::string_view> split_fields(std::string_view data) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = data.find(',', start);
        if (comma == data.npos) {
            fields.push_back(data.substr(start));
            return fields;
        }
        fields.push_back(data.substr(start, comma - start));
        start = comma + 1;
    }
}

bool valid_utf8(std::string_view text) { return base::utf8_lossy(text) == text; }

}  // namespace

bool nmea_checksum_ok(std::string_view line) {
    std::string_view t = base::trim_unicode_space(line);
    if (t.empty() || t.front() != '$') return false;
    std::size_t star = t.find('*');
    if (star == t.npos) return false;
    // Everything after the first star must be the checksum, apart from surrounding space; trailing
    // text makes the line fail.
    auto expected = parse_hex_u8(base::trim_unicode_space(t.substr(star + 1)));
    if (!expected) return false;
    std::uint8_t sum = 0;
    // XOR of the bytes strictly between "$" and "*". For "$AB*03" that is 0x41 ^ 0x42 = 0x03,
    // which matches.
    for (char c : t.substr(1, star - 1)) sum ^= static_cast<std::uint8_t>(c);
    return sum == *expected;
}

// Checks the grammar by hand first, then lets std::from_chars convert. The whole field must match,
// so "12x" is refused and not read as 12. Infinities and NaN are accepted here; gps_fix_json later
// writes them as null.
std::optional<double> parse_nmea_float(std::string_view field) {
    if (field.empty()) return std::nullopt;
    std::string_view s = field;
    bool negative = false;
    // The sign is taken off and applied at the end, since from_chars does not accept a leading
    // "+".
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (equals_ignore_case(s, "inf") || equals_ignore_case(s, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equals_ignore_case(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // digits [. digits] [e [sign] digits], at least one digit around the point.
    std::size_t i = 0, int_digits = 0, frac_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    std::size_t mantissa_end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        // An exponent mark without digits is refused here, because from_chars would stop before
        // the "e" and accept the rest.
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;

    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // from_chars leaves value untouched in this case, so the result has to be chosen here.
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity when the magnitude is huge, zero when tiny.
        bool nonzero_mantissa = false;
        for (std::size_t k = 0; k < mantissa_end; ++k) {
            if (is_digit(s[k]) && s[k] != '0') nonzero_mantissa = true;
        }
        bool huge = false;
        if (nonzero_mantissa) {
            // Steps over the "e" to the exponent's sign. For "1e-400" mantissa_end is 1 and index
            // 2 holds "-", giving zero; for "1e400" it holds "4", giving infinity.
            std::size_t e = mantissa_end + 1;
            bool exp_negative = e < s.size() && s[e] == '-';
            huge = !exp_negative;
        }
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return sign * value;
}

std::optional<std::uint32_t> parse_nmea_uint(std::string_view field) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return std::nullopt;
    // 64 bits leave room for one digit more than the 32-bit limit before the test below, so
    // "4294967296" is refused and does not wrap to 0.
    std::uint64_t value = 0;
    for (char c : field) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Takes the first six bytes and ignores the rest: "123519.00" becomes "12:35:19". The bytes are
// not checked to be digits.
std::optional<std::string> parse_nmea_time(std::string_view field) {
    if (field.size() < 6) return std::nullopt;
    std::string_view hh = field.substr(0, 2), mm = field.substr(2, 2), ss = field.substr(4, 2);
    // A cut inside a multi-byte character gives no time.
    if (!valid_utf8(hh) || !valid_utf8(mm) || !valid_utf8(ss)) return std::nullopt;
    std::string out;
    out.reserve(8);
    out.append(hh).append(":").append(mm).append(":").append(ss);
    return out;
}

std::optional<double> parse_nmea_coordinate(std::string_view value, std::string_view hemisphere) {
    if (value.empty() || hemisphere.empty()) return std::nullopt;
    std::size_t dot = value.find('.');
    // The two characters before the point are whole minutes, so at least one more must stand
    // before them for the degrees.
    if (dot == value.npos || dot < 3) return std::nullopt;
    // For "4807.038" the point is at 4: degrees "48", minutes "07.038", so 48 + 7.038 / 60 =
    // 48.1173, and "S" makes it -48.1173.
    auto degrees = parse_nmea_float(value.substr(0, dot - 2));
    auto minutes = parse_nmea_float(value.substr(dot - 2));
    if (!degrees || !minutes) return std::nullopt;
    double result = *degrees + *minutes / 60.0;
    if (hemisphere == "S" || hemisphere == "W") result = -result;
    return result;
}

std::optional<NmeaSentence> parse_nmea_sentence(std::string_view line) {
    std::string_view trimmed = base::trim_unicode_space(line);
    if (!nmea_checksum_ok(trimmed)) return std::nullopt;
    auto f = split_fields(data_part(trimmed));
    const bool rmc = f[0] == "GPRMC" || f[0] == "GNRMC";
    const bool gga = f[0] == "GPGGA" || f[0] == "GNGGA";
    if (!rmc && !gga) return std::nullopt;
    // Both kinds are read up to f[9], so shorter sentences are refused before any of those fields
    // is touched.
    if (f.size() < 10) return std::nullopt;

    NmeaSentence s;
    s.raw_sentence = std::string(trimmed);
    s.utc_time = parse_nmea_time(f[1]);
    if (rmc) {
        // Without status "A" the receiver has no valid fix. The sentence is still returned, with
        // time but no position, so that it replaces an older record that had one.
        if (f[2] != "A") return s;
        s.latitude = parse_nmea_coordinate(f[3], f[4]);
        s.longitude = parse_nmea_coordinate(f[5], f[6]);
        // A sentence that claims a fix but has unreadable coordinates is dropped whole, so nothing
        // is filed for it.
        if (!s.latitude || !s.longitude) return std::nullopt;
        s.speed_knots = parse_nmea_float(f[7]);
        s.heading = parse_nmea_float(f[8]);
        return s;
    }
    s.fix_quality = parse_nmea_uint(f[6]);
    // An empty or unreadable quality is not equal to 0, so such a sentence still goes on to its
    // coordinates.
    if (s.fix_quality == 0u) return s;
    s.latitude = parse_nmea_coordinate(f[2], f[3]);
    s.longitude = parse_nmea_coordinate(f[4], f[5]);
    if (!s.latitude || !s.longitude) return std::nullopt;
    s.satellites = parse_nmea_uint(f[7]);
    s.hdop = parse_nmea_float(f[8]);
    s.altitude = parse_nmea_float(f[9]);
    return s;
}

std::optional<GpsFix> merge_gga_rmc(const std::optional<NmeaSentence>& rmc,
                                    const std::optional<NmeaSentence>& gga, std::string_view raw,
                                    std::string_view source_type) {
    auto has_position = [](const std::optional<NmeaSentence>& s) {
        return s && s->latitude && s->longitude;
    };
    GpsFix fix;
    // Latitude and longitude come from the same sentence and are never mixed. A GGA without a
    // position still supplies its other fields below, so a fix placed by the RMC can carry quality
    // 0.
    if (has_position(gga)) {
        fix.latitude = *gga->latitude;
        fix.longitude = *gga->longitude;
    } else if (has_position(rmc)) {
        fix.latitude = *rmc->latitude;
        fix.longitude = *rmc->longitude;
    } else {
        return std::nullopt;
    }
    if (gga) {
        fix.altitude = gga->altitude;
        fix.satellites = gga->satellites;
        fix.fix_quality = gga->fix_quality;
        fix.hdop = gga->hdop;
    }
    if (rmc) {
        fix.speed_knots = rmc->speed_knots;
        fix.heading = rmc->heading;
    }
    if (rmc && rmc->utc_time) {
        fix.utc_time = rmc->utc_time;
    } else if (gga) {
        fix.utc_time = gga->utc_time;
    }
    fix.raw_sentence = std::string(raw);
    fix.source_type = std::string(source_type);
    return fix;
}

std::optional<GpsFix> NmeaMergeState::file(NmeaSentence record, std::string_view line,
                                           std::string_view source_type, Clock::time_point now) {
    // The slot is chosen from the text, not from the record, so line must be the sentence the
    // record was parsed from.
    Slot& slot = line.find("RMC") != line.npos ? rmc_ : gga_;
    slot.record = std::move(record);
    slot.at = now;
    // Both slots are aged against the same now. If the RMC came at 0 s and a GGA comes at 11 s,
    // the RMC is dropped; at exactly 10 s it would still count.
    for (Slot* s : {&rmc_, &gga_}) {
        if (s->record && now - s->at > kNmeaRecordMaxAge) s->record.reset();
    }
    return merge_gga_rmc(rmc_.record, gga_.record, line, source_type);
}

std::string gps_fix_json(const GpsFix& fix) {
    using nlohmann::ordered_json;
    auto number = [](const std::optional<double>& v) -> ordered_json {
        // JSON has no infinity or NaN, so those become null like a missing value.
        if (!v || !std::isfinite(*v)) return nullptr;
        return *v;
    };
    auto integer = [](const std::optional<std::uint32_t>& v) -> ordered_json {
        if (!v) return nullptr;
        return *v;
    };
    ordered_json j;
    j["latitude"] = number(fix.latitude);
    j["longitude"] = number(fix.longitude);
    j["altitude"] = number(fix.altitude);
    j["speed_knots"] = number(fix.speed_knots);
    j["heading"] = number(fix.heading);
    j["satellites"] = integer(fix.satellites);
    j["fix_quality"] = integer(fix.fix_quality);
    j["hdop"] = number(fix.hdop);
    j["utc_time"] = fix.utc_time ? ordered_json(*fix.utc_time) : ordered_json(nullptr);
    j["raw_sentence"] = fix.raw_sentence;
    j["source_type"] = fix.source_type;
    // The raw sentence may hold bytes that are not UTF-8, as the checksum does not rule them out;
    // the replace handler substitutes them where the default would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace position
