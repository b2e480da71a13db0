// The real program on a display with a window manager: the main window's close button while
// minimise-to-tray is on, and the tray icon's middle click that brings up the glance card.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/ui_app.hpp"

namespace {

std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The windows the window manager lists on `display`, one line each.
int managed_windows(const std::string& display) {
    const std::string list = run_output("DISPLAY=" + display + " wmctrl -l 2>/dev/null");
    int lines = 0;
    for (char c : list) lines += c == '\n';
    return lines;
}

bool wait_windows(const std::string& display, int count) {
    for (int i = 0; i < 200; ++i) {
        if (managed_windows(display) == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string environ_display(unsigned pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string entry;
    while (std::getline(all, entry, '\0')) {
        if (entry.starts_with("DISPLAY=")) return entry.substr(8);
    }
    return "";
}

GVariant* bus_call(GDBusConnection* bus, const char* dest, const char* path, const char* iface, const char* method,
                   GVariant* args) {
    return g_dbus_connection_call_sync(bus, dest, path, iface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                                       nullptr, nullptr);
}

// Sends the tray icon's middle click to the program running on `display`, as a panel does.
// Every test program shares the session bus, so the program is found by its display.
bool middle_click_tray(const std::string& display) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    const char* path = "/org/ayatana/NotificationItem/main";
    bool sent = false;
    for (int attempt = 0; attempt < 100 && !sent; ++attempt) {
        GVariant* names = bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "ListNames", nullptr);
        if (!names) break;
        GVariantIter* iter = nullptr;
        const char* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (!sent && g_variant_iter_next(iter, "&s", &name)) {
            if (name[0] != ':') continue;
            GVariant* pid = bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "GetConnectionUnixProcessID", g_variant_new("(s)", name));
            if (!pid) continue;
            guint32 value = 0;
            g_variant_get(pid, "(u)", &value);
            g_variant_unref(pid);
            if (environ_display(value) != display) continue;
            if (GVariant* id = bus_call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                                        g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Id"))) {
                g_variant_unref(id);
                if (GVariant* done = bus_call(bus, name, path, "org.kde.StatusNotifierItem", "SecondaryActivate",
                                              g_variant_new("(ii)", 0, 0))) {
                    g_variant_unref(done);
                    sent = true;
                }
            }
        }
        g_variant_iter_free(iter);
        g_variant_unref(names);
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    g_object_unref(bus);
    return sent;
}

TEST(TrayWindow, CloseHidesWhileMinimiseToTrayIsOnAndMiddleClickShowsTheCard) {
    testsupport::UiAppOptions options;
    options.window_manager = true;
    auto started = testsupport::UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    const std::string display = app.display_name();
    ASSERT_TRUE(wait_windows(display, 1)) << run_output("DISPLAY=" + display + " wmctrl -l");

    // The close button hides the window and the program goes on.
    ASSERT_TRUE(app.invoke("set_minimise_to_tray", {{"enabled", true}}));
    run_output("DISPLAY=" + display + " wmctrl -c 'Quilm Telemetry Pro'");
    EXPECT_TRUE(wait_windows(display, 0)) << run_output("DISPLAY=" + display + " wmctrl -l");
    // Hidden, not destroyed: the X window is still there, unmapped.
    const std::string tree = run_output("DISPLAY=" + display + " xwininfo -root -tree");
    EXPECT_NE(tree.find("\"Quilm Telemetry Pro\""), std::string::npos) << tree;

    // The middle click creates the glance card and shows it; the main window stays hidden.
    ASSERT_TRUE(middle_click_tray(display));
    EXPECT_TRUE(wait_windows(display, 1)) << run_output("DISPLAY=" + display + " wmctrl -l");
    const std::string listed = run_output("DISPLAY=" + display + " wmctrl -l");
    EXPECT_EQ(listed.find("Quilm Telemetry Pro\n"), std::string::npos) << listed;
}

}  // namespace
