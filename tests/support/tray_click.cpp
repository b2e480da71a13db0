/*
 * Finds a program's status-notifier item on the session bus to click or read it, and can stand in
 * as the tray owner of an X display. Both item functions go through with_tray_item, which lists
 * the bus connections, matches each one's process by its DISPLAY and hands a matching connection
 * to a callback, whose answer decides whether the search goes on. SystemTray works apart from
 * this: it holds a selection over its own X connection until it is destroyed.
 */
#include "support/tray_click.hpp"

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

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
    // The kernel separates the entries of environ with NUL bytes, so NUL is the delimiter. A
    // process that has gone or cannot be read yields no entries and so an empty display.
    while (std::getline(all, entry, '\0')) {
        if (entry.starts_with("DISPLAY=")) return entry.substr(8);
    }
    return "";
}

constexpr const char* kItemPath = "/org/ayatana/NotificationItem/main";

GVariant* bus_call(GDBusConnection* bus, const char* dest, const char* path, const char* iface, const char* method,
                   GVariant* args) {
    // Waits at most 2000 ms for the reply. The error is not collected, so null stands for any
    // failure; a non-null reply belongs to the caller, who must unref it.
    return g_dbus_connection_call_sync(bus, dest, path, iface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                                       nullptr, nullptr);
}

// Every test program shares the session bus, so the program is found by its display. Calls
// `use(bus, name)` for each status-notifier item of the program on `display` until it answers
// true, trying `attempts` times, a tenth of a second apart, while the program registers its icon.
template <class Use>
bool with_tray_item(const std::string& display, int attempts, Use use) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    bool done = false;
    for (int attempt = 0; attempt < attempts && !done; ++attempt) {
        GVariant* names = bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "ListNames", nullptr);
        if (!names) break;
        GVariantIter* iter = nullptr;
        const char* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (!done && g_variant_iter_next(iter, "&s", &name)) {
            // Names starting with a colon are unique connection names; skipping the well-known
            // ones keeps a connection from being tried twice in one pass.
            if (name[0] != ':') continue;
            GVariant* pid = bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "GetConnectionUnixProcessID", g_variant_new("(s)", name));
            if (!pid) continue;
            guint32 value = 0;
            g_variant_get(pid, "(u)", &value);
            g_variant_unref(pid);
            if (environ_display(value) != display) continue;
            // A process may hold several bus connections; a readable Id shows that this one serves
            // the item.
            if (GVariant* id = bus_call(bus, name, kItemPath, "org.freedesktop.DBus.Properties", "Get",
                                        g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Id"))) {
                g_variant_unref(id);
                done = use(bus, name);
            }
        }
        g_variant_iter_free(iter);
        g_variant_unref(names);
        if (!done && attempt + 1 < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    g_object_unref(bus);
    return done;
}

}  // namespace

SystemTray::SystemTray(const std::string& display) {
    int screen = 0;
    x_ = xcb_connect(display.c_str(), &screen);
    if (!x_ || xcb_connection_has_error(x_)) return;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    const xcb_window_t window = xcb_generate_id(x_);
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, window, root->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The tray selection is named per screen: display ":7" gives screen 0 and so
    // _NET_SYSTEM_TRAY_S0.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    auto* atom = xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom) return;
    xcb_set_selection_owner(x_, window, atom->atom, XCB_CURRENT_TIME);
    // Taking a selection brings no reply, so the owner is read back: owned_ becomes true just when
    // the server names this window.
    auto* owner = xcb_get_selection_owner_reply(x_, xcb_get_selection_owner(x_, atom->atom), nullptr);
    owned_ = owner && owner->owner == window;
    std::free(owner);
    std::free(atom);
}

SystemTray::~SystemTray() {
    // Closing the connection makes the server destroy the window and drop the selection. A
    // connection in an error state has to be closed as well.
    if (x_) xcb_disconnect(x_);
}


bool middle_click_tray(const std::string& display) {
    return with_tray_item(display, 100, [](GDBusConnection* bus, const char* name) {
        GVariant* done = bus_call(bus, name, kItemPath, "org.kde.StatusNotifierItem", "SecondaryActivate",
                                  g_variant_new("(ii)", 0, 0));
        if (!done) return false;
        g_variant_unref(done);
        return true;
    });
}

std::optional<std::string> tray_item_text(const std::string& display, const std::string& property) {
    std::optional<std::string> text;
    with_tray_item(display, 1, [&](GDBusConnection* bus, const char* name) {
        GVariant* answer = bus_call(bus, name, kItemPath, "org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", "org.kde.StatusNotifierItem", property.c_str()));
        if (!answer) return false;
        GVariant* boxed = nullptr;
        g_variant_get(answer, "(v)", &boxed);
        // The text is copied before the unref below releases the value it lies in. A property of
        // another type leaves `text` unset but still ends the search.
        if (boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING)) text = g_variant_get_string(boxed, nullptr);
        if (boxed) g_variant_unref(boxed);
        g_variant_unref(answer);
        return true;
    });
    return text;
}

}  // namespace testsupport
