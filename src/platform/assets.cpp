/*
 * Serves the embedded interface files and icons from two generated tables. A request finds its
 * entry by binary search, and the entry's bytes are decompressed anew each time, as no result is
 * kept between calls. mime_type_for() works from the path alone and needs no table entry.
 */
#include "platform/assets.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cctype>
#include <memory>
#include <span>
#include <utility>

#include <brotli/decode.h>

#include "platform/embedded_files.hpp"

namespace platform {

namespace {

using generated::EmbeddedFile;

// The table must be in ascending byte order of its keys, or the search misses entries. lower_bound
// answers the first key not below the wanted one, so equality is checked after it: with "/a" and
// "/c" in the table, "/b" lands on "/c" and gives null.
const EmbeddedFile* lookup(std::span<const EmbeddedFile> table, std::string_view key) {
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const EmbeddedFile& f, std::string_view k) { return f.key < k; });
    if (it == table.end() || it->key != key) return nullptr;
    return &*it;
}

std::optional<std::string> decode_entry(const EmbeddedFile* file) {
    if (!file) return std::nullopt;
    return brotli_decode(std::string_view(reinterpret_cast<const char*>(file->data), file->size));
}

}  // namespace

std::optional<std::string> brotli_decode(std::string_view compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;
    std::string out;
    auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
    std::size_t avail_in = compressed.size();
    std::array<std::uint8_t, 64 * 1024> buffer{};
    for (;;) {
        std::uint8_t* next_out = buffer.data();
        std::size_t avail_out = buffer.size();
        BrotliDecoderResult result =
            BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // Only the filled part of the buffer is taken. The decoder's state and input position
        // carry over between passes, so 150,000 bytes arrive as 65,536, 65,536 and 18,928.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - avail_out);
        // Bytes left over after the end of the stream make the whole input invalid.
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return avail_in == 0 ? std::optional(std::move(out)) : std::nullopt;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        return std::nullopt;  // an error, or the stream ended early
    }
}

std::optional<std::string> find_asset(std::string_view path) { return decode_entry(lookup(generated::ui_files(), path)); }

std::vector<std::string_view> asset_paths() {
    std::vector<std::string_view> keys;
    for (const auto& f : generated::ui_files()) keys.push_back(f.key);
    return keys;
}

std::optional<std::string> find_icon(std::string_view name) {
    // Keys in the icon table start with a slash, which callers leave out.
    std::string key = "/" + std::string(name);
    return decode_entry(lookup(generated::icon_files(), key));
}

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html"},        {".htm", "text/html"},           {".js", "text/javascript"},
        {".mjs", "text/javascript"},   {".css", "text/css"},            {".json", "application/json"},
        {".map", "application/json"},  {".png", "image/png"},           {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},       {".gif", "image/gif"},           {".svg", "image/svg+xml"},
        {".webp", "image/webp"},       {".ico", "image/x-icon"},        {".woff2", "font/woff2"},
        {".woff", "font/woff"},        {".ttf", "font/ttf"},            {".otf", "font/otf"},
        {".tle", "text/plain"},        {".txt", "text/plain"},          {".wasm", "application/wasm"},
        {".xml", "application/xml"},   {".pmtiles", "application/octet-stream"},
    };
    auto slash = path.rfind('/');
    // The directories are cut off first, so a dot in one is not taken for an extension:
    // "/v1.2/readme" has none and gets the fallback. The last dot counts, so "app.min.JS" is
    // looked up as ".js".
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string ext(name.substr(dot));
        for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& [e, type] : types) {
            if (e == ext) return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace platform
