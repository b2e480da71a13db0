/*
 * Reads the addresses of the page's outside services from the environment or the build settings
 * and turns them into what the page needs: a JSON object and a Content-Security-Policy header. The
 * header is put together from two origin lists. Each address in them passes through web_origin,
 * which yields an empty string for what it does not admit, and then through add_once, which drops
 * empty strings and repeats.
 */
#include "platform/page_services.hpp"

#include <algorithm>
#include <cstdlib>

#include <glib.h>

namespace platform {

namespace {

// A variable set to the empty string counts as unset, so the environment can replace a built-in
// value but not blank it.
std::string setting(const char* env, const char* build_default) {
    if (const char* value = std::getenv(env); value && *value) return value;
    return build_default;
}

void add_once(std::vector<std::string>& list, std::string origin) {
    if (!origin.empty() && std::find(list.begin(), list.end(), origin) == list.end()) list.push_back(std::move(origin));
}

}  // namespace

PageServices page_services() {
    // Filled by position: the order must match the fields of PageServices, and as all of them are
    // strings the compiler would not notice a swap.
    return {
        setting("QUILM_TILES_URL", QUILM_TILES_URL),
        setting("QUILM_TILES_TOKEN", QUILM_TILES_TOKEN),
        setting("QUILM_RASTER_TILES_URL", QUILM_RASTER_TILES_URL),
        setting("QUILM_RASTER_TILES_SUBDOMAINS", QUILM_RASTER_TILES_SUBDOMAINS),
        setting("QUILM_PLACE_SEARCH_URL", QUILM_PLACE_SEARCH_URL),
        setting("QUILM_OSM_COPYRIGHT_URL", QUILM_OSM_COPYRIGHT_URL),
    };
}

nlohmann::json page_services_json(const PageServices& s) {
    return {{"tilesUrl", s.tiles_url},
            {"tilesToken", s.tiles_token},
            {"rasterTilesUrl", s.raster_tiles_url},
            {"rasterSubdomains", s.raster_subdomains},
            {"placeSearchUrl", s.place_search_url},
            {"osmCopyrightUrl", s.osm_copyright_url}};
}

std::string web_origin(const std::string& url) {
    if (url.empty()) return {};
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return {};
    std::string origin;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    const bool web = scheme && (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "http") == 0);
    // A host that could break out of the header (spaces, quotes, separators) is not admitted.
    const bool plain_host = host && *host && std::string_view(host).find_first_of(" ;,'\"\t\r\n*") == std::string_view::npos;
    if (web && plain_host && !g_uri_get_userinfo(parsed)) {
        char* lower_scheme = g_ascii_strdown(scheme, -1);
        char* lower_host = g_ascii_strdown(host, -1);
        std::string host_text = lower_host;
        // GLib hands out an IPv6 host without its brackets, so "::1" must become "[::1]" before a
        // port can follow it.
        if (host_text.find(':') != std::string::npos) host_text = "[" + host_text + "]";
        origin = std::string(lower_scheme) + "://" + host_text;
        if (int port = g_uri_get_port(parsed); port > 0) origin += ":" + std::to_string(port);
        g_free(lower_scheme);
        g_free(lower_host);
    }
    g_uri_unref(parsed);
    return origin;
}

std::vector<std::string> page_connect_origins(const PageServices& s) {
    std::vector<std::string> out;
    add_once(out, web_origin(s.tiles_url));
    add_once(out, web_origin(s.place_search_url));
    return out;
}

std::vector<std::string> page_image_origins(const PageServices& s) {
    std::vector<std::string> out;
    // The globe's imagery lies on the tile host, and the globe loads it as images.
    add_once(out, web_origin(s.tiles_url));
    const std::string& url = s.raster_tiles_url;
    auto at = url.find("{s}");
    if (at == std::string::npos) {
        add_once(out, web_origin(url));
        return out;
    }
    // Each character stands for one host: "ab" gives two origins, one with "a" and one with "b" in
    // place of "{s}". Each round starts from the unexpanded address, so `at` stays valid.
    for (char sub : s.raster_subdomains) {
        std::string expanded = url;
        expanded.replace(at, 3, std::string(1, sub));
        add_once(out, web_origin(expanded));
    }
    return out;
}

std::string page_content_security_policy(const PageServices& s) {
    std::string policy =
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:";
    // The img-src directive is still open here; its origins must be added before the semicolon
    // that starts connect-src.
    for (const auto& origin : page_image_origins(s)) policy += " " + origin;
    policy += "; connect-src 'self'";
    for (const auto& origin : page_connect_origins(s)) policy += " " + origin;
    policy += "; object-src 'none'";
    return policy;
}

}  // namespace platform
