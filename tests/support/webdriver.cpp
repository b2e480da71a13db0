/*
 * Starts and stops the helper processes of an interface test and speaks the WebDriver protocol to
 * one of them over loopback HTTP. ChildProcess owns a process id and ends that process when
 * destroyed; PrivateDisplay and WebDriver hold such objects, so letting go of either stops the
 * processes it holds. A WebDriver first launches the driver, then opens a session, whose id goes
 * into the path of later calls. Those calls pass through request, which turns transport errors,
 * unreadable answers and statuses other than 200 into failures beginning "WebDriver:".
 */
#include "support/webdriver.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <httplib.h>
#include <xcb/xcb.h>

#include "support/listening_child.hpp"

extern char** environ;

namespace testsupport {

// Merges the environments so that `env` wins over an inherited variable of the same name, then
// spawns without a shell, looking argv[0] up in PATH. `argv` must hold at least one entry.
// Descriptors without close-on-exec pass to the child, which PrivateDisplay::start relies on.
Result<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                         const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : env) merged[k] = v;
    std::vector<std::string> env_text;
    for (const auto& [k, v] : merged) env_text.push_back(k + "=" + v);
    // These pointers look into env_text and argv_copy, so both must be complete before a pointer
    // is taken and must live until the spawn returns. A null entry ends each list.
    std::vector<char*> envp, args;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& s : argv_copy) args.push_back(s.data());
    args.push_back(nullptr);
    ChildProcess child;
    int rc = posix_spawnp(&child.pid_, args[0], nullptr, nullptr, args.data(), envp.data());
    if (rc != 0) {
        // A failed spawn leaves the pid unspecified; -1 keeps the destructor from signalling a
        // stray process.
        child.pid_ = -1;
        return fail("Starting " + argv[0] + " failed: " + std::strerror(rc));
    }
    return child;
}

// The process held so far is ended and reaped first, which can take over five seconds if it
// ignores SIGTERM. The other object is left with -1, so one object owns each pid.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        this->~ChildProcess();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

// Polls every 20 ms without blocking in waitpid, and at least once even with a zero limit. The
// result is the raw wait status, so exit code 1 comes back as 256. Nullopt also covers no process
// held and a waitpid error.
std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return std::nullopt;
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Once reaped, the number may be given to another process, so it is forgotten here and
            // the destructor signals nothing.
            pid_ = -1;
            return status;
        }
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!wait_exit(std::chrono::seconds(5))) {
        // SIGKILL cannot be ignored, so the wait that follows may block: it reaps the child and
        // leaves no zombie.
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

// The server picks a free display number itself and reports it through a pipe, so tests running
// side by side need not agree on one. Reading "99" and a newline gives the name ":99".
Result<std::unique_ptr<PrivateDisplay>> PrivateDisplay::start() {
    int fds[2];
    // Both ends start close-on-exec; dup drops that flag, so the child inherits just the copy of
    // the write end.
    if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("pipe failed: ") + std::strerror(errno));
    // Xvfb writes its display number to the descriptor it is given; keep that end inheritable.
    int write_end = dup(fds[1]);
    close(fds[1]);
    auto display = std::make_unique<PrivateDisplay>();
    // QUILM_TEST_SCREEN (e.g. "1280x720x24") lets a person look at screens at another size.
    const char* screen = std::getenv("QUILM_TEST_SCREEN");
    auto server = ChildProcess::start({"Xvfb", "-displayfd", std::to_string(write_end), "-screen", "0",
                                       screen && *screen ? screen : "1920x1080x24", "-nolisten", "tcp", "-noreset"});
    // This copy must be closed before the read below: while it is open, a server that dies without
    // writing would give no end of file and the read would block.
    close(write_end);
    if (!server) {
        close(fds[0]);
        return fail(server.error());
    }
    display->server_ = std::move(*server);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) return fail("Xvfb did not report a display");
    display->name_ = ":" + number;
    return display;
}

namespace {

// True once a window manager announces itself on the root window.
bool window_manager_running(const std::string& display) {
    // xcb_connect hands back an object even when it fails, so the error is asked for separately
    // and the disconnect runs in both cases.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        // The 1 asks for the atom only if it exists already; none means that no client has used
        // the name on this server yet. The length leaves out the closing zero byte.
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            auto* prop =
                xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // One window id is 32 bits, hence 4 bytes; an absent property has length 0.
            found = prop && xcb_get_property_value_length(prop) == 4;
            std::free(prop);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return found;
}

}  // namespace

// Makes up to three attempts, each with up to 1500 checks about 20 ms apart, so an openbox that
// runs but does not announce itself holds an attempt for 30 seconds or more. Needs the name that
// start() sets.
Result<void> PrivateDisplay::start_window_manager() {
    // A loaded machine has been seen to lose a freshly started openbox: start it again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string log = "/tmp/quilm-openbox-" + std::to_string(getpid()) + ".log";
        auto wm = ChildProcess::start({"sh", "-c", "exec openbox --sm-disable 2>>" + log}, {{"DISPLAY", name_}});
        if (!wm) return fail(wm.error());
        // The assignment also ends and reaps an openbox still running from the previous attempt.
        window_manager_ = std::move(*wm);
        for (int i = 0; i < 1500; ++i) {
            if (window_manager_running(name_)) return {};
            if (window_manager_.wait_exit(std::chrono::milliseconds(20))) break;  // it died
        }
    }
    std::string why;
    // The attempts append their error output to one log named after this process's id; at most its
    // first 2048 bytes go into the failure.
    if (std::FILE* f = std::fopen(("/tmp/quilm-openbox-" + std::to_string(getpid()) + ".log").c_str(), "r")) {
        char buf[2048];
        why.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    return fail("openbox did not start on " + name_ + ": " + why);
}

// The part start and attach share: a running driver without a session. The lambda builds the
// command line for the port it is given, and the port reported back is the one the client connects
// to.
Result<std::unique_ptr<WebDriver>> WebDriver::launch_driver(const std::vector<std::string>& extra_args,
                                                           const std::map<std::string, std::string>& env) {
    auto driver = std::make_unique<WebDriver>();
    auto started = start_listening(
        [&](int port) {
            std::vector<std::string> argv{"WebKitWebDriver", "--port=" + std::to_string(port), "--host=127.0.0.1"};
            argv.insert(argv.end(), extra_args.begin(), extra_args.end());
            return argv;
        },
        env);
    if (!started) return fail("WebDriver: " + started.error());
    driver->driver_ = std::move(started->process);
    driver->port_ = started->port;

    driver->client_ = std::make_unique<httplib::Client>("127.0.0.1", driver->port_);
    driver->client_->set_keep_alive(true);
    driver->client_->set_connection_timeout(std::chrono::seconds(10));
    // It listens; ready when /status answers.
    bool ready = false;
    // The pauses alone allow 15 seconds (300 of 50 ms). Giving up drops the WebDriver object,
    // which stops the driver process.
    for (int i = 0; i < 300 && !ready; ++i) {
        if (auto r = driver->client_->Get("/status"); r && r->status == 200) ready = true;
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ready) return fail("WebDriver: the driver did not start");
    return driver;
}

// `limit` becomes the read timeout of this one request, because the answer may have to wait for
// the program to start. session_ is set only on success, so after a failure there is no session to
// end.
Result<void> WebDriver::open_session(const nlohmann::json& capabilities, std::chrono::seconds limit) {
    auto created = request("POST", "/session", capabilities, limit);
    if (!created) return fail(created.error());
    if (!created->contains("sessionId")) return fail("WebDriver: no session id in " + created->dump());
    session_ = (*created)["sessionId"].get<std::string>();
    return {};
}

// The capabilities name no binary, so nothing is launched beyond the driver itself;
// options.extra_args has no command line to go to and is not used.
Result<std::unique_ptr<WebDriver>> WebDriver::attach(const std::string& target, WebDriverOptions options) {
    auto launched = launch_driver({"--target=" + target}, options.env);
    if (!launched) return fail(launched.error());
    auto driver = std::move(*launched);
    nlohmann::json caps = {
        {"capabilities", {{"alwaysMatch", {{"timeouts", {{"script", options.script_timeout.count()}}}}}}}};
    if (auto opened = driver->open_session(caps, options.session_timeout); !opened) return fail(opened.error());
    return driver;
}

Result<std::unique_ptr<WebDriver>> WebDriver::start(WebDriverOptions options) {
    auto launched = launch_driver({}, options.env);
    if (!launched) return fail(launched.error());
    auto driver = std::move(*launched);

    nlohmann::json args = nlohmann::json::array({"--automation"});
    for (const auto& a : options.extra_args) args.push_back(a);
    // The script timeout goes to the driver in milliseconds. Its default of 60000 lies below
    // request's default read limit of 120 s, so the driver reports a slow script before the HTTP
    // client gives up.
    nlohmann::json caps = {{"capabilities",
                            {{"alwaysMatch",
                              {{"webkitgtk:browserOptions", {{"binary", QUILM_EXECUTABLE}, {"args", args}}},
                               {"timeouts", {{"script", options.script_timeout.count()}}}}}}}};
    if (auto opened = driver->open_session(caps, options.session_timeout); !opened) return fail(opened.error());
    return driver;
}

WebDriver::WebDriver() = default;
// The session ends here, while client_ and driver_ still exist; the members then go in reverse
// order of declaration, the client before the driver process.
WebDriver::~WebDriver() { (void)end_session(); }

// Succeeds at once without a session, so it may be called again. The id is forgotten even when the
// request fails, so the destructor does not send a second DELETE.
Result<void> WebDriver::end_session() {
    if (session_.empty()) return {};
    auto r = request("DELETE", "/session/" + session_, nullptr);
    session_.clear();
    if (!r) return fail(r.error());
    return {};
}

// `body` is sent with POST only, and a method other than POST or DELETE goes out as GET.
Result<nlohmann::json> WebDriver::request(const std::string& method, const std::string& path,
                                          const nlohmann::json& body, std::chrono::seconds read_limit) {
    if (!client_) return fail("WebDriver: the driver is not running");
    httplib::Client& client = *client_;
    // Set for each request because the client is shared: the limit used to open the session would
    // otherwise stay in force for later calls.
    client.set_read_timeout(read_limit);
    httplib::Result r = method == "POST"     ? client.Post(path, body.dump(), "application/json")
                        : method == "DELETE" ? client.Delete(path)
                                             : client.Get(path);
    if (!r) return fail("WebDriver: " + method + " " + path + " failed: " + httplib::to_string(r.error()));
    // Parsing with exceptions off marks bad JSON as discarded, so it becomes a failure like the
    // others.
    nlohmann::json answer = nlohmann::json::parse(r->body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) return fail("WebDriver: unreadable answer " + r->body);
    nlohmann::json value = answer.value("value", nlohmann::json());
    if (r->status != 200) {
        // An error "no such window" with the message "closed" reads "WebDriver: no such window:
        // closed"; without an object to read from, the raw body is shown.
        std::string message = value.is_object() ? value.value("error", "") + ": " + value.value("message", "") : r->body;
        return fail("WebDriver: " + message);
    }
    return value;
}

Result<nlohmann::json> WebDriver::execute(const std::string& script, nlohmann::json args) {
    return request("POST", "/session/" + session_ + "/execute/sync", {{"script", script}, {"args", std::move(args)}});
}

// The driver adds its callback after `args`: with two arguments the script finds it at
// arguments[2].
Result<nlohmann::json> WebDriver::execute_async(const std::string& script, nlohmann::json args) {
    return request("POST", "/session/" + session_ + "/execute/async", {{"script", script}, {"args", std::move(args)}});
}

Result<nlohmann::json> WebDriver::invoke(const std::string& command, nlohmann::json args) {
    // Both outcomes come back through the callback as a normal answer, which keeps a rejected
    // command apart from a driver failure. A rejection with the string 'busy' fails as "busy"; one
    // with an Error object is marked "not a string: " first. An undefined value becomes null,
    // since JSON has no undefined.
    auto outcome = execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        window.__QUILM__.core.invoke(arguments[0], arguments[1]).then(
            (value) => done({ ok: true, value: value === undefined ? null : value }),
            (error) => done({ ok: false, error: typeof error === 'string' ? error : 'not a string: ' + String(error) }));
    )JS", nlohmann::json::array({command, std::move(args)}));
    if (!outcome) return fail(outcome.error());
    if (!outcome->is_object()) return fail("WebDriver: unexpected answer " + outcome->dump());
    if ((*outcome).value("ok", false)) return (*outcome)["value"];
    return fail((*outcome).value("error", std::string("no error text")));
}

Result<std::vector<std::string>> WebDriver::window_handles() {
    auto r = request("GET", "/session/" + session_ + "/window/handles", nullptr);
    if (!r) return fail(r.error());
    if (!r->is_array()) return fail("WebDriver: unexpected window handles " + r->dump());
    std::vector<std::string> handles;
    for (const auto& h : *r) {
        if (h.is_string()) handles.push_back(h.get<std::string>());
    }
    return handles;
}

Result<std::string> WebDriver::current_window() {
    auto r = request("GET", "/session/" + session_ + "/window", nullptr);
    if (!r) return fail(r.error());
    if (!r->is_string()) return fail("WebDriver: unexpected window handle " + r->dump());
    return r->get<std::string>();
}

Result<void> WebDriver::switch_to_window(const std::string& handle) {
    auto r = request("POST", "/session/" + session_ + "/window", {{"handle", handle}});
    if (!r) return fail(r.error());
    return {};
}

Result<void> WebDriver::press_key(const std::string& key) {
    // Press and release are two steps of one keyboard source sent in a single request, so the key
    // is not left held between calls.
    nlohmann::json keys = {{"type", "key"},
                           {"id", "keyboard"},
                           {"actions", {{{"type", "keyDown"}, {"value", key}}, {{"type", "keyUp"}, {"value", key}}}}};
    auto r = request("POST", "/session/" + session_ + "/actions", {{"actions", nlohmann::json::array({keys})}});
    if (!r) return fail(r.error());
    return {};
}

Result<void> WebDriver::click_element(const std::string& selector) {
    auto found = request("POST", "/session/" + session_ + "/element", {{"using", "css selector"}, {"value", selector}});
    if (!found) return fail(found.error());
    // The element reference is the value of a key fixed by the protocol; the first value is taken
    // without naming that key, so an empty object has to be ruled out first.
    if (!found->is_object() || found->empty() || !found->begin()->is_string())
        return fail("WebDriver: unexpected element " + found->dump());
    const std::string element = found->begin()->get<std::string>();
    auto r = request("POST", "/session/" + session_ + "/element/" + element + "/click", nlohmann::json::object());
    if (!r) return fail(r.error());
    return {};
}

}  // namespace testsupport
