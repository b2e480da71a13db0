/*
 * Takes the program from its command line to its exit. Options are parsed first and decide whether
 * to start at all. Starting then draws a random key, registers plugins and the command handler,
 * builds the context on a separate thread, initialises the platform, creates the windows and
 * enters the main loop. Startup failures end the process on the spot instead of being returned.
 * After the loop the collector is stopped and waited for before the process exits with the loop's
 * code.
 */
#include "shell/app.hpp"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include <gio/gio.h>
#include <glib-unix.h>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "collector/alerts.hpp"
#include "collector/commands.hpp"
#include "collector/control.hpp"
#include "collector/glance.hpp"
#include "collector/state.hpp"
#include "device/commands.hpp"
#include "nettools/commands.hpp"
#include "platform/app.hpp"
#include "platform/bridge.hpp"
#include "platform/events.hpp"
#include "platform/paths.hpp"
#include "platform/runtime.hpp"
#include "platform/windows.hpp"
#include "position/commands.hpp"
#include "reports/commands.hpp"
#include "shell/app_context.hpp"
#include "shell/commands.hpp"
#include "shell/dispatcher.hpp"
#include "shell/setup.hpp"
#include "shell/tray.hpp"
#include "store/commands.hpp"

namespace shell {

namespace {

// Flushes by hand because abort is not required to write out buffered streams.
[[noreturn]] void abort_with(const std::string& message) {
    std::fprintf(stderr, "%s\n", base::log_text(message).c_str());
    std::fflush(stderr);
    std::abort();
}

// Fills all 16 bytes or ends the program, so the caller never sees a partly filled key.
std::array<std::uint8_t, 16> random_key_bytes() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        // A signal that interrupts the call is no failure; the same request is made again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            abort_with(std::string("called `Result::unwrap()` on an `Err` value: reading the random source failed: ") +
                       base::os_error_text(errno));
        }
        // getrandom may deliver fewer bytes than asked for, so the next round asks for the rest:
        // after 10 bytes it requests 6 more at offset 10.
        got += std::size_t(n);
    }
    return bytes;
}

// Carries the result out of the thread; an empty optional after the join means that building
// failed.
struct ContextJob {
    std::optional<AppContext> context;
};

void* build_context_thread(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    try {
        job->context = build_app_context();
    } catch (...) {
        job->context.reset();
    }
    return nullptr;
}

// The context is built on its own thread with an 8 MiB stack; the caller waits for it.
AppContext build_context_on_thread() {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0) {
        abort_with("unable to create thread with 8MiB stack");
    }
    ContextJob job;
    pthread_t thread;
    // The thread writes into `job` on this stack frame, so the frame must not be left before
    // pthread_join. The attributes can go at once, as they matter only while the thread is
    // created.
    int rc = pthread_create(&thread, &attr, build_context_thread, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) abort_with("unable to create thread with 8MiB stack");
    // Linux limits thread names to 15 characters; a longer one is refused and the thread keeps its
    // old name.
    pthread_setname_np(thread, "app-context");
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fprintf(stderr, "The generated application context failed during its creation\n");
        std::fflush(stderr);
        // A failed context ends with exit status 101, not with an abort like the thread errors
        // above.
        std::exit(101);
    }
    return std::move(*job.context);
}

}  // namespace

// Bundles platform and collector functions as callbacks, so code that holds the handle can emit
// events, post to the main thread or notify without calling those modules directly.
base::AppHandle platform_app_handle() {
    base::AppHandle h;
    h.emit = [](std::string_view label, std::string_view event, std::string payload) {
        platform::emit_to(label, event, std::move(payload));
    };
    h.post_to_main = [](std::function<void()> closure) {
        return platform::run_on_main_thread(std::move(closure));
    };
    h.notify = collector::show_desktop_notification;
    h.apply_tray_title = [](const std::optional<std::string>& title) {
        // The action is looked up on each call, so one installed later is still found; while none
        // is set, the title is dropped.
        if (auto apply = collector::glance_actions().apply_tray_title) apply(title);
    };
    return h;
}

// May be called repeatedly and from several threads: the block runs once, and other callers wait
// until it has finished. The handle is installed before the modules register their commands.
void register_all_commands() {
    static std::once_flag once;
    std::call_once(once, [] {
        base::install_app_handle(platform_app_handle());
        shell::register_commands();
        store::register_commands();
        device::register_commands();
        collector::register_commands();
        nettools::register_commands();
        position::register_commands();
        reports::register_commands();
    });
}

// Encodes each 4 bytes as 5 base-85 digits, so 16 bytes give 20 characters. Five digits are enough
// because 85^5 = 4437053125 exceeds 2^32.
std::string z85_encode(const std::array<std::uint8_t, 16>& bytes) {
    static constexpr char alphabet[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::string out;
    out.reserve(20);
    for (std::size_t group = 0; group < 4; ++group) {
        std::uint32_t value = 0;
        // The first byte is the most significant, whatever the machine's byte order.
        for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | bytes[group * 4 + i];
        char digits[5];
        // Digits come out lowest first and are therefore stored from the back. The bytes 0, 0, 0,
        // 86 make the value 86, which is 1 * 85 + 1 and gives "00011".
        for (int d = 4; d >= 0; --d) {
            digits[d] = alphabet[value % 85];
            value /= 85;
        }
        out.append(digits, 5);
    }
    return out;
}

// An empty result means the program should start; a number is the exit status to end with. `start`
// is what tells a normal launch from --version, since both leave g_application_run with code 0.
std::optional<int> handle_command_line(int argc, char** argv) {
    // Options are parsed by GApplication so --help, --help-all and errors read as in any GTK
    // program; the application itself is never registered, the window starts after this.
    GApplication* app = g_application_new(QUILM_APP_IDENTIFIER, G_APPLICATION_NON_UNIQUE);
    // Options without a target pointer are collected by GLib in the dictionary passed to the
    // handler below. The handler looks only at "version"; run_app finds --automation in the launch
    // arguments. The empty last entry ends the table.
    static const GOptionEntry entries[] = {
        {"version", 0, 0, G_OPTION_ARG_NONE, nullptr, "Print the version and exit", nullptr},
        {"hidden", 0, 0, G_OPTION_ARG_NONE, nullptr, "Start in the tray without showing the main window", nullptr},
        {"automation", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_NONE, nullptr, "Allow WebDriver to control the window",
         nullptr},
        {},
    };
    g_application_add_main_option_entries(app, entries);
    g_application_set_option_context_summary(app, "Watch, record and report on a Starlink dish and its router.");
    bool start = false;
    g_signal_connect(app, "handle-local-options",
                     G_CALLBACK(+[](GApplication*, GVariantDict* options, gpointer start_flag) -> gint {
                         if (g_variant_dict_contains(options, "version")) {
                             std::printf("%s %s\n", kProductName, QUILM_VERSION);
                             return 0;
                         }
                         *static_cast<bool*>(start_flag) = true;
                         // A result of 0 or more makes GApplication stop with that status; -1
                         // would let it go on to register and activate. When parsing fails the
                         // handler is not reached, `start` stays false and the error status is
                         // returned.
                         return 0;
                     }),
                     &start);
    const int code = g_application_run(app, argc, argv);
    g_object_unref(app);
    std::fflush(stdout);
    if (start) return std::nullopt;
    return code;
}

// Does not return: it ends through std::exit or, on a startup failure, through abort.
void run_app() {
    std::string invoke_key = z85_encode(random_key_bytes());

    // Plugins, in the order the permission tables and page scripts expect them.
    platform::register_plugin("shell");
    platform::register_plugin("fs");
    platform::register_plugin("keyring");
    platform::register_plugin("notification");
    platform::register_plugin("os");
    platform::register_plugin("autostart", R"({"args":["--hidden"]})");
    platform::register_plugin("updater");
    platform::register_plugin("process");
    platform::register_plugin("positioner");

    platform::set_invoke_handler(invoke_handler);

    AppContext context = build_context_on_thread();

    platform::AppOptions options;
    options.product_name = context.product_name;
    options.version = context.version;
    options.invoke_key = std::move(invoke_key);
    options.assets = context.assets;
    options.data_dir = platform::app_data_dir();
    // Older versions left the directory and its files readable by everyone.
    platform::make_private(options.data_dir);
    options.icon_rgba = context.default_icon.rgba;
    options.icon_width = context.default_icon.width;
    options.icon_height = context.default_icon.height;
    // Options are completed before init_app, which takes them over by move; `options` must not be
    // read after that call.
    for (const auto& arg : platform::launch_args()) {
        if (arg == "--automation") options.automation = true;
    }
    if (auto ready = platform::init_app(std::move(options)); !ready) {
        abort_with("error while running application: " + ready.error());
    }
    // A window whose page keeps crashing says so in the language the page last pushed.
    platform::set_stopped_page_texts([] {
        const platform::StoppedPageTexts english;
        return platform::StoppedPageTexts{collector::glance_string("pageStopped", english.heading),
                                          collector::glance_string("pageStoppedDetail", english.detail),
                                          collector::glance_string("tryAgain", english.retry)};
    });
    for (const auto& window : context.windows) {
        if (auto created = platform::create_window(window); !created) {
            abort_with("error while running application: " + created.error());
        }
    }
    // SIGTERM and SIGINT end the program the way the tray's Quit does.
    for (int sig : {SIGTERM, SIGINT}) {
        // GLib runs this callback from the main loop and not inside the signal handler, so
        // quit_app is not bound by the limits on signal handlers. G_SOURCE_CONTINUE keeps it
        // installed for a second signal.
        g_unix_signal_add(
            sig,
            [](gpointer) -> gboolean {
                quit_app();
                return G_SOURCE_CONTINUE;
            },
            nullptr);
    }
    int code = platform::run_main_loop([] { return app_setup(); });
    // Every way out ends here (the last window gone, Quit, a signal): buffered samples first.
    if (collector::collector_state().running.load()) collector::stop_collector();
    (void)collector::wait_collector_stopped(std::chrono::seconds(5));
    std::exit(code);
}

}  // namespace shell
