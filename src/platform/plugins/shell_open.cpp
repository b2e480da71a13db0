// Shell plugin: opens web and mail addresses with the desktop's default handler. Other
// schemes (files, programs, custom handlers) are refused.
#include <glib.h>

#include <cctype>

#include "platform/app.hpp"
#include "platform/plugins/modules.hpp"
#include "platform/plugins/shell_open.hpp"

namespace platform::plugins {

Result<void> check_open_address(std::string_view address) {
    std::string text(address);
    for (unsigned char c : text) {
        // Stops spaces, control characters and DEL before parsing. A NUL has to be caught here,
        // because c_str() below would end the text at it and only the front part would be parsed.
        if (c <= 0x20 || c == 0x7f) return fail("Opening the address failed: it is not a web or mail address");
    }
    GError* error = nullptr;
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri) {
        if (error) g_error_free(error);
        return fail("Opening the address failed: it is not a web or mail address");
    }
    std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    const char* host = g_uri_get_host(uri);
    // host points into uri, so it is reduced to a flag before the unref can free it.
    bool has_host = host && *host;
    g_uri_unref(uri);
    for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if ((scheme == "http" || scheme == "https") && has_host) return {};
    // A mailto address carries its recipient in the path, so no host is asked for.
    if (scheme == "mailto") return {};
    return fail("Opening the address failed: it is not a web or mail address");
}

namespace {

void shell_open(Call&& call) {
    auto address = text_arg(call, call.args, "path");
    if (!address) return call.answer(fail(address.error()));
    // Nothing reaches open_with_desktop unless the check accepted it; a successful open answers
    // null.
    if (auto ok = check_open_address(*address); !ok) return call.answer(fail(ok.error()));
    auto opened = open_with_desktop(*address);
    call.answer(opened ? Result<nlohmann::json>(nullptr) : fail(opened.error()));
}

}  // namespace

Commands shell_commands() { return {{"plugin:shell|open", shell_open}}; }

}  // namespace platform::plugins
