/*
 * Exercises a report store that keeps one PDF per report id beside a JSON index, reports.json. The
 * fixture gives each test its own temporary directory, so no state passes from one test to the
 * next. Tests go through the store's functions and then read the files directly, which pins down
 * the exact bytes and also what remains after a failure. Saving decodes the Base64 data, writes
 * the PDF, parses the metadata and then extends the index, and several expectations depend on that
 * order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "reports/store.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace reports;

namespace {

// Gives an empty string for a missing file as well as for an empty one, so a comparison with
// expected text also proves that the file exists.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content. The temporary stream is flushed and closed at the end of the
// statement, so the next line can read the file.
void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// "%PDF-1.4" in Base64.
constexpr const char* kPdf = "JVBERi0xLjQ=";

// The paths are built from tmp, so tmp has to stay declared first. Only the download directory is
// made here; dir is left missing so that the tests show the store creating it when needed.
struct Store : ::testing::Test {
    testsupport::TempDir tmp;
    fs::path dir = tmp.path() / "data" / "reports";
    fs::path downloads = tmp.path() / "Downloads";
    void SetUp() override { fs::create_directories(downloads); }
    // Throws if the file is missing or is not JSON, which fails the test that called it.
    json index() { return json::parse(slurp(dir / "reports.json")); }
};

}  // namespace

TEST_F(Store, FreshIndexAndSavedEntries) {
    // Listing in a directory that does not exist yet succeeds and leaves an empty index behind.
    ASSERT_EQ(list_reports(dir).value(), "[]");
    EXPECT_EQ(slurp(dir / "reports.json"), "{\n  \"reports\": []\n}");

    // The caller's fileSize of 1 is replaced by the decoded length: "%PDF-1.4" is 8 bytes. The
    // file name is added from the id.
    ASSERT_TRUE(save_report(dir, "r1", kPdf, R"({"sessionName":"Site A","id":"r1","sessionId":"s1","fileSize":1})"));
    EXPECT_EQ(slurp(dir / "r1.pdf"), "%PDF-1.4");
    // Metadata of null is taken as an empty object, so the entry holds just the fields the store
    // adds and has no id.
    ASSERT_TRUE(save_report(dir, "r2", kPdf, "null"));
    EXPECT_EQ(list_reports(dir).value(),
              R"([{"fileSize":8,"filename":"r1.pdf","id":"r1","sessionId":"s1","sessionName":"Site A"},)"
              R"({"fileSize":8,"filename":"r2.pdf"}])");
    const std::string file = slurp(dir / "reports.json");
    // Keys come out in alphabetical order, here in the indented file as well as in the compact
    // listing above.
    EXPECT_LT(file.find("\"fileSize\": 8"), file.find("\"filename\""));
    EXPECT_NE(file.back(), '\n');
}

TEST_F(Store, SaveFailuresLeaveWhatWasWritten) {
    // Eleven characters: the closing "=" is missing, and the decoder insists on padding.
    auto bad_data = save_report(dir, "r1", "JVBERi0xLjQ", "{}");
    ASSERT_FALSE(bad_data);
    EXPECT_EQ(bad_data.error(), "Failed to decode PDF data: Invalid padding.");
    EXPECT_FALSE(fs::exists(dir / "r1.pdf"));
    // The index is made before the data is decoded, so it exists even though no report was saved.
    EXPECT_TRUE(fs::exists(dir / "reports.json"));

    auto bad_meta = save_report(dir, "r1", kPdf, "{nope");
    ASSERT_FALSE(bad_meta);
    EXPECT_TRUE(bad_meta.error().starts_with("Failed to parse metadata: ")) << bad_meta.error();
    // The PDF is written before the metadata is parsed and is not removed when parsing fails; only
    // the index stays without an entry.
    EXPECT_TRUE(fs::exists(dir / "r1.pdf"));
    EXPECT_EQ(index()["reports"], json::array());

    // Well-formed JSON that is not an object is refused with the same message prefix as broken
    // JSON.
    auto not_object = save_report(dir, "r1", kPdf, "[1,2]");
    ASSERT_FALSE(not_object);
    EXPECT_TRUE(not_object.error().starts_with("Failed to parse metadata: ")) << not_object.error();
    EXPECT_EQ(index()["reports"], json::array());

    // A write that cannot complete leaves the index as it was.
    ASSERT_TRUE(save_report(dir, "ok", kPdf, R"({"id":"ok"})"));
    const std::string before = slurp(dir / "reports.json");
    fs::create_directory(dir / "reports.tmp");  // the atomic write's sibling cannot be created
    auto blocked = save_report(dir, "r3", kPdf, R"({"id":"r3"})");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().starts_with("Failed to create temp file: ")) << blocked.error();
    EXPECT_EQ(slurp(dir / "reports.json"), before);
}

TEST_F(Store, InvalidIdsTouchNoFile) {
    // Any ".." is refused, even inside a name such as "x..y" where it would not change the
    // directory, and so are both kinds of slash and the empty id.
    for (const std::string id : {"", "a/b", "a\\b", "..", "x..y"}) {
        EXPECT_EQ(save_report(dir, id, kPdf, "{}").error(), "Invalid report ID") << id;
        EXPECT_EQ(delete_report(dir, id).error(), "Invalid report ID") << id;
        EXPECT_EQ(export_report_to_downloads(downloads, dir, id).error(), "Invalid report ID") << id;
    }
    // The id is checked before anything is created, so even the store's directory is still
    // missing.
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::is_empty(downloads));
}

TEST_F(Store, DeleteRemovesFileAndEveryEntryOfTheId) {
    ASSERT_TRUE(save_report(dir, "r1", kPdf, R"({"id":"r1"})"));
    // Saving an id again overwrites its PDF but adds another index entry, hence three entries for
    // two ids below.
    ASSERT_TRUE(save_report(dir, "r1", kPdf, R"({"id":"r1"})"));
    ASSERT_TRUE(save_report(dir, "r2", kPdf, R"({"id":"r2"})"));
    EXPECT_EQ(index()["reports"].size(), 3u);
    ASSERT_TRUE(delete_report(dir, "r1"));
    EXPECT_FALSE(fs::exists(dir / "r1.pdf"));
    ASSERT_EQ(index()["reports"].size(), 1u);
    EXPECT_EQ(index()["reports"][0]["id"], "r2");
    // Deleting an id that has neither file nor entry counts as success and leaves the other
    // entries alone.
    ASSERT_TRUE(delete_report(dir, "never-saved"));
    EXPECT_EQ(index()["reports"].size(), 1u);
}

TEST_F(Store, OpenUsesTheDesktopHandler) {
    std::vector<fs::path> opened;
    auto opener = [&](const fs::path& p) -> Result<void> { opened.push_back(p); return {}; };
    // The missing file is noticed before the opener is called, which is why exactly one call is
    // counted below.
    EXPECT_EQ(open_report(dir, "r1", opener).error(), "Report file not found");
    ASSERT_TRUE(save_report(dir, "r1", kPdf, "{}"));
    ASSERT_TRUE(open_report(dir, "r1", opener));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], dir / "r1.pdf");
    auto failing = open_report(dir, "r1", [](const fs::path&) -> Result<void> { return fail("no viewer"); });
    EXPECT_EQ(failing.error(), "Failed to open PDF: no viewer");
}

TEST_F(Store, ExportNamesFromTheSessionName) {
    struct Case {
        std::string metadata;
        std::string prefix;
    };
    // "/" and ":" become "_" while spaces inside the name stay. A missing name or one that is not
    // a string falls back to "report". A name of blanks is trimmed to nothing, so the file name
    // starts with the hyphen.
    const std::vector<Case> cases = {
        {R"({"id":"r","sessionName":"Site A/B: test"})", "Site A_B_ test-report-"},
        {R"({"id":"r"})", "report-report-"},
        {R"({"id":"r","sessionName":"   "})", "-report-"},
        {R"({"id":"r","sessionName":7})", "report-report-"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty store, so "r" has a single entry and the name cannot come
        // from an earlier case.
        fs::remove_all(dir);
        ASSERT_TRUE(save_report(dir, "r", kPdf, c.metadata));
        auto name = export_report_to_downloads(downloads, dir, "r");
        ASSERT_TRUE(name) << name.error();
        // The inner replace escapes regex characters so that the prefix is matched literally. The
        // optional "-1" style suffix is needed because the second and fourth cases share a prefix
        // and can fall in the same second.
        EXPECT_TRUE(std::regex_match(*name, std::regex(std::regex_replace(c.prefix, std::regex(R"([\^$.|?*+()\[\]{}\\])"), R"(\$&)") +
                                                       R"(\d{8}_\d{6}(-\d+)?\.pdf)")))
            << *name;
        EXPECT_EQ(slurp(downloads / *name), "%PDF-1.4");
    }
    // Two exports of one report never overwrite each other.
    auto a = export_report_to_downloads(downloads, dir, "r");
    // Report "r" from the last case is still in the store, so both exports start from the same
    // name and usually the same second.
    auto b = export_report_to_downloads(downloads, dir, "r");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(fs::exists(downloads / *a) && fs::exists(downloads / *b));
}

TEST_F(Store, ExportAndListFailures) {
    // The index is searched by the id in the metadata, not by the id given to save_report, so this
    // PDF exists but its entry answers to "other".
    ASSERT_TRUE(save_report(dir, "no-entry", kPdf, R"({"id":"other"})"));
    EXPECT_EQ(export_report_to_downloads(downloads, dir, "no-entry").error(), "Report not found in index");
    ASSERT_TRUE(save_report(dir, "gone", kPdf, R"({"id":"gone"})"));
    fs::remove(dir / "gone.pdf");
    EXPECT_EQ(export_report_to_downloads(downloads, dir, "gone").error(), "Report file not found");

    // This is valid JSON whose "reports" is an object, not an array. It is not rebuilt: export
    // reports a failure, while listing hands the value back as it stands.
    spit(dir / "reports.json", R"({"reports": {}})");
    EXPECT_EQ(export_report_to_downloads(downloads, dir, "no-entry").error(), "Failed to read reports index");
    EXPECT_EQ(list_reports(dir).value(), "{}");

}

// An index that cannot be read is kept aside under a name of its own and rebuilt from the PDFs
// present, whatever the operation that finds it; listing, saving and deleting go on.
TEST_F(Store, UnreadableIndexIsKeptAsideAndRebuiltFromThePdfs) {
    ASSERT_TRUE(save_report(dir, "old", kPdf, R"({"id":"old","sessionName":"A"})"));
    ASSERT_TRUE(save_report(dir, "new", kPdf, R"({"id":"new"})"));
    // The rebuilt entries are ordered by modification time, oldest first. Moving old.pdf back an
    // hour fixes that order, which is the opposite of the alphabetical one.
    fs::last_write_time(dir / "old.pdf", fs::last_write_time(dir / "new.pdf") - std::chrono::hours(1));
    // A file without the PDF extension must not turn into an entry.
    spit(dir / "not-a-report.txt", "x");
    // Properly closed brackets, but 100,000 levels deep: nesting like this has to be treated as
    // unreadable too.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Just what the files themselves tell can be recovered, so the sessionName "A" saved above is
    // gone.
    const json rebuilt = json::parse(R"([{"fileSize":8,"filename":"old.pdf","id":"old"},
                                         {"fileSize":8,"filename":"new.pdf","id":"new"}])");
    struct Case {
        std::string index;
        std::function<void()> operation;
    };
    // The order counts: the last case adds the report "y" that the checks after the loop look for,
    // and the names of the files kept aside follow the position in this list.
    const Case cases[] = {
        {deep, [&] { EXPECT_EQ(json::parse(list_reports(dir).value()), rebuilt); }},
        {"{broken", [&] { EXPECT_TRUE(delete_report(dir, "x")); }},
        {"\xff\xfe{}", [&] { EXPECT_TRUE(save_report(dir, "y", kPdf, R"({"id":"y"})")); }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Damages the index again after the previous round rebuilt it. The files kept aside
        // earlier stay, which forces a new name each time.
        spit(dir / "reports.json", cases[i].index);
        testing::internal::CaptureStderr();
        cases[i].operation();
        const std::string log = testing::internal::GetCapturedStderr();
        // The first is kept as reports.unreadable.json; rounds 1 and 2 then give
        // reports.unreadable-2.json and reports.unreadable-3.json.
        const std::string aside = i == 0 ? "reports.unreadable.json" : "reports.unreadable-" + std::to_string(i + 1) + ".json";
        EXPECT_EQ(slurp(dir / aside), cases[i].index) << "the unreadable index is kept";
        EXPECT_NE(log.find("[Report] The reports index could not be read ("), std::string::npos) << log;
        EXPECT_NE(log.find("kept as " + aside + " and rebuilt from "), std::string::npos) << log;
    }
    // "old", "new" and "y" once each: the save that triggers the rebuild must not also have its
    // own PDF counted as a found one.
    EXPECT_EQ(index()["reports"].size(), 3u) << index();
    EXPECT_EQ(index()["reports"][2], json::parse(R"({"fileSize":8,"filename":"y.pdf","id":"y"})"));
    EXPECT_EQ(json::parse(list_reports(dir).value()).size(), 3u);
}
