/*
 * Drives the tray from both ends: menu items are activated by id through the platform calls, and
 * the middle click arrives as a real D-Bus call to the indicator object this process exports. Both
 * tests set up a private home, GTK and an icon file before creating the tray, then compare what
 * the callbacks recorded in local variables. The D-Bus helpers run the main loop themselves, so
 * handlers have run by the time a check reads their effect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include <gtk/gtk.h>

#include "platform/assets.hpp"
#include "platform/tray.hpp"
#include "support/test_support.hpp"

TEST(Tray, MenuClicksReachTheCallbackByItemId) {
    testsupport::TempDir tmp;
    testsupport::isolate_home(tmp.path());
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    auto icon = tmp.path() / "tray.png";
    // The temporary stream is closed at the end of this statement, so the icon is complete on disk
    // before the tray is given its path.
    std::ofstream(icon, std::ios::binary) << *platform::find_icon("32x32.png");

    EXPECT_FALSE(platform::tray_set_label("before")) << "no tray yet";
    std::vector<std::string> clicked;
    auto created = platform::tray_create("quilm-tray-test", icon, {{"show", "Open"}, {"", ""}, {"quit", "Quit"}},
                                         [&](const std::string& id) { clicked.push_back(id); });
    ASSERT_TRUE(created) << created.error();
    ASSERT_TRUE(platform::tray_available()) << "the indicator library is installed here";
    EXPECT_FALSE(platform::tray_create("again", icon, {}, nullptr));

    EXPECT_TRUE(platform::tray_activate_item("quit"));
    EXPECT_TRUE(platform::tray_activate_item("show"));
    EXPECT_FALSE(platform::tray_activate_item("")) << "separators are not items";
    // Ids are recorded in click order, not menu order, and the refused separator leaves no entry.
    EXPECT_EQ(clicked, (std::vector<std::string>{"quit", "show"}));

    EXPECT_TRUE(platform::tray_set_label("12 Mbps"));
    EXPECT_TRUE(platform::tray_set_title("Quilm"));
    EXPECT_TRUE(platform::tray_set_icon(icon));
    ASSERT_TRUE(platform::tray_set_menu({{"only", "Only", false}}));
    EXPECT_FALSE(platform::tray_activate_item("quit")) << "the old menu is gone";
    EXPECT_TRUE(platform::tray_activate_item("only"));
    // A disabled item delivers no click.
    EXPECT_EQ(clicked.size(), 2u);
}

namespace {

// One method call to our own indicator object, as a panel makes it, running the main loop
// meanwhile. Answers the error text, empty on success.
std::string call_own_object(const char* path, const char* iface, const char* method, GVariant* args) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return "no session bus";
    // Lives on this stack frame, which is sound because the function does not return until the
    // reply callback has set `done`.
    struct Call {
        bool done = false;
        std::string error;
    } call;
    // The call has to be asynchronous: caller and exported object share this thread's main loop,
    // so a blocking call would keep the object from answering until the 2000 ms timeout.
    g_dbus_connection_call(
        bus, g_dbus_connection_get_unique_name(bus), path, iface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* c = static_cast<Call*>(data);
            GError* error = nullptr;
            GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (answer) g_variant_unref(answer);
            if (error) {
                c->error = error->message;
                g_error_free(error);
            }
            // Set on success and failure alike; a timeout also ends up here, so the waiting loop
            // always finishes.
            c->done = true;
        },
        &call);
    while (!call.done) g_main_context_iteration(nullptr, TRUE);
    // Let what the call handed to the main loop run.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_object_unref(bus);
    return call.error;
}

// The indicator exports its object once it has the bus.
bool wait_for_indicator(const char* path) {
    // The limit is checked only between attempts, so a last call that times out can stretch the
    // wait to about seven seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        if (call_own_object(path, "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Id"))
                .empty())
            return true;
    }
    return false;
}

std::string middle_click(const char* path) {
    return call_own_object(path, "org.kde.StatusNotifierItem", "SecondaryActivate", g_variant_new("(ii)", 0, 0));
}

}  // namespace

TEST(Tray, SecondaryActivationCallsItsHandlerWithoutActivatingTheItem) {
    testsupport::TempDir tmp;
    testsupport::isolate_home(tmp.path());
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    auto icon = tmp.path() / "tray.png";
    std::ofstream(icon, std::ios::binary) << *platform::find_icon("32x32.png");

    std::vector<std::string> clicked;
    int secondary = 0;
    ASSERT_TRUE(platform::tray_create("quilm-secondary", icon, {{"show", "Open"}, {"quit", "Quit"}},
                                      [&](const std::string& id) { clicked.push_back(id); }));
    ASSERT_TRUE(platform::tray_on_secondary_activate([&] { ++secondary; }));

    // Follows the id given to tray_create, with the dash as an underscore because D-Bus paths
    // allow no dashes; change both together.
    const char* path = "/org/ayatana/NotificationItem/quilm_secondary";
    ASSERT_TRUE(wait_for_indicator(path));
    EXPECT_EQ(secondary, 0);
    ASSERT_EQ(middle_click(path), "");
    EXPECT_EQ(secondary, 1);
    EXPECT_TRUE(clicked.empty()) << "the middle click does not open the window";

    // The menu still clicks as before, and a rebuilt menu keeps the middle click.
    EXPECT_TRUE(platform::tray_activate_item("show"));
    EXPECT_EQ(clicked, std::vector<std::string>{"show"});
    EXPECT_EQ(secondary, 1);
    // Replacing the menu must keep the handler registered earlier, so the next middle click takes
    // the count from 1 to 2.
    ASSERT_TRUE(platform::tray_set_menu({{"show", "Open"}, {"quit", "Quit"}}));
    ASSERT_EQ(middle_click(path), "");
    EXPECT_EQ(secondary, 2);
    EXPECT_EQ(clicked.size(), 1u);
}
