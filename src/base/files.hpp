#pragma once
// Files and descriptors: an owning descriptor, the one write loop, whole files, atomic
// replacement, the English text of an OS error, and the check for a name used as one path
// component.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace base {

// Owns one file descriptor and closes it when dropped.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// "Invalid {what}" when `value` is empty, holds "/", "\", ".." or a NUL byte.
Result<void> validate_path_id(std::string_view value, std::string_view what);

// Writes all `size` bytes at `data` to `fd`, again after a short or interrupted write: every
// writer of a file goes through here. Failure: os_error_text of the write's error.
Result<void> write_all(int fd, const void* data, std::size_t size);
inline Result<void> write_all(int fd, std::string_view data) { return write_all(fd, data.data(), data.size()); }

// Creates or replaces the file at `path` (mode 0666 less the umask) with `data`.
// Failure: os_error_text of the failed call.
Result<void> write_file(const std::filesystem::path& path, std::string_view data);

// Writes `data` to a sibling file with the extension "tmp", syncs it and renames it over
// `target`, so readers see either the old or the new content. The directory must exist.
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view data);

// The operating system's English text for `err`: "{message} (os error {n})". English on
// purpose: callers match on it, and GTK switches the C library's messages to the user's locale.
std::string os_error_text(int err);

}  // namespace base
