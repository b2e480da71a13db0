/*
 * Derives the id by hashing a fixed label followed by the trimmed machine-id texts with SHA-256
 * and writing part of the digest as hex. The same inputs in the same order give the same id, so
 * changing the label, the order or the trimming would change it on every machine.
 */
#include "device/device_id.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <optional>

#include "base/utf8.hpp"

namespace device {

namespace {

constexpr std::string_view kLabel = "plumb-quartz-ab-k4";

// The whole file as UTF-8 text, or none when it cannot be read or is not UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    std::array<char, 4096> buffer;
    bool ok = true;
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    // Text that the lossy conversion would alter is not valid UTF-8 and counts as unreadable.
    if (!ok || base::utf8_lossy(text) != text) return std::nullopt;
    return text;
}

}  // namespace

std::string compute_device_id(const std::filesystem::path& dbus_machine_id,
                              const std::filesystem::path& system_machine_id) {
    std::string input(kLabel);
    auto machine = read_text(dbus_machine_id);
    // When the D-Bus file is unreadable, the system id takes its place and is appended again
    // below, so it is hashed twice.
    if (!machine) machine = read_text(system_machine_id);
    if (machine) input += base::trim_unicode_space(*machine);
    if (auto system = read_text(system_machine_id)) input += base::trim_unicode_space(*system);

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest.data(), &size, EVP_sha256(), nullptr);

    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "QLM-";
    // Uses the first 16 of the 32 digest bytes, two digits each, high half first: 0x3F gives "3f".
    for (std::size_t i = 0; i < 16; ++i) {
        id += kHex[digest[i] >> 4];
        id += kHex[digest[i] & 0x0F];
    }
    return id;
}

std::string compute_device_id() {
    return compute_device_id("/var/lib/dbus/machine-id", "/etc/machine-id");
}

}  // namespace device
