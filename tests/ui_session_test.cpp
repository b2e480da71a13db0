// The session view in the real program against the loopback dish and router: a named recording
// with a note marker and a dish outage, stopped through the confirmation dialog, then read back
// from the store (status, end time, summary, snapshot, markers, stamped samples) and from the
// collector's status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include <sys/types.h>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
using testsupport::UiAppOptions;
using testsupport::show_view;

json parsed(const json& answer) { return answer.is_string() ? json::parse(answer.get<std::string>()) : answer; }

const char* kSession = "(await import('/js/features/session/index.js')).session";

// The program past its splash, with the loopback dish answering the page.
Result<std::unique_ptr<UiApp>> start_on_dashboard(UiAppOptions options = {}) {
    auto started = UiApp::start(std::move(options));
    if (!started) return started;
    auto entered = (*started)->enter_dashboard();
    if (!entered) return fail(entered.error());
    auto online = (*started)->wait_for("(await import('/js/features/feed/telemetry-feed.js')).getTelemetry()?.dishOnline === true");
    if (!online) return fail(online.error());
    if (*online != true) return fail("the loopback dish never answered");
    return started;
}

// On the session view, a recording started by the page's session (named `name` if one is given).
Result<json> start_recording(UiApp& app, const std::string& name = "") {
    auto shown = show_view(app, "session");
    if (!shown) return shown;
    return app.run("const s = (await import('/js/features/session/index.js')).session;"
                   "if (args[0]) s.setSessionName(args[0]); await s.startRecording(0); return true;",
                   json::array({name}));
}

// The first file in `dir` whose name ends with `suffix`, waiting for it to appear complete.
std::optional<std::filesystem::path> wait_file(const std::filesystem::path& dir, const std::string& suffix) {
    for (int waited = 0; waited < 30000; waited += 200) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(suffix) && entry.file_size(ec) > 0) return entry.path();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The workbook read back with openpyxl: sheet names, and the distinct fills and font of the
// cells of the rows that carry the "Note" marker.
json spreadsheet(const std::filesystem::path& file) {
    const std::string script =
        "import json, sys, openpyxl\n"
        "b = openpyxl.load_workbook(sys.argv[1])\n"
        "t = b['Telemetry']; m = b['Markers']\n"
        "rows = [r for r in t.iter_rows(min_row=2) if r[7].value == 'Note']\n"
        "marks = [r for r in m.iter_rows(min_row=2) if r[1].value == 'Note']\n"
        "print(json.dumps({'sheets': b.sheetnames,\n"
        "  'noteRowFills': sorted({c.fill.fgColor.rgb for r in rows for c in r[:13]}),\n"
        "  'noteMarkerFills': sorted({c.fill.fgColor.rgb for r in marks for c in r[:7]}),\n"
        "  'noteFont': [rows[0][0].font.b, rows[0][0].font.color.rgb[-6:]] if rows else None}))\n";
    const auto script_file = file.parent_path() / "read-book.py";
    std::ofstream(script_file) << script;
    // The system interpreter: the Debian package python3-openpyxl.
    std::string command = "/usr/bin/python3 '" + script_file.string() + "' '" + file.string() + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    std::filesystem::remove(script_file);
    return json::parse(out, nullptr, false);
}

// A file manager of the test's own: it writes down each folder the desktop asks it to open.
void stub_file_manager(const std::filesystem::path& home) {
    const auto script = home / "file-manager.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << (home / "opened-folders").string() << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(home / ".local/share/applications");
    std::ofstream(home / ".local/share/applications/stub-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stub files\nExec=" << script.string()
        << " %u\nMimeType=inode/directory;\n";
    std::filesystem::create_directories(home / ".config");
    std::ofstream(home / ".config/mimeapps.list", std::ios::app) << "[Default Applications]\ninode/directory=stub-files.desktop\n";
}

TEST(UiSession, RecordingWithNoteAndOutageIsStoredComplete) {
    UiAppOptions options;
    // The data directory lies three levels below the home.
    options.prepare_data = [](const std::filesystem::path& data) { stub_file_manager(data.parent_path().parent_path().parent_path()); };
    auto started = start_on_dashboard(std::move(options));
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;

    auto palette =
        show_view(app, "session", "document.querySelector('#session-marker-palette [data-marker-type=\"note\"]') !== null");
    ASSERT_TRUE(palette) << palette.error();
    ASSERT_EQ(*palette, true) << "the session view's marker palette never showed";
    app.keep_screenshots("session-idle");

    // Before a recording the palette is off and the button reads "Record".
    auto idle = app.run("return { disabled: document.querySelector('[data-marker-type=\"note\"]').disabled,"
                        " text: document.getElementById('btn-session-record').textContent.trim() };");
    ASSERT_TRUE(idle) << idle.error();
    EXPECT_EQ((*idle)["disabled"], true);
    EXPECT_EQ((*idle)["text"], "Record");

    ASSERT_TRUE(app.run("const i = document.getElementById('session-name-input'); i.value = 'E2E run';"
                        "i.dispatchEvent(new Event('input')); return true;"));
    ASSERT_TRUE(app.click("#btn-session-record"));
    auto id = app.wait_for(std::string(kSession) + ".getRecordingId()");
    ASSERT_TRUE(id && id->is_string()) << "the recording did not start";
    const std::string session_id = id->get<std::string>();

    auto status = app.invoke("get_collector_status");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(parsed(*status)["sessionId"], session_id);

    ASSERT_TRUE(app.wait_for(std::string(kSession) + ".getSamples().length >= 3").value_or(json(nullptr)) == true);
    ASSERT_TRUE(app.click("[data-marker-type=\"note\"]"));
    ASSERT_TRUE(app.click("#btn-session-panel"));
    app.keep_screenshots("session-recording");
    ASSERT_TRUE(app.click("[data-session-tab=\"route\"]"));
    app.keep_screenshots("session-recording-route");
    ASSERT_TRUE(app.click("[data-session-tab=\"charts\"]"));
    ASSERT_TRUE(app.click("#btn-session-panel-close"));

    // The dish stops answering, then comes back.
    app.dish()->set_behaviour("get_status", fakes::Behaviour::fail(grpc::StatusCode::UNAVAILABLE, "gone"));
    auto lost = app.wait_for(std::string(kSession) + ".getMarkers().some((m) => m.type === 'outage')", 60000);
    ASSERT_TRUE(lost && *lost == true) << "no outage marker while the dish was lost";
    app.dish()->set_behaviour("get_status", fakes::Behaviour{});
    auto back = app.wait_for(
                         "(await import('/js/core/activity-log.js')).getLogs().some((l) => l.message === 'Connection restored')",
                         60000);
    ASSERT_TRUE(back && *back == true) << "the dish's return was not logged";
    ASSERT_TRUE(app.wait_for("(async () => { const s = " + std::string(kSession) +
                                   ".getSamples(); return s.length > 0 && s[s.length - 1].download !== null; })()")
                    .value_or(json(nullptr)) == true);

    // Stop through the confirmation dialog.
    ASSERT_TRUE(app.click("#btn-session-record"));
    auto dialog = app.wait_for("document.querySelector('.dialog-panel .dialog-title')?.textContent");
    ASSERT_TRUE(dialog) << dialog.error();
    EXPECT_EQ(*dialog, "Stop Recording?");
    auto message = app.text(".dialog-panel .dialog-message");
    ASSERT_TRUE(message) << message.error();
    EXPECT_NE(message->find("You've been recording for 00:00:"), std::string::npos) << *message;
    ASSERT_TRUE(app.click(".dialog-panel .dialog-confirm"));
    auto stopped = app.wait_for("(async () => { const s = " + std::string(kSession) +
                                     "; return !s.isRecording() && !s.isStopping() && s.hasFinishedRecording(); })()",
                            30000);
    ASSERT_TRUE(stopped && *stopped == true);

    auto overview = app.invoke("get_session_overview", {{"sessionId", session_id}});
    ASSERT_TRUE(overview) << overview.error();
    json o = parsed(*overview);
    EXPECT_EQ(o["name"], "E2E run");
    EXPECT_EQ(o["status"], "complete");
    EXPECT_TRUE(o["endTime"].is_number());
    EXPECT_GT(o["dataPoints"].get<long long>(), 0) << "no stored sample carries the session id";
    json summary = o["summary"].is_string() ? json::parse(o["summary"].get<std::string>()) : o["summary"];
    EXPECT_GT(summary["dataPoints"].get<long long>(), 0);
    std::multiset<std::string> types;
    for (const auto& m : o["markers"]) types.insert(m["type"].get<std::string>());
    EXPECT_EQ(types, (std::multiset<std::string>{"session-start", "note", "outage"}));

    auto snapshot = app.invoke("get_session_snapshot", {{"sessionId", session_id}});
    ASSERT_TRUE(snapshot) << snapshot.error();
    json snap = parsed(*snapshot);
    ASSERT_TRUE(snap.is_object()) << snapshot->dump();
    EXPECT_GT(snap["obstruction"]["numRows"].get<int>(), 0);
    EXPECT_FALSE(snap["obstruction"]["snrData"].empty());

    status = app.invoke("get_collector_status");
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(parsed(*status)["sessionId"].is_null());

    auto lines = app.run("const logs = (await import('/js/core/activity-log.js')).getLogs().map((l) => l.message);"
                         "return { lost: logs.filter((m) => m === 'Connection lost — outage marker added').length,"
                         " restored: logs.filter((m) => m === 'Connection restored').length };");
    ASSERT_TRUE(lines) << lines.error();
    EXPECT_EQ((*lines)["lost"], 1);
    EXPECT_GE((*lines)["restored"].get<int>(), 1);
    app.keep_screenshots("session-finished");

    // Exports of the finished recording land in Downloads.
    const auto downloads = app.home() / "Downloads";
    ASSERT_TRUE(app.click("#btn-session-export"));
    ASSERT_TRUE(app.click("[data-session-export=\"csv\"]"));
    auto csv = wait_file(downloads, ".csv");
    ASSERT_TRUE(csv) << "no CSV in " << downloads;
    EXPECT_EQ(csv->filename().string().rfind("E2E_run-", 0), 0u) << *csv;
    // The message names the file and its folder, and its button opens that folder.
    auto said = app.wait_for("!document.getElementById('action-banner').hidden"
                             " && document.getElementById('action-banner-text').textContent.includes('.csv')"
                             " && document.getElementById('action-banner-text').textContent");
    ASSERT_TRUE(said && said->is_string()) << "no message after the CSV export";
    EXPECT_EQ(*said, "Session exported as CSV: " + csv->filename().string() + " in " + downloads.string());
    auto button = app.text("#action-banner-action");
    ASSERT_TRUE(button) << button.error();
    EXPECT_EQ(*button, "Open folder");
    app.keep_screenshot("session-export-saved");
    ASSERT_TRUE(app.user_click("#action-banner-action"));
    const auto opened_list = app.home() / "opened-folders";
    for (int waited = 0; waited < 30000 && !std::filesystem::exists(opened_list); waited += 200)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto opened = read_lines(opened_list);
    ASSERT_EQ(opened.size(), 1u) << "the file manager was not asked to open the folder";
    // The desktop hands the folder over as a path or as its file URI.
    const std::string folder = opened[0].starts_with("file://") ? opened[0].substr(7) : opened[0];
    EXPECT_EQ(folder, downloads.string());
    auto lines_of_csv = read_lines(*csv);
    ASSERT_FALSE(lines_of_csv.empty());
    EXPECT_EQ(lines_of_csv[0],
              "Timestamp,Time,Download (Mbps),Upload (Mbps),Latency (ms),Drop Rate (%),Power (W),Satellites,Latitude,"
              "Longitude,Altitude (m),Weather Temp,Weather Desc");
    auto count = app.run("return " + std::string(kSession) + ".getSamples().length;");
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(lines_of_csv.size(), count->get<std::size_t>() + 1);
    auto outage_row = std::find_if(lines_of_csv.begin(), lines_of_csv.end(), [](const std::string& line) {
        return line.ends_with(",0.00,0.00,0,0.00,0,0,,,,,");
    });
    EXPECT_NE(outage_row, lines_of_csv.end()) << "no row for the moment the dish was lost";

    ASSERT_TRUE(app.click("#btn-session-export"));
    ASSERT_TRUE(app.click("[data-session-export=\"excel\"]"));
    auto xlsx = wait_file(downloads, ".xlsx");
    ASSERT_TRUE(xlsx) << "no spreadsheet in " << downloads;
    json book = spreadsheet(*xlsx);
    EXPECT_EQ(book["sheets"], json::array({"Telemetry", "Markers", "Summary"}));
    EXPECT_EQ(book["noteRowFills"], json::array({"FFA855F7"})) << book.dump();
    EXPECT_EQ(book["noteMarkerFills"], json::array({"FFA855F7"})) << book.dump();
    EXPECT_EQ(book["noteFont"], json::array({true, "FFFFFF"})) << book.dump();

    // A Downloads that is no folder: the export says why in an error message, with no folder to open.
    std::filesystem::rename(downloads, app.home() / "Downloads.kept");
    std::ofstream(downloads) << "not a folder";
    ASSERT_TRUE(app.click("#btn-session-export"));
    ASSERT_TRUE(app.click("[data-session-export=\"json\"]"));
    auto refused = app.wait_for("document.getElementById('action-banner').classList.contains('banner-error')"
                                " && document.getElementById('action-banner-text').textContent");
    ASSERT_TRUE(refused && refused->is_string()) << "no error message after a failed export";
    EXPECT_TRUE(refused->get<std::string>().starts_with("Export failed: Failed to write download: ")) << *refused;
    EXPECT_EQ(*app.run("return document.getElementById('action-banner-action').hidden;"), true);
}

// Every marker button of the palette takes a pointer click at its centre in a 1280 px window,
// where the palette is too narrow for all of them and scrolls sideways (its scroll bar once lay
// over the lower part of the buttons and took the click).
TEST(UiSession, MarkerButtonsTakeAPointerClickAtTheirCentre) {
    auto started = start_on_dashboard();
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    auto sized = app.set_window_size(1280, 720);
    ASSERT_TRUE(sized) << sized.error();
    auto recording = start_recording(app);
    ASSERT_TRUE(recording) << recording.error();
    auto types = app.wait_for("(() => { const b = [...document.querySelectorAll('#session-marker-palette .session-marker-btn')];"
                              " return b.length && b.every((x) => !x.disabled) ? b.map((x) => x.dataset.markerType) : null; })()");
    ASSERT_TRUE(types && types->is_array()) << "the palette never became usable";
    ASSERT_GE(types->size(), 2u);
    auto overflowing = app.run("const p = document.getElementById('session-marker-palette'); return p.scrollWidth > p.clientWidth;");
    ASSERT_TRUE(overflowing) << overflowing.error();
    EXPECT_EQ(*overflowing, true) << "the palette fits at 1280 px, so its scrolling is not under test";
    app.keep_screenshot("session-palette-1280");

    for (const auto& type : *types) {
        const std::string count = std::string(kSession) + ".getMarkers().filter((m) => m.type === " + type.dump() + ").length";
        auto before = app.run("return " + count + ";");
        ASSERT_TRUE(before) << before.error();
        // Scrolled into the palette's view as a user would, then pressed at its centre by the
        // driver's pointer, through the engine's own hit testing (scroll bars included).
        const std::string button = "#session-marker-palette [data-marker-type=\"" + type.get<std::string>() + "\"]";
        ASSERT_TRUE(app.run("document.querySelector(args[0]).scrollIntoView({ block: 'nearest', inline: 'nearest' });"
                            "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;",
                            json::array({button})));
        auto clicked = app.user_click(button);
        ASSERT_TRUE(clicked) << clicked.error();
        auto after = app.wait_for(count + " > " + before->dump(), 10000);
        ASSERT_TRUE(after) << after.error();
        EXPECT_EQ(*after, true) << "a click at the centre of the " << type << " marker button added no marker";
    }
}

// The process that has the database open (the program itself, not its web processes).
std::optional<pid_t> database_holder(const std::filesystem::path& data_dir) {
    std::error_code ec;
    const auto db = std::filesystem::weakly_canonical(data_dir / "quilm.db", ec);
    for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        std::error_code inner;
        for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", inner)) {
            std::error_code link_error;
            if (std::filesystem::read_symlink(fd.path(), link_error) == db && !link_error) {
                return pid_t(std::stoi(proc.path().filename().string()));
            }
        }
    }
    return std::nullopt;
}

json stored_session(UiApp& app, const std::string& id) {
    auto list = app.invoke("list_sessions_cmd");
    if (!list) return nullptr;
    for (const auto& entry : parsed(*list)) {
        if (entry["id"] == id) return entry;
    }
    return nullptr;
}

TEST(UiSession, CrashedRecordingIsOfferedThenRenamedAndDeleted) {
    testsupport::TempDir saved;
    std::string session_id;
    {
        auto started = start_on_dashboard();
        ASSERT_TRUE(started) << started.error();
        UiApp& app = **started;
        auto recording = start_recording(app, "Crashed run");
        ASSERT_TRUE(recording) << recording.error();
        auto id = app.wait_for(std::string(kSession) + ".getRecordingId()");
        ASSERT_TRUE(id && id->is_string());
        session_id = id->get<std::string>();
        // Samples of the session reach the store before the crash.
        ASSERT_TRUE(app.invoke("collector_flush_now"));
        auto stored = app.wait_for("(async () => { const o = await (await import('/js/core/bridge.js')).invoke("
                                   "'get_session_overview', { sessionId: '" + session_id + "' });"
                                   " return JSON.parse(o).dataPoints >= 2; })()");
        ASSERT_TRUE(stored && *stored == true);
        auto pid = database_holder(app.data_dir());
        ASSERT_TRUE(pid) << "the program's process was not found";
        ASSERT_EQ(::kill(*pid, SIGKILL), 0);
        for (int i = 0; i < 150 && database_holder(app.data_dir()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (const auto& entry : std::filesystem::directory_iterator(app.data_dir())) {
            if (entry.path().filename().string().starts_with("quilm.db")) {
                std::filesystem::copy_file(entry.path(), saved.path() / entry.path().filename());
            }
        }
    }

    UiAppOptions options;
    options.prepare_data = [&](const std::filesystem::path& dir) {
        for (const auto& entry : std::filesystem::directory_iterator(saved.path())) {
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
        }
    };
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();

    // The recovery offer names the session; "View" opens it and marks it recovered.
    auto offer = app.wait_for("document.querySelector('.session-recovery .dialog-panel')?.textContent");
    ASSERT_TRUE(offer && offer->is_string()) << "no recovery dialog";
    EXPECT_NE(offer->get<std::string>().find("Recover Incomplete Session?"), std::string::npos) << *offer;
    EXPECT_NE(offer->get<std::string>().find("Crashed run"), std::string::npos) << *offer;
    EXPECT_NE(offer->get<std::string>().find("recording"), std::string::npos) << *offer;
    app.keep_screenshots("session-recovery");
    ASSERT_TRUE(app.click(".session-recovery [data-recovery=\"view\"]"));
    auto viewing = app.wait_for(std::string(kSession) + ".getLoadedSessionId() === '" + session_id + "'");
    ASSERT_TRUE(viewing && *viewing == true);
    auto recovered = [&] { return stored_session(app, session_id)["status"] == "recovered"; };
    for (int i = 0; i < 100 && !recovered(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(recovered());
    auto title = app.wait_for("document.querySelector('.session-summary-name')?.textContent");
    ASSERT_TRUE(title) << title.error();
    EXPECT_EQ(*title, "Crashed run");
    auto record_text = app.text("#session-record-text");
    ASSERT_TRUE(record_text) << record_text.error();
    EXPECT_EQ(*record_text, "New");
    app.keep_screenshots("session-saved-summary");
    ASSERT_TRUE(app.click("[data-session-tab=\"route\"]"));
    // The no-GPS cover shows only for a session with fewer than two track points.
    auto track = app.invoke("get_session_overview", {{"sessionId", session_id}});
    ASSERT_TRUE(track) << track.error();
    const bool drawable = parsed(*track)["gpsTrack"].size() >= 2;
    auto cover = app.run("return document.getElementById('session-route-empty').hidden;");
    ASSERT_TRUE(cover) << cover.error();
    EXPECT_EQ(*cover, drawable);
    app.keep_screenshots("session-saved-route");
    ASSERT_TRUE(app.click("[data-session-tab=\"charts\"]"));

    // In the Saved list the name opens the session (nothing to type into).
    const std::string item = ".session-list-item[data-session-id=\"" + session_id + "\"]";
    // The panel open on its Saved tab, done sliding in, the session listed.
    auto open_saved_list = [&] {
        return app.run("(await import('/js/panels/session/view.js')).setPanelOpen(true); return true;") &&
               app.click("[data-panel-tab=\"saved\"]") &&
               app.wait_for("getComputedStyle(document.getElementById('session-panel')).transform === 'none' && "
                            "document.querySelector('" + item + " .session-list-name') !== null").value_or(json(nullptr)) == true;
    };
    ASSERT_TRUE(open_saved_list());
    // The row's buttons take no width from the name and start, and the start stays on one line.
    auto row = app.run(R"JS(
      const item = document.querySelector(args[0]);
      const range = document.createRange();
      range.selectNodeContents(item.querySelector('.session-list-start'));
      const tops = [];
      for (const r of range.getClientRects()) {
        if (r.width >= 0.5 && !tops.some((top) => Math.abs(top - r.top) < 3)) tops.push(r.top);
      }
      const body = item.querySelector('.session-list-body').getBoundingClientRect();
      const icon = item.querySelector('.session-list-icon').getBoundingClientRect();
      return { startLines: tops.length, spare: Math.round(item.getBoundingClientRect().right - body.right),
               iconWidth: Math.round(icon.width) };)JS",
                       json::array({item}));
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ((*row)["startLines"], 1) << row->dump();
    EXPECT_LE((*row)["spare"].get<int>(), (*row)["iconWidth"].get<int>()) << row->dump();
    auto name_clicked = app.user_click(item + " .session-list-name");
    ASSERT_TRUE(name_clicked) << name_clicked.error();
    // The panel closes, and opens again on the loaded session's summary once it is read; the
    // session was already the loaded one, so the summary tab is what shows the click took.
    auto opened = app.wait_for("document.querySelector('[data-panel-tab=\"summary\"]')?.getAttribute('aria-selected') === 'true' && " +
                               std::string(kSession) + ".getLoadedSessionId() === '" + session_id + "'");
    ASSERT_TRUE(opened && *opened == true) << "a click on the name did not open the session";
    auto typing = app.run("return document.querySelector('.session-list-rename') !== null;");
    ASSERT_TRUE(typing) << typing.error();
    EXPECT_EQ(*typing, false) << "a click on the name started a rename";

    // Rename through its own button: the name is stored and shown as text, never as markup.
    ASSERT_TRUE(open_saved_list());
    auto rename_label = app.run("const b = document.querySelector(args[0]); return [b.title, b.getAttribute('aria-label')];",
                                json::array({item + " .session-list-rename-btn"}));
    ASSERT_TRUE(rename_label) << rename_label.error();
    EXPECT_EQ(*rename_label, json::array({"Rename", "Rename"}));
    const std::string hostile = "<img src=x onerror=\"window.__xss=1\">";
    ASSERT_TRUE(app.click(item + " .session-list-rename-btn"));
    ASSERT_TRUE(app.run("const input = document.querySelector('.session-list-rename');"
                        "input.value = args[0];"
                        "input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));",
                        json::array({hostile})));
    auto renamed = app.wait_for("document.querySelector('" + item + " .session-list-name')?.textContent === " + json(hostile).dump());
    ASSERT_TRUE(renamed && *renamed == true);
    EXPECT_EQ(stored_session(app, session_id)["name"], hostile);
    auto xss = app.run("return window.__xss === undefined && document.querySelector('#session-list img') === null;");
    ASSERT_TRUE(xss) << xss.error();
    EXPECT_EQ(*xss, true);
    app.keep_screenshots("session-saved-list");

    // Delete through the confirmation: the session and its samples are gone, the view emptied.
    ASSERT_TRUE(app.click(item + " .session-list-delete"));
    auto question = app.wait_for("document.querySelector('.dialog-panel .dialog-title')?.textContent");
    ASSERT_TRUE(question) << question.error();
    EXPECT_EQ(*question, "Delete Session?");
    ASSERT_TRUE(app.click(".dialog-panel .dialog-confirm"));
    auto gone = app.wait_for("document.querySelector('" + item + "') === null");
    ASSERT_TRUE(gone && *gone == true);
    EXPECT_TRUE(stored_session(app, session_id).is_null());
    auto overview = app.invoke("get_session_overview", {{"sessionId", session_id}});
    EXPECT_FALSE(overview) << "the overview of a deleted session still answers";
    auto range = app.invoke("get_session_range", {{"sessionId", session_id}, {"fromTs", 0}, {"toTs", 4102444800000LL}});
    ASSERT_TRUE(range) << range.error();
    EXPECT_TRUE(parsed(*range).empty()) << "samples of the deleted session remain";
    auto emptied = app.run("return " + std::string(kSession) + ".isViewing() === false && " + kSession +
                           ".getSamples().length === 0 && document.querySelector('.session-charts-empty') !== null;");
    ASSERT_TRUE(emptied) << emptied.error();
    EXPECT_EQ(*emptied, true);
}

// What the charts are doing: per chart of a group, whether it is paused, its points, its newest
// point's time and how often it was drawn since the last look (draws counted on the instance).
const char* kChartLook =
    "const c = await import('/js/charts/index.js');"
    "const group = args[0] === 'mini' ? c.getMiniCharts() : c.getSessionCharts();"
    "return Object.values(group).map((chart) => {"
    "  if (!chart.$draws) { const draw = chart.draw.bind(chart); chart.$draws = { n: 0 };"
    "    chart.draw = () => { chart.$draws.n += 1; return draw(); }; }"
    "  const data = chart.data.datasets[0].data; const n = chart.$draws.n; chart.$draws.n = 0;"
    "  return { paused: chart.options.scales.x.realtime?.pause === true, points: data.length,"
    "           newest: data.length ? data[data.length - 1].x : null, draws: n }; });";

// The recording's streaming charts run only while on screen (the charts tab of the shown view,
// the route tab's strip): hidden they are paused and not drawn, yet keep every sample, and shown
// again they carry on with what arrived in the meantime.
TEST(UiSession, StreamingChartsRestWhileUnseenAndCatchUpWhenShown) {
    auto started = start_on_dashboard();
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    auto recording = start_recording(app);
    ASSERT_TRUE(recording) << recording.error();
    ASSERT_TRUE(app.wait_for(std::string(kSession) + ".getSamples().length >= 2").value_or(json(nullptr)) == true);

    auto look = [&](const char* group) {
        auto answer = app.run(kChartLook, json::array({group}));
        EXPECT_TRUE(answer) << answer.error();
        return answer ? *answer : json::array();
    };
    auto all = [](const json& charts, auto pred) {
        return !charts.empty() && std::all_of(charts.begin(), charts.end(), pred);
    };
    auto samples = [&] { return app.run("return " + std::string(kSession) + ".getSamples().length;").value_or(json(0)).get<int>(); };
    const auto wait_more_samples = [&](int more) {
        const int target = samples() + more;
        return app.wait_for(std::string(kSession) + ".getSamples().length >= " + std::to_string(target)).value_or(json(nullptr)) == true;
    };

    // Shown on the charts tab: the recording's charts stream, the route strip's rest.
    look("session");
    look("mini");
    ASSERT_TRUE(wait_more_samples(2));
    auto charts = look("session");
    EXPECT_EQ(charts.size(), 5u) << charts;
    EXPECT_TRUE(all(charts, [](const json& c) { return !c["paused"].get<bool>() && c["draws"].get<int>() > 0; })) << charts;
    auto minis = look("mini");
    EXPECT_TRUE(all(minis, [](const json& c) { return c["paused"].get<bool>() && c["draws"] == 0; })) << minis;

    // Another view: nothing of the session view is drawn, the samples still go in.
    ASSERT_TRUE(show_view(app, "alerts"));
    const json before = look("session");
    look("mini");
    ASSERT_TRUE(wait_more_samples(3));
    charts = look("session");
    EXPECT_TRUE(all(charts, [](const json& c) { return c["paused"].get<bool>() && c["draws"] == 0; })) << charts;
    minis = look("mini");
    EXPECT_TRUE(all(minis, [](const json& c) { return c["paused"].get<bool>() && c["draws"] == 0; })) << minis;
    ASSERT_EQ(charts.size(), before.size());
    for (std::size_t i = 0; i < charts.size(); ++i) {
        EXPECT_GT(charts[i]["newest"].get<double>(), before[i]["newest"].get<double>()) << "chart " << i << " missed samples";
    }

    // Back on the view: the charts run again with what came in meanwhile.
    ASSERT_TRUE(show_view(app, "session"));
    ASSERT_TRUE(wait_more_samples(1));
    const json back = look("session");
    EXPECT_TRUE(all(back, [](const json& c) { return !c["paused"].get<bool>() && c["draws"].get<int>() > 0; })) << back;
    for (std::size_t i = 0; i < back.size() && i < charts.size(); ++i) {
        EXPECT_GE(back[i]["newest"].get<double>(), charts[i]["newest"].get<double>());
    }

    // The route tab: its strip streams, the charts tab's rest.
    ASSERT_TRUE(app.click("[data-session-tab=\"route\"]"));
    look("session");
    look("mini");
    ASSERT_TRUE(wait_more_samples(2));
    minis = look("mini");
    EXPECT_TRUE(all(minis, [](const json& c) { return !c["paused"].get<bool>() && c["draws"].get<int>() > 0; })) << minis;
    charts = look("session");
    EXPECT_TRUE(all(charts, [](const json& c) { return c["paused"].get<bool>() && c["draws"] == 0; })) << charts;
}

}  // namespace
