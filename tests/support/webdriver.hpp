#pragma once
// Drives the real program through WebKitWebDriver: the program starts with --automation,
// and scripts run in its main window's page, so commands go through the real bridge.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace httplib {
class Client;
}

namespace testsupport {

// A child process killed (SIGTERM, then SIGKILL) and reaped when the object goes away.
class ChildProcess {
public:
    // Starts `argv` with this process's environment plus `env` (name → value).
    static Result<ChildProcess> start(const std::vector<std::string>& argv,
                                      const std::map<std::string, std::string>& env = {});
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();
    pid_t pid() const { return pid_; }
    // Waits for the exit status; nullopt when it has not ended within `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
};

// An X server of the test's own (Xvfb), so window checks see only the test's windows.
class PrivateDisplay {
public:
    static Result<std::unique_ptr<PrivateDisplay>> start();
    const std::string& name() const { return name_; }  // ":N"
    // Starts openbox on this display and waits until it manages the screen (the window
    // list and stacking order only exist under a window manager).
    Result<void> start_window_manager();

private:
    ChildProcess server_;
    ChildProcess window_manager_;
    std::string name_;
};

struct WebDriverOptions {
    std::vector<std::string> extra_args;            // after --automation
    std::map<std::string, std::string> env;         // for the driver and the program
    std::chrono::milliseconds script_timeout{60000};
    // How long opening the session may take. A program whose automation server could not
    // listen (its port taken between the driver's choice and the program's bind) never answers.
    std::chrono::seconds session_timeout{120};
};

class WebDriver {
public:
    // Starts the driver on a free loopback port and opens a session on the program.
    static Result<std::unique_ptr<WebDriver>> start(WebDriverOptions options = {});
    // Opens a session on a program already running, through its automation server at `target`
    // ("address:port", the program's WEBKIT_INSPECTOR_SERVER): the page a crashed web process
    // left behind can be driven again, since the crash ends the session that started it.
    // Ending this session leaves the program running.
    static Result<std::unique_ptr<WebDriver>> attach(const std::string& target, WebDriverOptions options = {});
    WebDriver();
    ~WebDriver();  // ends the session (the program exits) and stops the driver

    // Runs `script` as a function body with `args` as arguments[]; answers its return value.
    Result<nlohmann::json> execute(const std::string& script, nlohmann::json args = nlohmann::json::array());
    // As execute, but the answer is what the script passes to its last argument (a callback).
    Result<nlohmann::json> execute_async(const std::string& script, nlohmann::json args = nlohmann::json::array());
    // Calls `command` through window.__QUILM__.core.invoke. The failure is the rejection
    // sentence; a driver failure starts with "WebDriver:".
    Result<nlohmann::json> invoke(const std::string& command, nlohmann::json args = nlohmann::json::object());
    // The program's web views that the session can drive (one handle each), the current one,
    // and a switch to another: later scripts and screenshots go to that view.
    Result<std::vector<std::string>> window_handles();
    Result<std::string> current_window();
    Result<void> switch_to_window(const std::string& handle);
    // Presses and releases one key in the current view, as the keyboard would (WebDriver key
    // codes, e.g. "\uE00C" for Escape).
    Result<void> press_key(const std::string& key);
    // Clicks the first element that matches the CSS selector the way a pointer would (the page
    // sees a user's click, not a script's).
    Result<void> click_element(const std::string& selector);
    // Ends the session now; the program is told to close its window.
    Result<void> end_session();

    int port() const { return port_; }
    const std::string& session_id() const { return session_; }

private:
    static Result<std::unique_ptr<WebDriver>> launch_driver(const std::vector<std::string>& extra_args,
                                                            const std::map<std::string, std::string>& env);
    Result<nlohmann::json> request(const std::string& method, const std::string& path, const nlohmann::json& body,
                                   std::chrono::seconds read_limit = std::chrono::seconds(120));
    Result<void> open_session(const nlohmann::json& capabilities, std::chrono::seconds limit);

    ChildProcess driver_;
    // One kept-alive connection: a connection per request leaves thousands of loopback ports in
    // TIME_WAIT over a run, and each is one a freshly chosen listening port can collide with.
    std::unique_ptr<httplib::Client> client_;
    int port_ = 0;
    std::string session_;
};

}  // namespace testsupport
