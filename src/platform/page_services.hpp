#pragma once
// The outside services the page calls itself (map tiles, the raster basemap, place search):
// build settings, each replaceable through its environment variable (for private deployments
// and loopback tests). The page's content security policy admits exactly their origins.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct PageServices {
    std::string tiles_url;          // QUILM_TILES_URL: vector tile host (the page adds /basemap)
    std::string tiles_token;        // QUILM_TILES_TOKEN: sent only to the tile host; empty: none
    std::string raster_tiles_url;   // QUILM_RASTER_TILES_URL: raster basemap, may hold "{s}"
    std::string raster_subdomains;  // QUILM_RASTER_TILES_SUBDOMAINS: one letter per sub-domain
    std::string place_search_url;   // QUILM_PLACE_SEARCH_URL: OpenStreetMap Nominatim
    std::string osm_copyright_url;  // QUILM_OSM_COPYRIGHT_URL: the attribution link (not fetched)
};

PageServices page_services();

// The addresses as the page reads them (camelCase keys).
nlohmann::json page_services_json(const PageServices& services);

// "scheme://host[:port]" of an http(s) address; empty for anything else.
std::string web_origin(const std::string& url);

// Origins the page may fetch from (tiles, place search) and load images from (the globe's
// imagery on the tile host, raster tiles one per sub-domain), each once, in order.
std::vector<std::string> page_connect_origins(const PageServices& services);
std::vector<std::string> page_image_origins(const PageServices& services);

// The Content-Security-Policy header of every page answer.
std::string page_content_security_policy(const PageServices& services);

}  // namespace platform
