/*
 * Brings up GTK and one shared WebKit context, runs the main loop and ends it with an exit code.
 * init_app() comes first: it stores the options that the automation callbacks and app_options()
 * read, and creates the context. run_main_loop() then queues the setup hook and blocks until the
 * loop is quit, as exit_app() does after storing its code. The plugin list stands apart under its
 * own lock, and launch_args() needs none of this state.
 */
#include "platform/app.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <exception>
#include <filesystem>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/detail.hpp"
#include "platform/page_extension/protocol.hpp"
#include "platform/paths.hpp"
#include "platform/runtime.hpp"

namespace platform {

namespace {

AppOptions g_options;
WebKitWebContext* g_context = nullptr;
// Atomic because exit_app() may store it from another thread, while the main thread reads it at
// the end of run_main_loop().
std::atomic<int> g_exit_code{0};
std::atomic<bool> g_loop_running{false};

std::mutex g_plugins_lock;
std::vector<PluginEntry> g_plugins;

// Versions are "major.minor.patch"; anything unreadable counts as 0.
unsigned version_part(std::string_view version, int index) {
    // Each pass drops one part and its dot: for "1.12.3" and index 1 this leaves "12.3", and the
    // digit loop below reads 12 and stops at the dot. A missing part, such as index 2 of "1.4",
    // gives 0.
    for (int i = 0; i < index; ++i) {
        auto dot = version.find('.');
        if (dot == std::string_view::npos) return 0;
        version.remove_prefix(dot + 1);
    }
    unsigned value = 0;
    for (char c : version) {
        if (c < '0' || c > '9') break;
        value = value * 10 + unsigned(c - '0');
    }
    return value;
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer) {
    // WebDriver drives the real main window rather than a window of its own.
    WebKitWebView* view = detail::find_view("main");
    if (!view) {
        std::fprintf(stderr, "[Automation] no main window to hand to the session\n");
    }
    return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, g_options.product_name.c_str());
    webkit_application_info_set_version(info, guint64(version_part(g_options.version, 0)),
                                        guint64(version_part(g_options.version, 1)),
                                        guint64(version_part(g_options.version, 2)));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), nullptr);
}

}  // namespace

namespace detail {

WebKitWebContext* web_context() { return g_context; }

// A prefix match alone would also accept a longer host name or a port after the origin's text, so
// the next character must end the origin. The bridge's on_message() relies on this to refuse calls
// from foreign pages.
bool is_app_uri(std::string_view uri) {
    if (!uri.starts_with(app_origin)) return false;
    auto rest = uri.substr(app_origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace detail

namespace {

// Tests stand in for the page's outside services with HTTPS servers on 127.0.0.1. Under
// automation, and only then, the one certificate named by QUILM_TEST_TLS_CERT is accepted for
// that one host; nothing else changes in how certificates are checked.
void trust_test_certificate(WebKitWebContext* context) {
    const char* file = std::getenv("QUILM_TEST_TLS_CERT");
    if (!file || !*file) return;
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(file, &error);
    if (!certificate) {
        std::fprintf(stderr, "[App] The test certificate could not be read: %s\n", error ? error->message : "unknown error");
        g_clear_error(&error);
        return;
    }
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, "127.0.0.1");
    g_object_unref(certificate);
}

}  // namespace

Result<void> init_app(AppOptions options) {
    // g_context is set only after the display has opened, so a call that failed for want of a
    // display can be repeated, while one after a success is refused.
    if (g_context) return fail("The application is already initialised.");
    mark_main_thread();
    // Window moves are no-ops on Wayland, and capture and clipboard need X11 anyway.
    gdk_set_allowed_backends("x11");
    // gtk_init_check reports a missing display where gtk_init would end the process. The backend
    // has to be chosen before this call, which opens the display.
    if (!gtk_init_check(nullptr, nullptr)) return fail("Opening the display failed: no X11 display is available.");
    g_options = std::move(options);
    if (!g_options.product_name.empty()) g_set_application_name(g_options.product_name.c_str());

    auto base = g_options.data_dir / "webview";
    auto data_dir = (base / "data").string();
    auto cache_dir = (base / "cache").string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    g_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
    g_object_unref(data);
    webkit_web_context_set_cache_model(g_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    detail::register_asset_scheme(g_context);
    detail::install_download_handler(g_context);
    // Desktop notifications are granted to the application's own pages and nobody else.
    {
        WebKitSecurityOrigin* own = webkit_security_origin_new_for_uri(std::string(detail::app_origin).c_str());
        GList* allowed = g_list_append(nullptr, own);
        webkit_web_context_initialize_notification_permissions(g_context, allowed, nullptr);
        g_list_free(allowed);
        webkit_security_origin_unref(own);
    }
    // Must precede the first install_bridge(), which splices the key into the page script; a page
    // set up earlier would carry an empty key.
    detail::set_invoke_key(g_options.invoke_key);
    {
        const auto extensions = g_options.page_extensions_dir.value_or(page_extensions_dir());
        std::error_code ec;
        // The error_code overload makes an unreadable path count as absent instead of throwing.
        // The directory and the flag are set together, so the bridge tries the extension for big
        // answers only when its file was found.
        if (!extensions.empty() && std::filesystem::is_regular_file(extensions / pageanswers::kFileName, ec)) {
            webkit_web_context_set_web_extensions_directory(g_context, extensions.c_str());
            detail::set_big_answers_by_extension(true);
        } else {
            std::fprintf(stderr, "[Bridge] the page extension %s was not found; big answers go by the reply\n",
                         pageanswers::kFileName);
        }
    }

    if (g_options.automation) {
        webkit_web_context_set_automation_allowed(g_context, TRUE);
        g_signal_connect(g_context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
        trust_test_certificate(g_context);
    }

    // The pixbuf reads the buffer as rows of width times 4 bytes, so the size must match exactly:
    // a 32 by 32 icon needs 4096 bytes in rows of 128. The sides are checked as positive before
    // the casts, which would turn a negative one into a huge number. On a mismatch no default icon
    // is set.
    if (!g_options.icon_rgba.empty() && g_options.icon_width > 0 && g_options.icon_height > 0 &&
        g_options.icon_rgba.size() == std::size_t(g_options.icon_width) * std::size_t(g_options.icon_height) * 4) {
        GBytes* bytes = g_bytes_new(g_options.icon_rgba.data(), g_options.icon_rgba.size());
        GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, g_options.icon_width,
                                                    g_options.icon_height, g_options.icon_width * 4);
        g_bytes_unref(bytes);
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
    }
    return {};
}

const AppOptions& app_options() { return g_options; }

int run_main_loop(std::function<Result<void>()> setup) {
    // The setup hook runs as the loop's first work item, on the main thread.
    static std::function<Result<void>()> pending;
    // GLib takes a plain function pointer, so the callback cannot capture the hook and gets it
    // through this static.
    pending = std::move(setup);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer) -> gboolean {
            // Moved into a local, so that what the hook captured is released when the callback
            // returns instead of at process exit.
            auto hook = std::move(pending);
            pending = nullptr;
            if (hook) {
                Result<void> result;
                // An exception must not pass through GLib's C frames; one derived from
                // std::exception becomes a failed result and ends in the same abort.
                try {
                    result = hook();
                } catch (const std::exception& e) {
                    result = fail(e.what());
                }
                if (!result) {
                    std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                                 result.error().c_str());
                    std::fflush(stderr);
                    std::abort();
                }
            }
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
    g_loop_running.store(true);
    gtk_main();
    g_loop_running.store(false);
    mark_main_loop_stopped();
    return g_exit_code.load();
}

void exit_app(int code) {
    // Stored before the quit, so that run_main_loop() finds it once gtk_main() returns.
    g_exit_code.store(code);
    auto quit = [] {
        if (gtk_main_level() > 0) gtk_main_quit();
    };
    if (on_main_thread()) {
        quit();
    } else if (!run_on_main_thread(quit)) {
        std::exit(code);  // the loop is gone already
    }
}

Result<void> open_with_desktop(std::string_view uri) {
    std::string text(uri);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
        // The text belongs to the error object, so it is copied before that is freed.
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return fail("Opening " + text + " failed: " + message);
    }
    return {};
}

void register_plugin(std::string name, std::string settings_json) {
    std::lock_guard lock(g_plugins_lock);
    g_plugins.push_back({std::move(name), std::move(settings_json)});
}

// Answers a copy made under the lock, so the caller can walk it while other threads register
// plugins.
std::vector<PluginEntry> registered_plugins() {
    std::lock_guard lock(g_plugins_lock);
    return g_plugins;
}

}  // namespace platform

#include <fstream>
#include <iterator>

namespace platform {

std::vector<std::string> launch_args() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    // Each argument ends in a NUL byte, and an empty one is kept: "prog", "a" and "" are stored as
    // 8 bytes, read from offsets 0, 5 and 7. An unreadable file leaves nothing to split and gives
    // an empty list.
    while (start < all.size()) {
        auto end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (!args.empty()) args.erase(args.begin());
    return args;
}

}  // namespace platform
