/*
 * Shows desktop notifications by calling Notify on the session bus, and answers the page's
 * permission questions with a fixed yes. The page's notify command and send_notification_later
 * both spawn a task that ends in send_notification, which blocks until the service replies or the
 * call times out. The command hands a failure back to its caller, while the later variant has
 * nobody to tell and logs it.
 */
#include "platform/plugins/notification.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <memory>

#include "base/utf8.hpp"
#include "platform/app.hpp"
#include "platform/plugins/modules.hpp"
#include "platform/runtime.hpp"

namespace platform::plugins {

namespace {

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};

// D-Bus strings must be valid UTF-8, and g_variant_new relies on it. Bad bytes become U+FFFD; an
// embedded NUL also fails the check, as the length is passed, so the text is not cut short at
// c_str().
std::string valid_utf8(const std::string& text) {
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return text;
    gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out = fixed;
    g_free(fixed);
    return out;
}

// Only the page's own origin is ever granted; every page the windows load is the
// application's own, so the answer is always granted.
void granted(Call&& call) { call.answer(nlohmann::json(true)); }
void granted_state(Call&& call) { call.answer(nlohmann::json("granted")); }

// Arguments are read before the spawn, so a bad one is answered at once. On success the page gets
// null; the notification id is dropped.
void notify(Call&& call) {
    const nlohmann::json options = call.args.value("options", nlohmann::json::object());
    auto title = text_arg(call, options, "title");
    if (!title) return call.answer(fail(title.error()));
    auto body = opt_text_arg(call, options, "body");
    if (!body) return call.answer(fail(body.error()));
    spawn([call = std::move(call), title = *title, body = body->value_or("")] {
        auto sent = send_notification(title, body);
        call.answer(sent ? Result<nlohmann::json>(nullptr) : fail(sent.error()));
    });
}

}  // namespace

Result<std::uint32_t> send_notification(const std::string& title, const std::string& body) {
    GError* raw = nullptr;
    // The bus connection is shared by the process; unref gives back only this call's reference.
    std::unique_ptr<GDBusConnection, ObjectUnref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!bus) return fail(std::string("Showing the notification failed: ") + (error ? error->message : "no session bus"));

    const auto& product = app_options().product_name;
    const std::string app_name = product.empty() ? std::string(QUILM_APP_IDENTIFIER) : product;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(QUILM_APP_IDENTIFIER));
    // The 0 asks for a new notification instead of replacing an earlier one, and -1 leaves the
    // expiry time to the service. g_variant_new copies the strings and uses up both builders, so
    // neither may be cleared or reused afterwards.
    GVariant* args = g_variant_new("(susssasa{sv}i)", app_name.c_str(), guint32(0), QUILM_APP_IDENTIFIER,
                                   valid_utf8(title).c_str(), valid_utf8(body).c_str(), &actions, &hints, gint32(-1));
    // GLib needs the error pointer to be null on entry.
    raw = nullptr;
    // The call takes over the floating args, so they are not unreferenced here. It waits at most
    // 5000 ms, and a reply of another type than (u) is reported as an error, which makes the
    // g_variant_get below fit.
    std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify", args, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
    error.reset(raw);
    if (!reply) return fail(std::string("Showing the notification failed: ") + (error ? error->message : "no answer"));
    guint32 id = 0;
    g_variant_get(reply.get(), "(u)", &id);
    return std::uint32_t(id);
}

void send_notification_later(std::string title, std::string body) {
    spawn([title = std::move(title), body = std::move(body)] {
        if (auto sent = send_notification(title, body); !sent) {
            std::fprintf(stderr, "[Notify] %s\n", base::log_text(sent.error()).c_str());
        }
    });
}

Commands notification_commands() {
    return {
        {"plugin:notification|is_permission_granted", granted},
        {"plugin:notification|permission_state", granted_state},
        {"plugin:notification|request_permission", granted_state},
        {"plugin:notification|notify", notify},
    };
}

}  // namespace platform::plugins
