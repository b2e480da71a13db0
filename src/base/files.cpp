/*
 * Wraps the POSIX calls for descriptors and files so that failures come back as a Result holding
 * the system's error text. Both whole-file writers open a UniqueFd, which closes on every early
 * return, and send their bytes through write_all.
 */
#include "base/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

Result<void> validate_path_id(std::string_view value, std::string_view what) {
    // Refuses ".." anywhere, so "a..b" fails too.
    bool bad = value.empty() || value.find('/') != value.npos || value.find('\\') != value.npos ||
               value.find("..") != value.npos || value.find('\0') != value.npos;
    if (bad) return fail("Invalid " + std::string(what));
    return {};
}

std::string os_error_text(int err) {
    // Returns null for numbers it does not know; ENOENT gives "No such file or directory (os error
    // 2)".
    const char* desc = ::strerrordesc_np(err);
    std::string text = desc ? desc : "Unknown error " + std::to_string(err);
    return text + " (os error " + std::to_string(err) + ")";
}

Result<void> write_all(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, at, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        // A short write moves on by what was taken: 3 of 10 bytes leaves 7 for the next round.
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Result<void> write_file(const std::filesystem::path& path, std::string_view data) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) return fail(os_error_text(errno));
    if (auto written = write_all(fd.get(), data); !written) return written;
    // Released first so the destructor does not close it again; closing by hand lets a late write
    // error be reported.
    if (::close(fd.release()) != 0) return fail(os_error_text(errno));
    return {};
}

Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view data) {
    std::filesystem::path tmp = target;
    tmp.replace_extension("tmp");
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return fail("Failed to create temp file: " + os_error_text(errno));
    if (auto written = write_all(fd.get(), data); !written) return fail("Failed to write data: " + written.error());
    // Synced before the rename, so the target's name is not given to content still unwritten.
    while (::fsync(fd.get()) != 0) {
        if (errno != EINTR) return fail("Failed to sync file: " + os_error_text(errno));
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        return fail("Failed to rename temp file: " + os_error_text(errno));
    }
    return {};
}

}  // namespace base
