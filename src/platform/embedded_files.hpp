#pragma once
// The tables the build generates from ui/ and resources/icons/ (tools/embed_files.py).
#include <cstddef>
#include <span>
#include <string_view>

namespace platform::generated {

struct EmbeddedFile {
    std::string_view key;        // "/index.html": case-sensitive, sorted ascending
    const unsigned char* data;   // one Brotli stream; keys with equal contents share it
    std::size_t size;
};

std::span<const EmbeddedFile> ui_files();
std::span<const EmbeddedFile> icon_files();

}  // namespace platform::generated
