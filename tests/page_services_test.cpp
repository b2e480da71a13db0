// The page's outside-service addresses and the content security policy made from them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/page_services.hpp"

namespace {

using platform::PageServices;

// An origin is the scheme, the host in lower case and the port if one is given; path and query are
// dropped. An unusable address gives an empty string, including one with a user name or one with a
// semicolon, which could otherwise add a directive of its own to the policy.
TEST(PageServices, OriginsOfAddresses) {
    const std::pair<const char*, const char*> table[] = {
        {"https://tiles.example.com", "https://tiles.example.com"},
        {"https://Tiles.Example.com/basemap/", "https://tiles.example.com"},
        {"https://127.0.0.1:8443/path?q=1", "https://127.0.0.1:8443"},
        {"http://localhost:8080", "http://localhost:8080"},
        {"https://[::1]:9000/x", "https://[::1]:9000"},
        {"https://user:pw@tiles.example.com/", ""},
        {"ftp://tiles.example.com", ""},
        {"javascript:alert(1)", ""},
        {"https://a.example.com; script-src *", ""},
        {"tiles.example.com", ""},
        {"", ""},
    };
    for (const auto& [url, origin] : table) EXPECT_EQ(platform::web_origin(url), origin) << url;
}

TEST(PageServices, PolicyAdmitsExactlyTheServices) {
    PageServices services;
    services.tiles_url = "https://tiles.example.com";
    services.place_search_url = "https://search.example.org/";
    services.raster_tiles_url = "https://{s}.raster.example.net";
    // Each letter replaces {s} in turn, so "abc" yields the three raster hosts a, b and c.
    services.raster_subdomains = "abc";
    services.osm_copyright_url = "https://www.openstreetmap.org/copyright";
    EXPECT_EQ(platform::page_content_security_policy(services),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob: https://tiles.example.com https://a.raster.example.net "
              "https://b.raster.example.net https://c.raster.example.net; "
              "connect-src 'self' https://tiles.example.com https://search.example.org; object-src 'none'");

    // One origin for two services; unusable addresses add nothing.
    services.place_search_url = "https://tiles.example.com/nominatim";
    // This text has no origin, so the raster hosts vanish from img-src even though the subdomain
    // letters are still set.
    services.raster_tiles_url = "not an address";
    EXPECT_EQ(platform::page_content_security_policy(services),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob: https://tiles.example.com; connect-src 'self' https://tiles.example.com; "
              "object-src 'none'");

    // Without a tile host neither the map nor the globe reaches one.
    services.tiles_url.clear();
    services.place_search_url.clear();
    EXPECT_EQ(platform::page_content_security_policy(services),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
              "connect-src 'self'; object-src 'none'");
}

TEST(PageServices, EnvironmentReplacesTheBuildSettings) {
    // Removed so that the raster address has to come from the build setting, which is checked
    // below.
    unsetenv("QUILM_RASTER_TILES_URL");
    setenv("QUILM_TILES_URL", "https://127.0.0.1:4431", 1);
    setenv("QUILM_TILES_TOKEN", "abc", 1);
    setenv("QUILM_PLACE_SEARCH_URL", "https://127.0.0.1:4432", 1);
    auto services = platform::page_services();
    EXPECT_EQ(services.tiles_url, "https://127.0.0.1:4431");
    EXPECT_EQ(services.tiles_token, "abc");
    EXPECT_EQ(services.place_search_url, "https://127.0.0.1:4432");
    EXPECT_EQ(services.raster_tiles_url, QUILM_RASTER_TILES_URL);
    // The page receives the settings under camel-case keys, and the token is among them.
    auto json = platform::page_services_json(services);
    EXPECT_EQ(json["tilesUrl"], "https://127.0.0.1:4431");
    EXPECT_EQ(json["tilesToken"], "abc");
    // Environment variables belong to the whole process and would reach later tests. The last
    // check also shows that page_services reads them afresh on each call, because the build
    // setting is back at once.
    unsetenv("QUILM_TILES_URL");
    unsetenv("QUILM_TILES_TOKEN");
    unsetenv("QUILM_PLACE_SEARCH_URL");
    EXPECT_EQ(platform::page_services().tiles_url, QUILM_TILES_URL);
}

}  // namespace
