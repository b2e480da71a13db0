/*
 * Compares the assets embedded in the program with the interface sources on disk, and checks path
 * lookup, MIME types, stream decoding and icons. Two helpers work out from the source tree which
 * paths the build should have embedded; the round-trip test then looks each one up, compares the
 * full key list and inspects how the compressed streams are shared. The source directory must
 * therefore be present when the tests run, and must match the tree the program was built from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/assets.hpp"
#include "platform/embedded_files.hpp"

namespace fs = std::filesystem;

namespace {

// The translation tables' modules, which the build embeds only as the JSON files it writes
// from them.
bool table_module(const fs::path& rel) {
    const std::string path = rel.generic_string();
    return path == "js/i18n/resources.js" || path.starts_with("js/i18n/locales/");
}

// The files the build embeds: everything under ui/ except the interface's own tooling and the
// table modules.
std::map<std::string, std::string> files_under_ui() {
    std::map<std::string, std::string> files;
    fs::path root = fs::path(QUILM_SOURCE_DIR) / "ui";
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        auto rel = fs::relative(it->path(), root);
        auto first = rel.begin()->string();
        // Hidden entries are left out at any depth. A hidden directory is also not entered, so
        // files with ordinary names inside it do not appear either.
        if (first.starts_with(".") || it->path().filename().string().starts_with(".")) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) {
            // Tooling directories are skipped only directly under the root; a directory named
            // tests further down would still count as embedded.
            if (it.depth() == 0 && (first == "node_modules" || first == "tests" || first == "scripts")) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it.depth() == 0 && (first == "package.json" || first == "package-lock.json")) continue;
        if (table_module(rel)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        // Keys are rooted at ui/ with forward slashes, so ui/js/app.js becomes /js/app.js. Binary
        // mode keeps the bytes exact for the comparison.
        files["/" + rel.generic_string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// Beside the files, the build writes each language's translation table (one module per
// language under js/i18n/locales/) as one JSON file the page reads as data.
std::map<std::string, std::string> table_files() {
    std::map<std::string, std::string> tables;
    for (const auto& entry : fs::directory_iterator(fs::path(QUILM_SOURCE_DIR) / "ui/js/i18n/locales")) {
        if (entry.is_regular_file() && entry.path().extension() == ".js") {
            const std::string code = entry.path().stem().string();
            // The module's file name without its extension is the language code: en.js stands for
            // /i18n/en.json.
            tables["/i18n/" + code + ".json"] = code;
        }
    }
    return tables;
}

}  // namespace

TEST(Assets, EveryInterfaceFileRoundTripsByteExact) {
    auto files = files_under_ui();
    ASSERT_TRUE(files.contains("/index.html"));
    ASSERT_TRUE(files.contains("/glance.html"));
    const auto tables = table_files();
    ASSERT_TRUE(tables.contains("/i18n/en.json"));
    ASSERT_TRUE(tables.contains("/i18n/ja.json"));
    // A sorted set, so the later comparison with the embedded key list also checks its order and
    // catches extra or repeated keys.
    std::set<std::string> expected_keys;
    for (const auto& [key, bytes] : files) {
        expected_keys.insert(key);
        auto got = platform::find_asset(key);
        ASSERT_TRUE(got.has_value()) << key;
        // Comparing inside EXPECT_TRUE makes a mismatch report the two sizes instead of printing
        // whole file contents.
        EXPECT_TRUE(*got == bytes) << key << ": " << got->size() << " bytes, expected " << bytes.size();
    }
    for (const auto& [key, code] : tables) {
        expected_keys.insert(key);
        auto got = platform::find_asset(key);
        ASSERT_TRUE(got.has_value()) << key;
        // Parsing without exceptions turns broken JSON into a discarded value, which is not an
        // object and so fails the next check instead of throwing.
        const auto table = nlohmann::json::parse(*got, nullptr, false);
        EXPECT_TRUE(table.is_object() && table.contains("glance") && table["glance"]["quit"].is_string()) << key;
        // No source file holds these bytes, so the embedded ones are recorded; the stream check
        // below needs contents for every key.
        files[key] = *got;
    }
    std::vector<std::string> keys;
    for (auto k : platform::asset_paths()) keys.emplace_back(k);
    EXPECT_EQ(keys, std::vector<std::string>(expected_keys.begin(), expected_keys.end()))
        << "the table holds exactly the files and the translation tables, sorted";

    // Equal contents are stored once; different contents never share a stream.
    std::map<std::string, const unsigned char*> stream_of_content;
    for (const auto& entry : platform::generated::ui_files()) {
        const auto& bytes = files[std::string(entry.key)];
        // emplace keeps the first stream seen for a content, so a later entry with equal bytes
        // must point to that same stream.
        auto [it, fresh] = stream_of_content.emplace(bytes, entry.data);
        EXPECT_EQ(it->second, entry.data) << entry.key;
    }
    std::set<const unsigned char*> streams;
    for (const auto& [content, data] : stream_of_content) streams.insert(data);
    // Two contents sharing one stream would make the set smaller than the map: three contents over
    // two streams give 2 against 3.
    EXPECT_EQ(streams.size(), stream_of_content.size());
}

// Lookup is an exact match: a missing leading slash, a doubled or trailing slash, dot segments and
// different case all miss, because paths are not normalized first.
TEST(Assets, UnknownAndWrongCasePathsAreNotFound) {
    for (const char* path : {"/nope", "", "/", "index.html", "/INDEX.HTML", "/Index.html", "/index.html/",
                             "/index.htm", "//index.html", "/./index.html", "/js/../index.html"}) {
        EXPECT_FALSE(platform::find_asset(path).has_value()) << path;
    }
    for (auto key : platform::asset_paths()) {
        std::string upper(key);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        // A key without lowercase letters equals its uppercase form and would rightly be found, so
        // it is left out.
        if (upper != key) {
            EXPECT_FALSE(platform::find_asset(upper).has_value()) << upper;
        }
    }
}

// The type follows the last extension of the final path part, in either case: .JPG counts as JPEG,
// a dot in a directory name is ignored, and .tar.gz is judged by gz alone. Unknown or absent
// extensions give the generic binary type.
TEST(Assets, MimeTypesByExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/js/app.js", "text/javascript"},
        {"/js/mod.mjs", "text/javascript"},
        {"/css/index.css", "text/css"},
        {"/data/gateways.json", "application/json"},
        {"/img/weather/01d.png", "image/png"},
        {"/a/b.JPG", "image/jpeg"},
        {"/js/vendor/cesium/Assets/Textures/SkyBox/tycho2t3_80_mx.jpg", "image/jpeg"},
        {"/img/logo.svg", "image/svg+xml"},
        {"/css/JetBrainsMono-Regular.woff2", "font/woff2"},
        {"/data/starlink.tle", "text/plain"},
        {"/README", "application/octet-stream"},
        {"/dir.js/file", "application/octet-stream"},
        {"/archive.tar.gz", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(platform::mime_type_for(path), type) << path;
}

TEST(Assets, BrokenStreamsAreRefused) {
    auto page = platform::find_asset("/index.html");
    ASSERT_TRUE(page);
    const auto& entry = *std::find_if(platform::generated::ui_files().begin(), platform::generated::ui_files().end(),
                                      [](const auto& e) { return e.key == "/index.html"; });
    std::string stream(reinterpret_cast<const char*>(entry.data), entry.size);
    // The intact stream must decode first, which shows that the refusals below come from the
    // damage and not from the way the stream was read.
    EXPECT_EQ(platform::brotli_decode(stream), page);
    EXPECT_FALSE(platform::brotli_decode(stream.substr(0, stream.size() / 2))) << "truncated";
    // A complete stream followed by one extra byte must fail as well, so the decoder has to check
    // that all its input was used.
    EXPECT_FALSE(platform::brotli_decode(stream + "x")) << "trailing bytes";
    EXPECT_FALSE(platform::brotli_decode("\xff\xff\xff\xff not brotli")) << "garbage";
}

TEST(Assets, IconsAreEmbedded) {
    auto rgba = platform::find_icon("32x32.rgba");
    ASSERT_TRUE(rgba);
    // Raw pixels have no header, so the size is exactly width times height times four channels.
    EXPECT_EQ(rgba->size(), 32u * 32u * 4u);
    for (const char* png : {"32x32.png", "128x128.png", "128x128@2x.png"}) {
        auto bytes = platform::find_icon(png);
        ASSERT_TRUE(bytes) << png;
        // The first eight bytes of every PNG file are this fixed signature; the check shows the
        // file type without decoding the image.
        EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << png;
    }
    EXPECT_FALSE(platform::find_icon("missing.png"));
}
