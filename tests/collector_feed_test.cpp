/*
 * Checks how device answers become figures: number and tray texts, history samples, state words,
 * router metrics, speed test status and the JSON payloads sent on. Small tables pin down the
 * lenient JSON readers, which accept camelCase and snake_case names. The larger tests build
 * protobuf messages from JSON, read them once through their full JSON text and once through picked
 * members, and require equal results. For that, helpers rebuild the device schemas with snake_case
 * JSON names and flatten all readings into one comparable string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <vector>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/util/json_util.h>

#include "base/json_text.hpp"
#include "collector/events.hpp"
#include "collector/glance_feed.hpp"
#include "collector/history.hpp"
#include "collector/json_read.hpp"
#include "collector/poll_parts.hpp"
#include "device/proto_json.hpp"
#include "device/schemas.hpp"

using namespace collector;
using nlohmann::json;

// Small values get one decimal and larger ones none. 9.95 already gives "10", so the text does not
// widen to "10.0". The exact tie 7.25 goes to the even digit, 7.2. Negative, NaN and infinite
// input all read "0.0".
TEST(StatusNumber, FormatsAndPads) {
    struct {
        double v;
        const char* text;
    } cases[] = {{9.94, "9.9"},  {9.95, "10"}, {0.04, "0.0"}, {-3, "0.0"},
                 {std::nan(""), "0.0"}, {250.6, "251"}, {7.25, "7.2"}, {1234.4, "1234"},
                 {std::numeric_limits<double>::infinity(), "0.0"}};
    for (const auto& c : cases) EXPECT_EQ(format_status_number(c.v), c.text) << c.v;

    // A figure space is as wide as a digit and a punctuation space as wide as a point. Padding
    // brings each text to the width of three digits and a point: "5.2" lacks one digit, "12" lacks
    // a digit and the point. "1234" is already too wide and still gets the point's space.
    const std::string fig = "\u2007", punct = "\u2008";
    EXPECT_EQ(pad_with_figure_spaces("5.2"), fig + "5.2");
    EXPECT_EQ(pad_with_figure_spaces("0.0"), fig + "0.0");
    EXPECT_EQ(pad_with_figure_spaces("12"), punct + fig + "12");
    EXPECT_EQ(pad_with_figure_spaces("123"), punct + "123");
    EXPECT_EQ(pad_with_figure_spaces("1234"), punct + "1234");
    EXPECT_EQ(pad_with_figure_spaces(""), punct + fig + fig + fig);
}

TEST(TrayTexts, TitleAndTooltip) {
    // The arguments are download, upload and latency. 9.96 rounds to "10" and is then padded with
    // a punctuation and a figure space; the tooltip uses the same numbers without padding.
    auto t = compose_tray_texts(123.4, 9.96, 34.6);
    EXPECT_EQ(*t.title, "35ms \u2193\u2008123 \u2191\u2008\u200710");
    EXPECT_EQ(*t.tooltip, "Download 123 Mbps. Upload 10 Mbps. Latency 35 ms.");
    // Latency 0 means no reading: the title shows "--" and the tooltip leaves the sentence out.
    // NaN is treated the same way in the tooltip.
    auto no_latency = compose_tray_texts(5.2, 0.0, 0.0);
    EXPECT_EQ(*no_latency.title, "-- \u2193\u20075.2 \u2191\u20070.0");
    EXPECT_EQ(*no_latency.tooltip, "Download 5.2 Mbps. Upload 0.0 Mbps.");
    EXPECT_EQ(*compose_tray_texts(1, 1, std::nan("")).tooltip, "Download 1.0 Mbps. Upload 1.0 Mbps.");
}

TEST(TrayTexts, TitleHandedOverOnlyWhenItChanges) {
    // This state is shared by the process, which is why the test empties both text slots at its
    // end.
    auto& g = collector::glance_state();
    std::mutex m;
    std::vector<std::optional<std::string>> applied;
    base::AppHandle h;
    // Runs the posted work at once, so `applied` can be checked right after each update call.
    h.post_to_main = [](std::function<void()> f) {
        f();
        return true;
    };
    h.apply_tray_title = [&](const std::optional<std::string>& t) {
        std::lock_guard lock(m);
        applied.push_back(t);
    };
    g.tray_texts.set({"A", "tip 1"});
    update_tray_status_text(h);
    g.tray_texts.set({"A", "tip 2"});  // same title: nothing handed over
    update_tray_status_text(h);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], "A");
    // The applied texts still hold the old tooltip, because a new tooltip alone does not trigger a
    // hand-over.
    EXPECT_EQ(g.applied_tray_texts.get().tooltip, "tip 1");

    // Switching the title off is handed over as an empty optional, once; the second update finds
    // it already cleared. Switching it on again brings back "A", although the composed texts did
    // not change.
    g.tray_title_enabled.store(false);  // switch off: one clear
    update_tray_status_text(h);
    update_tray_status_text(h);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_FALSE(applied[1].has_value());
    g.tray_title_enabled.store(true);
    update_tray_status_text(h);
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[2], "A");

    std::string long_tip;
    for (int i = 0; i < 200; ++i) long_tip += "\u00e9";  // two bytes each
    // The title has to change as well, or the long tooltip would not be applied at all.
    g.tray_texts.set({"B", long_tip});
    update_tray_status_text(h);
    // The tip has 400 bytes and is cut to 254, which is 127 whole two-byte characters, so no
    // character is split.
    EXPECT_EQ(g.applied_tray_texts.get().tooltip->size(), 254u);
    g.tray_texts.set({});
    g.applied_tray_texts.set({});
}

TEST(GlanceSample, PayloadWithAndWithoutState) {
    collector::GlancePoint p{5, true, 1.5, 0.5, 20.0, 0.0, {}, {}};
    auto [name, text] = glance_sample_payload(p, std::string("ONLINE"));
    EXPECT_EQ(name, "glance:sample");
    // Compared as text, so key order and the form "20.0" are part of what is checked. Absent
    // obstruction and power are written as null instead of being left out.
    EXPECT_EQ(text,
              R"({"point":{"t":5,"online":true,"download":1.5,"upload":0.5,"latency":20.0,"dropRate":0.0,"obstruction":null,"power":null},"state":"ONLINE"})");
    EXPECT_TRUE(json::parse(glance_sample_payload(p, std::nullopt).second)["state"].is_null());
}

TEST(DishAnswers, ReadNumberEitherAndArrays) {
    auto o = json::parse(R"({"popPingLatencyMs":"n/a","pop_ping_latency_ms":31.5,"n":7})");
    // The camelCase member is present but is no number, so the reader goes on to the second name.
    EXPECT_EQ(read_number_either(o, "popPingLatencyMs", "pop_ping_latency_ms"), 31.5);
    EXPECT_EQ(read_number_either(o, "n", "x"), 7.0);
    EXPECT_FALSE(read_number_either(o, "a", "b").has_value());
    // Entries that are not numbers become 0 instead of being dropped, so later values keep their
    // positions.
    EXPECT_EQ(json_array_to_doubles(json::parse(R"([1, null, "x", 2.5, {}])")),
              (std::vector<double>{1, 0, 0, 2.5, 0}));
    // A text with a plus sign counts as an unsigned number. A JSON real does not, even when its
    // value is whole, as 2.0 shows.
    EXPECT_EQ(read_unsigned_loose(json("+12")), 12u);
    EXPECT_FALSE(read_unsigned_loose(json("1.5")).has_value());
    EXPECT_FALSE(read_unsigned_loose(json(-1)).has_value());
    EXPECT_FALSE(read_unsigned_loose(json(2.0)).has_value());
}

TEST(DishHistory, RingOrderUnitsAndShortSeries) {
    const std::int64_t now = 1'000'000;
    auto h = json::parse(R"({"dishGetHistory":{"current":7,
        "downlinkThroughputBps":[1000000, null, 3000000],
        "uplinkThroughputBps":[1, 2],
        "popPingLatencyMs":[10, 20, 30],
        "popPingDropRate":[0, 0.05, 1],
        "powerIn":[40, 41, 42]}})");
    auto s = parse_dish_history(h, now);
    // 7 mod 3 is 1, so the oldest entry is at position 1 and the newest at position 0.
    ASSERT_EQ(s.size(), 3u);
    // current 7 over 3 entries: positions 1, 2, 0
    EXPECT_EQ(s[0].timestamp, now - 2000);
    EXPECT_EQ(s[2].timestamp, now);
    // The null at position 1 reads as 0. Throughput is turned from bits per second into Mbps, so
    // 3000000 becomes 3.0.
    EXPECT_EQ(s[0].download, 0.0);
    EXPECT_EQ(s[1].download, 3.0);
    EXPECT_EQ(s[2].download, 1.0);
    EXPECT_EQ(s[0].latency, 20.0);
    // Drop rates come as fractions and are kept as percent: 0.05 becomes 5.
    EXPECT_EQ(s[0].drop_rate, 5.0);
    EXPECT_EQ(s[2].power, 40.0);
    // The uplink series has two entries against three downlink ones, so it is left out for every
    // sample instead of being matched to wrong times.
    for (const auto& x : s) EXPECT_FALSE(x.upload.has_value());

    auto snake = json::parse(R"({"dish_get_history":{"downlink_throughput_bps":[2000000,4000000],
        "pop_ping_latency_ms":[5,6]}})");
    auto t = parse_dish_history(snake, now);
    ASSERT_EQ(t.size(), 2u);  // "current" missing: positions in order
    EXPECT_EQ(t[0].download, 2.0);
    EXPECT_EQ(t[1].latency, 6.0);
    EXPECT_FALSE(t[0].power.has_value());

    // the first key present decides even when it is not an array
    auto shadowed = json::parse(R"({"dishGetHistory":{"downlinkThroughputBps":"x",
        "downlink_throughput_bps":[1]}})");
    EXPECT_TRUE(parse_dish_history(shadowed, now).empty());
    EXPECT_TRUE(parse_dish_history(json::parse(R"({"other":{}})"), now).empty());
}

TEST(DishAnswers, StateWordTable) {
    struct Case {
        const char* payload;
        const char* word;
    } cases[] = {
        {R"({})", "ONLINE"},
        {R"({"softwareUpdateState":"REBOOTING","disablementCode":"NO_ACTIVE_ACCOUNT"})", "REBOOTING"},
        {R"({"softwareUpdateStats":{"software_update_state":"REBOOTING"}})", "REBOOTING"},
        // The direct member decides when present, even when it says something else.
        {R"({"softwareUpdateState":"IDLE","softwareUpdateStats":{"softwareUpdateState":"REBOOTING"}})", "ONLINE"},
        {R"({"disablement_code":"NO_ACTIVE_ACCOUNT"})", "DISABLED"},
        {R"({"disablementCode":"OKAY","obstructionStats":{"currentlyObstructed":true}})", "OBSTRUCTED"},
        {R"({"obstruction_stats":{"currently_obstructed":false}})", "ONLINE"},
        {R"({"disablementCode":7,"obstructionStats":{"currentlyObstructed":"yes"}})", "ONLINE"},
    };
    // A reboot outranks a disablement code, and "OKAY" does not count as disabled. Values of the
    // wrong type, such as the code 7 or the text "yes", are ignored, which leaves "ONLINE".
    for (const auto& c : cases) EXPECT_EQ(dish_state_word(json::parse(c.payload)), c.word) << c.payload;
}

TEST(DishAnswers, StatusFiguresPowerIndexAndLocation) {
    auto f = read_status_figures(json::parse(R"({"downlink_throughput_bps":2500000,"uplinkThroughputBps":"x",
        "popPingDropRate":0.5,"gpsStats":{"gpsSats":12.0},"obstructionStats":{"fractionObstructed":0.05},
        "deviceInfo":{"id":"ut-1","software_version":"v9"}})"));
    // Missing or unusable throughput and latency read as 0, while satellites and obstruction stay
    // empty, so a caller can tell no reading from a real zero there.
    EXPECT_EQ(f.download, 2.5);
    EXPECT_EQ(f.upload, 0.0);
    EXPECT_EQ(f.latency, 0.0);
    EXPECT_EQ(f.drop_rate, 50.0);
    EXPECT_FALSE(f.satellites.has_value());  // a real number is not a count
    EXPECT_DOUBLE_EQ(*f.obstruction, 5.0);
    EXPECT_EQ(f.device_id, "ut-1");
    EXPECT_EQ(f.firmware, "v9");
    EXPECT_FALSE(read_status_figures(json::parse("{}")).obstruction.has_value());

    json power = json::array();
    // Each value is its position plus one, so the result shows which entry was picked.
    for (int i = 0; i < 900; ++i) power.push_back(i + 1);
    struct Case {
        json current;
        std::optional<double> power;
    } cases[] = {{1, 1.0}, {0, 900.0}, {json(), 900.0}, {"+2", 2.0}, {-3, 900.0}, {2.0, 900.0}, {901, 1.0}, {"x", 900.0}};
    for (const auto& c : cases) {
        json h = {{"powerIn", power}};
        if (!c.current.is_null()) h["current"] = c.current;
        EXPECT_EQ(current_power(h), c.power) << c.current.dump();
    }
    // The picked entry is 0, which counts as no power reading; the 5 beside it is not used
    // instead.
    EXPECT_FALSE(current_power(json::parse(R"({"powerIn":[0, 5], "current":1})")).has_value());

    // Coordinates may sit in an `lla` object under short names or directly in the payload under
    // long ones. A missing altitude stays empty.
    auto fix = read_location(json::parse(R"({"dishGetLocation":{"lla":{"lat":51.5,"lon":-0.1}}})"));
    EXPECT_EQ(fix.lat, 51.5);
    EXPECT_EQ(fix.lon, -0.1);
    EXPECT_FALSE(fix.alt.has_value());
    auto flat = read_location(json::parse(R"({"get_location":{"latitude":1.5,"longitude":2.5,"altitude":3}})"));
    EXPECT_EQ(flat.lat, 1.5);
    EXPECT_EQ(flat.alt, 3.0);
}

namespace {

// A device schema with every JSON name the field's own name, as a device's schema may give them.
std::unique_ptr<device::DeviceSchema> snake_case_schema(std::string_view blob) {
    google::protobuf::FileDescriptorSet set;
    EXPECT_TRUE(set.ParseFromArray(blob.data(), static_cast<int>(blob.size())));
    // Held in a std::function so that the lambda can call itself for nested message types.
    std::function<void(google::protobuf::DescriptorProto&)> rename = [&](google::protobuf::DescriptorProto& m) {
        for (auto& f : *m.mutable_field()) f.set_json_name(f.name());
        for (auto& n : *m.mutable_nested_type()) rename(n);
    };
    for (auto& file : *set.mutable_file())
        for (auto& m : *file.mutable_message_type()) rename(m);
    auto built = device::build_schema(set.SerializeAsString());
    EXPECT_TRUE(built.has_value()) << built.error();
    return std::move(*built);
}

// Built on the first call and kept static, so the returned reference stays valid for the whole
// run.
const device::DeviceSchema& snake_case_dish_schema() {
    static const auto schema = snake_case_schema(device::dish_protoset());
    return *schema;
}

// "-" marks a missing reading and so keeps it apart from a real 0.
std::string text_of(const std::optional<double>& v) { return v ? number_text(*v) : "-"; }

// Everything the poll reads from a status, history and location answer.
std::string readings(const json& status, const json& history, const json& location) {
    // Gives a discarded document a text of its own, so it cannot pass for an answer whose figures
    // are all at their defaults.
    if (status.is_discarded() || history.is_discarded() || location.is_discarded()) return "discarded";
    const json& sp = payload_of(status, "dishGetStatus", "dish_get_status");
    StatusFigures f = read_status_figures(sp);
    LocationFix fix = read_location(location);
    // The order is download, upload, latency, drop rate, satellites, obstruction, device id,
    // firmware, state, power, latitude, longitude, altitude. The literals looked up in `seen`
    // depend on it.
    return number_text(f.download) + " " + number_text(f.upload) + " " + number_text(f.latency) + " " +
           number_text(f.drop_rate) + " " + (f.satellites ? std::to_string(*f.satellites) : "-") + " " +
           text_of(f.obstruction) + " " + f.device_id.value_or("-") + " " + f.firmware.value_or("-") + " " +
           dish_state_word(sp) + " " +
           text_of(current_power(payload_of(history, "dishGetHistory", "dish_get_history"))) + " " +
           text_of(fix.lat) + " " + text_of(fix.lon) + " " + text_of(fix.alt);
}

}  // namespace

// The poll reads its figures from the picked members of an answer instead of its whole text;
// every reading must come out the same, to the bit, for both spellings of the JSON names.
TEST(DishAnswers, PickedMembersReadAsTheWholeText) {
    namespace fs = std::filesystem;
    std::vector<std::string> answers;
    // The status fixture must stay first: the last part of this test takes answers[0] and expects
    // a dish_get_status payload in it.
    for (const auto* name : {"get_status", "get_history", "get_location"}) {
        std::ifstream in(fs::path(QUILM_SOURCE_DIR) / "tests/fixtures/device/dish" / (std::string(name) + ".json"));
        answers.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Floats whose shortest text is an integer, a denormal, the largest float, negative zero,
    // NaN and infinities (written as texts), unknown enum numbers, a huge ring position.
    answers.insert(answers.end(), {
        R"({"dishGetStatus":{"downlinkThroughputBps":0.1,"uplinkThroughputBps":-0.0,"popPingLatencyMs":"NaN",
            "popPingDropRate":"Infinity","obstructionStats":{"currentlyObstructed":true,"fractionObstructed":1e-45},
            "disablementCode":"OKAY","gpsStats":{"gpsSats":4294967295},"deviceInfo":{"id":"ü中"}}})",
        R"({"dishGetStatus":{"downlinkThroughputBps":16777216,"uplinkThroughputBps":3.4028235e38,
            "popPingLatencyMs":123456790,"popPingDropRate":-0.5,"disablementCode":99,"softwareUpdateState":42,
            "obstructionStats":{"fractionObstructed":"-Infinity"}}})",
        R"({"dishGetStatus":{"disablementCode":"NO_ACTIVE_ACCOUNT","softwareUpdateStats":{"softwareUpdateState":"IDLE"}}})",
        R"({"apiVersion":"7"})",
        R"({"dishGetHistory":{"current":"18446744073709551615","powerIn":[1.5,"NaN",0.1,-2]}})",
        R"({"dishGetHistory":{"current":"2","powerIn":[1.5,"NaN",0.1,-2]}})",
        R"({"dishGetHistory":{"current":"4","powerIn":[1.5,"NaN",0.1,-2]}})",
        R"({"dishGetHistory":{"powerIn":[]}})",
        R"({"getLocation":{"lla":{"lat":-0.0,"lon":1e-300,"alt":123456789.125}}})",
        R"({"getLocation":{"sigmaM":5}})",
    });
    // Collects every expected text, so the test can show that the edge values really came through
    // and that it did not just compare empty readings.
    std::set<std::string> seen;
    for (const auto& text : answers) {
        auto camel = device::dish_descriptor_pool().new_message("SpaceX.API.Device.Response");
        ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(text, camel.get()).ok()) << text;
        auto snake = snake_case_dish_schema().new_message("SpaceX.API.Device.Response");
        // Parses the same wire bytes with the renamed schema, so both messages hold equal values
        // and differ only in how their JSON spells the names.
        ASSERT_TRUE(snake->ParseFromString(camel->SerializeAsString()));
        for (const google::protobuf::Message* m : {camel.get(), snake.get()}) {
            auto whole = device::proto_to_json(*m);
            ASSERT_TRUE(whole.has_value());
            json doc = base::parse_json(*whole);
            device::DeviceAnswer answer;
            // The deleter does nothing, because the unique_ptr in the loop still owns the message;
            // a normal shared_ptr would free it twice.
            answer.message = std::shared_ptr<const google::protobuf::Message>(m, [](const auto*) {});
            // The answer is put together by hand, so this flag has to be set from the message. Its
            // text is left empty, which shows that these readings come from the message.
            answer.reads_back = device::json_text_reads_back(*m);
            ASSERT_TRUE(answer.reads_back) << *whole;
            // One document serves all three readers: an answer holds one payload, and the readers
            // of the others report defaults or "-".
            std::string expected = readings(doc, doc, doc);
            EXPECT_EQ(readings(answer_document(answer, status_picks()), answer_document(answer, history_picks()),
                               answer_document(answer, location_picks())),
                      expected)
                << *whole;
            seen.insert(expected);
        }
    }
    // The edges are reached: a float's shortest text read as a double, negative zero read as
    // zero, the fixture's figures.
    EXPECT_TRUE(seen.contains("0 0 0 0 - - - - ONLINE 0.1 - - -"));
    EXPECT_TRUE(seen.contains("0 0 0 0 - - - - ONLINE - 0 1e-300 123456789.125"));
    EXPECT_TRUE(seen.contains("125 9 31.5 0 13 1.25 ut01000000-00000000-00f1ac3e 2026.10.01.mr51000 ONLINE - - - -"));

    // A text that does not read back is read as before: not at all.
    auto bad = device::dish_descriptor_pool().new_message("SpaceX.API.Device.Response");
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(answers[0], bad.get()).ok());
    // The message type exists only at run time, so its fields are reached by name through
    // reflection instead of generated setters.
    const auto* r = bad->GetReflection();
    auto* payload = r->MutableMessage(bad.get(), bad->GetDescriptor()->FindFieldByName("dish_get_status"));
    auto* info = payload->GetReflection()->MutableMessage(payload, payload->GetDescriptor()->FindFieldByName("device_info"));
    // The bytes C0 80 are not valid UTF-8. The hardware version is not among the figures read, yet
    // one such text makes the whole answer unreadable.
    info->GetReflection()->SetString(info, info->GetDescriptor()->FindFieldByName("hardware_version"), "rev\xC0\x80");
    device::DeviceAnswer answer;
    answer.message = std::move(bad);
    answer.text = *device::proto_to_json(*answer.message);
    answer.reads_back = device::json_text_reads_back(*answer.message);
    EXPECT_FALSE(answer.reads_back);
    // The text is filled in here, and the document is discarded all the same: the flag decides.
    EXPECT_TRUE(answer_document(answer, status_picks()).is_discarded());
}

// The router figures read from the picked members' text are those of the whole text.
TEST(RouterAnswers, MetricsFromThePickedMembersAsFromTheWholeText) {
    std::ifstream in(std::filesystem::path(QUILM_SOURCE_DIR) / "tests/fixtures/device/router/get_status.json");
    std::vector<std::string> answers = {
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
        R"({"wifiGetStatus":{"popPingLatencyMs":"NaN","pingLatencyMs":-0.0,"dishPingDropRate":0.1,"pingDropRate":16777217}})",
        R"({"wifiGetStatus":{}})",
        R"({"apiVersion":"3"})"};
    // Kept in a local that lives longer than the loop, since the snake_case messages are created
    // from this schema.
    auto snake_schema = snake_case_schema(device::router_protoset());
    // A row that could not be read becomes "none", which differs from a row whose figures are all
    // "-". Each figure is followed by a space, hence the trailing space in the expected texts.
    auto text_of_row = [](const std::optional<RouterMetricsRow>& r) {
        if (!r) return std::string("none");
        std::string out;
        for (const auto& v : {r->dish_latency, r->pop_latency, r->pop_ipv6_latency, r->internet_latency, r->dish_drop,
                              r->pop_drop, r->pop_ipv6_drop, r->internet_drop})
            out += text_of(v) + " ";
        return out;
    };
    std::set<std::string> seen;
    for (const auto& text : answers) {
        auto camel = device::router_descriptor_pool().new_message("SpaceX.API.Device.Response");
        ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(text, camel.get()).ok()) << text;
        auto snake = snake_schema->new_message("SpaceX.API.Device.Response");
        ASSERT_TRUE(snake->ParseFromString(camel->SerializeAsString()));
        for (const google::protobuf::Message* m : {camel.get(), snake.get()}) {
            device::DeviceAnswer answer;
            answer.message = std::shared_ptr<const google::protobuf::Message>(m, [](const auto*) {});
            answer.text = *device::proto_to_json(*m);
            answer.reads_back = device::json_text_reads_back(*m);
            ASSERT_TRUE(answer.reads_back);
            // The expected row comes from the full text, and the same timestamp 7 is passed to
            // both readers.
            std::string expected = text_of_row(read_router_metrics(answer.text, 7));
            EXPECT_EQ(text_of_row(read_router_answer_metrics(answer, 7)), expected) << answer.text;
            seen.insert(expected);
        }
    }
    EXPECT_TRUE(seen.contains("1.5 30.25 0 35.5 0 0 0 0 "));
    // Unset fields are written out and read as 0, NaN reads as missing and -0.0 as 0. 16777217 is
    // 2^24 + 1, which a float cannot hold, so it arrives as 16777216.
    EXPECT_TRUE(seen.contains("0 - 0 0 0.1 0 0 16777216 "));
}

TEST(RouterAnswers, MetricsAndSpeedTestStatus) {
    // Mixes both spellings in one payload. "pingLatencyMs" is no number, so its snake_case twin
    // supplies the 35.
    auto m = read_router_metrics(R"({"wifiGetStatus":{"dishPingLatencyMs":1.5,"pop_ping_drop_rate":0.25,
        "pingLatencyMs":"n/a","ping_latency_ms":35,"deviceInfo":{"popPingLatencyMs":9}},"popPingLatencyMs":8})", 42);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->timestamp, 42);
    EXPECT_EQ(m->dish_latency, 1.5);
    EXPECT_EQ(m->pop_drop, 0.25);
    EXPECT_EQ(m->internet_latency, 35.0);
    EXPECT_FALSE(m->pop_latency.has_value());  // neither nested deeper nor beside the payload
    struct MetricsCase {
        const char* answer;
        std::optional<double> dish_latency;
    } metric_cases[] = {
        {R"({"dishPingLatencyMs":2})", 2.0},  // no payload member: the answer itself
        {R"({"wifi_get_status":{"dish_ping_latency_ms":3}})", 3.0},
        {R"({"wifiGetStatus":[1],"dishPingLatencyMs":2})", std::nullopt},  // the member wins, whatever it is
        {R"({"wifiGetStatus":{"dishPingLatencyMs":[4]},"wifi_get_status":{"dishPingLatencyMs":5}})", std::nullopt},
        {R"([{"dishPingLatencyMs":2}])", std::nullopt},
    };
    // Each of these is valid JSON, so a row comes back even when no figure was found in it. Once a
    // payload member is present, neither the outer object nor the other spelling is tried.
    for (const auto& c : metric_cases) {
        auto r = read_router_metrics(c.answer, 1);
        ASSERT_TRUE(r) << c.answer;
        EXPECT_EQ(r->dish_latency, c.dish_latency) << c.answer;
    }
    // Cut-off or empty text yields no row at all, unlike valid JSON without figures.
    EXPECT_FALSE(read_router_metrics("{\"dishPingLatencyMs\":2", 1));
    EXPECT_FALSE(read_router_metrics("", 1));

    struct Case {
        const char* answer;
        bool running;
        std::optional<std::int64_t> id;
        std::size_t down;
        const char* error;
    } cases[] = {
        {R"({"getSpeedtestStatus":{"status":{"running":true,"id":"-5","down":{"throughputs_mbps":[1,"x",2],"err":"E"}}}})",
         true, -5, 2, "E"},
        {R"({"running":"true","id":"+7","up":{"throughputsMbps":[3]}})", false, 7, 0, ""},
        {R"({"status":{"id":9.5,"down":{"err":3}}})", false, std::nullopt, 0, ""},
        {R"({"status":{"id":"12a"}})", false, std::nullopt, 0, ""},
    };
    // The status is found with or without its wrappers. `running` must be a real boolean, so the
    // text "true" counts as false. An id may be a signed number in text, but 9.5 and "12a" give
    // none. The "x" among the throughputs is dropped, leaving two, and an error that is not text
    // reads as empty.
    for (const auto& c : cases) {
        auto s = read_speed_test_status(json::parse(c.answer));
        EXPECT_EQ(s.running, c.running) << c.answer;
        EXPECT_EQ(s.id, c.id) << c.answer;
        EXPECT_EQ(s.down.size(), c.down) << c.answer;
        EXPECT_EQ(s.error, c.error) << c.answer;
    }
}

TEST(Events, PayloadStringWrittenAsTheJsonLibraryWritesIt) {
    // The control character case passes its length of 19 explicitly, one for each byte. The last
    // case holds bytes that are not UTF-8, which would make a plain dump() throw.
    const std::string cases[] = {"",
                                 R"({"a":"b\\c","n":1})",
                                 std::string("tab\tnl\ncr\rbs\bff\f\x01\x1f\x7f", 19),
                                 "caf\xc3\xa9 \xe2\x86\x93",
                                 "bad \xff\xfe utf8"};
    // The reference call writes without indentation, leaves non-ASCII characters unescaped and
    // puts the replacement character in place of bad bytes. The hand-written literal has to match
    // it byte for byte.
    for (const auto& c : cases)
        EXPECT_EQ(json_string_literal(c), json(c).dump(-1, ' ', false, json::error_handler_t::replace)) << c;
}
