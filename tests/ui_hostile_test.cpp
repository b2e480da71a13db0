// Hostile calls through the real page: deep nesting, oversized texts, lone surrogates, NUL
// bytes and invalid UTF-8 each answer one sentence, store nothing and leave the program
// answering. Also the modes of what the program leaves on disk.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

#include "shell/setup.hpp"
#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

// One hostile call: the command, its arguments (placeholders are built in the page, see
// kRunCases), and a piece of the one sentence it must be refused with.
struct HostileCase {
    const char* command;
    const char* args;
    const char* refusal;
};

const HostileCase kCases[] = {
    // Nesting: JSON texts that the program stores or parses, and values nested in the call.
    {"update_session_bookmark", R"({"id":"fz-ok","summaryJson":"@deep:50000"})",
     "invalid args `summaryJson` for command `update_session_bookmark`: the JSON text is nested more than 128"},
    {"create_session_bookmark", R"({"id":"fz-1","deviceId":"d","startTime":1,"settingsJson":"@deep:50000"})",
     "invalid args `settingsJson` for command `create_session_bookmark`: the JSON text is nested"},
    {"save_session_snapshot", R"({"sessionId":"fz-ok","snapshotJson":"@deep:1000"})", "`snapshotJson`"},
    {"insert_diagnostic_result_cmd", R"({"deviceId":"d","timestamp":1,"tool":"ping","resultJson":"@deep:1000"})",
     "`resultJson`"},
    {"insert_telemetry_batch_cmd", R"({"deviceId":"d","samplesJson":"@deep:1000"})", "`samplesJson`"},
    {"set_collector_ping_targets", R"({"targetsJson":"@deep:1000"})", "`targetsJson`"},
    {"set_collector_notifications", R"({"configJson":"@deep:1000"})", "`configJson`"},
    {"save_report", R"({"id":"fz-r1","data":"JVBERi0=","metadata":"@deep:50000"})", "`metadata`"},
    {"save_ping_targets", R"({"data":"@deep:1000"})", "`data`"},
    {"save_router_history", R"({"routerId":"fz-router","data":"@deep:1000"})", "`data`"},
    {"set_glance_strings", R"({"strings":"@nested:1000"})",
     "invalid args `strings` for command `set_glance_strings`: the JSON value is nested more than 128"},
    {"gps_set_source", R"({"config":"@nested:1000"})", "invalid args `config` for command `gps_set_source`"},
    {"generate_pdf_report", R"({"payload":"@nested:1000","images":{},"sessionName":"x"})", "`payload`"},
    // Sizes.
    {"create_session_bookmark", R"({"id":"@long:300","deviceId":"d","startTime":1})",
     "invalid args `id` for command `create_session_bookmark`: too long"},
    {"create_session_bookmark", R"({"id":"fz-2","deviceId":"@long:300","startTime":1})", "`deviceId`"},
    {"create_session_bookmark", R"({"id":"fz-3","deviceId":"d","startTime":1,"name":"@long:2000"})", "`name`"},
    {"update_session_bookmark", R"({"id":"fz-ok","name":"@long:2000"})", "`name`"},
    {"insert_session_marker", R"({"sessionId":"fz-ok","timestamp":1,"markerType":"note","label":"@long:2000"})",
     "invalid args `label` for command `insert_session_marker`: too long"},
    {"save_router_history", R"({"routerId":"@long:300","data":"[]"})", "`routerId`"},
    // Identifiers every session command refuses are refused at creation too.
    {"create_session_bookmark", R"({"id":"../../etc/passwd","deviceId":"d","startTime":1})", "Invalid session ID"},
    // Bytes a C string would cut, and an error text that is not UTF-8.
    {"store_app_secret", R"({"key":"fz-key","value":"@nul"})", "NUL"},
    {"set_collector_ping_targets", R"({"targetsJson":"@emoji"})", "Invalid targets JSON"},
    // The first bad key is named.
    {"set_collector_manual_gps", R"({"lat":"x","lon":"y"})", "invalid args `lat` for command `set_collector_manual_gps`"},
    // The keyring facility reaches this program's own entries only.
    {"plugin:keyring|get_password", R"({"service":"otherapp","user":"u"})", "not this application's"},
    {"plugin:keyring|set_password", R"({"service":"otherapp","user":"u","password":"p"})", "not this application's"},
    // ... and holds names and passwords no longer than the program's own secrets.
    {"plugin:keyring|set_password", R"({"service":"@service","user":"@long:65537","password":"p"})",
     "invalid args `user` for command `plugin:keyring|set_password`: too long (65537 bytes, at most 65536)"},
    {"plugin:keyring|set_password", R"({"service":"@service","user":"u","password":"@long:17000000"})",
     "invalid args `password` for command `plugin:keyring|set_password`: too long"},
    {"plugin:keyring|get_password", R"({"service":"@service","user":"@long:65537"})", "`user`"},
    // Texts that would never read back.
    {"save_ping_targets", R"({"data":"@nul"})", "NUL"},
    {"save_router_history", R"({"routerId":"fz-router","data":"@nul"})", "NUL"},
    // A theme is one of its values; a call that names none changes nothing.
    {"plugin:window|set_theme", R"({"label":"main","value":"nonsense"})", "unknown theme nonsense"},
    {"plugin:window|set_theme", R"({"label":"main","value":[1,2]})", "invalid type"},
    {"plugin:window|set_theme", R"({"label":"main","value":{}})", "invalid type"},
    {"plugin:window|set_theme", R"({"label":"main"})",
     "invalid args `value` for command `plugin:window|set_theme`: command plugin:window|set_theme missing required key value"},
    {"plugin:window|set_theme", "[1,2]", "missing required key value"},
    {"plugin:window|set_theme", R"("nonsense")", "missing required key value"},
    {"plugin:window|set_theme", "null", "missing required key value"},
    {"plugin:app|set_app_theme", "{}", "missing required key theme"},
};

// Builds each case's arguments in the page (so nothing deep crosses the test's own driver),
// calls it, and checks after every call that the program still answers.
constexpr const char* kRunCases = R"JS(
  const q = window.__QUILM__;
  const nested = (n) => { let v = []; for (let i = 1; i < n; i += 1) v = [v]; return v; };
  const build = (v) => {
    if (typeof v !== 'string' || !v.startsWith('@')) return v;
    const [kind, n] = v.slice(1).split(':');
    if (kind === 'service') return args[1];
    if (kind === 'deep') return '['.repeat(+n) + ']'.repeat(+n);
    if (kind === 'nested') return nested(+n);
    if (kind === 'long') return 'x'.repeat(+n);
    if (kind === 'nul') return 'a\u0000b';
    if (kind === 'emoji') return '\u{1F600}';
    if (kind === 'surrogate') return 'cut \ud83d';
    throw new Error('unknown placeholder ' + v);
  };
  const out = [];
  for (const [command, text] of args[0]) {
    const parsed = JSON.parse(text);
    const isObject = parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed);
    const callArgs = isObject ? Object.fromEntries(Object.entries(parsed).map(([k, v]) => [k, build(v)])) : parsed;
    let answer;
    try { answer = { ok: await q.core.invoke(command, callArgs) ?? null }; }
    catch (e) { answer = { err: e, type: typeof e }; }
    try { answer.alive = typeof (await q.core.invoke('get_device_id', {})) === 'string'; }
    catch (e) { answer.alive = String(e); }
    out.push(answer);
  }
  return out;)JS";

// A connection of the test's own to the program's database.
class Db {
public:
    explicit Db(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
        if (db_) sqlite3_busy_timeout(db_, 10000);
    }
    ~Db() { sqlite3_close(db_); }
    explicit operator bool() const { return db_ != nullptr; }
    // The first column of the first row as text ("" when there is none).
    std::string value(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(st, 0);
            out = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(st);
        return out;
    }
    std::int64_t number(const std::string& sql) {
        const std::string v = value(sql);
        return v.empty() ? -1 : std::stoll(v);
    }
    bool exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_ = nullptr;
};

void every_hostile_call_answers_one_sentence_and_stores_nothing(UiApp& app) {

    auto made = app.invoke("create_session_bookmark", {{"id", "fz-ok"}, {"deviceId", "d"}, {"startTime", 1000}});
    ASSERT_TRUE(made) << made.error();

    json table = json::array();
    for (const auto& c : kCases) table.push_back({c.command, c.args});
    auto results = app.run(kRunCases, json::array({table, shell::keyring_service_for(QUILM_APP_IDENTIFIER)}));
    ASSERT_TRUE(results) << results.error();
    ASSERT_EQ(results->size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        const json& r = (*results)[i];
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        ASSERT_TRUE(r.contains("err")) << "answered " << r.dump().substr(0, 200);
        ASSERT_EQ(r["type"], "string") << r.dump().substr(0, 200);
        const auto sentence = r["err"].get<std::string>();
        EXPECT_NE(sentence.find(c.refusal), std::string::npos) << sentence.substr(0, 300);
        EXPECT_LT(sentence.size(), 400u) << "one sentence, not the input echoed back";
        EXPECT_EQ(r["alive"], true);
    }

    // Nothing of the refused calls was kept.
    auto sessions = app.invoke("list_sessions_cmd");
    ASSERT_TRUE(sessions) << sessions.error();
    json listed = json::parse(sessions->get<std::string>());
    ASSERT_EQ(listed.size(), 1u) << listed.dump().substr(0, 300);
    EXPECT_EQ(listed[0]["id"], "fz-ok");
    EXPECT_EQ(listed[0]["name"], "Untitled Session");
    EXPECT_TRUE(listed[0]["summaryJson"].is_null());
    auto markers = app.invoke("get_session_markers_cmd", {{"sessionId", "fz-ok"}});
    ASSERT_TRUE(markers) << markers.error();
    EXPECT_EQ(json::parse(markers->get<std::string>()), json::array());
    auto snapshot = app.invoke("get_session_snapshot", {{"sessionId", "fz-ok"}});
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_TRUE(snapshot->is_null());
    auto reports = app.invoke("list_reports");
    ASSERT_TRUE(reports) << reports.error();
    EXPECT_EQ(json::parse(reports->get<std::string>()), json::array());
    EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "reports" / "fz-r1.pdf"));
    EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "router-history" / "fz-router.json"));

    // Half of a cut emoji is read as a replacement character, not as a broken call.
    auto cut = app.run(R"JS(
        await window.__QUILM__.core.invoke('update_session_bookmark', { id: 'fz-ok', name: 'cut \ud83d' });
        const list = JSON.parse(await window.__QUILM__.core.invoke('list_sessions_cmd', {}));
        return list[0].name;)JS");
    ASSERT_TRUE(cut) << cut.error();
    EXPECT_EQ(*cut, "cut \xEF\xBF\xBD");

    // A summary stored too deep before depth was checked: the overview says so, the program
    // lives on, and every other session command still answers.
    {
        Db db(app.data_dir() / "quilm.db");
        ASSERT_TRUE(db);
        const std::string deep = std::string(50000, '[') + std::string(50000, ']');
        ASSERT_TRUE(db.exec("INSERT INTO sessions (id, device_id, start_time, status, type, summary_json) VALUES "
                            "('fz-deep', 'd', 2000, 'completed', 'manual', '" + deep + "')"));
    }
    auto overview = app.invoke("get_session_overview", {{"sessionId", "fz-deep"}});
    ASSERT_FALSE(overview) << "answered a session whose summary is 50,000 levels deep";
    EXPECT_NE(overview.error().find("nested more than 128 levels deep"), std::string::npos) << overview.error();
    const std::pair<const char*, json> others[] = {
        {"list_sessions_cmd", json::object()},
        {"get_session_summary", {{"sessionId", "fz-deep"}}},
        {"get_session_range", {{"sessionId", "fz-deep"}, {"fromTs", 0}, {"toTs", 5000}}},
        {"get_session_markers_cmd", {{"sessionId", "fz-deep"}}},
        {"get_session_speed_tests", {{"sessionId", "fz-deep"}}},
        {"get_session_diagnostics", {{"sessionId", "fz-deep"}}},
        {"get_session_snapshot", {{"sessionId", "fz-deep"}}},
        {"get_incomplete_sessions_cmd", json::object()},
    };
    for (const auto& [command, args] : others) {
        auto answer = app.invoke(command, args);
        EXPECT_TRUE(answer) << command << ": " << answer.error();
    }
    auto deleted = app.invoke("delete_session_cmd", {{"sessionId", "fz-deep"}});
    EXPECT_TRUE(deleted) << deleted.error();
    auto alive = app.invoke("get_device_id");
    EXPECT_TRUE(alive) << alive.error();

    // Rows far above what the commands take (written by an older version or another tool) are
    // read back held to those sizes: a name or a label cut with an ellipsis, a JSON text as null.
    {
        Db db(app.data_dir() / "quilm.db");
        ASSERT_TRUE(db);
        ASSERT_TRUE(db.exec("INSERT INTO sessions (id, device_id, start_time, status, type, name, summary_json) VALUES "
                            "('fz-big', 'd', 3000, 'completed', 'manual', hex(zeroblob(10485760)), "
                            "'[\"' || hex(zeroblob(1048576)) || '\"]')"));
        ASSERT_TRUE(db.exec("INSERT INTO session_markers (session_id, timestamp, type, label) VALUES "
                            "('fz-big', 3000, 'note', 'caf\xc3\xa9' || hex(zeroblob(1048576)))"));
        ASSERT_TRUE(db.exec("UPDATE sessions SET snapshot_json = '\"' || hex(zeroblob(8388608)) || '\"' WHERE id = 'fz-big'"));
    }
    auto big = app.run(R"JS(
        const q = window.__QUILM__;
        const bytes = (text) => new TextEncoder().encode(text).length;
        const list = JSON.parse(await q.core.invoke('list_sessions_cmd', {}));
        const session = list.find((s) => s.id === 'fz-big');
        const overview = JSON.parse(await q.core.invoke('get_session_overview', { sessionId: 'fz-big' }));
        const [marker] = JSON.parse(await q.core.invoke('get_session_markers_cmd', { sessionId: 'fz-big' }));
        return { name: bytes(session.name), end: session.name.slice(-2), summary: session.summaryJson,
                 overviewName: bytes(overview.name), label: bytes(marker.label), labelStart: marker.label.slice(0, 5) };)JS");
    ASSERT_TRUE(big) << big.error();
    EXPECT_EQ(*big, json::parse(R"({"name":1024,"end":"0\u2026","summary":null,"overviewName":1024,
                                    "label":1024,"labelStart":"caf\u00e90"})"));
    auto snapshot_too_big = app.invoke("get_session_snapshot", {{"sessionId", "fz-big"}});
    ASSERT_FALSE(snapshot_too_big);
    EXPECT_EQ(snapshot_too_big.error(),
              "Get session snapshot failed: the stored snapshot is larger than a snapshot may be (16777218 bytes)");
}

unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

void data_directory_and_its_files_are_the_users_alone(UiApp& app) {
    // The test wrote config.json into a directory of the usual modes before the start.
    auto backup = app.invoke("export_db_backup_cmd");
    ASSERT_TRUE(backup) << backup.error();
    auto history = app.invoke("save_router_history", {{"routerId", "r1"}, {"data", "[]"}});
    ASSERT_TRUE(history) << history.error();
    auto targets = app.invoke("save_ping_targets", {{"data", "[]"}});
    ASSERT_TRUE(targets) << targets.error();

    const auto dir = app.data_dir();
    EXPECT_EQ(mode_of(dir), 0700u);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_symlink()) continue;
        const unsigned mode = mode_of(entry.path());
        if (entry.is_directory()) {
            EXPECT_EQ(mode, 0700u) << entry.path();
        } else {
            ++files;
            EXPECT_EQ(mode & 0077, 0u) << entry.path() << " is " << std::oct << mode;
        }
    }
    EXPECT_GE(files, 3u);
    for (const char* name : {"quilm.db", "config.json"}) EXPECT_EQ(mode_of(dir / name), 0600u) << name;
    EXPECT_EQ(mode_of(app.home() / "Downloads" / backup->get<std::string>()), 0600u);
}

// One started program for both: the hostile calls first, on a store that holds nothing else;
// then the files of the data directory, those the test wrote there among them.
TEST(UiHostile, HostileCallsAnswerOneSentenceAndTheDataDirectoryIsTheUsersAlone) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    testsupport::run_checks(app, {
        {"hostile calls", every_hostile_call_answers_one_sentence_and_stores_nothing},
        {"data directory", data_directory_and_its_files_are_the_users_alone},
    });
}

}  // namespace
