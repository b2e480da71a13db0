// The framework in this process: a real web view on the X display, a page that calls
// commands through the bridge and listens to events emitted from a worker thread.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/column_frame.hpp"
#include "platform/app.hpp"
#include "platform/bridge.hpp"
#include "platform/events.hpp"
#include "platform/runtime.hpp"
#include "platform/windows.hpp"
#include "support/processes.hpp"
#include "support/test_support.hpp"

namespace {

constexpr const char* kPage = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/t.js"></script></head><body></body></html>)HTML";

constexpr const char* kScript = R"JS(
const q = window.__QUILM__;
const results = {};
const raw = (message) => window.webkit.messageHandlers.quilm.postMessage(message);
async function settle(promise) {
  try { return { ok: await promise }; } catch (e) { return { err: e instanceof Error ? 'Error: ' + e.message : e }; }
}
async function main() {
  results.echo = await settle(q.core.invoke('echo', { text: 'h\u00e9llo "x" \\ </script>' }));
  results.missing = await settle(q.core.invoke('missing', {}));
  results.dropped = await settle(q.core.invoke('dropped', {}));
  results.twice = await settle(q.core.invoke('twice', {}));
  results.threadedFail = await settle(q.core.invoke('threaded_fail', {}));
  results.wrongKey = await settle(raw(JSON.stringify({ key: 'AAAAAAAAAAAAAAAAAAAA', cmd: 'echo', args: {} })));
  results.noKey = await settle(raw(JSON.stringify({ cmd: 'echo', args: {} })));
  results.notText = await settle(raw(42));
  results.notJson = await settle(raw('{"key": "AAAA", nope}'));
  results.notObject = await settle(raw('[1, 2]'));
  results.testing = q.testing;
  const got = [];
  let unlisten;
  const finish = () => { unlisten(); results.events = got; q.core.invoke('report', { results }); };
  unlisten = await q.event.listen('test:tick', (e) => {
    got.push({ event: e.event, payload: e.payload });
    if (got.length === 50) finish();
  });
  const unlistenOther = await q.event.listen('test:other', () => { results.otherCalled = true; });
  unlistenOther();
  await q.core.invoke('start_events', {});
}
main().catch((e) => q.core.invoke('report', { results: { crash: String(e) } }));
)JS";

struct Observed {
    std::map<std::string, int> calls;
    nlohmann::json results;
};

// The framework in this process, serving kPage with `script` as its module.
Result<void> init_page_app(const testsupport::TempDir& tmp, const char* script,
                           std::optional<std::filesystem::path> page_extensions_dir = std::nullopt) {
    testsupport::isolate_home(tmp.path());
    platform::AppOptions options;
    options.product_name = "Test";
    options.version = "1.2.3";
    options.invoke_key = "k3y-0f-th1s-run.....";
    options.data_dir = tmp.path() / "data";
    options.page_extensions_dir = std::move(page_extensions_dir);
    options.assets = [script](std::string_view path) -> std::optional<std::string> {
        if (path == "/index.html") return std::string(kPage);
        if (path == "/t.js") return std::string(script);
        return std::nullopt;
    };
    return platform::init_app(std::move(options));
}

// A small main window named "main".
Result<void> open_main_window(const char* title) {
    platform::WindowConfig window;
    window.label = "main";
    window.title = title;
    window.width = 200;
    window.height = 100;
    return platform::create_window(window);
}

}  // namespace

TEST(WebView, CommandsAnswerOnceAndEventsFromAWorkerArriveInOrder) {
    testsupport::TempDir tmp;
    // A test setting reaches the page only when automation drives the program.
    ::setenv("QUILM_TEST_SPLASH_PAUSES", "0", 1);
    auto ready = init_page_app(tmp, kScript);
    ASSERT_TRUE(ready) << ready.error();

    Observed seen;
    platform::set_invoke_handler([&seen](platform::InvokeRequest&& request) -> bool {
        EXPECT_TRUE(platform::on_main_thread());
        EXPECT_EQ(request.window_label, "main");
        seen.calls[request.command]++;
        auto responder = request.responder;
        if (request.command == "echo") {
            platform::spawn([responder, payload = request.payload] { responder->resolve(payload); });
        } else if (request.command == "missing") {
            return false;
        } else if (request.command == "dropped") {
            platform::spawn([responder]() mutable { responder.reset(); });
        } else if (request.command == "twice") {
            responder->resolve(1);
            responder->resolve(2);
            responder->reject("too late");
        } else if (request.command == "threaded_fail") {
            platform::spawn_blocking([responder] { responder->reject("Bad thing failed: cause"); });
        } else if (request.command == "start_events") {
            responder->resolve(nullptr);
            std::thread([] {
                platform::emit_to("absent", "test:tick", "0");
                platform::emit_to("main", "test:other", "1");
                for (int i = 0; i < 50; ++i) {
                    platform::emit_to("main", "test:tick", nlohmann::json{{"i", i}, {"s", "\u00fc\"'<>\\"}}.dump());
                }
            }).detach();
        } else if (request.command == "report") {
            seen.results = request.payload["results"];
            responder->resolve(nullptr);
            platform::exit_app(0);
        } else {
            return false;
        }
        return true;
    });

    platform::WindowConfig window;
    window.label = "main";
    window.title = "Bridge test";
    window.width = 400;
    window.height = 300;
    auto created = platform::create_window(window);
    ASSERT_TRUE(created) << created.error();
    EXPECT_FALSE(platform::create_window(window)) << "a label is taken once";

    // A stuck page must end the test rather than hang it.
    g_timeout_add_seconds(90, [](gpointer) -> gboolean { platform::exit_app(3); return G_SOURCE_REMOVE; }, nullptr);
    int code = platform::run_main_loop([] { return Result<void>{}; });
    ASSERT_EQ(code, 0) << "the page did not report";

    const auto& r = seen.results;
    ASSERT_FALSE(r.contains("crash")) << r.dump();
    EXPECT_EQ(r["echo"], (nlohmann::json{{"ok", {{"text", "h\u00e9llo \"x\" \\ </script>"}}}}));
    EXPECT_EQ(r["missing"], (nlohmann::json{{"err", "Command missing not found"}}));
    EXPECT_EQ(r["dropped"], (nlohmann::json{{"err", "Command dropped ended without an answer"}}));
    EXPECT_EQ(r["twice"], (nlohmann::json{{"ok", 1}}));
    EXPECT_EQ(r["threadedFail"], (nlohmann::json{{"err", "Bad thing failed: cause"}}));
    for (const char* refused : {"wrongKey", "noKey"}) {
        EXPECT_EQ(r[refused], (nlohmann::json{{"err", "Error: Command call refused: invalid invoke key"}})) << refused;
    }
    // A message that is not a call says what is wrong with it.
    EXPECT_EQ(r["notText"], (nlohmann::json{{"err", "Error: Command call refused: the message is not text"}}));
    EXPECT_EQ(r["notJson"],
              (nlohmann::json{{"err", "Error: Command call refused: the message is not valid JSON text (invalid literal at byte 18)"}}));
    EXPECT_EQ(r["notObject"], (nlohmann::json{{"err", "Error: Command call refused: the message is not a JSON object"}}));
    EXPECT_EQ(r["testing"], nlohmann::json::object());
    // Refused calls never reached the handler: echo ran once, from the page's own call.
    EXPECT_EQ(seen.calls["echo"], 1);
    EXPECT_FALSE(r.contains("otherCalled")) << "an unlistened handler ran";
    ASSERT_TRUE(r["events"].is_array());
    ASSERT_EQ(r["events"].size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(r["events"][i], (nlohmann::json{{"event", "test:tick"}, {"payload", {{"i", i}, {"s", "\u00fc\"'<>\\"}}}}))
            << "event " << i;
    }
}

TEST(WebView, MainWindowOperationsAndCloseVeto) {
    testsupport::TempDir tmp;
    testsupport::isolate_home(tmp.path());
    platform::AppOptions options;
    options.data_dir = tmp.path() / "data";
    options.assets = [](std::string_view) -> std::optional<std::string> { return std::string("<p>x</p>"); };
    ASSERT_TRUE(platform::init_app(std::move(options)));

    platform::WindowConfig window;
    window.label = "main";
    window.title = "Ops";
    window.width = 1000;
    window.height = 700;
    window.min_width = 900;
    window.min_height = 600;
    window.visible = false;
    ASSERT_TRUE(platform::create_window(window));
    EXPECT_EQ(platform::window_labels(), std::vector<std::string>{"main"});
    EXPECT_FALSE(platform::show("nope"));
    EXPECT_EQ(*platform::is_visible("main"), false);

    struct State {
        int vetoes = 0;
        bool checked = false;
    } state;
    ASSERT_TRUE(platform::on_close_requested("main", [&state] { return ++state.vetoes == 1; }));
    int code = platform::run_main_loop([&state]() -> Result<void> {
        auto size = platform::inner_size("main");
        if (!size) return fail(size.error());
        auto s = *platform::scale_factor("main");
        EXPECT_EQ(size->width, 1000 * s);
        EXPECT_EQ(size->height, 700 * s);
        if (auto shown = platform::show("main"); !shown) return shown;
        EXPECT_EQ(*platform::is_visible("main"), true);
        auto monitors = platform::available_monitors();
        EXPECT_FALSE(monitors.empty());
        if (!monitors.empty()) {
            EXPECT_GT(monitors[0].work_size.width, 0);
            EXPECT_LE(monitors[0].work_size.width, monitors[0].size.width);
        }
        auto current = platform::current_monitor("main");
        EXPECT_TRUE(current && current->has_value());
        // An explicit theme wins; following the desktop again restores its preference.
        auto desktop = platform::theme("main");
        EXPECT_TRUE(desktop);
        for (auto t : {platform::Theme::dark, platform::Theme::light, platform::Theme::dark}) {
            EXPECT_TRUE(platform::set_theme("main", t));
            EXPECT_EQ(*platform::theme("main"), t);
        }
        EXPECT_TRUE(platform::set_theme("main", std::nullopt));
        EXPECT_EQ(*platform::theme("main"), *desktop);
        // Asked below the minimum, the window keeps the minimum.
        EXPECT_TRUE(platform::set_size("main", 300, 200));
        g_timeout_add(300, [](gpointer data) -> gboolean {
            auto* st = static_cast<State*>(data);
            auto size = platform::inner_size("main");
            auto s = *platform::scale_factor("main");
            EXPECT_TRUE(size && size->width >= 900 * s && size->height >= 600 * s);
            st->checked = true;
            // The first close is vetoed and the window stays; the second destroys it, and
            // with the last window gone the loop ends with 0.
            EXPECT_TRUE(platform::close("main"));
            EXPECT_TRUE(platform::window_exists("main"));
            EXPECT_TRUE(platform::close("main"));
            return G_SOURCE_REMOVE;
        }, &state);
        return {};
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(state.checked);
    EXPECT_EQ(state.vetoes, 2);
    EXPECT_FALSE(platform::window_exists("main"));
    EXPECT_FALSE(platform::run_on_main_thread([] {})) << "posting after the loop ended";
}

TEST(WebViewDeathTest, FailedSetupAbortsWithItsSentence) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            testsupport::TempDir tmp;
            testsupport::isolate_home(tmp.path());
            platform::AppOptions options;
            options.data_dir = tmp.path();
            if (!platform::init_app(std::move(options))) std::exit(7);
            platform::run_main_loop([]() -> Result<void> { return fail("Opening the database failed: disk full"); });
            std::exit(0);
        },
        "Failed to setup app: error encountered during setup hook: Opening the database failed: disk full");
}

namespace {

// Resident anonymous memory of this process, in kB (heap and the like).
long rss_anon_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
    }
    return -1;
}

constexpr const char* kLeakScript = R"JS(
const q = window.__QUILM__;
let got = 0;
q.event.listen('test:blob', (e) => {
  got += 1;
  if (e.payload.length !== 2998) q.core.invoke('report', { bad: e.payload.length });
  if (got % 1000 === 0) q.core.invoke('ack', { got });
}).then(() => q.core.invoke('ack', { got: 0 }));
)JS";

}  // namespace

// Every event is a call into the page with its payload as an argument: after the page has
// taken 20,000 events of 3 kB, the program holds no more memory than after the first 2,000.
TEST(WebView, EventsDoNotLeakTheirPayload) {
    testsupport::TempDir tmp;
    auto ready = init_page_app(tmp, kLeakScript);
    ASSERT_TRUE(ready) << ready.error();

    constexpr int kTotal = 20'000;
    long warm_kb = -1, end_kb = -1;
    std::optional<long> bad;
    auto send_batch = [] {
        std::thread([] {
            const std::string blob = "\"" + std::string(2998, 'x') + "\"";
            for (int i = 0; i < 1000; ++i) platform::emit_to("main", "test:blob", blob);
        }).detach();
    };
    platform::set_invoke_handler([&](platform::InvokeRequest&& request) -> bool {
        auto responder = request.responder;
        if (request.command == "report") {
            bad = request.payload.value("bad", -1L);
            responder->resolve(nullptr);
            platform::exit_app(4);
        } else if (request.command == "ack") {
            const int got = request.payload.value("got", 0);
            responder->resolve(nullptr);
            if (got == 2000) warm_kb = rss_anon_kb();
            if (got >= kTotal) {
                end_kb = rss_anon_kb();
                platform::exit_app(0);
            } else {
                send_batch();  // the next thousand once the page has taken these
            }
        } else {
            return false;
        }
        return true;
    });

    ASSERT_TRUE(open_main_window("Event memory test"));
    g_timeout_add_seconds(300, [](gpointer) -> gboolean { platform::exit_app(3); return G_SOURCE_REMOVE; }, nullptr);
    int code = platform::run_main_loop([] { return Result<void>{}; });
    ASSERT_FALSE(bad) << "a payload arrived cut: " << *bad;
    ASSERT_EQ(code, 0) << "the page did not take every event";
    ASSERT_GT(warm_kb, 0);
    // A leaked payload per event would be 18,000 x 3 kB = 54 MB.
    EXPECT_LT(end_kb - warm_kb, 12 * 1024) << "RssAnon grew from " << warm_kb << " kB to " << end_kb << " kB";
}

namespace {

constexpr const char* kBeatScript = R"JS(
const q = window.__QUILM__;
q.event.listen('test:beat', (e) => q.core.invoke('beat', { n: e.payload }))
  .then(() => q.core.invoke('loaded', {}));
)JS";

}  // namespace

// The web process killed under a live page (as when it crashes): the window loads its page
// again in a new web process, and events emitted after that reach the page.
TEST(WebView, PageComesBackAfterItsWebProcessIsKilled) {
    testsupport::TempDir tmp;
    auto ready = init_page_app(tmp, kBeatScript);
    ASSERT_TRUE(ready) << ready.error();

    int loads = 0;
    std::vector<int> killed, after;
    std::vector<int> beats;
    platform::set_invoke_handler([&](platform::InvokeRequest&& request) -> bool {
        auto responder = request.responder;
        if (request.command == "loaded") {
            responder->resolve(nullptr);
            ++loads;
            if (loads == 1) {
                killed = testsupport::web_processes(getpid());
                for (int pid : killed) kill(pid, SIGKILL);
                if (killed.empty()) platform::exit_app(5);
            } else {
                after = testsupport::web_processes(getpid());
                std::thread([] {
                    for (int n = 1; n <= 3; ++n) platform::emit_to("main", "test:beat", std::to_string(n));
                }).detach();
            }
        } else if (request.command == "beat") {
            responder->resolve(nullptr);
            beats.push_back(request.payload.value("n", 0));
            if (beats.size() == 3) platform::exit_app(0);
        } else {
            return false;
        }
        return true;
    });

    testing::internal::CaptureStderr();
    ASSERT_TRUE(open_main_window("Web process test"));
    g_timeout_add_seconds(120, [](gpointer) -> gboolean { platform::exit_app(3); return G_SOURCE_REMOVE; }, nullptr);
    int code = platform::run_main_loop([] { return Result<void>{}; });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(code, 5) << "no web process found under this process";
    ASSERT_EQ(code, 0) << "the page did not come back; loads: " << loads << "\n" << log;
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(beats, (std::vector<int>{1, 2, 3}));
    ASSERT_FALSE(after.empty());
    for (int pid : after) EXPECT_EQ(std::count(killed.begin(), killed.end(), pid), 0) << "pid " << pid << " survived";
    EXPECT_NE(log.find("[Window] The page of window main crashed; reloading it"), std::string::npos) << log;
}

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The labels' texts and the button of what the window shows in place of its web view; nothing
// while the web view is still there.
struct StandIn {
    std::vector<std::string> texts;
    GtkWidget* button = nullptr;
};

void collect(GtkWidget* widget, StandIn& out) {
    if (GTK_IS_LABEL(widget)) out.texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_BUTTON(widget) && !out.button) {
        out.button = widget;
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) collect(GTK_WIDGET(c->data), out);
        g_list_free(children);
    }
}

std::optional<StandIn> stand_in(const char* title) {
    std::optional<StandIn> found;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* t = toplevels; t; t = t->next) {
        GtkWindow* window = GTK_WINDOW(t->data);
        if (g_strcmp0(gtk_window_get_title(window), title) != 0) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (!child || WEBKIT_IS_WEB_VIEW(child)) break;
        found.emplace();
        collect(child, *found);
    }
    g_list_free(toplevels);
    return found;
}

// A pointer click at the middle of `widget`, through the X server as a mouse gives it.
bool click_with_pointer(GtkWidget* widget) {
    GtkAllocation box{};
    gtk_widget_get_allocation(widget, &box);
    int x = 0, y = 0;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (!gtk_widget_translate_coordinates(widget, top, box.width / 2, box.height / 2, &x, &y)) return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    const std::string command = "xdotool mousemove --sync " + std::to_string(ox + x) + " " + std::to_string(oy + y) +
                                " click 1";
    return std::system(command.c_str()) == 0;
}

}  // namespace

// The web process ends again and again: the page is loaded again after each of the first five
// ends within minutes; at the sixth the window shows a plain message in the page's place (the
// dead page's last frame would look live), and its button, clicked with the pointer, loads the
// page once more.
TEST(WebView, APageThatKeepsCrashingGivesWayToAMessageWithAButtonToTryAgain) {
    testsupport::TempDir tmp;
    auto ready = init_page_app(tmp, kBeatScript);
    ASSERT_TRUE(ready) << ready.error();
    platform::set_stopped_page_texts([] {
        return platform::StoppedPageTexts{"Seite beendet", "Sie ist zu oft abgestürzt.", "Erneut versuchen"};
    });

    static constexpr const char* kTitle = "Crashing page test";
    int loads = 0;
    int loads_at_message = -1;
    std::vector<std::string> texts;
    std::size_t web_processes_meanwhile = 99;
    bool clicked = false;
    platform::set_invoke_handler([&](platform::InvokeRequest&& request) -> bool {
        if (request.command != "loaded") return false;
        request.responder->resolve(nullptr);
        ++loads;
        if (loads == 7) {
            platform::exit_app(0);
            return true;
        }
        auto web = testsupport::web_processes(getpid());
        if (web.empty()) platform::exit_app(5);
        for (int pid : web) kill(pid, SIGKILL);
        return true;
    });
    // Polled every 100 ms: the message, then a second in which events are sent to the stopped
    // page, then the click.
    struct Watch {
        std::function<bool()> poll;
    } watch;
    int since_message = -1;
    int clicks = 0;
    watch.poll = [&]() -> bool {
        if (since_message < 0) {
            auto shown = loads >= 6 ? stand_in(kTitle) : std::nullopt;
            if (!shown || !shown->button) return true;
            loads_at_message = loads;
            texts = shown->texts;
            texts.emplace_back(gtk_button_get_label(GTK_BUTTON(shown->button)));
            for (int n = 1; n <= 3; ++n) platform::emit_to("main", "test:beat", std::to_string(n));
        }
        ++since_message;
        if (since_message < 10) return true;
        // Nothing sent to the stopped page started a web process for it.
        if (since_message == 10) web_processes_meanwhile = testsupport::web_processes(getpid()).size();
        // Other tests' windows share the display and may cover this one: raise it before each
        // click, and click again if the message is still up three seconds later.
        if ((since_message - 10) % 30 != 0) return true;
        auto shown = stand_in(kTitle);
        if (!shown || !shown->button) return clicks == 0;  // the click took: the page is back
        if (++clicks > 5) {
            platform::exit_app(6);
            return false;
        }
        GtkWidget* top = gtk_widget_get_toplevel(shown->button);
        gdk_window_raise(gtk_widget_get_window(top));
        gdk_display_sync(gtk_widget_get_display(top));
        clicked = click_with_pointer(shown->button);
        if (!clicked) platform::exit_app(6);
        return clicked;
    };
    g_timeout_add(100, [](gpointer data) -> gboolean {
        return static_cast<Watch*>(data)->poll() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }, &watch);

    testing::internal::CaptureStderr();
    platform::WindowConfig window;
    window.label = "main";
    window.title = kTitle;
    window.width = 640;
    window.height = 360;
    ASSERT_TRUE(platform::create_window(window));
    g_timeout_add_seconds(180, [](gpointer) -> gboolean { platform::exit_app(3); return G_SOURCE_REMOVE; }, nullptr);
    int code = platform::run_main_loop([] { return Result<void>{}; });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(code, 5) << "no web process found under this process";
    ASSERT_NE(code, 6) << "xdotool could not click, or five clicks left the message up";
    ASSERT_EQ(code, 0) << "the page did not come back after the click; loads: " << loads << "\n" << log;
    EXPECT_EQ(loads_at_message, 6) << "five reloads, then the message";
    EXPECT_EQ(texts, (std::vector<std::string>{"Seite beendet", "Sie ist zu oft abgestürzt.", "Erneut versuchen"}));
    EXPECT_EQ(web_processes_meanwhile, 0u);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(occurrences(log, "[Window] The page of window main crashed; reloading it\n"), 5u) << log;
    EXPECT_NE(log.find("[Window] The page of window main crashed again; not reloading it\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[Window] Loading the page of window main again\n"), std::string::npos) << log;
}

namespace {

constexpr const char* kAnswerScript = R"JS(
const q = window.__QUILM__;
async function main() {
  const count = await q.core.invoke('count', {});
  const got = [];
  for (let i = 0; i < count; ++i) got.push(await q.core.invoke('answer', { i }));
  q.core.invoke('report', { got });
}
main().catch((e) => q.core.invoke('report', { crash: String(e) }));
)JS";

// Answers the page's "count" and "answer" calls from `answers` (every other answer from a worker
// thread) and ends the run with what the page sends to "report".
void serve_answers(const std::vector<nlohmann::json>& answers, nlohmann::json& report) {
    platform::set_invoke_handler([&answers, &report](platform::InvokeRequest&& request) -> bool {
        auto responder = request.responder;
        if (request.command == "count") {
            responder->resolve(answers.size());
        } else if (request.command == "answer") {
            const auto i = request.payload.value("i", std::size_t{0});
            if (i % 2 == 0)
                responder->resolve(answers.at(i));
            else
                platform::spawn([responder, v = answers.at(i)] { responder->resolve(v); });
        } else if (request.command == "report") {
            report = std::move(request.payload);
            responder->resolve(nullptr);
            platform::exit_app(0);
        } else {
            return false;
        }
        return true;
    });
}

}  // namespace

// Whatever a command answers, the page's promise resolves with the value the answer's JSON
// text reads as: strings of every kind (ill-formed UTF-8 replaced, a NUL kept, JSON text left
// a string), and values that merely look like a string wrapped in an array.
TEST(WebView, EveryAnswerReachesThePageAsItsJsonTextReads) {
    testsupport::TempDir tmp;
    auto ready = init_page_app(tmp, kAnswerScript);
    ASSERT_TRUE(ready) << ready.error();

    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
    const std::vector<nlohmann::json> answers = {
        "",
        "[]",
        R"([{"id":1,"deviceId":"dish","sessionId":null,"download":12.5}])",
        "back\\slash \"quoted\" </script> \x7f del",
        controls,
        std::string("nul \0 inside", 12),
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xb0 \xf4\x8f\xbf\xbf end",
        "cut \xe2\x82",
        "lone \x80 continuation",
        "overlong \xc0\xaf",
        "surrogate \xed\xa0\x80",
        "[" + std::string(1 << 20, '7') + "]",
        nlohmann::json::array({"only"}),
        nlohmann::json::array({"caf\xc3\xa9", 1}),
        nullptr,
        3,
        2.5,
        true,
        nlohmann::json::parse(R"({"b":[1,"\u00e9"],"a":null})"),
    };
    nlohmann::json report;
    serve_answers(answers, report);

    ASSERT_TRUE(open_main_window("Answer test"));
    g_timeout_add_seconds(90, [](gpointer) -> gboolean { platform::exit_app(3); return G_SOURCE_REMOVE; }, nullptr);
    ASSERT_EQ(platform::run_main_loop([] { return Result<void>{}; }), 0) << "the page did not report";
    ASSERT_FALSE(report.contains("crash")) << report.dump();
    ASSERT_EQ(report["got"].size(), answers.size()) << report.dump();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto expected = nlohmann::json::parse(
            answers[i].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        EXPECT_EQ(report["got"][i], expected) << "answer " << i;
    }
}

namespace {

constexpr const char* kBigAnswerScript = R"JS(
const q = window.__QUILM__;
async function main() {
  const takeLeft = typeof window.__quilmTakeAnswer;
  const count = await q.core.invoke('count', {});
  // All in flight at once.
  const settled = await Promise.all(Array.from({ length: count }, (_, i) =>
    q.core.invoke('answer', { i }).catch((e) => ({ rejected: e }))));
  // Typed columns as plain arrays for the report (NaN becomes null in its JSON), and which
  // members came typed.
  const typed = settled.map((v) => Object.keys(v?.chart ?? {}).filter((k) => v.chart[k] instanceof Float64Array));
  const got = JSON.parse(JSON.stringify(settled, (k, v) => (v instanceof Float64Array ? Array.from(v) : v)));
  // The reply itself says which way the first answer went: a token, or the text.
  const reply = await window.webkit.messageHandlers.quilm.postMessage(
    JSON.stringify({ key: 'k3y-0f-th1s-run.....', cmd: 'answer', args: { i: 0 } }));
  const way = Array.isArray(reply) ? 'reply' : typeof reply?.token === 'number' ? 'token' : typeof reply;
  q.core.invoke('report', { got, typed, takeLeft, way });
}
main().catch((e) => q.core.invoke('report', { crash: String(e) }));
)JS";

// A day's worth of a chart's columns, with names that are not ASCII.
nlohmann::json big_columns() {
    nlohmann::json value = {{"columns", {"timestamp", "download", "name"}}};
    for (int i = 0; i < 40000; ++i) {
        value["timestamp"].push_back(1'700'000'000'000 + std::int64_t{i} * 1000);
        value["download"].push_back(i % 7 == 0 ? nlohmann::json(nullptr) : nlohmann::json(i * 0.25));
        value["name"].push_back(i % 3 ? "caf\xc3\xa9 \xf0\x9f\x9b\xb0" : "dish");
    }
    return value;
}

struct BigAnswerRun {
    nlohmann::json report;
    std::string log;
    bool extension_mapped = false;  // in a web process of this one
};

// Serves `answers` (every other one from a worker thread) to a page that asks for all of them
// at once, and reports what the page got.
BigAnswerRun run_big_answers(const std::vector<nlohmann::json>& answers,
                             std::optional<std::filesystem::path> page_extensions_dir) {
    BigAnswerRun run;
    testsupport::TempDir tmp;
    testing::internal::CaptureStderr();
    auto ready = init_page_app(tmp, kBigAnswerScript, std::move(page_extensions_dir));
    EXPECT_TRUE(ready) << ready.error();
    if (!ready) {
        run.log = testing::internal::GetCapturedStderr();
        return run;
    }
    serve_answers(answers, run.report);
    EXPECT_TRUE(open_main_window("Big answer test"));
    g_timeout_add_seconds(120, [](gpointer) -> gboolean { platform::exit_app(3); return G_SOURCE_REMOVE; }, nullptr);
    EXPECT_EQ(platform::run_main_loop([] { return Result<void>{}; }), 0) << "the page did not report";
    for (int pid : testsupport::web_processes(static_cast<int>(getpid()))) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        if (text.find("/libquilm-page-answers.so") != std::string::npos) run.extension_mapped = true;
    }
    run.log = testing::internal::GetCapturedStderr();
    return run;
}

// The same chart with its number columns as binary, inside an object, with the values a
// column can hold: missing ones, infinities (missing in JSON), negative zero, the extremes.
std::string big_frame() {
    base::ColumnFrame frame;
    std::vector<double> time, download;
    for (int i = 0; i < 40000; ++i) {
        time.push_back(1'700'000'000'000.0 + i * 1000.0);
        download.push_back(i % 7 == 0 ? std::nan("") : i * 0.25);
    }
    const double odd[] = {std::numeric_limits<double>::infinity(), -0.0, 5e-324, 1.7976931348623157e308, -1e21};
    for (std::size_t k = 0; k < std::size(odd); ++k) download[1 + k] = odd[k];
    download.back() = 0.1;
    frame.text() += "{\"chart\":{\"columns\":[\"timestamp\",\"download\",\"name\"],\"timestamp\":";
    frame.column(std::move(time), true);
    frame.text() += ",\"download\":";
    frame.column(std::move(download), false);
    frame.text() += ",\"name\":[\"caf\u00e9\",null]},\"note\":\"a day\"}";
    return std::move(frame).finish();
}

nlohmann::json as_bytes(const std::string& s) {
    return nlohmann::json::binary(nlohmann::json::binary_t::container_type(s.begin(), s.end()));
}

std::vector<nlohmann::json> big_answers() {
    const nlohmann::json columns = big_columns();
    const std::string frame = big_frame();
    // Its last column cut short: the header says more than there is.
    const std::string cut = frame.substr(0, frame.size() - 8);
    std::string broken;
    for (int i = 0; i < 30000; ++i) broken += "cut \xe2\x82 lone \x80 nul " + std::string(1, '\0');
    return {
        columns.dump(),       // JSON text carried as a string, as the store answers
        columns,              // a value the page parses
        broken,               // ill-formed UTF-8, replaced
        columns.dump() + " ", // from a worker thread
        "[1,2]",              // small: the reply as before
        nlohmann::json::array({"only"}),
        as_bytes(frame),      // number columns as binary
        as_bytes(cut),        // a malformed frame: an error, not a crash
    };
}

// What the page gets for answer `i`: a frame's JSON, as a string when it went by the reply,
// the value (typed arrays reported as arrays) when it went through the extension.
nlohmann::json expected_answer(const nlohmann::json& answer, bool by_reply) {
    if (!answer.is_binary()) {
        return nlohmann::json::parse(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    const auto& bytes = answer.get_binary();
    const auto text = base::frame_json_text({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!text) return {{"rejected", "The answer's columns are malformed"}};
    return by_reply ? nlohmann::json(*text) : nlohmann::json::parse(*text);
}

void expect_all_arrived(const BigAnswerRun& run, const std::vector<nlohmann::json>& answers) {
    ASSERT_FALSE(run.report.contains("crash")) << run.report.dump();
    ASSERT_EQ(run.report["got"].size(), answers.size());
    EXPECT_EQ(run.report["takeLeft"], "undefined") << "the page sees the extension's function";
    const bool by_reply = run.report["way"] == "reply";
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto expected = expected_answer(answers[i], by_reply);
        EXPECT_TRUE(run.report["got"][i] == expected) << "answer " << i << " differs";
    }
}

}  // namespace

// Big answers go through the page extension (sealed shared memory, no reply of megabytes) and
// reach the page whole and equal, several at once, from any thread.
TEST(WebView, BigAnswersArriveWholeThroughThePageExtension) {
    const auto answers = big_answers();
    const BigAnswerRun run = run_big_answers(answers, std::nullopt);
    expect_all_arrived(run, answers);
    EXPECT_EQ(run.report["way"], "token");
    // The frame's number columns reached the page as typed arrays, its text column as JSON.
    EXPECT_EQ(run.report["typed"][answers.size() - 2], nlohmann::json({"timestamp", "download"}));
    EXPECT_TRUE(run.extension_mapped) << "the web process did not load the page extension";
    EXPECT_EQ(run.log.find("[Bridge]"), std::string::npos) << run.log;
}

// Without the extension the same answers arrive by the reply, and the log says why.
TEST(WebView, BigAnswersArriveWholeWithoutThePageExtension) {
    testsupport::TempDir empty;
    const auto answers = big_answers();
    const BigAnswerRun run = run_big_answers(answers, empty.path());
    expect_all_arrived(run, answers);
    EXPECT_EQ(run.report["way"], "reply");
    EXPECT_FALSE(run.extension_mapped);
    EXPECT_NE(run.log.find("[Bridge] the page extension libquilm-page-answers.so was not found; big answers go by "
                           "the reply\n"),
              std::string::npos)
        << run.log;
}
