#include "platform/events.hpp"

#include <string>
#include <utility>

#include <webkit2/webkit2.h>

#include "platform/detail.hpp"
#include "platform/runtime.hpp"

namespace platform {

void emit_to(std::string_view label, std::string_view event, std::string payload_json) {
    // One queue to the main thread keeps the events of each sender in order; the payload
    // travels as an argument, never as script text.
    run_on_main_thread([label = std::string(label), event = std::string(event), payload = std::move(payload_json)]() mutable {
        WebKitWebView* view = detail::find_view(label);
        if (!view) return;
        // GVariant strings must be UTF-8; the payload is JSON text and event names are ours.
        if (!g_utf8_validate(payload.data(), gssize(payload.size()), nullptr)) {
            gchar* valid = g_utf8_make_valid(payload.data(), gssize(payload.size()));
            payload = valid;
            g_free(valid);
        }
        if (!g_utf8_validate(event.data(), gssize(event.size()), nullptr)) return;
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&args, "{sv}", "n", g_variant_new_string(event.c_str()));
        g_variant_builder_add(&args, "{sv}", "p", g_variant_new_string(payload.c_str()));
        // The builder's value is floating and the call does not take it: sink it and let it go
        // afterwards, or every event leaks its payload.
        GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
        webkit_web_view_call_async_javascript_function(
            view, "if (window.__QUILM__) window.__QUILM__.event.__dispatch(n, p);", -1, arguments, nullptr,
            nullptr, nullptr, nullptr, nullptr);
        g_variant_unref(arguments);
    });
}

}  // namespace platform
