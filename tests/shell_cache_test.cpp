/*
 * Checks the on-disk caches for ping targets and router histories, and the saving of downloads,
 * against real files under a temporary home. The tests share that home, so files left by one are
 * visible to the next, and some tests clear or overwrite what they rely on first. Saves go through
 * a temporary file beside the target, which is why the tests look for, or block, a ".tmp" name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "shell/cache.hpp"
#include "support/test_support.hpp"

namespace {

// The directories are resolved once per process, so one home serves the whole suite.
class ShellCache : public ::testing::Test {
protected:
    // The home has to be redirected before the first call that resolves a cache directory, since a
    // later change would have no effect.
    static void SetUpTestSuite() {
        home = new testsupport::TempDir;
        testsupport::isolate_home(home->path());
    }
    static void TearDownTestSuite() {
        delete home;
        home = nullptr;
    }
    static std::filesystem::path data_dir() { return *shell::cache_dir(); }
    static testsupport::TempDir* home;
};
testsupport::TempDir* ShellCache::home = nullptr;

}  // namespace

TEST_F(ShellCache, PingTargetsRoundTripByteForByte) {
    // Another test may have left this file in the shared home.
    std::filesystem::remove(data_dir() / "ping-targets.json");
    auto missing = shell::load_ping_targets();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Ping targets cache not found");

    // The line break and the two-byte "é" after the closing brace show that the text is stored as
    // given and is not parsed or reformatted.
    const std::string text = "{\"timestamp\":1,\"targets\":[{\"key\":\"k\",\"address\":\"1.1.1.1\"}]}\n\xC3\xA9";
    ASSERT_TRUE(shell::save_ping_targets(text));
    EXPECT_EQ(*shell::load_ping_targets(), text);
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "ping-targets.tmp"));
}

TEST_F(ShellCache, RouterHistoryIdsAreChecked) {
    // A router without a file reads as an empty list, whereas missing ping targets are an error.
    EXPECT_EQ(*shell::load_router_history("router-never"), "[]");
    for (const char* bad : {"", "a/b", "a\\b", "..", "x..y"}) {
        auto saved = shell::save_router_history(bad, "[1]");
        ASSERT_FALSE(saved) << bad;
        EXPECT_EQ(saved.error(), "Invalid router_id");
        auto loaded = shell::load_router_history(bad);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), "Invalid router_id");
    }
    // Holds only while no earlier test has saved a router history; loading an unknown one above
    // does not create the directory either.
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "router-history")) << "refused before the directory is made";
    ASSERT_TRUE(shell::save_router_history("Router-01abc", "[{\"t\":1}]"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "router-history" / "Router-01abc.json"));
    EXPECT_EQ(*shell::load_router_history("Router-01abc"), "[{\"t\":1}]");
}

TEST_F(ShellCache, FilesThatAreNotUtf8AreRefused) {
    // A NUL would make a file that never reads back: refused, and the file kept as it was.
    ASSERT_TRUE(shell::save_ping_targets("placeholder"));
    // The length is given because the constructor would otherwise stop at the NUL: 14 characters
    // of JSON, the NUL and the "x" make 16.
    const std::string with_nul("{\"targets\":[]}\0x", 16);
    // Both saves run while the list is built, before the first check in the body.
    for (auto saved : {shell::save_ping_targets(with_nul), shell::save_router_history("r1", with_nul)}) {
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().find("the text holds a NUL character"), std::string::npos) << saved.error();
    }
    EXPECT_EQ(*shell::load_ping_targets(), "placeholder");
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "router-history" / "r1.json"));

    // The ping target cache is a shortcut: one that cannot be read (written by another tool or
    // an older version) reads as empty, with a line in the log, rather than failing.
    for (const std::string& bytes : {std::string("\xFF\xFE"), with_nul}) {
        // Written straight to disk, because the save function would refuse these bytes.
        std::ofstream(data_dir() / "ping-targets.json", std::ios::binary | std::ios::trunc) << bytes;
        testing::internal::CaptureStderr();
        auto targets = shell::load_ping_targets();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(targets) << targets.error();
        EXPECT_EQ(*targets, "");
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(log.rfind("[Cache] Ping targets cache read as empty: Failed to read cache file: ", 0), 0u) << log;
    }

    ASSERT_TRUE(shell::save_router_history("r1", "[]"));
    // 0xC3 opens a two-byte UTF-8 sequence that never ends. Unlike the ping targets, a history
    // that cannot be read is reported as an error and not as empty.
    std::ofstream(data_dir() / "router-history" / "r1.json", std::ios::binary) << "\xC3";
    auto history = shell::load_router_history("r1");
    ASSERT_FALSE(history);
    EXPECT_EQ(history.error().rfind("Failed to read router history: ", 0), 0u) << history.error();
}

TEST_F(ShellCache, FailedSaveKeepsThePreviousFile) {
    ASSERT_TRUE(shell::save_router_history("keep", "[\"old\"]"));
    // A directory where the temporary file must go makes the write fail before the rename.
    std::filesystem::create_directory(data_dir() / "router-history" / "keep.tmp");
    // The new text never reaches the real file, so the old history still loads below.
    EXPECT_FALSE(shell::save_router_history("keep", "[\"new\"]"));
    EXPECT_EQ(*shell::load_router_history("keep"), "[\"old\"]");
    std::filesystem::remove(data_dir() / "router-history" / "keep.tmp");
}

TEST_F(ShellCache, DownloadsKeepEarlierFilesAndRefusePaths) {
    const auto first = shell::save_download("list.csv", "a");
    ASSERT_TRUE(first) << first.error();
    const auto second = shell::save_download("list.csv", "b");
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(std::filesystem::path(*first).filename(), "list.csv");
    // The number goes before the extension, and the first file keeps its content.
    EXPECT_EQ(std::filesystem::path(*second).filename(), "list (1).csv");
    EXPECT_EQ(std::filesystem::path(*first).parent_path(), std::filesystem::path(*second).parent_path());
    std::ifstream in(*first);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a");
    // Path separators, an empty name and a leading dot are each refused.
    for (const char* bad : {"../list.csv", "a/b.csv", "", ".hidden"}) EXPECT_FALSE(shell::save_download(bad, "x")) << bad;

    // Binary content arrives as Base64 and is written byte for byte; text that is not Base64
    // writes nothing.
    const auto book = shell::save_download_base64("book.xlsx", "UEsDBAD/");
    ASSERT_TRUE(book) << book.error();
    std::ifstream bin(*book, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    // "UEsDBAD/" is eight characters and decodes to six bytes. The explicit length keeps the zero
    // byte in the expected string, and that byte with 0xFF shows that nothing is handled as text.
    EXPECT_EQ(bytes, std::string("PK\x03\x04\x00\xff", 6));
    const auto bad = shell::save_download_base64("bad.xlsx", "not base64!");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("Failed to write download: ", 0), 0u) << bad.error();
    // Decoding fails before the target is created, so no empty file is left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(*first).parent_path() / "bad.xlsx"));
}
