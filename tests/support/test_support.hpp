#pragma once
// Helpers shared by the tests: temporary directories and environment.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/command_table.hpp"
#include "reports/screenshot.hpp"

namespace testsupport {

// A fresh directory under /tmp, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points HOME and the XDG directories at `root` so nothing touches the real user's files.
void isolate_home(const std::filesystem::path& root);
// Makes a program that does nothing the default PNG viewer of the home `root` (for a program
// that opens the pictures it saves).
void stub_image_viewer(const std::filesystem::path& root);

// Sets or clears the file system's immutable flag of `path` (a file or a directory; it takes
// root and a file system that keeps the flag). Answers whether it took.
bool set_immutable(const std::filesystem::path& path, bool on);

// Runs a registered command's body on this thread with `payload`, as the dispatcher would
// (registering every command first); decoding failures come back as failure answers.
base::Answer call_command(const std::string& name, const nlohmann::json& payload = nlohmann::json::object());

// A PNG file as 8-bit RGBA; empty (0×0) when it cannot be read.
reports::RgbaImage read_png(const std::filesystem::path& path);

}  // namespace testsupport
