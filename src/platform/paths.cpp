/*
 * Works out the directories the program uses from environment variables, GLib and the executable's
 * own location, creating some of them on demand. The lookups build on one another: app_data_dir
 * starts from user_data_dir and free_download_path from downloads_dir. Failures to create a
 * directory are not reported, so a caller learns of them when it uses the path.
 */
#include "platform/paths.hpp"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

#include <glib.h>

#include "platform/page_extension/protocol.hpp"

namespace platform {

namespace {

std::filesystem::path home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    return g_get_home_dir();
}

std::filesystem::path ensure_dir(std::filesystem::path dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace

std::filesystem::path user_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    return home_dir() / ".local" / "share";
}

std::filesystem::path app_data_dir() {
    auto dir = user_data_dir() / QUILM_APP_IDENTIFIER;
    std::error_code ec;
    // Only the last directory gets mode 0700, and gets it at creation, so it is never open to
    // others in between. The parents get the default mode, and an existing directory is returned
    // as it is.
    if (!std::filesystem::exists(dir, ec)) {
        std::filesystem::create_directories(dir.parent_path(), ec);
        ::mkdir(dir.c_str(), 0700);
    }
    return dir;
}

void make_private(const std::filesystem::path& dir) {
    auto tighten = [](const std::filesystem::path& p) {
        struct stat st {};
        // lstat describes a link itself, so a link matches neither test below. Entries of another
        // owner are left alone.
        if (::lstat(p.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
        if (S_ISDIR(st.st_mode) && (st.st_mode & 07777) != 0700) ::chmod(p.c_str(), 0700);
        // Keeps the owner's bits and drops the rest: 0644 becomes 0600, and 0755 becomes 0700.
        if (S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0) ::chmod(p.c_str(), st.st_mode & 0700);
    };
    std::error_code ec;
    tighten(dir);
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        tighten(it->path());
}

std::filesystem::path page_extensions_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto bin = exe.parent_path();
    for (const auto& dir : {bin / "web-extensions", (bin / QUILM_PAGE_EXTENSIONS_FROM_BIN).lexically_normal()}) {
        if (std::filesystem::is_regular_file(dir / pageanswers::kFileName, ec)) return dir;
    }
    return {};
}

std::filesystem::path downloads_dir() {
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) {
        std::filesystem::path p(dir);
        // GLib answers the home directory itself when no Downloads entry is configured.
        if (p != home_dir()) return ensure_dir(p);
    }
    return ensure_dir(home_dir() / "Downloads");
}

std::filesystem::path free_download_path(const std::string& file_name) {
    const std::filesystem::path dir = downloads_dir();
    const std::filesystem::path name(file_name);
    std::filesystem::path target = dir / name;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(target, ec) && n < 1000; ++n) {
        // Only the last extension is split off: "a.tar.gz" becomes "a.tar (1).gz".
        target = dir / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
    }
    return target;
}

}  // namespace platform
