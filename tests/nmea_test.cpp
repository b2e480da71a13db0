/*
 * Checks how NMEA position sentences are accepted, decoded and combined into one fix. The tests
 * build on one another: first the checksum, then whole sentences and single fields, then the merge
 * of an RMC record with a GGA record, the state that remembers both between sentences, and the
 * JSON text of a fix. Records come from parse_nmea_sentence and go into merge_gga_rmc or
 * NmeaMergeState::file, so a parsing failure also shows up in the merge tests. Sentences made for
 * a single case go through with_checksum, so that a refusal comes from their content and not from
 * a wrong sum.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "position/nmea.hpp"

using namespace position;

namespace {

// A GGA and an RMC for the same second and place, then a void RMC and a GGA without a fix for the
// next second. The expected values below depend on these texts, and changing a character between
// "$" and "*" calls for a new checksum.
const std::string kGga = "$GNGGA,101530.00,5130.5000,N,00007.6800,W,1,09,1.1,35.2,M,47.0,M,,*53";
const std::string kRmc = "$GPRMC,101530.00,A,5130.5000,N,00007.6800,W,3.50,271.4,140524,,,A*71";
const std::string kRmcVoid = "$GPRMC,101531.00,V,,,,,,,140524,,,N*7c";
const std::string kGgaNoFix = "$GPGGA,101531.00,,,,,0,00,99.99,,,,,,*61";

// Wraps a sentence body in "$", "*" and its checksum, which is the XOR of the body's bytes as two
// hex digits. A sum of 83, for example, gives hex[5] and hex[3], so "53".
std::string with_checksum(std::string_view body) {
    unsigned sum = 0;
    // The cast keeps each byte within 0 to 255. A negative char would set the high bits of sum,
    // and sum >> 4 would then index past the sixteen digits.
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    static const char* hex = "0123456789ABCDEF";
    return "$" + std::string(body) + "*" + hex[sum >> 4] + hex[sum & 15];
}

// NMEA writes degrees and minutes run together: 5130.5000 is 51 degrees and 30.5 minutes, about
// 51.50833 degrees. The longitude 00007.6800 W is 7.68 / 60 = 0.128, negative because it lies
// west.
constexpr double kLat = 51.0 + 30.5 / 60.0;
constexpr double kLon = -(7.68 / 60.0);

}  // namespace

// The text after "*" is read as a hex number, not as exactly two digits, so a plus sign and
// leading zeros pass. Blanks and line ends around the sentence are ignored.
TEST(NmeaChecksum, AcceptsAndRefusesChecksumTexts) {
    // The body of kGga, so 53 is the right sum in the rows built from it. The row ending in 53F
    // would be 0x53F = 1343, more than a byte can hold.
    const std::string body = "GNGGA,101530.00,5130.5000,N,00007.6800,W,1,09,1.1,35.2,M,47.0,M,,";
    struct Case {
        std::string line;
        bool ok;
    };
    const Case cases[] = {
        {"$" + body + "*53", true},
        {"$" + body + "*53 ", true},
        {"$" + body + "*+53", true},
        {"$" + body + "*0053", true},
        {"  $" + body + "*53\r\n", true},
        {"$" + body + "*53F", false},   // above 255
        {"$" + body + "*", false},      // empty checksum text
        {"$" + body + "*+", false},
        {"$" + body + "*-53", false},
        {"$" + body + "*5G", false},
        {"$" + body + "*53*53", false}, // a second "*"
        {"$" + body + "*54", false},    // wrong value
        {"$" + body, false},            // no "*"
        {body + "*53", false},          // no "$"
        {"", false},
        {kRmcVoid, true},               // lower-case digits
    };
    for (const auto& c : cases) EXPECT_EQ(nmea_checksum_ok(c.line), c.ok) << c.line;
}

// Covers a GGA and an RMC with a position, one of each without, and a GGA from the other
// hemispheres. A field that the sentence type does not carry must stay empty instead of turning
// into zero.
TEST(NmeaParse, SentencesGiveTheirRecords) {
    auto gga = parse_nmea_sentence(kGga + "\r\n");
    ASSERT_TRUE(gga);
    EXPECT_NEAR(*gga->latitude, kLat, 1e-12);
    EXPECT_NEAR(*gga->longitude, -0.128, 1e-12);
    // These compare an optional with a plain value. An empty optional is unequal to any value, so
    // a missing field fails the check without being dereferenced.
    EXPECT_EQ(gga->altitude, 35.2);
    EXPECT_EQ(gga->satellites, 9u);
    EXPECT_EQ(gga->hdop, 1.1);
    EXPECT_EQ(gga->fix_quality, 1u);
    EXPECT_EQ(gga->utc_time, "10:15:30");
    // The input ended in CR LF, but the kept sentence does not.
    EXPECT_EQ(gga->raw_sentence, kGga);
    EXPECT_FALSE(gga->speed_knots || gga->heading);

    auto rmc = parse_nmea_sentence(kRmc);
    ASSERT_TRUE(rmc);
    EXPECT_NEAR(*rmc->latitude, kLat, 1e-12);
    EXPECT_NEAR(*rmc->longitude, -0.128, 1e-12);
    EXPECT_EQ(rmc->speed_knots, 3.5);
    EXPECT_EQ(rmc->heading, 271.4);
    EXPECT_EQ(rmc->utc_time, "10:15:30");
    EXPECT_FALSE(rmc->altitude || rmc->satellites || rmc->fix_quality || rmc->hdop);

    // A void RMC still gives a record, because its time is usable even though its position is not.
    auto v = parse_nmea_sentence(kRmcVoid);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->utc_time, "10:15:31");
    EXPECT_EQ(v->raw_sentence, kRmcVoid);
    EXPECT_FALSE(v->latitude || v->longitude || v->speed_knots || v->heading || v->fix_quality);

    // Quality 0 is kept as a value, so "no fix" can be told from "quality unknown". The sentence
    // does carry 00 satellites and an hdop of 99.99, yet the record leaves both empty.
    auto nofix = parse_nmea_sentence(kGgaNoFix);
    ASSERT_TRUE(nofix);
    EXPECT_EQ(nofix->fix_quality, 0u);
    EXPECT_EQ(nofix->utc_time, "10:15:31");
    EXPECT_FALSE(nofix->latitude || nofix->satellites || nofix->hdop || nofix->altitude);

    // Southern and eastern hemispheres, short time field, empty quality field.
    auto south = parse_nmea_sentence(with_checksum("GPGGA,1015,3351.1200,S,15112.6000,E,,05,0.9,12.0,M,,,,"));
    ASSERT_TRUE(south);
    // 3351.1200 S is -(33 + 0.852) = -33.852. The longitude has three degree digits, so 15112.6000
    // E is 151 + 0.21 = 151.21.
    EXPECT_NEAR(*south->latitude, -(33 + 51.12 / 60), 1e-12);
    EXPECT_NEAR(*south->longitude, 151 + 12.6 / 60, 1e-12);
    // An empty quality field does not discard the position, unlike quality 0. The four-digit time
    // is too short for hours, minutes and seconds, so only the time is dropped.
    EXPECT_FALSE(south->fix_quality);
    EXPECT_FALSE(south->utc_time);
    EXPECT_EQ(south->satellites, 5u);
}

// Apart from the first line, these carry a correct checksum and are refused for their content. A
// missing coordinate is fatal here because the sentences claim a fix with quality 1 or status A;
// without that claim, as in kGgaNoFix and kRmcVoid, empty coordinates are accepted.
TEST(NmeaParse, SentencesThatGiveNothing) {
    const std::string cases[] = {
        kGga.substr(0, kGga.size() - 2) + "54",                                           // bad checksum
        with_checksum("GLGGA,101530.00,5130.5000,N,00007.6800,W,1,09,1.1,35.2,M,47.0,M,,"),  // other talker
        with_checksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"),                        // other type
        with_checksum("GPGGA,101530.00,5130.5000,N,00007.6800,W,1,09,1.1"),                  // 9 fields
        with_checksum("GPRMC,101530.00,A,5130.5000,N,00007.6800,W,3.5,271.4"),               // 9 fields
        with_checksum("GPGGA,101530.00,,N,00007.6800,W,1,09,1.1,35.2,M,47.0,M,,"),          // no latitude
        with_checksum("GPRMC,101530.00,A,5130.5000,N,,W,3.50,271.4,140524,,,A"),             // no longitude
        with_checksum("GPRMC,101530.00,A,51x0.5000,N,00007.6800,W,3.50,271.4,140524,,,A"),   // unreadable
    };
    for (const auto& line : cases) EXPECT_FALSE(parse_nmea_sentence(line)) << line;
}

TEST(NmeaFields, CoordinatesTimesAndNumbers) {
    struct Coord {
        std::string value, hemisphere;
        std::optional<double> expected;
    };
    // The two digits before the point belong to the minutes and the digits in front of them are
    // the degrees: 4807.038 is 48 + 7.038 / 60 = 48.1173. "12.5" has no digits left for the
    // degrees, and "4807" has no point to count back from.
    const Coord coords[] = {
        {"4807.038", "N", 48 + 7.038 / 60},
        {"00007.6800", "W", kLon},
        {"4807.038", "s", 48 + 7.038 / 60},  // only upper-case S and W negate
        {"4807.038", "S", -(48 + 7.038 / 60)},
        {"12.5", "N", std::nullopt},
        {"4807", "N", std::nullopt},
        {"4807.038", "", std::nullopt},
        {"", "N", std::nullopt},
    };
    for (const auto& c : coords) {
        auto got = parse_nmea_coordinate(c.value, c.hemisphere);
        // Stops the test on a mismatch, so the dereference of c.expected below happens only when
        // both sides hold a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value << c.hemisphere;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-12) << c.value << c.hemisphere;
        }
    }

    // The first six bytes are cut into pairs and joined with colons, and the fraction is dropped.
    // The pairs are not checked for being digits, as the next line shows.
    EXPECT_EQ(parse_nmea_time("101530.00"), "10:15:30");
    EXPECT_EQ(parse_nmea_time("12ab56"), "12:ab:56");
    EXPECT_FALSE(parse_nmea_time("1015"));
    // The literal is split because "\xA9530" would be read as one long hex escape. The first pair
    // would end between the two bytes of the accented letter, so the text is refused.
    EXPECT_FALSE(parse_nmea_time("1\xC3\xA9" "530"));  // cut inside a character

    struct Num {
        std::string text;
        std::optional<double> expected;
    };
    // The whole text must be a decimal number, with no blanks around it and no hex form. Overflow
    // is not an error: 1e400 becomes infinity, and the words for infinity are read in any of the
    // letter cases listed.
    const Num nums[] = {
        {"5", 5}, {"5.", 5}, {".5", 0.5}, {"-5.25", -5.25}, {"+2.5e2", 250}, {"1E-1", 0.1},
        {"", std::nullopt}, {".", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt},
        {"0x10", std::nullopt}, {"1e", std::nullopt}, {"--1", std::nullopt}, {"1,5", std::nullopt},
        {"1e400", std::numeric_limits<double>::infinity()}, {"-INF", -std::numeric_limits<double>::infinity()},
        {"Infinity", std::numeric_limits<double>::infinity()},
    };
    for (const auto& n : nums) EXPECT_EQ(parse_nmea_float(n.text), n.expected) << n.text;
    // NaN is unequal to itself, so it cannot be a row of the table above.
    auto nan = parse_nmea_float("NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));

    // Leading zeros do not mean octal, so "09" is 9. The largest value is 2^32 - 1, and one more
    // is refused instead of wrapping to 0.
    EXPECT_EQ(parse_nmea_uint("09"), 9u);
    EXPECT_EQ(parse_nmea_uint("+7"), 7u);
    EXPECT_EQ(parse_nmea_uint("4294967295"), 4294967295u);
    for (const char* bad : {"", "+", "-1", "4294967296", "1.0", " 1"}) EXPECT_FALSE(parse_nmea_uint(bad)) << bad;
}

// The arguments are the RMC record, the GGA record, the sentence that has just arrived, and the
// source name. The last two are copied into the fix unchanged.
TEST(NmeaMerge, CombinesTheLatestRmcAndGga) {
    auto gga = parse_nmea_sentence(kGga);
    auto rmc = parse_nmea_sentence(kRmc);
    auto rmc_void = parse_nmea_sentence(kRmcVoid);
    auto gga_nofix = parse_nmea_sentence(kGgaNoFix);

    // Only an RMC: its position, speed and heading, nothing of a GGA.
    auto only_rmc = merge_gga_rmc(rmc, std::nullopt, kRmc, "serial");
    ASSERT_TRUE(only_rmc);
    EXPECT_EQ(only_rmc->speed_knots, 3.5);
    EXPECT_FALSE(only_rmc->altitude || only_rmc->satellites || only_rmc->fix_quality || only_rmc->hdop);
    EXPECT_EQ(only_rmc->source_type, "serial");

    // GGA then RMC: position and altitude from the GGA, speed and time from the RMC.
    auto rmc_later = parse_nmea_sentence(with_checksum("GPRMC,101532.00,A,5200.0000,N,00100.0000,E,4.0,90.0,140524,,,A"));
    auto both = merge_gga_rmc(rmc_later, gga, rmc_later->raw_sentence, "nmea_tcp");
    ASSERT_TRUE(both);
    EXPECT_NEAR(both->latitude, kLat, 1e-12);
    EXPECT_EQ(both->altitude, 35.2);
    EXPECT_EQ(both->satellites, 9u);
    EXPECT_EQ(both->speed_knots, 4.0);
    EXPECT_EQ(both->utc_time, "10:15:32");
    EXPECT_EQ(both->raw_sentence, rmc_later->raw_sentence);

    // A GGA without a fix after a valid RMC: the RMC's position with quality 0.
    auto lost = merge_gga_rmc(rmc, gga_nofix, kGgaNoFix, "serial");
    ASSERT_TRUE(lost);
    EXPECT_NEAR(lost->latitude, kLat, 1e-12);
    EXPECT_EQ(lost->fix_quality, 0u);
    // The time is the RMC's, although the GGA without a fix is one second newer.
    EXPECT_EQ(lost->utc_time, "10:15:30");

    // A void RMC supplies the time only.
    auto timed = merge_gga_rmc(rmc_void, gga, kRmcVoid, "serial");
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->utc_time, "10:15:31");
    EXPECT_FALSE(timed->speed_knots);

    // A time alone makes no fix: with no position on either side the merge gives nothing.
    EXPECT_FALSE(merge_gga_rmc(rmc_void, std::nullopt, kRmcVoid, "serial"));
    EXPECT_FALSE(merge_gga_rmc(std::nullopt, gga_nofix, kGgaNoFix, "serial"));
}

TEST(NmeaMerge, ReaderStateFilesByKindAndForgetsStaleRecords) {
    NmeaMergeState state;
    // The times are passed in by hand, so ageing is tested without sleeping.
    const auto t0 = NmeaMergeState::Clock::time_point{} + std::chrono::hours(1);
    auto first = state.file(*parse_nmea_sentence(kGga), kGga, "serial", t0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->raw_sentence, kGga);
    // The GGA is one second old here and still counts, so its altitude joins the RMC's speed.
    auto second = state.file(*parse_nmea_sentence(kRmc), kRmc, "serial", t0 + std::chrono::seconds(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->raw_sentence, kRmc);
    EXPECT_EQ(second->altitude, 35.2);
    EXPECT_EQ(second->speed_knots, 3.5);

    // Fifteen seconds later only a void RMC arrives: the old GGA no longer counts as a position.
    EXPECT_FALSE(state.file(*parse_nmea_sentence(kRmcVoid), kRmcVoid, "serial", t0 + std::chrono::seconds(15)));
    // And a fresh GGA is not combined with the long-gone RMC's speed.
    auto fresh = state.file(*parse_nmea_sentence(kGga), kGga, "serial", t0 + std::chrono::seconds(40));
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->speed_knots);
    // This is the GGA's own time. The void RMC filed 25 seconds earlier would have supplied
    // 10:15:31, so it has been forgotten too.
    EXPECT_EQ(fresh->utc_time, "10:15:30");
}

TEST(NmeaMerge, FixJsonKeepsKeyOrderAndWritesAbsentAsNull) {
    auto fix = *merge_gga_rmc(parse_nmea_sentence(kRmc), std::nullopt, kRmc, "nmea_udp");
    // JSON has no form for NaN, so the heading must come out as null, just like the absent
    // altitude.
    fix.heading = std::numeric_limits<double>::quiet_NaN();
    // Parsed as ordered_json because plain json sorts its keys and would hide a change of order.
    auto j = nlohmann::ordered_json::parse(gps_fix_json(fix));
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"latitude", "longitude", "altitude", "speed_knots", "heading",
                                              "satellites", "fix_quality", "hdop", "utc_time", "raw_sentence",
                                              "source_type"}));
    EXPECT_TRUE(j["altitude"].is_null());
    EXPECT_TRUE(j["heading"].is_null());
    EXPECT_EQ(j["speed_knots"], 3.5);
    EXPECT_EQ(j["utc_time"], "10:15:30");
    EXPECT_EQ(j["raw_sentence"], kRmc);
    EXPECT_EQ(j["source_type"], "nmea_udp");
}
