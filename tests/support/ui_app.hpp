#pragma once
// The real program for interface tests: a temporary home, an X server of the test's own, the
// loopback dish and router, a config.json (the test's, if any) whose device addresses point at
// loopback (the page probes the devices from its first moment) and, unless the test brings
// its own, both consent questions answered; outside-service addresses,
// driven through WebKitWebDriver. Helpers call commands, run page scripts that import the
// interface's modules, read and click the DOM, wait for in-page bus events and take screenshots.
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "fakes/device_server.hpp"
#include "support/test_support.hpp"
#include "support/webdriver.hpp"

namespace testsupport {

struct UiAppOptions {
    std::optional<nlohmann::json> config;       // written as config.json before the start
    bool devices = true;                         // loopback dish and router, pointed at
    std::map<std::string, std::string> env;      // e.g. QUILM_WEATHER_URL -> a loopback server
    std::vector<std::string> extra_args;
    bool window_manager = false;                 // openbox on the test's display
    // The splash's pauses between its lines and its closing fade. Off unless a test looks at
    // the splash itself (or QUILM_TEST_SPLASH_PAUSES is set where the tests run): they only
    // pace it for the eye.
    bool splash_pauses = false;
    // Runs once the loopback dish and router exist, before the program starts (to script
    // answers the page asks for at start, or to stop one of them).
    std::function<void(fakes::DeviceServer& dish, fakes::DeviceServer& router)> prepare_devices;
    // Runs once the application data directory exists, before the settings file is written
    // and the program starts (to put files of an earlier run there).
    std::function<void(const std::filesystem::path& data_dir)> prepare_data;
    // The ping target cache (ping-targets.json) written before the start. Unset: one fresh for
    // a day that names only 127.0.0.1, so that no test reaches the built-in public fallback
    // targets when its router does not answer. Empty: no cache file.
    std::optional<std::string> ping_targets_cache;
};

// Whether process `pid` has ended (gone, or a zombie its parent has not reaped yet).
bool process_ended(unsigned pid);

// `env` with every outside service the program reaches by itself (public address, weather,
// satellite elements, account server) at a closed loopback port, unless `env` or this
// process's environment names it already.
std::map<std::string, std::string> outside_services_on_loopback(std::map<std::string, std::string> env);

// For a program started without the interface tests' driver: a config.json in `home`'s data
// directory whose dish and router are closed loopback ports and whose consent questions are
// answered, so that nothing it starts reaches the devices' built-in addresses.
void write_loopback_settings(const std::filesystem::path& home);

class UiApp {
public:
    static Result<std::unique_ptr<UiApp>> start(UiAppOptions options = {});
    ~UiApp();

    WebDriver& driver() { return *driver_; }
    fakes::DeviceServer* dish() { return dish_.get(); }
    fakes::DeviceServer* router() { return router_.get(); }
    const std::filesystem::path& home() const { return home_.path(); }
    // The program's X display (":N").
    const std::string& display_name() const { return display_->name(); }
    // The application data directory (config.json lives here).
    std::filesystem::path data_dir() const;

    // A command through the page's bridge: the answer, or the rejection sentence.
    Result<nlohmann::json> invoke(const std::string& command, nlohmann::json args = nlohmann::json::object());
    // Runs `body` as an async function in the page (it may `await import('/js/...')`) with
    // `args` as its arguments; answers what it returns, or fails with what it throws.
    Result<nlohmann::json> run(const std::string& body, nlohmann::json args = nlohmann::json::array());
    Result<std::string> text(const std::string& selector);
    Result<void> click(const std::string& selector);
    // A click the way a user makes it, through the driver: the element must be shown, and the
    // page sees a real gesture (the clipboard accepts it).
    Result<void> user_click(const std::string& selector);
    // Starts recording the in-page bus event `name`; wait_bus_event answers its next payload.
    Result<void> arm_bus_event(const std::string& name);
    Result<nlohmann::json> wait_bus_event(const std::string& name);
    // Resizes the main window (outer size, as the driver sets it) and waits until the page has
    // the new width.
    Result<void> set_window_size(int width, int height);
    // The window as PNG bytes.
    Result<std::string> screenshot_png();
    // Waits in the page until `condition` (a JavaScript expression, awaited) is truthy; answers
    // its last value (null when it never held within `timeout_ms`). Limits are generous: the
    // machine may be busy, and a wait ends as soon as its condition holds.
    // A condition that throws counts as not yet true.
    Result<nlohmann::json> wait_for(const std::string& condition, int timeout_ms = 60000);
    // Through the splash (entering the dashboard whatever its outcome) until start-up is done.
    Result<void> enter_dashboard();
    // Starts recording every command the page sends (still sending it); sent_args answers the
    // arguments of each recorded call of `command`, in order.
    Result<void> record_commands();
    nlohmann::json sent_args(const std::string& command);
    // The X clipboard of the program's display, as text.
    std::string clipboard_text();
    // Only when QUILM_SHOT_DIR names a directory: the window at 1280 x 720 in the dark and the
    // light theme, saved there as <name>-dark.png and <name>-light.png for a person to look at.
    // `prepare` (page script) runs once before the pictures.
    void keep_screenshots(const std::string& name, const std::string& prepare = "");
    // Only when QUILM_SHOT_DIR names a directory: the window as it is, saved as <name>.png.
    void keep_screenshot(const std::string& name);
    // Ends the program (its window closes) and keeps the home, so that its files can be read
    // or used again; nothing that reaches the page may be called afterwards.
    Result<void> stop();

    // The program's own process id (not the driver's, not a web process'), 0 if none runs.
    unsigned program_pid() const;

    // After the page's web process ended (which ends the session that started the program):
    // later calls drive the page that came back, through a new session on the same program.
    Result<void> reattach();

private:
    UiApp() = default;
    TempDir home_;
    std::unique_ptr<PrivateDisplay> display_;
    std::unique_ptr<fakes::DeviceServer> dish_;
    std::unique_ptr<fakes::DeviceServer> router_;
    std::unique_ptr<WebDriver> driver_;
    std::unique_ptr<WebDriver> launcher_;  // the driver that started the program, once reattached
};

// Polls `body` (an async function body answering a value; `extra` is its args[1]) in the page
// until it answers something truthy or `timeout_ms` has passed; answers the last value.
Result<nlohmann::json> poll_page(UiApp& app, const std::string& body, int timeout_ms = 30000,
                                 nlohmann::json extra = nlohmann::json::array());
// Through the splash to the running page: answers true once the page has started.
Result<nlohmann::json> enter_started_page(UiApp& app);
// Switches the page to `view` through its navigation (failing for a view it does not know) and
// waits for the view's loaded mark (data-ready on its panel); then, with `ready`, waits until it
// holds as UiApp::wait_for does and answers its last value; without, answers true.
Result<nlohmann::json> show_view(UiApp& app, const std::string& view, const std::string& ready = "");
// Waits for the loaded mark of `view`, shown by other means (a click on the rail): true, or a
// failure naming the view.
Result<nlohmann::json> wait_view_loaded(UiApp& app, const std::string& view);
// A page script that switches to `view` and waits (at most 60 s) for its loaded mark, for
// UiApp::keep_screenshots' `prepare`.
std::string switch_view_script(const std::string& view);
// A page-script prelude defining `readTables(codes)`: {code: table} for the given languages,
// read from the files the page reads its translation tables from.
extern const char* const kReadTables;
// Several checks on one started program, in turn, each named in its failures: a program start
// costs more than most checks. Stops after a check that could not go on (a fatal failure).
void run_checks(UiApp& app, std::initializer_list<std::pair<const char*, std::function<void(UiApp&)>>> checks);
// Whether a process still holds a file below `dir` open (a stopped program's database).
bool files_in_use(const std::filesystem::path& dir);
// A device answer of tests/fixtures/device/<device>/<command>.json.
nlohmann::json device_fixture(const std::string& device, const std::string& command);

}  // namespace testsupport
