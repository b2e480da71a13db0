/*
 * Puts an icon with a menu in the desktop's tray through a C library opened with dlopen, so the
 * program starts without it. tray_create loads the library, builds the GTK menu and publishes the
 * single Tray through g_tray; the calls that change the icon go through current() and fail while
 * that pointer is null. A click travels from the GTK item's activate signal to on_activate, which
 * passes the item's id to the stored callback. A middle click takes another way: a D-Bus filter
 * sees the call and hands run_secondary to the main context.
 */
#include "platform/tray.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

// The C interface of the indicator library, resolved at run time.
using IndicatorNew = GObject* (*)(const gchar*, const gchar*, int);
using IndicatorSetStatus = void (*)(GObject*, int);
using IndicatorSetMenu = void (*)(GObject*, GtkMenu*);
using IndicatorSetIconFull = void (*)(GObject*, const gchar*, const gchar*);
using IndicatorSetLabel = void (*)(GObject*, const gchar*, const gchar*);
using IndicatorSetTitle = void (*)(GObject*, const gchar*);

// Values of the library's own enums, written out because its header is not included.
constexpr int kCategoryApplicationStatus = 0;
constexpr int kStatusActive = 1;

struct Library {
    void* handle = nullptr;
    IndicatorNew create = nullptr;
    IndicatorSetStatus set_status = nullptr;
    IndicatorSetMenu set_menu = nullptr;
    IndicatorSetIconFull set_icon_full = nullptr;
    IndicatorSetLabel set_label = nullptr;
    IndicatorSetTitle set_title = nullptr;
};

struct Tray {
    GObject* indicator = nullptr;
    // Holds a strong reference, released when tray_set_menu puts another menu in its place.
    GtkWidget* menu = nullptr;
    std::function<void(const std::string&)> on_item;
    std::function<void()> on_secondary;
    // Borrowed pointers to the clickable items, valid as long as the menu that holds them.
    std::vector<std::pair<std::string, GtkWidget*>> items;
    GDBusConnection* bus = nullptr;
    // Non-zero once the bus filter is installed, which keeps a second one from being added.
    guint filter = 0;
};

Library* library() {
    static Library lib;
    // The search runs once per process. A failure is remembered too, so its message is printed
    // once and later calls get null.
    static bool tried = false;
    if (tried) return lib.handle ? &lib : nullptr;
    tried = true;
    for (const char* name : {"libayatana-appindicator3.so.1", "libappindicator3.so.1"}) {
        lib.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (lib.handle) break;
    }
    if (!lib.handle) {
        std::fprintf(stderr, "[Tray] No indicator library (libayatana-appindicator3 or libappindicator3); running without a tray icon\n");
        return nullptr;
    }
    lib.create = reinterpret_cast<IndicatorNew>(dlsym(lib.handle, "app_indicator_new"));
    lib.set_status = reinterpret_cast<IndicatorSetStatus>(dlsym(lib.handle, "app_indicator_set_status"));
    lib.set_menu = reinterpret_cast<IndicatorSetMenu>(dlsym(lib.handle, "app_indicator_set_menu"));
    lib.set_icon_full = reinterpret_cast<IndicatorSetIconFull>(dlsym(lib.handle, "app_indicator_set_icon_full"));
    lib.set_label = reinterpret_cast<IndicatorSetLabel>(dlsym(lib.handle, "app_indicator_set_label"));
    lib.set_title = reinterpret_cast<IndicatorSetTitle>(dlsym(lib.handle, "app_indicator_set_title"));
    // A library with a function missing is dropped whole; the null handle makes later calls answer
    // null.
    if (!lib.create || !lib.set_status || !lib.set_menu || !lib.set_icon_full || !lib.set_label || !lib.set_title) {
        std::fprintf(stderr, "[Tray] The indicator library lacks functions it should have; running without a tray icon\n");
        dlclose(lib.handle);
        lib.handle = nullptr;
        return nullptr;
    }
    return &lib;
}

// Set as the last step of tray_create, so the other functions see either no tray or a finished
// one.
Tray* g_tray = nullptr;

Tray& tray_state() {
    static Tray tray;
    return tray;
}

void on_activate(GtkMenuItem* item, gpointer) {
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "quilm-id"));
    if (!g_tray || !id || !g_tray->on_item || !gtk_widget_is_sensitive(GTK_WIDGET(item))) return;
    auto handler = g_tray->on_item;
    // The id becomes a std::string before the handler runs, so it outlives the item's own copy if
    // the handler replaces the menu.
    handler(id);
}

// The indicator answers a panel's middle click only by activating a menu item, which would
// be indistinguishable from a click on that item. So the call is watched on its way in (on
// the bus's worker thread) and handed to the main loop; the indicator, with no target set,
// only answers it.
constexpr const char* kItemPathPrefix = "/org/ayatana/NotificationItem/";

gboolean run_secondary(gpointer) {
    if (g_tray && g_tray->on_secondary) {
        // Call a copy: the handler may register another one, which would destroy the function
        // while it runs.
        auto handler = g_tray->on_secondary;
        handler();
    }
    return G_SOURCE_REMOVE;
}

// Sees the connection's messages in both directions, off the main thread, so it must not touch GTK
// or the tray's state. Returning the message unchanged lets normal delivery go on; returning null
// would drop it.
GDBusMessage* watch_secondary(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
    const char* iface = g_dbus_message_get_interface(message);
    const char* member = g_dbus_message_get_member(message);
    const char* path = g_dbus_message_get_path(message);
    if (iface && member && path && g_str_equal(iface, "org.kde.StatusNotifierItem") &&
        (g_str_equal(member, "SecondaryActivate") || g_str_equal(member, "XAyatanaSecondaryActivate")) &&
        g_str_has_prefix(path, kItemPathPrefix)) {
        g_main_context_invoke(nullptr, run_secondary, nullptr);
    }
    return message;
}

// Turns each entry into a widget. An empty id gives a separator, which gets no signal and no place
// in tray.items: the ids "open", "", "quit" make three widgets but two list entries. The list is
// cleared first because its pointers belong to the previous menu. The menu comes back with a
// floating reference, which the caller must sink.
GtkWidget* build_menu(Tray& tray, const std::vector<TrayMenuItem>& items) {
    GtkWidget* menu = gtk_menu_new();
    tray.items.clear();
    for (const auto& item : items) {
        GtkWidget* widget = item.id.empty() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.text.c_str());
        if (!item.id.empty()) {
            g_object_set_data_full(G_OBJECT(widget), "quilm-id", g_strdup(item.id.c_str()), g_free);
            gtk_widget_set_sensitive(widget, item.enabled);
            g_signal_connect(widget, "activate", G_CALLBACK(on_activate), nullptr);
            tray.items.emplace_back(item.id, widget);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    // New menu items start hidden; for a GtkMenu this shows the items without popping the menu up.
    gtk_widget_show_all(menu);
    return menu;
}

Result<Tray*> current() {
    if (!g_tray) return fail("The tray icon does not exist.");
    return g_tray;
}

}  // namespace

Result<void> tray_create(std::string_view id, const std::filesystem::path& icon_path, std::vector<TrayMenuItem> items,
                         std::function<void(const std::string&)> on_item) {
    if (g_tray) return fail("Creating the tray icon failed: it exists already.");
    Library* lib = library();
    // A missing library counts as success but leaves g_tray null, so later setters fail with the
    // message from current().
    if (!lib) return {};
    Tray& tray = tray_state();
    // The C call needs a terminating zero, which a string_view does not promise.
    std::string name(id);
    tray.indicator = lib->create(name.c_str(), icon_path.c_str(), kCategoryApplicationStatus);
    if (!tray.indicator) return fail("Creating the tray icon failed: the indicator library refused it.");
    tray.on_item = std::move(on_item);
    tray.menu = build_menu(tray, items);
    g_object_ref_sink(tray.menu);
    lib->set_menu(tray.indicator, GTK_MENU(tray.menu));
    lib->set_status(tray.indicator, kStatusActive);
    g_tray = &tray;
    return {};
}

// A second call just swaps the handler, since the filter is already in place. After a failed bus
// connection filter is still 0, so another call tries the bus again.
Result<void> tray_on_secondary_activate(std::function<void()> handler) {
    auto tray = current();
    if (!tray) return fail(tray.error());
    Tray& t = **tray;
    t.on_secondary = std::move(handler);
    if (t.filter) return {};
    GError* error = nullptr;
    t.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!t.bus) {
        std::string cause = error ? error->message : "no session bus";
        if (error) g_error_free(error);
        return fail("Watching the tray icon's middle click failed: " + cause);
    }
    t.filter = g_dbus_connection_add_filter(t.bus, watch_secondary, nullptr, nullptr);
    return {};
}

bool tray_available() { return g_tray != nullptr; }

bool tray_shown() {
    if (!g_tray) return false;
    bool watched = false;
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        // Blocks the caller for at most 2000 ms; an error or time-out gives null and counts as no
        // watcher.
        GVariant* owned = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, nullptr);
        if (owned) {
            gboolean has = FALSE;
            g_variant_get(owned, "(b)", &has);
            watched = has;
            g_variant_unref(owned);
        }
        g_object_unref(bus);
    }
    if (watched) return true;
    int screen = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screen);
    bool docked = false;
    // A failed xcb_connect returns a connection in an error state, not null, and it must still be
    // disconnected below.
    if (x && !xcb_connection_has_error(x)) {
        // An X tray owns a selection named after its screen: with DISPLAY ":0.1" screen is 1 and
        // the name ends in S1.
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        // The 1 asks for an existing atom only, so a display that has not seen a tray answers
        // XCB_ATOM_NONE and the owner query is skipped.
        auto* atom = xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, std::uint16_t(name.size()), name.c_str()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            auto* owner = xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, atom->atom), nullptr);
            docked = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    if (x) xcb_disconnect(x);
    return docked;
}

Result<void> tray_set_menu(std::vector<TrayMenuItem> items) {
    auto tray = current();
    if (!tray) return fail(tray.error());
    GtkWidget* old = (*tray)->menu;
    (*tray)->menu = build_menu(**tray, items);
    g_object_ref_sink((*tray)->menu);
    // library() cannot be null here: g_tray is set only after it loaded, and its result is kept.
    library()->set_menu((*tray)->indicator, GTK_MENU((*tray)->menu));
    // Released last, once the indicator has been given the new menu.
    if (old) g_object_unref(old);
    return {};
}

Result<void> tray_set_icon(const std::filesystem::path& icon_path) {
    auto tray = current();
    if (!tray) return fail(tray.error());
    library()->set_icon_full((*tray)->indicator, icon_path.c_str(), "");
    return {};
}

Result<void> tray_set_label(std::string_view label) {
    auto tray = current();
    if (!tray) return fail(tray.error());
    std::string text(label);
    library()->set_label((*tray)->indicator, text.c_str(), "");
    return {};
}

Result<void> tray_set_title(std::string_view title) {
    auto tray = current();
    if (!tray) return fail(tray.error());
    std::string text(title);
    library()->set_title((*tray)->indicator, text.c_str());
    return {};
}

// The first entry with the id wins; separators are not listed, so an empty id finds nothing. A
// disabled item still answers true, although on_activate then skips the callback.
bool tray_activate_item(std::string_view id) {
    if (!g_tray) return false;
    for (const auto& [item_id, widget] : g_tray->items) {
        if (item_id == id) {
            gtk_menu_item_activate(GTK_MENU_ITEM(widget));
            // Leave the loop at once: the callback may have called tray_set_menu, which clears the
            // list being walked.
            return true;
        }
    }
    return false;
}

}  // namespace platform
