/*
 * Keeps text the page hands over in files of the application's own directory, and writes the files
 * it offers for download. A save resolves its directory, checks the input, creates the directory
 * if needed and passes the text to base::write_file_atomic; a load resolves the same path, tests
 * that the file is there and reads it back as UTF-8. The two directory paths are held in
 * function-local statics, each behind its own mutex. Failures travel as Result values whose text
 * names the step that failed.
 */
#include "shell/cache.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>

#include <glib.h>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "platform/app.hpp"
#include "platform/paths.hpp"
#include "reports/base64.hpp"

namespace shell {

namespace {

// Once resolved, a directory path stays fixed for the process.
Result<std::filesystem::path> resolve_once(std::optional<std::filesystem::path>& cell, std::mutex& mutex,
                                           const char* leaf) {
    // Held across both the test and the fill, so two first callers on different threads cannot
    // write the cell at once.
    std::lock_guard lock(mutex);
    if (!cell) {
        std::filesystem::path dir = platform::user_data_dir();
        // The cell stays empty on this failure, so the next call looks for the directory again.
        if (dir.empty()) return fail("Failed to get app data dir: no home directory");
        dir /= QUILM_APP_IDENTIFIER;
        // Appending an empty leaf would leave a trailing separator on the path, so "" means the
        // application directory itself.
        if (*leaf) dir /= leaf;
        cell = std::move(dir);
    }
    return *cell;
}

Result<void> create_dir(const std::filesystem::path& dir, const char* failure_prefix) {
    std::error_code ec;
    // Missing parents are made too, and a directory that already exists is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(failure_prefix + ec.message());
    return {};
}

// Reads a whole file as UTF-8 text; `failure_prefix` names the step for the two failures.
Result<std::string> read_utf8(const std::filesystem::path& file, const char* open_prefix, const char* read_prefix) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(open_prefix + base::os_error_text(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(read_prefix + base::os_error_text(errno));
    // With an explicit length GLib also rejects a NUL byte, which is why the save functions refuse
    // one before writing.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return fail(std::string(read_prefix) + "stream did not contain valid UTF-8");
    return text;
}

// The page's text is kept as it is; a NUL in it would make the file one that never reads back.
Result<void> refuse_nul(const std::string& data, const char* what) {
    if (data.find('\0') != std::string::npos) return fail(std::string(what) + ": the text holds a NUL character");
    return {};
}

// False both for a missing file and for one whose status cannot be read, so callers treat the two
// alike.
bool metadata_readable(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    return !ec && std::filesystem::exists(status);
}

}  // namespace

Result<std::filesystem::path> cache_dir() {
    static std::optional<std::filesystem::path> app_data_path;
    static std::mutex mutex;
    return resolve_once(app_data_path, mutex, "");
}

Result<std::filesystem::path> router_history_dir() {
    static std::optional<std::filesystem::path> router_history_path;
    static std::mutex mutex;
    return resolve_once(router_history_path, mutex, "router-history");
}

Result<void> save_ping_targets(const std::string& data) {
    // Checked first, so refused text neither creates the directory nor touches the earlier file.
    if (auto clean = refuse_nul(data, "Failed to save ping targets"); !clean) return clean;
    auto dir = cache_dir();
    if (!dir) return fail(dir.error());
    if (auto made = create_dir(*dir, "Failed to create app data dir: "); !made) return made;
    return base::write_file_atomic(*dir / "ping-targets.json", data);
}

Result<std::string> load_ping_targets() {
    auto dir = cache_dir();
    if (!dir) return fail(dir.error());
    const auto file = *dir / "ping-targets.json";
    // A missing file is a failure here, while a present but unreadable one gives "" below; the
    // caller can tell the two apart.
    if (!metadata_readable(file)) return fail("Ping targets cache not found");
    auto text = read_utf8(file, "Failed to open cache file: ", "Failed to read cache file: ");
    // A cache is only a shortcut: one that cannot be read is an empty one, not a failed start.
    if (!text) {
        std::cerr << "[Cache] Ping targets cache read as empty: " << base::log_text(text.error()) << '\n';
        return std::string();
    }
    return text;
}

Result<void> save_router_history(const std::string& router_id, const std::string& data) {
    auto dir = router_history_dir();
    if (!dir) return fail(dir.error());
    // The id becomes part of a file name, so it is checked before the path is joined or a
    // directory made.
    if (auto valid = base::validate_path_id(router_id, "router_id"); !valid) return valid;
    if (auto clean = refuse_nul(data, "Failed to save router history"); !clean) return clean;
    if (auto made = create_dir(*dir, "Failed to create router history dir: "); !made) return made;
    return base::write_file_atomic(*dir / (router_id + ".json"), data);
}

Result<std::string> load_router_history(const std::string& router_id) {
    auto dir = router_history_dir();
    if (!dir) return fail(dir.error());
    if (auto valid = base::validate_path_id(router_id, "router_id"); !valid) return fail(valid.error());
    const auto file = *dir / (router_id + ".json");
    // Nothing saved yet reads as an empty JSON array. A file that exists but cannot be read is
    // still a failure, unlike the ping targets.
    if (!metadata_readable(file)) return std::string("[]");
    return read_utf8(file, "Failed to read router history: ", "Failed to read router history: ");
}

Result<std::string> save_download(const std::string& file_name, const std::string& contents) {
    if (auto valid = base::validate_path_id(file_name, "file name"); !valid) return fail(valid.error());
    // A leading dot makes a hidden file on Linux, so a name such as ".profile" is refused.
    if (file_name.front() == '.') return fail("Invalid file name");
    const std::filesystem::path target = platform::free_download_path(file_name);
    if (auto written = base::write_file_atomic(target, contents); !written)
        return fail("Failed to write download: " + written.error());
    return target.string();
}

Result<std::string> save_download_base64(const std::string& file_name, const std::string& base64) {
    // Decoding comes first, so bad Base64 writes nothing. The bytes then travel in a std::string,
    // which may hold NULs, and share the text path's name checks.
    auto bytes = reports::decode_base64_strict(base64);
    if (!bytes) return fail("Failed to write download: " + bytes.error());
    return save_download(file_name, std::string(bytes->begin(), bytes->end()));
}

Result<void> open_downloads_folder() {
    // g_autofree releases the URI on each return. GLib gives null when the path is not absolute.
    g_autofree gchar* uri = g_filename_to_uri(platform::downloads_dir().c_str(), nullptr, nullptr);
    if (!uri) return fail("Opening the Downloads folder failed: its path is not valid");
    return platform::open_with_desktop(uri);
}

}  // namespace shell
