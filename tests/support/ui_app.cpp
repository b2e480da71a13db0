/*
 * Starts the program on a private display with a temporary home and drives its page through a
 * WebDriver session. UiApp::start writes the settings, brings up the display, starts the driver
 * and waits for the page. From then on run wraps a JavaScript body, sends it and unpacks the
 * outcome; text, click and the polling helpers are built on it, while user_click, set_window_size
 * and the screenshot request talk to the driver over HTTP. Waiting goes through poll_page, and
 * wait_for splits long limits into rounds. The destructor ends the program through stop.
 */
#include "support/ui_app.hpp"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include "platform/paths.hpp"
#include "support/program_settings.hpp"
#include "support/ui_shots.hpp"

namespace testsupport {

namespace {

// Wraps an async function body so that its outcome comes back as {ok} or {err}.
std::string async_wrapper(const std::string& body) {
    // WebDriver appends its completion callback as the last script argument; the rest reach the
    // body as `args`. The line breaks around the body keep a trailing // comment in it from
    // swallowing the closing brace. An undefined result becomes null, since JSON would drop the
    // `ok` member otherwise.
    return "const done = arguments[arguments.length - 1];\n"
           "const args = Array.from(arguments).slice(0, -1);\n"
           "(async (...args) => {\n" + body + "\n})(...args).then(\n"
           "  (v) => done({ ok: v === undefined ? null : v }),\n"
           "  (e) => done({ err: e instanceof Error ? e.message : String(e) }));";
}

Result<std::string> base64_decode(const std::string& text) {
    // Four characters decode to three bytes; the extra three leave room beyond that, so a text of
    // 8 characters gets a buffer of 9 bytes.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return fail("Screenshot failed: the answer is not Base64");
    // EVP_DecodeBlock counts the padding as decoded zero bytes, so they are cut off by hand.
    // "QQ==" decodes to n = 3 with two padding signs, which leaves the single byte "A".
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

std::string environ_value(unsigned pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string entry;
    // The "=" belongs to the comparison: asking for DISPLAY must not match a variable whose name
    // merely starts that way. An unset variable, an empty one and an unreadable process all come
    // back as an empty string.
    while (std::getline(all, entry, '\0'))
        if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
    return "";
}

// A cache written just now, naming only loopback.
std::string default_ping_targets_cache() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    return nlohmann::json{{"timestamp", now},
                          {"targets", nlohmann::json::array({{{"key", "loopback"}, {"address", "127.0.0.1"},
                                                              {"service", "Loopback"}, {"location", ""}}})}}
        .dump();
}

}  // namespace

std::map<std::string, std::string> outside_services_on_loopback(std::map<std::string, std::string> env) {
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
    for (const char* name : {"QUILM_ACCOUNT_SERVER_URL", "QUILM_WEATHER_URL", "QUILM_TLE_MIRROR_URL", "QUILM_PUBLIC_IP_URL"}) {
        // A value the test passes in `env` wins, and so does one already set in the test process's
        // own environment; the loopback address fills in just the names that neither of them sets.
        if (!env.contains(name) && !std::getenv(name)) env[name] = nowhere;
    }
    return env;
}

// Writes the settings for a given home without needing a UiApp. An existing config.json there is
// replaced as a whole, not merged.
void write_loopback_settings(const std::filesystem::path& home) {
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
    const nlohmann::json config = {{"analytics", {{"consent_asked", true}}},
                                   {"hardware_insights", {{"consent_asked", true}}},
                                   {"network", {{"dishAddress", nowhere}, {"routerAddress", nowhere}}}};
    const std::filesystem::path dir = home / ".local/share" / QUILM_APP_IDENTIFIER;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "config.json") << config.dump(2);
}

nlohmann::json write_program_settings(const std::filesystem::path& data_dir, std::optional<nlohmann::json> given,
                                      const std::string& dish, const std::string& router,
                                      std::optional<std::string> ping_targets_cache) {
    // The page talks to the devices as soon as it has read its settings, before a test could
    // point them anywhere: the settings file names loopback addresses (the test's own, if set).
    // Without a settings file of the test's own, the user has answered both consent questions,
    // so that the consent screens do not hold the page's start-up.
    nlohmann::json config = given ? std::move(*given)
                                  : nlohmann::json{{"analytics", {{"consent_asked", true}}},
                                                   {"hardware_insights", {{"consent_asked", true}}}};
    // A missing or non-object "network" is replaced by an empty object, so that the lookups below
    // work on an object. The other sections of the test's settings stay as given.
    if (!config.contains("network") || !config["network"].is_object()) config["network"] = nlohmann::json::object();
    auto& network = config["network"];
    for (const auto& [key, address] : {std::pair{"dishAddress", dish}, std::pair{"routerAddress", router}}) {
        // An address counts as set when it is a non-empty string. With {"dishAddress": ""}, both
        // keys get the caller's addresses: the dish's because it is empty, the router's because it
        // is absent.
        if (!network.contains(key) || !network[key].is_string() || network[key].get<std::string>().empty()) {
            network[key] = address;
        }
    }
    std::filesystem::create_directories(data_dir);
    std::ofstream(data_dir / "config.json") << config.dump(2);
    // Three cases: no value writes the default loopback cache, a text is written as it stands, and
    // an empty text writes no cache file at all.
    const std::string cache = ping_targets_cache.value_or(default_ping_targets_cache());
    if (!cache.empty()) std::ofstream(data_dir / "ping-targets.json") << cache;
    return config;
}

Result<std::unique_ptr<UiApp>> UiApp::start(UiAppOptions options) {
    std::unique_ptr<UiApp> app(new UiApp());
    // The home is redirected before the devices, the display and the driver start, so that what
    // they launch inherits the temporary directories.
    isolate_home(app->home_.path());
    if (options.devices) {
        app->dish_ = std::make_unique<fakes::DeviceServer>(fakes::FakeDevice::dish);
        app->router_ = std::make_unique<fakes::DeviceServer>(fakes::FakeDevice::router);
        if (options.prepare_devices) options.prepare_devices(*app->dish_, *app->router_);
    }
    const auto loopback = [](fakes::DeviceServer* server) {
        return server ? server->url() : "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
    };
    std::filesystem::create_directories(app->data_dir());
    // Runs before the settings are written, so a config.json made by this callback is overwritten
    // by the next step. Settings of the test's own belong in options.config.
    if (options.prepare_data) options.prepare_data(app->data_dir());
    const nlohmann::json config = write_program_settings(app->data_dir(), std::move(options.config),
                                                         loopback(app->dish_.get()), loopback(app->router_.get()),
                                                         std::move(options.ping_targets_cache));
    const nlohmann::json& network = config["network"];
    auto display = PrivateDisplay::start();
    if (!display) return fail(display.error());
    // The display has to be in place before the driver starts: its name goes into the program's
    // environment, and program_pid later recognises the program by it.
    app->display_ = std::move(*display);
    if (options.window_manager) {
        if (auto wm = app->display_->start_window_manager(); !wm) return fail(wm.error());
    }

    WebDriverOptions driver_options;
    driver_options.extra_args = std::move(options.extra_args);
    driver_options.env = outside_services_on_loopback(std::move(options.env));
    driver_options.env["DISPLAY"] = app->display_->name();
    // The driver picks the program's automation port before the program binds it; on a busy
    // machine another socket can take it in between, and that program never answers. Such a
    // start is given up after a minute and made again with a fresh program.
    driver_options.session_timeout = std::chrono::seconds(60);
    // The splash's pauses only pace it for the eye: out, unless the test looks at the splash or
    // whoever runs the tests names the variable (QUILM_TEST_SPLASH_PAUSES=1 keeps them).
    if (options.splash_pauses) {
        driver_options.env["QUILM_TEST_SPLASH_PAUSES"] = "1";
    } else if (!std::getenv("QUILM_TEST_SPLASH_PAUSES")) {
        driver_options.env["QUILM_TEST_SPLASH_PAUSES"] = "0";
    }
    auto driver = WebDriver::start(driver_options);
    // Three starts at most, counting the one above. Another start is made just for a failed
    // session request; any other error ends the loop at once and is reported below.
    for (int attempt = 1; attempt < 3 && !driver && driver.error().find("POST /session failed") != std::string::npos;
         ++attempt) {
        std::fprintf(stderr, "%s; starting the program again\n", driver.error().c_str());
        // The abandoned program may still be running on this display. It is killed and given up to
        // five seconds (250 waits of 20 ms) to end, so that program_pid does not find the old
        // process beside the new one.
        if (const unsigned stray = app->program_pid(); stray != 0) {
            ::kill(pid_t(stray), SIGKILL);
            for (int i = 0; i < 250 && !process_ended(stray); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        driver = WebDriver::start(driver_options);
    }
    if (!driver) return fail(driver.error());
    app->driver_ = std::move(*driver);

    auto ready = app->run(R"JS(
        for (let i = 0; i < 500 && document.readyState !== 'complete'; i += 1) {
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        return document.readyState;)JS");
    if (!ready) return fail(ready.error());
    // The page pushes its stored settings at start; a test's own settings calls come after.
    auto pushed = app->run(R"JS(
        let startup = null;
        try { startup = await import('/js/app/main.js'); } catch { return 'no main module'; }
        for (let i = 0; i < 1000 && ['loading', 'settings'].includes(startup.startupPhase?.()); i += 1) {
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        return startup.startupPhase?.() ?? null;)JS");
    if (!pushed) return fail(pushed.error());

    // Commands a test sends itself go to the same addresses (the settings file reaches the
    // backend only through the page).
    auto pointed = app->invoke("set_device_addresses",
                               {{"dishAddress", network["dishAddress"]}, {"routerAddress", network["routerAddress"]}});
    // A program that does not have this command is accepted; any other failure of the call ends
    // the start. The addresses sent are those of the written settings, which may be the test's own
    // rather than the fake devices'.
    if (!pointed && pointed.error() != "Command set_device_addresses not found") return fail(pointed.error());
    return app;
}

UiApp::~UiApp() { (void)stop(); }

Result<void> UiApp::stop() {
    // Without a driver there is nothing to end, which makes a second call succeed quietly, such as
    // the destructor's after an explicit stop.
    if (!driver_) return {};
    // With no launcher_, the current driver is the one that started the program, and ending its
    // session is enough.
    if (!launcher_) {
        auto ended = driver_->end_session();
        driver_.reset();
        return ended;
    }
    // A session opened on the running program leaves it: end the program as its window's
    // close would.
    const unsigned pid = program_pid();
    (void)driver_->end_session();
    driver_.reset();
    if (pid != 0) ::kill(pid_t(pid), SIGTERM);
    // Allows up to ten seconds (500 waits of 20 ms) for the program to act on SIGTERM. The
    // launching driver is kept until this wait is over and released afterwards.
    for (int i = 0; i < 500 && pid != 0 && !process_ended(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    launcher_.reset();
    return {};
}

Result<void> UiApp::reattach() {
    const unsigned pid = program_pid();
    if (pid == 0) return fail("The program is not running");
    // The address of the automation server is read from the running program's own environment,
    // where it was set at its launch. If this or the attaching fails, driver_ is left as it was.
    const std::string target = environ_value(pid, "WEBKIT_INSPECTOR_SERVER");
    if (target.empty()) return fail("The program has no automation server");
    auto attached = WebDriver::attach(target);
    if (!attached) return fail(attached.error());
    // The first reattach moves the launching driver aside, which also tells stop to end the
    // program by signal. Later calls replace just the attached session and leave launcher_ alone.
    if (!launcher_) launcher_ = std::move(driver_);
    driver_ = std::move(*attached);
    return {};
}

std::filesystem::path UiApp::data_dir() const {
    return home_.path() / ".local/share" / QUILM_APP_IDENTIFIER;
}

Result<nlohmann::json> UiApp::invoke(const std::string& command, nlohmann::json args) {
    return driver_->invoke(command, std::move(args));
}

Result<nlohmann::json> UiApp::run(const std::string& body, nlohmann::json args) {
    auto outcome = driver_->execute_async(async_wrapper(body), std::move(args));
    // Two layers of failure: here the driver could not run the script or got no outcome, below the
    // script ran and its body threw. Callers see both as a plain error text.
    if (!outcome) return fail(outcome.error());
    if (outcome->contains("err")) return fail((*outcome)["err"].is_string() ? (*outcome)["err"].get<std::string>()
                                                                            : (*outcome)["err"].dump());
    return (*outcome)["ok"];
}

unsigned UiApp::program_pid() const {
    const auto binary = std::filesystem::canonical(QUILM_EXECUTABLE);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        // Processes end during the scan, and the exe link of some cannot be read. The error code
        // turns either case into a skipped entry instead of an exception.
        if (std::filesystem::read_symlink(entry.path() / "exe", ec) != binary || ec) continue;
        const auto pid = unsigned(std::stoul(name));
        // Several tests may run the same binary side by side, so the executable alone is not
        // enough: the private display tells this program from the others. 0 means that none was
        // found.
        if (environ_value(pid, "DISPLAY") == display_name()) return pid;
    }
    return 0;
}

bool process_ended(unsigned pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // No stat entry means that the process is gone. A killed child that its parent has not yet
    // collected still has one, in state Z, and counts as ended too.
    if (stat.empty()) return true;
    // The state follows the command name, which stands in parentheses and may itself hold spaces
    // or parentheses, so the last ")" is the one to look for. In "12 (a) b) Z 1" the state is two
    // characters after it.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

Result<std::string> UiApp::text(const std::string& selector) {
    auto r = run("const el = document.querySelector(args[0]);\n"
                 "if (!el) throw new Error('No element matches ' + args[0]);\n"
                 "return el.textContent;",
                 nlohmann::json::array({selector}));
    if (!r) return fail(r.error());
    return r->get<std::string>();
}

Result<void> UiApp::click(const std::string& selector) {
    // Fires the element's click handler from script, with no pointer involved, so it also works on
    // an element that is covered or scrolled out of sight. user_click goes through the driver
    // instead.
    auto r = run("const el = document.querySelector(args[0]);\n"
                 "if (!el) throw new Error('No element matches ' + args[0]);\n"
                 "el.click();",
                 nlohmann::json::array({selector}));
    if (!r) return fail(r.error());
    return {};
}

Result<void> UiApp::user_click(const std::string& selector) {
    httplib::Client client("127.0.0.1", driver_->port());
    client.set_read_timeout(std::chrono::seconds(60));
    const std::string session = "/session/" + driver_->session_id();
    auto found = client.Post(session + "/element", nlohmann::json{{"using", "css selector"}, {"value", selector}}.dump(),
                             "application/json");
    if (!found || found->status != 200) return fail("No element matches " + selector);
    // Parsing without exceptions gives a discarded value for a malformed body, which the next line
    // turns into a failure.
    const auto value = nlohmann::json::parse(found->body, nullptr, false);
    if (value.is_discarded() || !value.contains("value") || !value["value"].is_object() || value["value"].empty()) {
        return fail("No element matches " + selector + ": " + found->body);
    }
    // WebDriver answers with an object whose one key is a fixed identifier and whose value is the
    // element's reference. Taking the first value avoids spelling out that key.
    const std::string element = value["value"].begin().value().get<std::string>();
    auto clicked = client.Post(session + "/element/" + element + "/click", "{}", "application/json");
    if (!clicked || clicked->status != 200) return fail("Clicking " + selector + " failed: " + (clicked ? clicked->body : "no answer"));
    return {};
}

Result<void> UiApp::arm_bus_event(const std::string& name) {
    // Has to run before the action that raises the event: the promise kept on `window` catches an
    // event that fires between two scripts. Arming the same name again replaces the earlier
    // promise, and a page reload loses it.
    auto r = run("const { eventBus } = await import('/js/core/event-bus.js');\n"
                 "window.__uiTestWaits = window.__uiTestWaits || {};\n"
                 "window.__uiTestWaits[args[0]] = new Promise((resolve) => eventBus.once(args[0], resolve));",
                 nlohmann::json::array({name}));
    if (!r) return fail(r.error());
    return {};
}

Result<nlohmann::json> UiApp::wait_bus_event(const std::string& name) {
    // Awaiting a promise that has already resolved returns at once with its payload, so the event
    // may come before this call. A repeated wait gives the same payload until the name is armed
    // again.
    return run("const waiting = (window.__uiTestWaits || {})[args[0]];\n"
               "if (!waiting) throw new Error('Not armed: ' + args[0]);\n"
               "const payload = await waiting;\n"
               "return payload === undefined ? null : payload;",
               nlohmann::json::array({name}));
}

Result<void> UiApp::set_window_size(int width, int height) {
    httplib::Client client("127.0.0.1", driver_->port());
    client.set_read_timeout(std::chrono::seconds(60));
    auto r = client.Post("/session/" + driver_->session_id() + "/window/rect",
                         nlohmann::json({{"width", width}, {"height", height}}).dump(), "application/json");
    if (!r || r->status != 200) return fail("Resizing the window failed: " + (r ? r->body : httplib::to_string(r.error())));
    // A window manager's frame takes its part of the outer size: the page is at most as large.
    const std::string fits = "window.innerWidth <= " + std::to_string(width) + " && window.innerWidth > " +
                             std::to_string(width - 100) + " && window.innerHeight <= " + std::to_string(height) +
                             " && window.innerHeight > " + std::to_string(height - 100);
    // The driver's answer does not prove that the page has been laid out anew, so the page's own
    // size is polled. For 1280 by 800 it accepts widths from 1181 to 1280 and heights from 701 to
    // 800.
    auto sized = wait_for(fits, 30000);
    if (!sized) return fail(sized.error());
    if (*sized != true) return fail("the page never took the window's new size");
    return {};
}

Result<std::string> UiApp::screenshot_png() {
    // The driver answers only once the page has painted a frame after the request: a page at
    // rest paints none, and the request hangs. A corner pixel that changes its faint colour
    // every frame keeps frames coming until the picture is taken (and ends by itself).
    auto nudged = run(R"JS(
        let dot = document.getElementById('ui-test-repaint');
        if (!dot) {
          dot = document.createElement('div');
          dot.id = 'ui-test-repaint';
          dot.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
          document.documentElement.appendChild(dot);
        }
        const until = Date.now() + 90000;
        let odd = false;
        const step = () => {
          if (!dot.isConnected || Date.now() > until) return dot.remove();
          odd = !odd;
          dot.style.background = odd ? 'rgba(128,128,128,0.02)' : 'rgba(128,128,128,0.03)';
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);)JS");
    if (!nudged) return fail("Screenshot failed: " + nudged.error());
    httplib::Client client("127.0.0.1", driver_->port());
    // The request may take 60 seconds at most, while the repainting pixel lasts 90, so frames keep
    // coming for as long as an answer is awaited.
    client.set_read_timeout(std::chrono::seconds(60));
    auto r = client.Get("/session/" + driver_->session_id() + "/screenshot");
    (void)run("document.getElementById('ui-test-repaint')?.remove();");
    if (!r || r->status != 200) return fail("Screenshot failed: no answer from the driver");
    auto answer = nlohmann::json::parse(r->body, nullptr, false);
    if (answer.is_discarded() || !answer.contains("value") || !answer["value"].is_string()) {
        return fail("Screenshot failed: unreadable answer");
    }
    return base64_decode(answer["value"].get<std::string>());
}

Result<nlohmann::json> poll_page(UiApp& app, const std::string& body, int timeout_ms, nlohmann::json extra) {
    // `body` is a function body that has to return its value; it can read `extra` as args[1]. An
    // exception in it counts as "not yet". The check runs at least once, and when time is up the
    // last falsy value comes back as a success, so callers must look at the value as well as the
    // error.
    return app.run("const check = async () => {\n" + body + "\n};\n"
                   "const until = Date.now() + args[0];\n"
                   "for (;;) {\n"
                   "  let value = null;\n"
                   "  try { value = await check(); } catch { value = null; }\n"
                   "  if (value || Date.now() > until) return value ?? null;\n"
                   "  await new Promise((r) => setTimeout(r, 100));\n"
                   "}",
                   nlohmann::json::array({timeout_ms, std::move(extra)}));
}

Result<nlohmann::json> enter_started_page(UiApp& app) {
    auto outcome = poll_page(app, "return document.querySelector('app-splash')?.dataset.outcome;", 60000);
    if (!outcome) return outcome;
    // The splash carries an outcome once it is done, and just then is its button clicked. With no
    // outcome within the minute, the click is skipped and the wait below decides.
    if (outcome->is_string()) {
        auto clicked = app.click("app-splash [data-ref=enter]");
        if (!clicked) return fail(clicked.error());
    }
    return poll_page(app, "return document.documentElement.dataset.started === 'true' && !document.querySelector('app-splash');",
                     60000);
}

Result<nlohmann::json> show_view(UiApp& app, const std::string& view, const std::string& ready) {
    auto switched =
        app.run("return (await import('/js/core/navigation.js')).switchView(args[0]);", nlohmann::json::array({view}));
    if (!switched) return switched;
    // switchView has to answer exactly true; any other value is taken to mean that the page does
    // not know the view.
    if (*switched != true) return fail("The page has no view " + view);
    auto loaded = wait_view_loaded(app, view);
    if (!loaded || ready.empty()) return loaded;
    // `ready` is a further JavaScript condition, checked after the view itself has loaded. When it
    // never holds, the result is a success carrying null or false.
    return app.wait_for(ready);
}

Result<nlohmann::json> wait_view_loaded(UiApp& app, const std::string& view) {
    // The constellation view has loaded once its globe libraries and data have: minutes on a
    // busy machine.
    auto loaded = app.wait_for("document.getElementById(" + nlohmann::json("view-" + view).dump() + ")?.dataset.ready === 'true'",
                               180000);
    if (!loaded) return loaded;
    if (*loaded != true) return fail("The view " + view + " never finished loading");
    return loaded;
}

std::string switch_view_script(const std::string& view) {
    const std::string name = nlohmann::json(view).dump();
    // The text is meant to be pasted into an async body such as run's. It declares `panel`, so it
    // can stand once per scope. After 60 seconds it carries on without an error, and the code
    // after it has to check what it needs.
    return "(await import('/js/core/navigation.js')).switchView(" + name + ");\n"
           "const panel = document.getElementById('view-' + " + name + ");\n"
           "for (const until = Date.now() + 60000; panel?.dataset.ready !== 'true' && Date.now() < until;) {\n"
           "  await new Promise((resolve) => setTimeout(resolve, 50));\n"
           "}";
}

// JavaScript to put before a script that needs the tables. Codes are made unique first: ['en',
// 'de', 'en'] fetches two tables and gives an object with the keys en and de. One failed fetch
// rejects the whole call.
const char* const kReadTables = R"JS(
const readTables = async (codes) => Object.fromEntries(await Promise.all([...new Set(codes)].map(async (code) => {
  const response = await fetch(`/i18n/${code}.json`);
  if (!response.ok) throw new Error(`the ${code} table: ${response.status}`);
  return [code, await response.json()];
})));
)JS";

void run_checks(UiApp& app, std::initializer_list<std::pair<const char*, std::function<void(UiApp&)>>> checks) {
    for (const auto& [name, check] : checks) {
        SCOPED_TRACE(name);
        check(app);
        // A fatal assertion returns from the check it stands in, not from this loop, so the loop
        // has to ask. Non-fatal failures let the next checks run, on the same app in the state the
        // earlier ones left.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

bool files_in_use(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::string prefix = std::filesystem::weakly_canonical(dir, ec).string();
    for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        std::error_code inner;
        // The fd directory of another user's process, or of one that has just ended, cannot be
        // opened; with the error code such an entry is passed over.
        for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", inner)) {
            std::error_code link_error;
            auto target = std::filesystem::read_symlink(fd.path(), link_error);
            if (!link_error && target.string().starts_with(prefix)) return true;
        }
    }
    return false;
}

nlohmann::json device_fixture(const std::string& device, const std::string& command) {
    std::ifstream in(std::string(QUILM_SOURCE_DIR) + "/tests/fixtures/device/" + device + "/" + command + ".json");
    // A missing fixture leaves the stream unreadable, and parsing it throws, so a mistyped name
    // shows up at once.
    return nlohmann::json::parse(in);
}

Result<nlohmann::json> UiApp::wait_for(const std::string& condition, int timeout_ms) {
    // In rounds shorter than the driver's script time-out, so any limit can be asked for.
    constexpr int kRound = 40000;
    Result<nlohmann::json> last = nlohmann::json(nullptr);
    // A limit of 180000 ms becomes four rounds of 40000 and one of 20000. An error or a value
    // other than null and false ends the wait early; a limit of zero or less checks nothing and
    // gives null.
    for (int left = timeout_ms; left > 0; left -= kRound) {
        // The condition is an expression, not a statement; the async arrow around it lets it use
        // await.
        last = poll_page(*this, "return await (async () => " + condition + ")();", std::min(left, kRound));
        if (!last || (!last->is_null() && *last != false)) return last;
    }
    return last;
}

Result<void> UiApp::enter_dashboard() {
    auto started = enter_started_page(*this);
    if (!started) return fail(started.error());
    if (*started != true) return fail("The page never finished its start-up");
    return {};
}

Result<void> UiApp::record_commands() {
    // Returns early when recording is already on, since wrapping invoke twice would record each
    // command twice. Commands sent before the first call are not in the list, and a page reload
    // drops both the list and the wrapper.
    auto r = run("const core = window.__QUILM__.core;\n"
                 "if (window.__sentCommands) return;\n"
                 "window.__sentCommands = [];\n"
                 "const original = core.invoke.bind(core);\n"
                 "core.invoke = (command, args) => {\n"
                 "  window.__sentCommands.push({ command, args: args ?? null });\n"
                 "  return original(command, args);\n"
                 "};");
    if (!r) return fail(r.error());
    return {};
}

nlohmann::json UiApp::sent_args(const std::string& command) {
    auto r = run("return (window.__sentCommands || []).filter((c) => c.command === args[0]).map((c) => c.args);",
                 nlohmann::json::array({command}));
    // In the order of sending, with null for a command sent without arguments. A failed script and
    // a page that is not recording both look like "nothing sent".
    return r ? *r : nlohmann::json::array();
}

std::string UiApp::clipboard_text() {
    // xclip waits for the clipboard's owner to hand over the text, so `timeout` bounds it to ten
    // seconds. An empty clipboard and a failed read both give an empty string.
    const std::string command = "timeout 10 xclip -display " + display_name() + " -selection clipboard -o 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

// The qualified name is needed: inside the class, the plain name would find this member instead of
// the free function.
void UiApp::keep_screenshot(const std::string& name) { testsupport::keep_screenshot(*this, name); }

void UiApp::keep_screenshots(const std::string& name, const std::string& prepare) {
    // The outcome of `prepare` is ignored, so the pictures are taken even when that script fails.
    if (!prepare.empty()) (void)run(prepare);
    keep_theme_screenshots(*this, name);
}

}  // namespace testsupport
