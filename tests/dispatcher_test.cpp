#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "shell/command_table.hpp"

using nlohmann::json;
using shell::Args;

namespace {

// Decodes `key` from `payload` with one accessor; answers the value as JSON, or the
// decoding failure text.
using Decoder = std::function<json(const Args&, std::string_view)>;

struct Outcome {
    bool ok;
    json value;
    std::string error;
};

Outcome decode(const Decoder& d, const json& payload, std::string_view key = "v") {
    Args args("cmd_x", payload);
    try {
        return {true, d(args, key), {}};
    } catch (const shell::ArgError& e) {
        return {false, nullptr, e.message};
    }
}

template <class T>
json opt_json(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

const Decoder text = [](const Args& a, std::string_view k) { return json(a.text(k)); };
const Decoder opt_text = [](const Args& a, std::string_view k) { return opt_json(a.opt_text(k)); };
const Decoder integer = [](const Args& a, std::string_view k) { return json(a.integer(k)); };
const Decoder opt_integer = [](const Args& a, std::string_view k) { return opt_json(a.opt_integer(k)); };
const Decoder u32 = [](const Args& a, std::string_view k) { return json(a.u32(k)); };
const Decoder opt_u32 = [](const Args& a, std::string_view k) { return opt_json(a.opt_u32(k)); };
const Decoder u16 = [](const Args& a, std::string_view k) { return json(a.u16(k)); };
const Decoder u64 = [](const Args& a, std::string_view k) { return json(a.u64(k)); };
const Decoder i32 = [](const Args& a, std::string_view k) { return json(a.i32(k)); };
const Decoder number = [](const Args& a, std::string_view k) { return json(a.number(k)); };
const Decoder opt_number = [](const Args& a, std::string_view k) { return opt_json(a.opt_number(k)); };
const Decoder boolean = [](const Args& a, std::string_view k) { return json(a.boolean(k)); };
const Decoder opt_boolean = [](const Args& a, std::string_view k) { return opt_json(a.opt_boolean(k)); };
const Decoder object = [](const Args& a, std::string_view k) { return a.object(k); };

const std::string kPrefix = "invalid args `v` for command `cmd_x`: ";
const std::string kMissing = kPrefix + "command cmd_x missing required key v";

struct Case {
    const char* name;
    const Decoder* decoder;
    const char* payload;  // JSON text of the payload object
    // Expected: the decoded value as JSON text, or (when `error` is set) the start of the
    // failure text.
    const char* value;
    std::string error = {};
};

}  // namespace

TEST(Args, DecodesEachKindWithTheDispatcherTexts) {
    const Case cases[] = {
        {"text", &text, R"({"v":"abc","other":1})", R"("abc")"},
        {"text empty", &text, R"({"v":""})", R"("")"},
        {"text missing", &text, R"({})", nullptr, kMissing},
        {"text null", &text, R"({"v":null})", nullptr, kPrefix + "invalid type: null, expected a string"},
        {"text number", &text, R"({"v":5})", nullptr, kPrefix + "invalid type: integer `5`, expected a string"},
        {"opt_text", &opt_text, R"({"v":"x"})", R"("x")"},
        {"opt_text missing", &opt_text, R"({})", "null"},
        {"opt_text null", &opt_text, R"({"v":null})", "null"},
        {"opt_text bool", &opt_text, R"({"v":true})", nullptr, kPrefix + "invalid type: boolean `true`"},

        {"integer", &integer, R"({"v":-9223372036854775808})", "-9223372036854775808"},
        {"integer max", &integer, R"({"v":9223372036854775807})", "9223372036854775807"},
        {"integer too big", &integer, R"({"v":9223372036854775808})", nullptr, kPrefix + "invalid value: integer"},
        {"integer 1.0", &integer, R"({"v":1.0})", nullptr, kPrefix + "invalid type: floating point `1.0`, expected i64"},
        {"integer 1e3", &integer, R"({"v":1e3})", nullptr, kPrefix + "invalid type: floating point"},
        {"integer string", &integer, R"({"v":"5"})", nullptr, kPrefix + "invalid type: string \"5\", expected i64"},
        {"integer missing", &integer, R"({"x":1})", nullptr, kMissing},
        {"integer null", &integer, R"({"v":null})", nullptr, kPrefix + "invalid type: null"},
        {"opt_integer", &opt_integer, R"({"v":-5})", "-5"},
        {"opt_integer null", &opt_integer, R"({"v":null})", "null"},
        {"opt_integer missing", &opt_integer, R"({})", "null"},
        {"opt_integer float", &opt_integer, R"({"v":2.5})", nullptr, kPrefix + "invalid type: floating point"},

        {"u32 max", &u32, R"({"v":4294967295})", "4294967295"},
        {"u32 zero", &u32, R"({"v":0})", "0"},
        {"u32 over", &u32, R"({"v":4294967296})", nullptr, kPrefix + "invalid value: integer `4294967296`, expected u32"},
        {"u32 negative", &u32, R"({"v":-1})", nullptr, kPrefix + "invalid value: integer `-1`, expected u32"},
        {"u32 missing", &u32, R"({})", nullptr, kMissing},
        {"opt_u32", &opt_u32, R"({"v":7})", "7"},
        {"opt_u32 missing", &opt_u32, R"({})", "null"},
        {"opt_u32 null", &opt_u32, R"({"v":null})", "null"},
        {"opt_u32 2.5", &opt_u32, R"({"v":2.5})", nullptr, kPrefix + "invalid type: floating point `2.5`, expected u32"},
        {"opt_u32 -1", &opt_u32, R"({"v":-1})", nullptr, kPrefix + "invalid value: integer `-1`, expected u32"},

        {"u16 max", &u16, R"({"v":65535})", "65535"},
        {"u16 over", &u16, R"({"v":65536})", nullptr, kPrefix + "invalid value: integer `65536`, expected u16"},
        {"u16 null", &u16, R"({"v":null})", nullptr, kPrefix + "invalid type: null, expected u16"},
        {"u64 max", &u64, R"({"v":18446744073709551615})", "18446744073709551615"},
        {"u64 negative", &u64, R"({"v":-1})", nullptr, kPrefix + "invalid value: integer `-1`, expected u64"},
        {"u64 1.0", &u64, R"({"v":1.0})", nullptr, kPrefix + "invalid type: floating point `1.0`, expected u64"},
        {"u64 beyond", &u64, R"({"v":18446744073709551616})", nullptr, kPrefix + "invalid type: floating point"},
        {"i32 min", &i32, R"({"v":-2147483648})", "-2147483648"},
        {"i32 under", &i32, R"({"v":-2147483649})", nullptr, kPrefix + "invalid value: integer `-2147483649`, expected i32"},
        {"i32 over", &i32, R"({"v":2147483648})", nullptr, kPrefix + "invalid value: integer `2147483648`, expected i32"},
        {"i32 missing", &i32, R"({})", nullptr, kMissing},

        {"number float", &number, R"({"v":2.5})", "2.5"},
        {"number integer", &number, R"({"v":-3})", "-3.0"},
        {"number big", &number, R"({"v":18446744073709551615})", "1.8446744073709552e+19"},
        {"number string", &number, R"({"v":"5"})", nullptr, kPrefix + "invalid type: string \"5\", expected f64"},
        {"number null", &number, R"({"v":null})", nullptr, kPrefix + "invalid type: null, expected f64"},
        {"opt_number", &opt_number, R"({"v":51.5})", "51.5"},
        {"opt_number null", &opt_number, R"({"v":null})", "null"},
        {"opt_number array", &opt_number, R"({"v":[1]})", nullptr, kPrefix + "invalid type: sequence, expected f64"},

        {"boolean", &boolean, R"({"v":false})", "false"},
        {"boolean 1", &boolean, R"({"v":1})", nullptr, kPrefix + "invalid type: integer `1`, expected a boolean"},
        {"boolean string", &boolean, R"({"v":"true"})", nullptr, kPrefix + "invalid type: string \"true\", expected a boolean"},
        {"boolean missing", &boolean, R"({})", nullptr, kMissing},
        {"opt_boolean", &opt_boolean, R"({"v":true})", "true"},
        {"opt_boolean missing", &opt_boolean, R"({})", "null"},
        {"opt_boolean 0", &opt_boolean, R"({"v":0})", nullptr, kPrefix + "invalid type: integer `0`, expected a boolean"},

        {"object", &object, R"({"v":{"b":[1,2],"a":"x"}})", R"({"a":"x","b":[1,2]})"},
        {"object missing", &object, R"({})", nullptr, kMissing},
        {"object null", &object, R"({"v":null})", nullptr, kPrefix + "invalid type: null"},

        // A payload that is not an object has no keys.
        {"array payload", &text, R"([1,2])", nullptr, kMissing},
        {"array payload optional", &opt_text, R"([1,2])", "null"},
    };
    for (const auto& c : cases) {
        auto out = decode(*c.decoder, json::parse(c.payload));
        if (c.error.empty()) {
            ASSERT_TRUE(out.ok) << c.name << ": " << out.error;
            EXPECT_EQ(out.value.dump(), c.value) << c.name;
        } else {
            ASSERT_FALSE(out.ok) << c.name << " decoded " << out.value.dump();
            EXPECT_TRUE(out.error.starts_with(c.error)) << c.name << ": " << out.error;
        }
    }
}

TEST(Args, BytesPayloadIsRefusedForEveryKind) {
    json bytes = json::binary({1, 2, 3});
    for (const Decoder* d : {&text, &opt_text, &u32, &opt_boolean, &object}) {
        auto out = decode(*d, bytes, "sessionId");
        ASSERT_FALSE(out.ok);
        EXPECT_EQ(out.error,
                  "invalid args `sessionId` for command `cmd_x`: command cmd_x expected a value for key "
                  "sessionId but the IPC call used a bytes payload");
    }
}
