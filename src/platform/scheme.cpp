#include <string>

#include <glib.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "platform/app.hpp"
#include "platform/assets.hpp"
#include "platform/detail.hpp"
#include "platform/page_services.hpp"

namespace platform::detail {

namespace {

// Sent with every answer of the scheme. Scripts, frames and connections stay on the
// application's own origin, but for the outside services the page calls itself (map tiles,
// place search, raster tiles), each admitted by its exact origin. Inline styles are allowed: the
// page's first-paint colours and the chart and map libraries' sizing set them; images may be
// data or blob URLs (canvas exports, icons).
const std::string& content_security_policy() {
    static const std::string policy = page_content_security_policy(page_services());
    return policy;
}

void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body, std::string_view type) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(body.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, guint(status), reason);
    std::string content_type(type);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy().c_str());
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void not_found(WebKitURISchemeRequest* request) { finish(request, 404, "Not Found", "Not Found", "text/plain"); }

void on_request(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
    if (!parsed) {
        not_found(request);
        return;
    }
    const char* host = g_uri_get_host(parsed);
    bool ours = host && std::string_view(host) == "localhost";
    char* path = g_uri_unescape_string(g_uri_get_path(parsed), nullptr);
    g_uri_unref(parsed);
    if (!ours || !path) {
        g_free(path);
        not_found(request);
        return;
    }
    std::string key = path;
    g_free(path);
    if (key.empty() || key == "/") key = "/index.html";
    const auto& provider = app_options().assets;
    auto body = provider ? provider(key) : std::nullopt;
    if (!body) {
        not_found(request);
        return;
    }
    finish(request, 200, "OK", std::move(*body), mime_type_for(key));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, "quilm", on_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "quilm");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quilm");
}

}  // namespace platform::detail
