// Plugin calls from real pages in two windows of this process, through the real bridge: the
// main window's grants run, the glance window's calls outside its grants are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include <glib.h>

#include "platform/app.hpp"
#include "platform/bridge.hpp"
#include "platform/paths.hpp"
#include "platform/plugins/autostart.hpp"
#include "platform/windows.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;

// Both windows load this same document and script. What a page does depends on the label it gets
// back from whoami, not on its address.
constexpr const char* kPage = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/t.js"></script></head><body></body></html>)HTML";

// Each page tries the calls named in its window's list and reports every outcome.
constexpr const char* kScript = R"JS(
const q = window.__QUILM__;
const appData = (path) => ({ path, options: { baseDir: 'AppData' } });
const calls = {
  main: [
    ['plugin:fs|mkdir', { path: '', options: { baseDir: 'AppData', recursive: true } }],
    ['plugin:fs|write_text_file', { path: 'config.json', contents: '{"from":"main"}', options: { baseDir: 'AppData' } }],
    ['plugin:fs|read_text_file', appData('config.json')],
    ['plugin:fs|write_text_file', { path: '../escape.json', contents: 'x', options: { baseDir: 'AppData' } }],
    ['plugin:os|os_type', {}],
    ['plugin:window|theme', {}],
    ['plugin:window|set_theme', { label: 'main', value: 'dark' }],
    ['plugin:window|is_fullscreen', { label: 'main' }],
    ['plugin:app|set_app_theme', { theme: null }],
    ['plugin:autostart|is_enabled', {}],
    ['plugin:shell|open', { path: 'file:///etc/passwd' }],
  ],
  glance: [
    ['plugin:app|version', {}],
    ['plugin:window|theme', {}],
    ['plugin:fs|exists', appData('config.json')],
    ['plugin:fs|read_text_file', appData('config.json')],
    ['plugin:fs|write_text_file', { path: 'config.json', contents: '{"from":"glance"}', options: { baseDir: 'AppData' } }],
    ['plugin:fs|mkdir', appData('sessions')],
    ['plugin:notification|is_permission_granted', {}],
    ['plugin:notification|notify', { options: { title: 't' } }],
    ['plugin:keyring|get_password', { service: 's', user: 'u' }],
    ['plugin:os|os_type', {}],
    ['plugin:autostart|enable', {}],
    ['plugin:updater|check', {}],
    ['plugin:process|restart', {}],
    ['plugin:shell|open', { path: 'https://example.com/' }],
    ['plugin:window|set_theme', { label: 'main', value: 'light' }],
    ['plugin:window|start_dragging', {}],
    ['plugin:app|set_app_theme', { theme: 'light' }],
  ],
};
async function main() {
  const who = await q.core.invoke('whoami', {});
  const results = {};
  for (const [key, args] of calls[who]) {
    try { results[key + ' ' + JSON.stringify(args)] = { ok: await q.core.invoke(key, args) }; }
    catch (e) { results[key + ' ' + JSON.stringify(args)] = { err: e instanceof Error ? e.message : String(e) }; }
  }
  await q.core.invoke('report', { who, results });
}
main().catch((e) => q.core.invoke('report', { who: 'crash', results: String(e) }));
)JS";

// Entries are the command, a space and the arguments as JSON, so cutting at the first space turns
// 'plugin:os|os_type {}' into 'plugin:os|os_type'. An entry without a space comes back whole.
std::string key_of(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

}  // namespace

TEST(PluginWindows, GlanceGrantsExcludeWhatOnlyTheMainWindowMayDo) {
    testsupport::TempDir tmp;
    // Comes before init_app and before any page runs, so that the files the calls touch belong to
    // this test's temporary directory.
    testsupport::isolate_home(tmp.path());
    platform::AppOptions options;
    options.product_name = "Plugin window test";
    options.version = "1.0.14";
    options.invoke_key = "plugin-window-test..";
    options.data_dir = tmp.path() / "data";
    // Serves the two page names with identical content and the script under its absolute path. Any
    // other path yields nullopt, meaning there is no such asset.
    options.assets = [](std::string_view path) -> std::optional<std::string> {
        if (path == "/index.html" || path == "/glance.html") return std::string(kPage);
        if (path == "/t.js") return std::string(kScript);
        return std::nullopt;
    };
    ASSERT_TRUE(platform::init_app(std::move(options)));

    // Filled by the handler through a reference, so it has to outlive the main loop. It is keyed
    // by the name each page reports.
    std::map<std::string, json> reports;
    platform::set_invoke_handler([&reports](platform::InvokeRequest&& request) -> bool {
        if (request.command == "whoami") {
            // The label comes from the request as the host sees it, so a page cannot choose which
            // list of calls it runs.
            request.responder->resolve(request.window_label);
        } else if (request.command == "report") {
            reports[request.payload["who"].get<std::string>()] = request.payload["results"];
            request.responder->resolve(nullptr);
            // Ends the loop once two different names have reported. A page that fails reports as
            // "crash", which also counts, so the check after the loop looks for that name.
            if (reports.size() == 2) platform::exit_app(0);
        } else {
            // Returning false says that the command is not one of the test's own two; true says
            // that it has been answered.
            return false;
        }
        return true;
    });

    for (const char* label : {"main", "glance"}) {
        platform::WindowConfig window;
        window.label = label;
        window.page = std::string(label) == "main" ? "index.html" : "glance.html";
        window.width = 300;
        window.height = 200;
        ASSERT_TRUE(platform::create_window(window));
    }
    // Keeps a page that never reports from hanging the test. After 90 seconds the loop ends with 3
    // instead of 0, which fails the assertion below, and the timer does not repeat.
    g_timeout_add_seconds(90, [](gpointer) -> gboolean { platform::exit_app(3); return G_SOURCE_REMOVE; }, nullptr);
    ASSERT_EQ(platform::run_main_loop([] { return Result<void>{}; }), 0) << "the pages did not report";
    ASSERT_FALSE(reports.contains("crash")) << reports["crash"];

    // Main: its grants run; a path out of the scope and a refused scheme still fail.
    const json& main = reports["main"];
    for (const auto& [entry, outcome] : main.items()) {
        const std::string key = key_of(entry);
        // Looks at the arguments, not just the command, because the write to config.json uses the
        // same command and must succeed. This branch has to come before the general one, which
        // expects success.
        if (entry.find("escape.json") != std::string::npos) {
            EXPECT_EQ(outcome, (json{{"err", "forbidden path: ../escape.json"}}));
        } else if (key == "plugin:shell|open") {
            EXPECT_EQ(outcome, (json{{"err", "Opening the address failed: it is not a web or mail address"}}));
        } else {
            EXPECT_TRUE(outcome.contains("ok")) << entry << " " << outcome;
        }
    }
    // Has to match the page's JSON.stringify output exactly: no spaces, and path before options. A
    // different key order in the script would make the lookup miss.
    const std::string read_entry = R"(plugin:fs|read_text_file {"path":"config.json","options":{"baseDir":"AppData"}})";
    // The page awaits each call before the next, so this read follows main's own write. If the
    // entry is absent, value() returns null and the comparison fails without throwing.
    EXPECT_EQ(main.value(read_entry, json()), (json{{"ok", "{\"from\":\"main\"}"}}));

    // Glance: the version and its own theme; everything else refused without running.
    const json& glance = reports["glance"];
    // One result for each of the 17 calls in the glance list. Without this count, a shortened
    // report would pass the loop below unnoticed.
    ASSERT_EQ(glance.size(), 17u) << glance;
    for (const auto& [entry, outcome] : glance.items()) {
        const std::string key = key_of(entry);
        if (key == "plugin:app|version" || key == "plugin:window|theme") {
            EXPECT_TRUE(outcome.contains("ok")) << entry << " " << outcome;
        } else {
            // The text is built from the command, as in 'plugin:fs|exists not allowed on window
            // "glance"'. A call that ran and failed for its own reasons would give another message
            // and be caught here.
            EXPECT_EQ(outcome, (json{{"err", key + " not allowed on window \"glance\""}})) << entry;
        }
    }
    std::error_code ec;
    // An error answer alone does not prove that nothing happened. Had autostart|enable or the
    // mkdir of sessions run before being refused, its file or directory would be found here.
    EXPECT_FALSE(std::filesystem::exists(platform::plugins::autostart_entry_path(), ec));
    EXPECT_FALSE(std::filesystem::exists(platform::app_data_dir() / "sessions", ec));
}
