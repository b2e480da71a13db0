/*
 * Checks the path from report JSON to the inputs of the typesetter: the payload is deserialized
 * into structs, picture flags are set from the images, and the structs become a dictionary with
 * snake_case keys. Most cases start from the minimal or full fixture and alter a copy, and
 * refusals are compared with their exact sentence. The field visitor supplies names in declaration
 * order, on which the array forms depend. The Base64 and file name helpers are tested on their own
 * with tables of inputs and results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/report_fixtures.hpp"
#include "reports/base64.hpp"
#include "reports/file_names.hpp"
#include "reports/payload.hpp"
#include "reports/report_input.hpp"

using nlohmann::json;
using namespace reports;

namespace {

// The payload in its array form, keys in declaration order (optional ones as null).
json as_array(const json& object, const std::vector<std::string>& keys) {
    // The contains check is needed because indexing a const json object with a missing key is
    // undefined behaviour. The null keeps later values in their places, since an array is read by
    // position.
    json a = json::array();
    for (const auto& k : keys) a.push_back(object.contains(k) ? object[k] : json(nullptr));
    return a;
}

// Visits a default payload just for its field names and ignores the values. The names come in the
// order of the visitor, the same order in which the array form is laid out.
std::vector<std::string> payload_keys() {
    std::vector<std::string> keys;
    ReportPayload p;
    visit_fields(p, [&](std::string_view name, auto&) { keys.emplace_back(name); });
    return keys;
}

}  // namespace

TEST(ReportPayload, MinimalAndFullFixturesDecode) {
    auto minimal = deserialize_report_payload(testsupport::minimal_report_payload());
    ASSERT_TRUE(minimal) << minimal.error();
    EXPECT_EQ(minimal->sessionName, "Harbour Office");
    EXPECT_EQ(minimal->labels.headerReachable, "Reachable");
    EXPECT_FALSE(minimal->location);
    EXPECT_FALSE(minimal->coverVerdict);
    EXPECT_FALSE(minimal->assessment);
    EXPECT_FALSE(minimal->equipment.dish);
    EXPECT_EQ(minimal->equipment.power.rows.at(0).value, "38.2 W");

    auto full = deserialize_report_payload(testsupport::full_report_payload());
    ASSERT_TRUE(full) << full.error();
    ASSERT_TRUE(full->assessment);
    EXPECT_EQ(full->assessment->rows.at(1).resultClass, "flag");
    ASSERT_TRUE(full->preparedFor);
    EXPECT_FALSE(full->preparedFor->secondary);
    ASSERT_TRUE(full->equipment.dish && full->equipment.dish->serial);
    EXPECT_EQ(full->equipment.dish->serial->value, "UT01000000-00000000-00ABCDEF");
    // at() throws on a list that is too short, so a missing row ends this test instead of reading
    // past the end.
    EXPECT_EQ(full->speedTests.at(1).number, 2u);
    EXPECT_EQ(full->obstruction->coverage.size(), 3u);
}

TEST(ReportPayload, NullOptionalsReadLikeAbsentOnesAndTextsStayExact) {
    json p = testsupport::minimal_report_payload();
    for (const char* k : {"location", "coverVerdict", "preparedBy", "preparedFor", "assessment", "obstruction",
                          "diagnostics", "gpsSummary", "speedAvgDownload", "speedAvgUpload", "speedAvgLatency",
                          "pingSummary"})
        p[k] = nullptr;
    // The outer spaces and the non-ASCII letters must come through untouched; reading neither
    // trims nor normalizes text.
    p["sessionName"] = "  Büro 東京 ไทย  ";
    p["dateRange"] = "";
    p["Location"] = 5;  // differs only in case: an extra key, ignored
    p["unknownKey"] = json::object({{"deep", json::array({1, nullptr})}});
    auto absent = deserialize_report_payload(testsupport::minimal_report_payload());
    auto nulls = deserialize_report_payload(p);
    ASSERT_TRUE(nulls) << nulls.error();
    EXPECT_EQ(nulls->sessionName, "  Büro 東京 ไทย  ");
    EXPECT_EQ(nulls->dateRange, "");
    // Puts the two changed texts back so that the structs can be compared whole. What then remains
    // different could only come from the nulls or the extra keys, and there must be nothing.
    nulls->sessionName = absent->sessionName;
    nulls->dateRange = absent->dateRange;
    EXPECT_EQ(*nulls, *absent);
}

// Each case damages one fresh copy of the minimal payload and expects the first fault found as an
// exact sentence, so the table also fixes which fault wins when there are several.
TEST(ReportPayload, SingleFieldCorruptionsRefuseWithTheFieldsSentence) {
    struct Case {
        const char* name;
        std::function<void(json&)> corrupt;
        std::string sentence;
    };
    // Missing fields are reported in declaration order: with events and labels both gone, labels
    // is named because it is declared first. Wrong types are reported in the order of the input's
    // keys, which json keeps sorted by bytes, so assessment is refused before labels. An optional
    // field may be null, but a required struct, a list or a list element may not.
    const std::vector<Case> cases = {
        {"empty object", [](json& p) { p = json::object(); }, "missing field `labels`"},
        {"only labels", [](json& p) { p = json{{"labels", p["labels"]}}; }, "missing field `sessionName`"},
        {"events and labels missing", [](json& p) { p.erase("events"); p.erase("labels"); }, "missing field `labels`"},
        {"assessment and labels wrong: byte order decides",
         [](json& p) { p["assessment"] = 1; p["labels"] = true; }, "invalid type: integer `1`, expected struct Assessment"},
        {"location number", [](json& p) { p["location"] = 5; }, "invalid type: integer `5`, expected a string"},
        {"hasGps string", [](json& p) { p["hasGps"] = "true"; }, "invalid type: string \"true\", expected a boolean"},
        {"events object", [](json& p) { p["events"] = json::object(); }, "invalid type: map, expected a sequence"},
        {"events null", [](json& p) { p["events"] = nullptr; }, "invalid type: null, expected a sequence"},
        {"payload null", [](json& p) { p = nullptr; }, "invalid type: null, expected struct ReportPayload"},
        {"payload string", [](json& p) { p = "x"; }, "invalid type: string \"x\", expected struct ReportPayload"},
        {"label missing", [](json& p) { p["labels"].erase("headerReachable"); }, "missing field `headerReachable`"},
        {"label float", [](json& p) { p["labels"]["ofWord"] = 1.5; }, "invalid type: floating point `1.5`, expected a string"},
        {"power missing", [](json& p) { p["equipment"].erase("power"); }, "missing field `power`"},
        {"power null", [](json& p) { p["equipment"]["power"] = nullptr; }, "invalid type: null, expected struct EquipCard"},
        {"tile meta missing", [](json& p) { p["summary"]["equipment"][0].erase("meta"); }, "missing field `meta`"},
        {"verdict pass as string", [](json& p) { p["coverVerdict"] = {{"label", "ok"}, {"pass", "true"}}; },
         "invalid type: string \"true\", expected a boolean"},
        {"verdict without pass", [](json& p) { p["coverVerdict"] = {{"label", "ok"}}; }, "missing field `pass`"},
        {"prepared field one element", [](json& p) { p["preparedBy"] = json::array({"Ada"}); },
         "invalid length 1, expected struct PreparedField with 2 elements"},
        {"serial two elements", [](json& p) { p["equipment"]["power"]["serial"] = json::array({"S", "1"}); },
         "invalid length 2, expected struct EquipRow with 3 elements"},
        {"null in a list", [](json& p) { p["methodology"]["paragraphs"].push_back(nullptr); },
         "invalid type: null, expected struct MethodPara"},
        {"event without eventType",
         [](json& p) { p["events"] = json::array({json{{"time", "1"}, {"label", "l"}, {"details", "d"}, {"location", "x"}}}); },
         "missing field `eventType`"},
        {"alignment null", [](json& p) {
             // The obstruction section is borrowed from the full fixture so that the null
             // alignment is the only fault in it.
             p["obstruction"] = testsupport::full_report_payload()["obstruction"];
             p["obstruction"]["alignment"] = nullptr; },
         "invalid type: null, expected struct Alignment"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so one corruption can't carry over into the next.
        json p = testsupport::minimal_report_payload();
        c.corrupt(p);
        auto r = deserialize_report_payload(p);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.sentence) << c.name;
    }
}

// Accepts whole numbers from 0 to 4294967295. One step outside on either side, -1 or 4294967296,
// is an invalid value, while a number written as floating point is an invalid type even when it is
// whole: 2.0 is refused, and 1e2 is parsed as a float and reported as 100.0.
TEST(ReportPayload, SpeedTestNumberIsAStrictU32) {
    struct Case {
        json number;
        std::string error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {0, ""},
        {4294967295ull, ""},
        {-1, "invalid value: integer `-1`, expected u32"},
        {4294967296ull, "invalid value: integer `4294967296`, expected u32"},
        {1.5, "invalid type: floating point `1.5`, expected u32"},
        {2.0, "invalid type: floating point `2.0`, expected u32"},
        {json::parse("1e2"), "invalid type: floating point `100.0`, expected u32"},
        {"3", "invalid type: string \"3\", expected u32"},
    };
    for (const auto& c : cases) {
        json p = testsupport::minimal_report_payload();
        p["speedTests"] = json::array({json{{"number", c.number}, {"time", "t"}, {"download", "d"}, {"upload", "u"}, {"latency", "l"}}});
        auto r = deserialize_report_payload(p);
        if (c.error.empty()) {
            ASSERT_TRUE(r) << c.number.dump() << ": " << r.error();
            // The expected number is read as 64 bits wide, so the comparison itself can't cut off
            // high bits and hide a wrong result.
            EXPECT_EQ(r->speedTests[0].number, c.number.get<std::uint64_t>());
        } else {
            ASSERT_FALSE(r) << c.number.dump();
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

// A struct may also arrive as an array of its values in declaration order. The array must have
// exactly as many elements as the struct has fields, and too few and too many are refused with
// different sentences.
TEST(ReportPayload, ArrayForms) {
    const auto keys = payload_keys();
    ASSERT_EQ(keys.size(), 34u);
    json object = testsupport::full_report_payload();
    // The object form is turned into positions using the names from the struct itself, so a
    // reordered field changes both sides together; the key list at the end of the inputs test is
    // what pins the order.
    json array = as_array(object, keys);
    auto from_array = deserialize_report_payload(array);
    ASSERT_TRUE(from_array) << from_array.error();
    // Both forms of the same data have to give equal structs, which catches two neighbouring
    // fields of the same type being swapped.
    EXPECT_EQ(*from_array, *deserialize_report_payload(object));

    json short_array = array;
    short_array.erase(short_array.end() - 1);
    EXPECT_EQ(deserialize_report_payload(short_array).error(),
              "invalid length 33, expected struct ReportPayload with 34 elements");
    json long_array = array;
    long_array.push_back("extra");
    EXPECT_EQ(deserialize_report_payload(long_array).error(), "invalid length 35, expected fewer elements in array");

    // Labels as an array of 76 texts read; 75 do not.
    json labels = json::array();
    // An empty ReportLabels serves only to list the names in order; the texts come from the
    // fixture's object.
    ReportLabels l;
    visit_fields(l, [&](std::string_view name, auto&) { labels.push_back(object["labels"][std::string(name)]); });
    ASSERT_EQ(labels.size(), 76u);
    auto read_labels = deserialize_report_labels(labels);
    ASSERT_TRUE(read_labels) << read_labels.error();
    EXPECT_EQ(read_labels->headerReachable, "Reachable");
    labels.erase(labels.end() - 1);
    EXPECT_EQ(deserialize_report_labels(labels).error(), "invalid length 75, expected struct ReportLabels with 76 elements");

    // A prepared field with null in the secondary place has no secondary line.
    json p = testsupport::minimal_report_payload();
    // The null is needed to hold the second place: an array with just the name is refused as
    // invalid length 1, as the corruption cases show.
    p["preparedBy"] = json::array({"Ada", nullptr});
    auto r = deserialize_report_payload(p);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->preparedBy->primary, "Ada");
    EXPECT_FALSE(r->preparedBy->secondary);
}

// A picture may be absent, null or a text, and unknown keys are ignored whatever their type. In
// the array form there are five places, with the route map in the fourth.
TEST(ReportImages, ReadsTextsOrNullOnly) {
    EXPECT_TRUE(deserialize_report_images(json::object()));
    EXPECT_TRUE(deserialize_report_images(json{{"chartLatency", nullptr}, {"other", 1}}));
    EXPECT_EQ(deserialize_report_images(json{{"chartPower", false}}).error(),
              "invalid type: boolean `false`, expected a string");
    EXPECT_EQ(deserialize_report_images(nullptr).error(), "invalid type: null, expected struct ReportImages");
    auto arr = deserialize_report_images(json::array({"a", nullptr, nullptr, "b", nullptr}));
    ASSERT_TRUE(arr);
    EXPECT_EQ(arr->routeMap, "b");
}

// Only the standard alphabet with full padding is accepted, so - and _ are refused. A symbol is
// named by its character code and its offset from 0: a space in "QU JD" is symbol 32 at offset 2.
TEST(Base64, StrictDecoding) {
    struct Case {
        std::string text;
        std::string bytes;  // expected when error is empty
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "", ""},
        {"QQ==", "A", ""},
        {"QUI=", "AB", ""},
        {"QUJD", "ABC", ""},
        {"+/+/", "\xfb\xff\xbf", ""},
        {"QQ", "", "Invalid padding."},
        {"QUI", "", "Invalid padding."},
        {"QQ=", "", "Invalid padding."},
        {"QUJD=", "", "Invalid padding."},
        {"QUJDR", "", "Invalid input length."},
        {"-_-_", "", "Invalid symbol 45, offset 0."},
        {"QU JD", "", "Invalid symbol 32, offset 2."},
        {"QUJD\n", "", "Invalid symbol 10, offset 4."},
        {"Q=JD", "", "Invalid symbol 61, offset 1."},
        {"QR==", "", "Invalid last symbol 82, offset 1."},
        {"QUJ=", "", "Invalid last symbol 74, offset 2."},
    };
    for (const auto& c : cases) {
        auto r = decode_base64_strict(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(r) << c.text << ": " << r.error();
            // Building the string from both iterators keeps the length exact, so missing or
            // surplus bytes show up as well.
            EXPECT_EQ(std::string(r->begin(), r->end()), c.bytes) << c.text;
        } else {
            ASSERT_FALSE(r) << c.text;
            EXPECT_EQ(r.error(), c.error) << c.text;
        }
    }
}

// Only the exact lowercase PNG prefix is removed. Other text goes to the decoder whole, so a JPEG
// or uppercase prefix fails at its colon, symbol 58, at offset 4 after the four letters of "data".
// A prefix with nothing behind it decodes to zero bytes and is not an error.
TEST(Base64, PngDataUriPrefix) {
    EXPECT_EQ(decode_png_data_uri("data:image/png;base64,QUJD").value(), (std::vector<std::uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(decode_png_data_uri("QUJD").value().size(), 3u);  // bare Base64
    EXPECT_EQ(decode_png_data_uri("data:image/png;base64,").value().size(), 0u);
    EXPECT_EQ(decode_png_data_uri("data:image/jpeg;base64,QUJD").error(), "Failed to decode image: Invalid symbol 58, offset 4.");
    EXPECT_EQ(decode_png_data_uri("DATA:image/png;base64,QUJD").error(), "Failed to decode image: Invalid symbol 58, offset 4.");
}

// Letters, digits, spaces, hyphens and underscores stay, and each other character becomes one
// underscore. That goes by character and not by byte: the no-break space takes two bytes in UTF-8
// but gives a single underscore, as does the lone invalid byte 0xFF.
TEST(FileStem, SanitizeAndTrim) {
    struct Case {
        std::string in;
        std::string sanitized;
        std::string trimmed;
    };
    const std::vector<Case> cases = {
        {"Site A/B: test", "Site A_B_ test", "Site A_B_ test"},
        {"a\\b.c", "a_b_c", "a_b_c"},
        {"\tname\t", "_name_", "_name_"},
        {"  padded  ", "  padded  ", "padded"},
        {"Café Ørsted-2_x", "Café Ørsted-2_x", "Café Ørsted-2_x"},
        {"東京 セッション", "東京 セッション", "東京 セッション"},
        {"สวัสดี", "สวัสดี", "สวัสดี"},  // Thai vowel marks are alphabetic
        {"a\u00a0b\u2003c", "a_b_c", "a_b_c"},  // non-ASCII spaces
        {"line\nbreak", "line_break", "line_break"},
        {"", "", ""},
        {"   ", "   ", ""},
        {"x\xff" "y", "x_y", "x_y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitize_file_stem(c.in), c.sanitized) << c.in;
        // Trimming comes after sanitizing here, so the order shows in the result: tabs around a
        // name have already become underscores and stay, while plain spaces are removed. A name
        // made only of spaces ends up empty.
        EXPECT_EQ(trim_unicode_space(sanitize_file_stem(c.in)), c.trimmed) << c.in;
    }
}

TEST(ReportInputs, SnakeCaseDictionaryWithEveryKey) {
    auto payload = deserialize_report_payload(testsupport::minimal_report_payload());
    ASSERT_TRUE(payload);
    auto inputs = build_report_inputs(*payload);
    ASSERT_EQ(inputs.size(), 34u);
    int nulls = 0;
    // Adding a bool counts the nulls. The twelve optional fields missing from the minimal payload
    // must still have their keys, holding null, so that the dictionary has the same shape for any
    // session.
    for (const auto& [k, v] : inputs.items()) nulls += v.is_null();
    EXPECT_EQ(nulls, 12);
    std::vector<std::string> keys;
    for (const auto& [k, v] : inputs.items()) keys.push_back(k);
    const std::vector<std::string> expected = {
        "labels", "session_name", "date_range", "duration", "location", "generated_date", "report_type_label",
        "cover_verdict", "duration_compact", "prepared_by", "prepared_for", "report_ref", "equipment", "assessment",
        "summary", "obstruction", "diagnostics", "methodology", "gps_summary", "events", "speed_tests",
        "speed_avg_download", "speed_avg_upload", "speed_avg_latency", "ping_regions", "ping_summary", "has_gps",
        "has_speed_tests", "has_ping", "has_chart_latency", "has_chart_drop_rate", "has_chart_power", "has_route_map",
        "has_obstruction_fov"};
    // The expected list is in declaration order and not alphabetical, so the inputs have to keep
    // the order of insertion, which the default json object would not.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(inputs["labels"].size(), 76u);
    EXPECT_EQ(inputs["labels"]["obs_fov_caption"], "Field of view as seen by the dish");
    EXPECT_TRUE(inputs["equipment"]["dish"].is_null());
    EXPECT_TRUE(inputs["equipment"]["power"]["serial"].is_null());
    EXPECT_EQ(inputs["summary"]["capability"], json::array());

    json full = testsupport::full_report_payload();
    // The largest allowed number would turn negative in a signed 32-bit integer, so this shows
    // that the conversion keeps the full range and still yields an integer and not a float.
    full["speedTests"][0]["number"] = 4294967295ull;
    // Characters that a markup language could read as formatting must reach the inputs as plain
    // text, with nothing escaped or removed.
    full["sessionName"] = "# *bold* _x_";
    auto fp = deserialize_report_payload(full);
    ASSERT_TRUE(fp);
    auto fi = build_report_inputs(*fp);
    EXPECT_EQ(fi["speed_tests"][0]["number"], 4294967295ll);
    EXPECT_TRUE(fi["speed_tests"][0]["number"].is_number_integer());
    EXPECT_EQ(fi["session_name"], "# *bold* _x_");
    EXPECT_EQ(fi["obstruction"]["alignment"]["az_delta_class"], "pass");
    EXPECT_EQ(fi["assessment"]["reported_issue"], "Video calls drop in the afternoon.");
    EXPECT_EQ(fi["gps_summary"]["end_position"], "54.4012, 10.2201");
    EXPECT_EQ(fi["equipment"]["dish"]["serial"]["muted"], false);
}

TEST(ReportInputs, PictureFlagsFollowThePicturesPresent) {
    auto payload = deserialize_report_payload(testsupport::full_report_payload()).value();
    // The flags are first set to the opposite of what the images say, so the test fails if
    // set_picture_flags only switches flags on and doesn't overwrite them in both directions.
    payload.hasRouteMap = true;
    payload.hasChartPower = false;
    auto images = deserialize_report_images(json{{"chartPower", ""}, {"routeMap", nullptr}}).value();
    // Has to run before the inputs are built, because they take the flags from the payload. A
    // picture given as text counts as present, and one that is null or absent does not.
    set_picture_flags(payload, images);
    auto inputs = build_report_inputs(payload);
    EXPECT_EQ(inputs["has_chart_power"], true);
    EXPECT_EQ(inputs["has_route_map"], false);
    EXPECT_EQ(inputs["has_chart_latency"], false);
    EXPECT_EQ(inputs["has_obstruction_fov"], false);
}
