#pragma once
// The embedded files: the web interface (everything under ui/) and the program's icons,
// stored Brotli-compressed inside the executable and decoded on request.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The plain bytes of the interface file at `path` ("/index.html", "/js/app.js"); nullopt
// when `path` is not a key (keys are case-sensitive).
std::optional<std::string> find_asset(std::string_view path);
// Every key of the interface table, in ascending byte order.
std::vector<std::string_view> asset_paths();

// The plain bytes of a file under resources/icons/ ("32x32.png"); nullopt when absent.
std::optional<std::string> find_icon(std::string_view name);

// The MIME type served for `path`, by its extension; "application/octet-stream" otherwise.
std::string_view mime_type_for(std::string_view path);

// Decodes one Brotli stream; nullopt when it is not a complete, valid stream.
std::optional<std::string> brotli_decode(std::string_view compressed);

}  // namespace platform
