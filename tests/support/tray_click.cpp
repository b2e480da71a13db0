#include "support/tray_click.hpp"

#include <gio/gio.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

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

}  // namespace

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

}  // namespace testsupport
