// The interface's report sections against the backend's payload reader: a Node script builds a
// payload from each fixture session with the page's own section builders, and every one must
// read, convert into the typesetting inputs and typeset.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "reports/payload.hpp"
#include "reports/pdf_report.hpp"
#include "reports/report_input.hpp"
#include "support/test_support.hpp"
#include "support/ui_app.hpp"

// POSIX leaves the declaration of environ to the program; run_node passes it on so that the child
// gets this process's environment.
extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The fixture sessions the script must write, each lacking (or adding) one part of a report.
const std::vector<std::string> kFixtures = {"no-gps",     "no-snapshot", "no-speed-tests",  "no-pings",
                                            "survey",     "diagnostic",  "one-null-sample"};

// Runs `node <script> <dir>`; answers the exit status (-1 when node could not be started).
int run_node(const fs::path& script, const fs::path& dir) {
    // The spawn call takes pointers to mutable chars, so the arguments are copied into local
    // strings that stay alive for the whole call. The pointer array has to end with a null.
    std::string node = "node";
    std::string script_text = script.string();
    std::string dir_text = dir.string();
    std::vector<char*> argv = {node.data(), script_text.data(), dir_text.data(), nullptr};
    pid_t pid = 0;
    // The p variant searches PATH for node. With no file actions given, the child inherits this
    // process's output streams, so the script's messages land in the test log.
    if (posix_spawnp(&pid, "node", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and also yields -1, which SetUp refuses just
    // like a nonzero exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be opened reads as empty input, on which json::parse throws; the test then
// fails with that exception rather than with an expectation.
json read_json(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// Runs the script once for the suite and lets the tests share its output directory and exit status
// through static members. The tests only read from that directory, so their order doesn't matter.
class ReportContract : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testsupport::TempDir>();
        // The status is only stored here. SetUp asserts it before each test, so a failed script
        // stops the test bodies from reading files that were not written.
        status_ = run_node(fs::path(QUILM_SOURCE_DIR) / "ui/tests/support/write-report-payloads.mjs", dir_->path());
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override {
        ASSERT_EQ(status_, 0) << "the payload script failed (node missing, or the script threw: see its output above)";
    }

    // Records a failure and hands back a default payload when reading fails, so the calling test
    // carries on with its other sessions. Use it where a wrong value may be checked harmlessly; an
    // ASSERT needs the result itself, as in the conversion test.
    static reports::ReportPayload read_payload(const std::string& name) {
        auto payload = reports::deserialize_report_payload(read_json(dir_->path() / (name + ".json")));
        if (!payload) ADD_FAILURE() << name << ": " << payload.error();
        return payload ? *payload : reports::ReportPayload{};
    }

    static inline std::unique_ptr<testsupport::TempDir> dir_;
    // Starts as -1 so that only a run that really exited with 0 gets past SetUp.
    static inline int status_ = -1;
};

TEST_F(ReportContract, ScriptWritesEveryFixtureSession) {
    auto manifest = read_json(dir_->path() / "manifest.json");
    // Vectors compare element by element, so the script has to list the sessions in the order of
    // kFixtures as well as completely.
    EXPECT_EQ(manifest.get<std::vector<std::string>>(), kFixtures);
    for (const auto& name : kFixtures) EXPECT_TRUE(fs::exists(dir_->path() / (name + ".json"))) << name;
}

TEST_F(ReportContract, EveryPayloadReadsAndConvertsWithAllLabels) {
    for (const auto& name : kFixtures) {
        SCOPED_TRACE(name);
        auto payload = reports::deserialize_report_payload(read_json(dir_->path() / (name + ".json")));
        ASSERT_TRUE(payload) << payload.error();
        auto inputs = reports::build_report_inputs(*payload);
        // These counts pin the contract with the typesetting side: a field or label added or
        // dropped has to be changed here too.
        EXPECT_EQ(inputs.size(), 34u);
        ASSERT_EQ(inputs["labels"].size(), 76u);
        for (const auto& [key, text] : inputs["labels"].items()) {
            ASSERT_TRUE(text.is_string()) << key;
            const auto& s = text.get_ref<const std::string&>();
            EXPECT_FALSE(s.empty()) << key;
            // A label whose translation is missing shows its own key, which contains "reports.",
            // so finding that text means a lookup failed.
            EXPECT_EQ(s.find("reports."), std::string::npos) << key << " is an untranslated key: " << s;
        }
    }
}

TEST_F(ReportContract, SectionsFollowWhatEachSessionHolds) {
    auto no_gps = read_payload("no-gps");
    EXPECT_FALSE(no_gps.hasGps);
    EXPECT_FALSE(no_gps.gpsSummary);
    EXPECT_FALSE(no_gps.location);
    EXPECT_EQ(no_gps.events.size(), 5u);
    for (const auto& e : no_gps.events) {
        // Without GPS the other events show a dash for their place; the session-start event is
        // left out of this check.
        if (e.eventType != "session-start") {
            EXPECT_EQ(e.location, "—") << e.eventType;
        }
    }

    auto no_snapshot = read_payload("no-snapshot");
    EXPECT_FALSE(no_snapshot.obstruction);
    ASSERT_TRUE(no_snapshot.equipment.dish);  // from the live device details instead
    EXPECT_FALSE(no_snapshot.equipment.dish->serial);
    ASSERT_TRUE(no_snapshot.equipment.router);
    EXPECT_EQ(no_snapshot.equipment.router->rows.at(0).value, "100.64.12.•••");

    auto no_tests = read_payload("no-speed-tests");
    EXPECT_FALSE(no_tests.hasSpeedTests);
    EXPECT_FALSE(no_tests.summary.hasTests);
    EXPECT_TRUE(no_tests.summary.capability.empty());
    EXPECT_TRUE(no_tests.speedTests.empty());
    EXPECT_FALSE(no_tests.speedAvgDownload);

    auto no_pings = read_payload("no-pings");
    EXPECT_FALSE(no_pings.hasPing);
    EXPECT_TRUE(no_pings.pingRegions.empty());
    EXPECT_FALSE(no_pings.pingSummary);

    auto survey = read_payload("survey");
    EXPECT_EQ(survey.reportTypeLabel, "Site Survey");
    ASSERT_TRUE(survey.gpsSummary);
    EXPECT_TRUE(survey.gpsSummary->endPosition);
    EXPECT_TRUE(survey.gpsSummary->distance);
    ASSERT_TRUE(survey.equipment.weather);
    ASSERT_EQ(survey.speedTests.size(), 2u);
    EXPECT_EQ(survey.speedTests[1].number, 2u);
    // A test without a download figure keeps its row and its number 2, with a dash in place of the
    // value.
    EXPECT_EQ(survey.speedTests[1].download, "—");
    ASSERT_EQ(survey.pingRegions.size(), 2u);
    // Checked by position, so the order of the regions is part of the contract too.
    EXPECT_EQ(survey.pingRegions[0].region, "Europe");
    EXPECT_EQ(survey.pingRegions[1].region, "US West");

    auto diagnostic = read_payload("diagnostic");
    EXPECT_EQ(diagnostic.reportTypeLabel, "Diagnostic Visit");
    ASSERT_TRUE(diagnostic.diagnostics);
    EXPECT_EQ(diagnostic.diagnostics->pings.size(), 2u);
    EXPECT_EQ(diagnostic.diagnostics->lines.size(), 2u);
    ASSERT_TRUE(diagnostic.preparedFor);
    EXPECT_FALSE(diagnostic.preparedFor->secondary);
    ASSERT_TRUE(diagnostic.obstruction);
    EXPECT_EQ(diagnostic.obstruction->alignment.azDeltaText, "1.0°");

    auto bare = read_payload("one-null-sample");
    EXPECT_FALSE(bare.obstruction);
    EXPECT_FALSE(bare.diagnostics);
    EXPECT_FALSE(bare.equipment.dish);
    EXPECT_FALSE(bare.equipment.weather);
    EXPECT_TRUE(bare.events.empty());
    // Even a session with next to no data keeps its experience tiles: the first one exists and
    // shows a dash. An empty list would make at() throw.
    EXPECT_EQ(bare.summary.experience.at(0).value, "—");
}

TEST_F(ReportContract, RichestPayloadsTypeset) {
    testsupport::TempDir downloads;
    for (const char* name : {"survey", "diagnostic"}) {
        SCOPED_TRACE(name);
        auto payload = read_payload(name);
        // The callback takes a path and just reports success. The result is a file name relative
        // to the downloads directory, which is why it is joined to that path below.
        auto file = reports::render_pdf_report(downloads.path(), payload, reports::ReportImages{}, name,
                                               [](const fs::path&) -> Result<void> { return {}; });
        ASSERT_TRUE(file) << file.error();
        std::ifstream in(downloads.path() / *file, std::ios::binary);
        // Filled with zero bytes first, so a file shorter than five bytes fails the comparison.
        std::string head(5, '\0');
        in.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-");
    }
}

// The same modules as the real page loads them from the embedded assets, in the browser engine.
TEST(ReportSectionsInPage, LabelsAndSectionsInTheRealPage) {
    auto started = testsupport::UiApp::start();
    ASSERT_TRUE(started) << started.error();
    // app refers to an object owned by started, which therefore has to stay in scope until the end
    // of the test.
    auto& app = **started;
    // Months count from 0 in JavaScript, so month 2 is March. The range starts at 23:30 on 9 March
    // and lasts 75 minutes, ending at 00:45 on the 10th, which forces two dates into the text.
    auto answer = app.run(R"js(
        const { reportLabels } = await import('/js/features/reports/report-texts.js');
        const h = await import('/js/features/reports/helpers.js');
        const s = await import('/js/features/reports/sections.js');
        const labels = reportLabels();
        const evening = new Date(2024, 2, 9, 23, 30).getTime();
        return {
          labels,
          across: h.formatReportDateRange(evening, evening + 75 * 60000),
          time: h.formatReportTime(new Date(2024, 0, 2, 7, 8, 9).getTime()),
          regional: s.buildRegionalLatency({
            a: { latencyMs: 31, service: 'AWS', location: 'Frankfurt', address: 'ec2.us-west-2.amazonaws.com' },
            b: { latencyMs: 9, service: 'Your Starlink' },
          }),
          methodology: s.buildMethodology('QTP-1'),
        };
    )js");
    ASSERT_TRUE(answer) << answer.error();
    const auto& a = *answer;
    ASSERT_EQ(a["labels"].size(), 76u);
    for (const auto& [key, text] : a["labels"].items()) {
        ASSERT_TRUE(text.is_string()) << key;
        EXPECT_EQ(text.get<std::string>().find("reports."), std::string::npos) << key;
    }
    EXPECT_EQ(a["labels"]["headerReachable"], "REACHABLE");
    EXPECT_EQ(a["across"], "9 Mar 2024 – 10 Mar 2024");
    EXPECT_EQ(a["time"], "07:08:09");
    // The region comes from the us-west-2 part of the address and not from the location, which
    // says Frankfurt.
    EXPECT_EQ(a["regional"]["pingRegions"][0]["region"], "US West");
    // The Starlink entry gets its own figure and stays out of the count and the best value: of two
    // entries one is a target, and the best is 31ms although Starlink answered in 9ms.
    EXPECT_EQ(a["regional"]["pingSummary"], "1 target reachable · Best: 31ms (AWS) · Starlink: 9ms");
    EXPECT_EQ(a["methodology"]["referenceLine"], "Report reference QTP-1");
    EXPECT_EQ(a["methodology"]["paragraphs"].size(), 7u);
}

}  // namespace
