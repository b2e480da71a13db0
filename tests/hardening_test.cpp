// Hostile input below the page: JSON nesting, argument sizes, secrets in firmware answers,
// the data directory's place and modes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/column_frame.hpp"
#include "base/command_table.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "device/secret_fields.hpp"
#include "device/firmware.hpp"
#include "platform/paths.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;

std::string nested(int levels, char open = '[', char close = ']') {
    return std::string(std::size_t(levels), open) + std::string(std::size_t(levels), close);
}

unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string text;
        bool too_deep;
    };
    const Case cases[] = {
        {nested(128), false},
        {nested(129), true},
        {nested(64, '{', '}').replace(64, 0, "\"k\":1"), false},
        {"[" + nested(50000) + "]", true},
        // Brackets inside strings, also after an escaped quote, are text.
        {"[\"" + nested(500) + "\"]", false},
        {"[\"\\\"" + nested(500) + "\"]", false},
        {"{\"a\":[1,2,{\"b\":[]}]}", false},
        // Not JSON at all, but deep all the same.
        {std::string(200, '{'), true},
    };
    for (const auto& c : cases) EXPECT_EQ(base::json_too_deep(c.text), c.too_deep) << c.text.substr(0, 40);

    EXPECT_TRUE(base::parse_json(nested(50000)).is_discarded());
    EXPECT_EQ(base::parse_json(nested(3)), json::parse("[[[]]]"));
    auto refused = base::parse_json_checked(nested(200));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), base::kJsonTooDeep);
    EXPECT_FALSE(base::parse_json_checked("{nope"));
}

std::string arg_error(const std::string& command, const json& payload, const std::string& key, bool optional) {
    base::Args args(command, payload);
    try {
        if (optional)
            (void)args.opt_text(key);
        else
            (void)args.text(key);
    } catch (const base::ArgError& e) {
        return e.message;
    }
    return "";
}

// The bridge's form of a string answer: the text itself exactly when it is valid UTF-8 (the
// value its JSON text reads as), else the JSON text.
void expect_page_answer(const std::string& t) {
    const nlohmann::json v(t);
    const base::PageAnswer page = base::page_answer(v);
    const std::string json_text = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    EXPECT_EQ(page.as_is, base::utf8_lossy(t) == t) << json_text;
    EXPECT_EQ(page.text, page.as_is ? nlohmann::json::parse(json_text).get<std::string>() : json_text) << json_text;
}

// Answers are written by the one-pass escaper when they are strings: byte for byte what the
// JSON library writes, for every kind of character and for ill-formed UTF-8.
TEST(AnswerText, StringAnswersAreWrittenAsTheLibraryWritesThem) {
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
    const std::string texts[] = {
        "",
        "[]",
        R"([{"id":1,"deviceId":"dish","sessionId":null,"download":12.5}])",
        "back\\slash \"quoted\" /slash/ \x7f del",
        controls,
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xb0 end",
        "cut \xe2\x82",              // truncated sequence
        "lone \x80 continuation",
        "overlong \xc0\xaf",
        "surrogate \xed\xa0\x80",
        std::string(100000, 'x') + "\"" + std::string(3, '\n'),
    };
    for (const std::string& t : texts) {
        const nlohmann::json v(t);
        EXPECT_EQ(base::answer_json_text(v), v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            << nlohmann::json(t).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        expect_page_answer(t);
    }
    // The text is checked and escaped a word of eight bytes at a time: each kind of byte at
    // each place in a word and across the edge of one, on its own and next to another.
    for (std::size_t at = 0; at < 19; ++at)
        for (const char* piece : {"\"", "\\", "\n", "\x01", "\x1f", "\x7f", "\xc3\xa9", "\xf0\x9f\x9b\xb0", "\xe2\x82",
                                  "\x80", "\"\"", "\xc3\xa9\n"}) {
            std::string t = "abcdefghijklmnopq";
            t.insert(at < t.size() ? at : t.size(), piece);
            const nlohmann::json v(t);
            EXPECT_EQ(base::answer_json_text(v), v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
                << nlohmann::json(t).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
            expect_page_answer(t);
        }
    // Long texts mixing the pieces, so that words with and without escapes meet after
    // stretches that have grown by every amount (the back-to-front pass depends on it).
    const char* pieces[] = {"\"", "\\", "a", "bc", "defghijk", "{\"key\":", "\"id\":12,", "\xc3\xa9", "\n", "\x01"};
    std::uint64_t seed = 12345;
    for (int text = 0; text < 40; ++text) {
        std::string t;
        for (int k = 0; k < 300; ++k) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // Texts 0-19 leave out the control and non-ASCII pieces (the last three).
            t += pieces[(seed >> 33) % (text < 20 ? std::size(pieces) - 3 : std::size(pieces))];
        }
        const nlohmann::json v(t);
        EXPECT_EQ(base::answer_json_text(v), v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            << "text " << text;
    }
    for (const nlohmann::json& v : {nlohmann::json(nullptr), nlohmann::json(3), nlohmann::json(2.0),
                                    nlohmann::json::parse(R"({"b":[1,"\u00e9"],"a":null})"),
                                    nlohmann::json::array({"only"})}) {
        EXPECT_EQ(base::answer_json_text(v), v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        const base::PageAnswer page = base::page_answer(v);
        EXPECT_FALSE(page.as_is) << v.dump();
        EXPECT_EQ(page.text, v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

// A frame of binary columns is read only where its header says, and only when every part
// lies inside its bytes: the page extension builds arrays from what it reads. Each case is
// read from a buffer of exactly its size, so a read past the end is the sanitizer's to see.
TEST(ColumnFrames, MalformedFramesAreRefusedWithoutReadingPastTheirEnd) {
    base::ColumnFrame built;
    built.text() += "{\"columns\":[\"t\",\"v\"],\"t\":";
    built.column({1.0, 2.0, 3.0}, true);
    built.text() += ",\"v\":";
    built.column({0.5, std::numeric_limits<double>::quiet_NaN(), -0.0}, false);
    built.text() += "}";
    const std::string good = std::move(built).finish();
    auto read = [](const std::string& bytes) {
        const std::vector<char> exact(bytes.begin(), bytes.end());
        return base::read_frame(exact.data(), exact.size()).has_value();
    };
    ASSERT_TRUE(read(good));
    EXPECT_EQ(base::frame_json_text(good), R"({"columns":["t","v"],"t":[1,2,3],"v":[0.5,null,-0.0]})");

    auto with = [&good](std::size_t at, auto value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    const std::size_t first = base::kFrameHead, second = base::kFrameHead + base::kFrameEntry;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a frame", "{\"columns\":[]}" + good.substr(16)},
        {"a column count beyond the bytes", with(8, std::uint32_t{0xFFFFFFFF})},
        {"one column fewer than the data", with(8, std::uint32_t{1})},
        {"a reserved field set", with(12, std::uint32_t{1})},
        {"a skeleton beyond the bytes", with(16, std::uint64_t{1} << 62)},
        {"rows whose size overflows", with(second, std::uint64_t{1} << 61)},
        {"more rows than bytes", with(first, std::uint64_t{4})},
        {"an index beyond the skeleton", with(second + 8, std::uint64_t{1} << 40)},
        {"an index text running past the skeleton", with(second + 16, std::uint32_t{0xFFFFFFFF})},
        {"indexes out of order", with(first + 8, std::uint64_t{31})},
        {"bytes after the last column", good + std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(read(c.bytes)) << c.what;
        EXPECT_FALSE(base::frame_json_text(c.bytes)) << c.what;
    }
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(read(good.substr(0, n))) << "cut at " << n;
}

TEST(TextArguments, IdsNamesAndJsonTextsHaveLimits) {
    struct Case {
        std::string key;
        std::string value;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {"sessionId", std::string(256, 's'), ""},
        {"sessionId", std::string(257, 's'), "invalid args `sessionId` for command `c`: too long (257 bytes, at most 256)"},
        {"deviceId", std::string(10 * 1024 * 1024, 'd'), "invalid args `deviceId` for command `c`: too long"},
        {"label", std::string(1024, 'l'), ""},
        {"label", std::string(1025, 'l'), "invalid args `label` for command `c`: too long (1025 bytes, at most 1024)"},
        {"name", std::string(2000, 'n'), "invalid args `name` for command `c`: too long"},
        {"summaryJson", nested(128), ""},
        {"summaryJson", nested(50000), "invalid args `summaryJson` for command `c`: " + std::string(base::kJsonTooDeep)},
        {"metadata", nested(129, '{', '}'), "invalid args `metadata` for command `c`: " + std::string(base::kJsonTooDeep)},
        // A report's Base64 data is long and never nested.
        {"data", std::string(3 * 1024 * 1024, 'A'), ""},
        // Texts that are not JSON may hold brackets.
        {"msg", nested(1000), ""},
    };
    for (const auto& c : cases) {
        for (bool optional : {false, true}) {
            const std::string error = arg_error("c", {{c.key, c.value}}, c.key, optional);
            if (c.error.empty()) {
                EXPECT_EQ(error, "") << c.key;
            } else {
                EXPECT_TRUE(error.starts_with(c.error)) << c.key << ": " << error;
            }
        }
    }
}

TEST(FirmwareSecrets, SecretsAreDroppedByWhatAFieldIsAtAnyDepth) {
    json answer = json::parse(R"({
        "wifiGetConfig": {
            "networks": [
                {"ssid": "home", "authWpa2": {"password": "hunter2", "mode": "AES"},
                 "basicServiceSets": [{"bssid": "aa", "wpaPsk": "k1", "WPA_PASSPHRASE": "k2",
                                       "authRadius": {"servers": [{"address": "10.9.9.9", "sharedSecret": "k4"}]}}]},
                {"ssid": "guest", "adminpassword": "p", "auth": {"sae": {"passphrase": "k3"}}}
            ],
            "clientKey": "k5", "dynamic_keys": [{"key": "k6"}], "apiToken": "k7", "cloudCredentials": ["k8"],
            "auth_onboard_radius": "k9", "publicKey": "PUB", "bootCounts": [{"key": 2, "value": 5}],
            "keyboardLayout": "de", "pskRotationDays": 7, "countryCode": "DE"
        }
    })");
    EXPECT_TRUE(device::drop_secret_fields(answer));
    EXPECT_FALSE(device::drop_secret_fields(answer));
    const std::string text = answer.dump();
    for (const char* secret : {"hunter2", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "10.9.9.9", "\"p\"",
                               "assword", "psk", "Psk", "assphrase", "AES"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    const auto& config = answer["wifiGetConfig"];
    // The credential's member stays, empty: it shows the security type.
    EXPECT_EQ(config["networks"][0]["authWpa2"], json::object());
    EXPECT_EQ(config["networks"][0]["basicServiceSets"][0], json::parse(R"({"bssid":"aa","authRadius":{}})"));
    EXPECT_EQ(config["networks"][1]["ssid"], "guest");
    EXPECT_EQ(config["publicKey"], "PUB");
    EXPECT_EQ(config["bootCounts"], json::parse(R"([{"key":2,"value":5}])"));
    EXPECT_EQ(config["keyboardLayout"], "de");
    EXPECT_EQ(config["countryCode"], "DE");
}

TEST(FirmwareSecrets, FieldNamesSplitIntoWords) {
    const std::pair<const char*, bool> cases[] = {
        {"client_key", true},  {"clientKey", true},     {"dynamic_keys", true}, {"shared_secret", true},
        {"KEY", true},         {"refreshToken", true},  {"credential", true},   {"public_key", false},
        {"publicKeys", false}, {"keyboard", false},     {"monkey_count", false}, {"keyId", false},
        {"ssid", false},       {"key_value_ok", false},
    };
    for (const auto& [name, secret] : cases) EXPECT_EQ(device::secret_field_name(name), secret) << name;
    EXPECT_FALSE(device::secret_field_name("key", true));  // the key of a {key, value} pair
}

TEST(DataDirectory, RelativeXdgDataHomeIsIgnored) {
    testsupport::TempDir home;
    testsupport::isolate_home(home.path());
    EXPECT_EQ(platform::user_data_dir(), home.path() / ".local/share");
    for (const char* relative : {"data", "./data", "../x"}) {
        setenv("XDG_DATA_HOME", relative, 1);
        EXPECT_EQ(platform::user_data_dir(), home.path() / ".local" / "share") << relative;
    }
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(platform::user_data_dir(), home.path() / ".local" / "share");
    const auto absolute = home.path() / "elsewhere";
    setenv("XDG_DATA_HOME", absolute.c_str(), 1);
    EXPECT_EQ(platform::user_data_dir(), absolute);
    testsupport::isolate_home(home.path());
}

TEST(DataDirectory, CreatedPrivateAndExistingFilesTightened) {
    testsupport::TempDir home;
    testsupport::isolate_home(home.path());
    const auto dir = platform::app_data_dir();
    EXPECT_EQ(mode_of(dir), 0700u);

    // Left behind by an older version: everything readable by everyone.
    ::chmod(dir.c_str(), 0755);
    std::filesystem::create_directories(dir / "reports");
    ::chmod((dir / "reports").c_str(), 0755);
    for (const auto& name : {"quilm.db", "quilm.db-wal", "config.json", "reports/r1.pdf"}) {
        std::ofstream(dir / name) << "x";
        ::chmod((dir / name).c_str(), 0644);
    }
    std::ofstream(home.path() / "outside") << "x";
    ::chmod((home.path() / "outside").c_str(), 0644);
    std::filesystem::create_symlink(home.path() / "outside", dir / "link");

    platform::make_private(dir);
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "reports"), 0700u);
    for (const auto& name : {"quilm.db", "quilm.db-wal", "config.json", "reports/r1.pdf"})
        EXPECT_EQ(mode_of(dir / name), 0600u) << name;
    // A link is not followed out of the directory.
    EXPECT_EQ(mode_of(home.path() / "outside"), 0644u);
}

}  // namespace
