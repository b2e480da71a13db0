// A real desktop notification through libnotify, received by a notification service that the
// test runs on a private session bus of its own.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collector/alerts.hpp"
#include "collector/clock.hpp"

extern char** environ;

namespace {

// dbus-daemon on a socket of its own; DBUS_SESSION_BUS_ADDRESS points at it.
class PrivateBus {
public:
    // Starts the daemon with its standard output on a pipe and reads the first line it prints,
    // which is the bus address. If the pipe or the spawn fails, the address stays empty; a caller
    // checks address() before using the bus.
    PrivateBus() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Descriptor 1 of the child becomes the write end, matching --print-address=1 in the
        // arguments.
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        // The call returns an error number instead of setting errno. On failure pid_ goes back to
        // 0, so the destructor has no process to stop.
        if (posix_spawnp(&pid_, "dbus-daemon", &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
        // The parent has to drop its own copy of the write end. Otherwise the read below would
        // never see end of file when the daemon exits without printing anything.
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(out[0]);
        // Has to happen before anything in this process opens the session bus, because the
        // variable is looked up when the connection is made.
        if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    // The check for a positive pid matters, since kill with pid 0 would signal the test's own
    // process group. The wait reaps the child so that no zombie is left.
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
};

// GDBus checks incoming arguments and replies against these signatures. Their order is also what
// on_call relies on when it picks the children of Notify by index.
constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

// The freedesktop notification service, recording what it is asked to show.
class NotificationListener {
public:
    // Connects, registers the object and takes the name synchronously on the calling thread, then
    // hands the context to a thread that runs the loop. When the constructor returns, owned() is
    // final and calls can be served.
    explicit NotificationListener(const std::string& address) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        // An object registered on the connection has its calls dispatched in the context that is
        // the thread default at registration. Without this push they would go to the default
        // context, which nothing here runs.
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (connection_) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
            // The property handlers stay null because the interface declares no properties.
            static const GDBusInterfaceVTable vtable = {&NotificationListener::on_call, nullptr, nullptr, {}};
            // The object is registered before the name is requested, so a client that finds the
            // name also finds the object. The raw this pointer is the user data, so the listener
            // must outlive the calls.
            g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
            g_dbus_node_info_unref(node);
            GVariant* reply = g_dbus_connection_call_sync(
                connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 0u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
            if (reply) {
                // The private bus was started just for this test, with no rival for the name, so
                // an answer to the request is taken as ownership.
                owned_ = true;
                g_variant_unref(reply);
            }
        }
        if (error) g_error_free(error);
        // Pushing also acquired the context. It must be released here before the loop thread can
        // acquire it.
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    // The loop is stopped and its thread joined first, so that no call is being handled while the
    // connection, loop and context are released.
    ~NotificationListener() {
        g_main_loop_quit(loop_);
        thread_.join();
        if (connection_) g_object_unref(connection_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    bool owned() const { return owned_; }

    // Waits until `n` notifications arrived or the wait gives up; answers what arrived.
    std::vector<std::pair<std::string, std::string>> wait_for(std::size_t n) {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a notification that came in before this call
        // still counts.
        cv_.wait_for(lock, std::chrono::seconds(20), [&] { return received_.size() >= n; });
        return received_;
    }

private:
    // Runs on the loop thread, while wait_for runs on the test's thread. Each branch answers the
    // invocation, since a client calling synchronously would otherwise block until its timeout.
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer self_ptr) {
        auto* self = static_cast<NotificationListener*>(self_ptr);
        std::string name = method;
        if (name == "Notify") {
            const gchar *app, *icon, *summary, *body;
            guint32 replaces;
            // The "&s" format borrows pointers into params instead of copying. They are valid
            // during this call, and received_ keeps std::string copies.
            g_variant_get_child(params, 0, "&s", &app);
            g_variant_get_child(params, 1, "u", &replaces);
            g_variant_get_child(params, 2, "&s", &icon);
            g_variant_get_child(params, 3, "&s", &summary);
            g_variant_get_child(params, 4, "&s", &body);
            {
                std::lock_guard lock(self->mutex_);
                self->received_.emplace_back(summary, body);
            }
            self->cv_.notify_all();
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
        } else if (name == "GetCapabilities") {
            const gchar* caps[] = {"body", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(ssss)", "listener", "test", "1", "1.2"));
        } else {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    bool owned_ = false;
    std::thread thread_;
    // Guards received_, which the loop thread appends to and the test thread reads.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::pair<std::string, std::string>> received_;
};

}  // namespace

TEST(DesktopNotification, OfflineAlertReachesTheNotificationService) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    // Declared after the bus, so it is destroyed first and disconnects while the daemon is still
    // running.
    NotificationListener listener(bus.address());
    ASSERT_TRUE(listener.owned());

    collector::reset_alerts_for_test();
    collector::collector_clock().use_virtual(1'700'000'000'000);
    // The placeholder touches the word after it: with no value to fill in, "answer {value}since"
    // becomes "answer since" with a single space.
    ASSERT_TRUE(collector::set_collector_notifications(
        R"({"enabled":true,"connectivityOffline":true,)"
        R"("offlineText":{"title":"Dish offline","body":"No answer {value}since the last poll"}})"));
    base::AppHandle handle;
    handle.notify = collector::show_desktop_notification;

    testing::internal::CaptureStderr();
    // The two readings differ in the third field, which goes from true to false. Exactly one
    // notification is expected from the pair.
    collector::evaluate_alerts(handle, {0, 0, true, std::nullopt});
    collector::evaluate_alerts(handle, {0, 0, false, std::nullopt});
    std::string lines = testing::internal::GetCapturedStderr();

    auto got = listener.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "Dish offline");
    EXPECT_EQ(got[0].second, "No answer since the last poll");
    EXPECT_NE(lines.find("[Notify] Sent: Dish offline \u2014 No answer since the last poll\n"), std::string::npos)
        << lines;
    collector::collector_clock().use_real();
}
