// The collector's buffered samples when the program is told to end or is killed, in the real
// program against the loopback dish: after SIGTERM every sample the window was shown is in the
// store; after kill -9 the database is intact and at most one flush interval is missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

// Every status the loopback dish answers carries this download rate, so the collector's own
// samples (and not the ones seeded from the dish's history buffer) can be told apart.
constexpr double kMarkedDownloadBps = 123'456'789;
constexpr const char* kMarkedRows = "SELECT COUNT(*) FROM telemetry_samples WHERE download BETWEEN 123.4 AND 123.5";

std::string marked_status() {
    json status = testsupport::device_fixture("dish", "get_status");
    status["dishGetStatus"]["downlinkThroughputBps"] = kMarkedDownloadBps;
    return status.dump();
}

// The first column of the first row of `sql` on a connection of the test's own ("" if none).
std::string query(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(st, 0);
            out = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

std::int64_t marked_rows(const UiApp& app) {
    const std::string n = query(app.data_dir() / "quilm.db", kMarkedRows);
    return n.empty() ? 0 : std::stoll(n);
}

// The collector's samples the page was sent, counted from before the collector starts.
std::int64_t samples_seen(UiApp& app) {
    auto n = app.run("return window.__samplesSeen;");
    return n && n->is_number_integer() ? n->get<std::int64_t>() : -1;
}

// The program collecting from the marked dish, with the page counting the samples it is sent.
std::unique_ptr<UiApp> start_collecting() {
    testsupport::UiAppOptions options;
    options.prepare_devices = [](fakes::DeviceServer& dish, fakes::DeviceServer&) {
        dish.set_behaviour("get_status", fakes::Behaviour::answer_json(marked_status()));
    };
    auto started = UiApp::start(options);
    EXPECT_TRUE(started) << started.error();
    if (!started) return nullptr;
    auto counting = (*started)->run(R"JS(
        const bridge = await import('/js/core/bridge.js');
        window.__samplesSeen = 0;
        await bridge.listen('collector:dish', () => { window.__samplesSeen += 1; });
        return true;)JS");
    EXPECT_TRUE(counting) << counting.error();
    auto entered = (*started)->enter_dashboard();
    EXPECT_TRUE(entered) << entered.error();
    if (!counting || !entered) return nullptr;
    return std::move(*started);
}

// Polls `done` every 200 ms for up to two minutes.
template <class F>
bool wait_until(F done) {
    for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return done();
}

TEST(UiShutdown, SigtermWritesOutEverySampleTheWindowWasShown) {
    auto app = start_collecting();
    ASSERT_TRUE(app);
    const unsigned pid = app->program_pid();
    ASSERT_NE(pid, 0u);

    // Just after a periodic write, with a few samples since then still in the buffer.
    ASSERT_TRUE(wait_until([&] { return marked_rows(*app) > 0; })) << "no samples stored";
    const std::int64_t flushed = samples_seen(*app);
    ASSERT_TRUE(wait_until([&] { return samples_seen(*app) >= flushed + 2; }));
    const std::int64_t seen = samples_seen(*app);

    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(wait_until([&] { return testsupport::process_ended(pid); })) << "SIGTERM did not end the program";
    EXPECT_GE(marked_rows(*app), seen);
    EXPECT_EQ(query(app->data_dir() / "quilm.db", "PRAGMA integrity_check"), "ok");
}

TEST(UiShutdown, KillLeavesAnIntactStoreMissingAtMostOneFlushInterval) {
    auto app = start_collecting();
    ASSERT_TRUE(app);
    const unsigned pid = app->program_pid();
    ASSERT_NE(pid, 0u);

    ASSERT_TRUE(wait_until([&] { return samples_seen(*app) >= 15; })) << samples_seen(*app);
    const std::int64_t seen = samples_seen(*app);

    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return testsupport::process_ended(pid); }));
    EXPECT_EQ(query(app->data_dir() / "quilm.db", "PRAGMA integrity_check"), "ok");
    // The buffer is written every 10 s and the dish polled at most once a second.
    EXPECT_LE(seen - marked_rows(*app), 11) << seen << " samples shown";
}

}  // namespace
