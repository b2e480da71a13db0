// The real program under WebKitWebDriver, each test on an X server of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "fakes/device_server.hpp"
#include "support/test_support.hpp"
#include "support/webdriver.hpp"

namespace {

// The page probes the devices at start: a settings file naming loopback ports where nothing
// listens keeps it off the built-in addresses.
void write_loopback_settings(const std::filesystem::path& home) {
    auto dir = home / ".local/share" / QUILM_APP_IDENTIFIER;
    std::filesystem::create_directories(dir);
    // A brace list made up of pairs that start with a string becomes a JSON object, so this yields
    // two named addresses and not an array of arrays.
    nlohmann::json network = {
        {"dishAddress", "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port())},
        {"routerAddress", "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port())},
    };
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a program started afterwards reads the whole document.
    std::ofstream(dir / "config.json") << nlohmann::json{{"network", network}}.dump();
}

// Members are destroyed in reverse order: the driver goes while its X server still runs, and the
// home directory is removed last. Keep this order when adding members.
struct Launch {
    testsupport::TempDir home;
    std::unique_ptr<testsupport::PrivateDisplay> display;
    std::unique_ptr<testsupport::WebDriver> driver;
};

// Returns null after recording a failure. EXPECT is used because ASSERT needs a function returning
// void, so callers have to check the pointer before using it.
std::unique_ptr<Launch> launch(std::vector<std::string> extra_args = {}) {
    auto l = std::make_unique<Launch>();
    testsupport::isolate_home(l->home.path());
    write_loopback_settings(l->home.path());
    auto display = testsupport::PrivateDisplay::start();
    EXPECT_TRUE(display) << display.error();
    if (!display) return nullptr;
    l->display = std::move(*display);
    testsupport::WebDriverOptions options;
    options.extra_args = std::move(extra_args);
    options.env = {{"DISPLAY", l->display->name()}};
    auto driver = testsupport::WebDriver::start(options);
    EXPECT_TRUE(driver) << driver.error();
    if (!driver) return nullptr;
    l->driver = std::move(*driver);
    return l;
}

// Top-level windows titled `title` on `display` that the X server maps ("IsViewable").
int viewable_windows(const std::string& display, const std::string& title) {
    // Works in two passes, since the tree listing gives ids and titles but no map state. The first
    // collects the ids of matching windows, the second asks about them one by one.
    std::string cmd = "xwininfo -display " + display + " -root -children 2>/dev/null";
    // pclose runs as the deleter on every way out. If popen fails the pointer is null, the loop
    // reads nothing and the result is 0.
    std::unique_ptr<FILE, int (*)(FILE*)> tree(popen(cmd.c_str(), "r"), pclose);
    std::vector<std::string> ids;
    char line[4096];
    while (tree && fgets(line, sizeof line, tree.get())) {
        std::string text(line);
        // The quotes are part of the match, so a longer title that merely starts with the same
        // words does not count. From a line such as 0x400003 "Quilm Telemetry Pro": the first
        // word, 0x400003, is kept as the id.
        if (text.find("\"" + title + "\"") == std::string::npos) continue;
        std::istringstream words(text);
        std::string id;
        words >> id;
        ids.push_back(id);
    }
    int viewable = 0;
    for (const auto& id : ids) {
        std::string info = "xwininfo -display " + display + " -id " + id + " 2>/dev/null";
        std::unique_ptr<FILE, int (*)(FILE*)> out(popen(info.c_str(), "r"), pclose);
        // A window that exists but is unmapped reports another state and adds nothing, which is
        // how a created but hidden window still gives 0.
        while (out && fgets(line, sizeof line, out.get())) {
            if (std::string(line).find("Map State: IsViewable") != std::string::npos) ++viewable;
        }
    }
    return viewable;
}

// Waits for the page's module script to have run (it marks the document).
void wait_for_page(testsupport::WebDriver& d) {
    // An async script ends when it calls the callback passed as its last argument. This one looks
    // again every 20 ms; readyState turns complete after the module scripts in the markup have
    // been run, as these hold back the load event.
    auto r = d.execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const check = () => document.readyState === 'complete' && document.querySelector('script[type="module"]')
            ? done(true) : setTimeout(check, 20);
        check();
    )JS");
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on to
    // its own checks.
    ASSERT_TRUE(r) << r.error();
}

}  // namespace

TEST(EndToEnd, PageOriginAssetsCspAndBridge) {
    auto l = launch();
    ASSERT_TRUE(l);
    auto& d = *l->driver;
    wait_for_page(d);

    // The page gathers its facts in one go and the checks follow here, so one wrong value does not
    // hide the others. A thrown error comes back as a "crash" entry and not as a script that runs
    // into its timeout.
    auto page = d.execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        (async () => {
            const out = {};
            out.origin = location.origin;
            out.href = location.href;
            out.secure = window.isSecureContext;
            out.bridge = typeof window.__QUILM__?.core?.invoke + '/' + typeof window.__QUILM__?.event?.listen;
            // The page's own module script: served as JavaScript and allowed by the policy.
            const src = document.querySelector('script[type="module"][src]').src;
            await import(src);
            out.moduleLoaded = true;
            const missing = await fetch('/nope');
            out.missingStatus = missing.status;
            const index = await fetch('/index.html');
            out.indexStatus = index.status;
            out.csp = index.headers.get('content-security-policy');
            out.missingCsp = missing.headers.get('content-security-policy');
            const root = await fetch('/');
            out.rootIsIndex = (await root.text()) === (await index.text());
            out.jsType = (await fetch(src)).headers.get('content-type');
            // An inline script is not run under the policy.
            window.__inlineRan = false;
            const s = document.createElement('script');
            s.textContent = 'window.__inlineRan = true;';
            document.head.appendChild(s);
            out.inlineRan = window.__inlineRan;
            return out;
        })().then(done, (e) => done({ crash: String(e) }));
    )JS");
    ASSERT_TRUE(page) << page.error();
    const auto& p = *page;
    // Has to come before the lookups: p is const, and indexing a const JSON object with a missing
    // key is undefined.
    ASSERT_FALSE(p.contains("crash")) << p.dump();
    EXPECT_EQ(p["origin"], "quilm://localhost");
    EXPECT_EQ(p["href"], "quilm://localhost/index.html");
    EXPECT_EQ(p["secure"], true);
    EXPECT_EQ(p["bridge"], "function/function");
    EXPECT_EQ(p["moduleLoaded"], true);
    EXPECT_EQ(p["missingStatus"], 404);
    EXPECT_EQ(p["indexStatus"], 200);
    // A header that is absent arrives as null, and get<std::string>() below would throw on it.
    ASSERT_TRUE(p["csp"].is_string()) << p.dump();
    // Substring matches leave room for further directives and for any order of them.
    for (const char* directive : {"default-src 'self'", "script-src 'self'", "object-src 'none'"}) {
        EXPECT_NE(p["csp"].get<std::string>().find(directive), std::string::npos) << directive;
    }
    EXPECT_EQ(p["missingCsp"], p["csp"]);
    EXPECT_EQ(p["rootIsIndex"], true);
    EXPECT_EQ(p["jsType"], "text/javascript");
    // An inline script that is allowed runs during appendChild, so the flag read straight after it
    // is already final.
    EXPECT_EQ(p["inlineRan"], false);

    // A real command through the real page, an unknown name, and calls without the key.
    auto id = d.invoke("get_device_id");
    ASSERT_TRUE(id) << id.error();
    ASSERT_TRUE(id->is_string());
    EXPECT_TRUE(id->get<std::string>().starts_with("QLM-")) << *id;
    auto unknown = d.invoke("no_such_command");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "Command no_such_command not found");
    // Posts to the native handler directly, past the page's bridge, once with a made-up key and
    // once with none. Both outcomes are turned into strings, so Promise.all resolves either way
    // and keeps the order of the calls.
    auto refused = d.execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const post = (m) => window.webkit.messageHandlers.quilm.postMessage(m).then(
            (v) => 'answered: ' + v, (e) => 'refused: ' + e.message);
        Promise.all([
            post(JSON.stringify({ key: '00000000000000000000', cmd: 'get_device_id', args: {} })),
            post(JSON.stringify({ cmd: 'get_device_id', args: {} })),
        ]).then(done);
    )JS");
    ASSERT_TRUE(refused) << refused.error();
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(*refused, (nlohmann::json{"refused: Command call refused: invalid invoke key",
                                         "refused: Command call refused: invalid invoke key"}));

    // Outside links never replace the application's page (the desktop gets them instead).
    auto stayed = d.execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const a = document.createElement('a');
        a.href = 'http://127.0.0.1:9/elsewhere';
        document.body.appendChild(a);
        a.click();
        window.open('http://127.0.0.1:9/popup');
        setTimeout(() => done(location.href), 500);
    )JS");
    ASSERT_TRUE(stayed) << stayed.error();
    EXPECT_EQ(*stayed, "quilm://localhost/index.html");
    // Asked again in a separate script, so the answer comes from whatever page is loaded after the
    // half second has passed.
    auto after = d.execute("return location.href;");
    ASSERT_TRUE(after) << after.error();
    EXPECT_EQ(*after, "quilm://localhost/index.html");

    // Not started with --hidden: setup shows the main window.
    EXPECT_EQ(viewable_windows(l->display->name(), "Quilm Telemetry Pro"), 1);
}

// Both runs share the home directory declared here, outside the lambda, while each has its own
// display and driver. What the second run reads can therefore only have come through that
// directory.
TEST(EndToEnd, HiddenStartMapsNoWindowAndLocalStorageSurvivesARestart) {
    testsupport::TempDir home;
    testsupport::isolate_home(home.path());
    write_loopback_settings(home.path());
    // A failed start yields a JSON null. Indexing a non-const null turns it into an object with
    // null entries, so the comparisons below fail cleanly and the test does not crash.
    auto run = [](std::vector<std::string> args, const std::string& script) -> nlohmann::json {
        auto display = testsupport::PrivateDisplay::start();
        EXPECT_TRUE(display) << display.error();
        if (!display) return nullptr;
        testsupport::WebDriverOptions options;
        options.extra_args = std::move(args);
        options.env = {{"DISPLAY", (*display)->name()}};
        auto driver = testsupport::WebDriver::start(options);
        EXPECT_TRUE(driver) << driver.error();
        if (!driver) return nullptr;
        wait_for_page(**driver);
        auto value = (*driver)->execute(script);
        EXPECT_TRUE(value) << value.error();
        // The windows are counted while the session is still open, because ending it comes next.
        nlohmann::json out = {{"value", value ? *value : nlohmann::json()},
                              {"viewable", viewable_windows((*display)->name(), "Quilm Telemetry Pro")}};
        // Ended explicitly so that a failure to do so is reported, and so that the first session
        // is over before the second run looks for the stored value.
        EXPECT_TRUE((*driver)->end_session());
        return out;
    };
    auto first = run({"--hidden"}, "localStorage.setItem('probe', 'kept'); return location.origin;");
    EXPECT_EQ(first["value"], "quilm://localhost");
    EXPECT_EQ(first["viewable"], 0) << "--hidden must not map the main window";
    auto second = run({}, "return localStorage.getItem('probe');");
    EXPECT_EQ(second["value"], "kept");
    EXPECT_EQ(second["viewable"], 1);
}
