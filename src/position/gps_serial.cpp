/*
 * Lists serial ports through libudev and reads NMEA sentences from a chosen one. For the list,
 * each tty device is reduced to plain facts by facts_of, and classify_serial_port decides from
 * those alone whether and how it appears. To start a source, the old NMEA reader is stopped, the
 * port is opened and set to raw mode, and its descriptor moves into a new reader running
 * nmea_serial_reader. That loop passes lines to handle_nmea_line, and uses the port list again to
 * tell a silent receiver from an unplugged one.
 */
#include "position/gps_serial.hpp"

#include <asm/termbits.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libudev.h>

#include "base/files.hpp"

namespace position {

namespace {

// libudev handles are reference counted and each kind has its own unref call; the overloads let
// one deleter serve all three.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// The whole text must be hexadecimal digits without a "0x" prefix: "0403" gives 1027, while
// "10000" does not fit 16 bits and is refused.
std::optional<std::uint16_t> parse_hex_u16(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint16_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Copies the text, because the strings libudev returns belong to the device handle and go away
// with it.
std::optional<std::string> text_or_none(const char* s) {
    if (!s) return std::nullopt;
    return std::string(s);
}

// The bus of a tty device: the device database's ID_BUS, else the sysfs ancestry.
SerialPortFacts facts_of(udev_device* dev, const char* devnode) {
    SerialPortFacts f;
    f.devnode = devnode;
    const std::string id_bus = text_or_none(udev_device_get_property_value(dev, "ID_BUS")).value_or("");
    // The parent belongs to dev and must not be unreferenced here; it is valid only as long as dev
    // is.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    // A set ID_BUS wins over the ancestry; the USB parent decides only when the property is
    // missing or empty.
    if (id_bus == "usb" || (id_bus.empty() && usb)) {
        f.bus = "usb";
        f.vendor_id = text_or_none(udev_device_get_property_value(dev, "ID_VENDOR_ID"));
        f.product_id = text_or_none(udev_device_get_property_value(dev, "ID_MODEL_ID"));
        // The ids fall back to the USB parent's sysfs attributes one at a time, so one missing
        // property does not discard the other.
        if (usb && !f.vendor_id) f.vendor_id = text_or_none(udev_device_get_sysattr_value(usb, "idVendor"));
        if (usb && !f.product_id) f.product_id = text_or_none(udev_device_get_sysattr_value(usb, "idProduct"));
    } else if (id_bus == "pci" || (id_bus.empty() && udev_device_get_parent_with_subsystem_devtype(dev, "pci", nullptr))) {
        f.bus = "pci";
    } else if (id_bus == "bluetooth" ||
               udev_device_get_parent_with_subsystem_devtype(dev, "bluetooth", nullptr) ||
               std::string_view(udev_device_get_sysname(dev) ? udev_device_get_sysname(dev) : "").starts_with("rfcomm")) {
        f.bus = "bluetooth";
    }
    return f;
}

// The path must equal the udev device node exactly. A failed enumeration counts as not listed,
// which makes the reader give up the port.
bool port_still_listed(const std::string& path) {
    auto ports = list_serial_ports();
    if (!ports) return false;
    for (const auto& p : *ports) {
        if (p.name == path) return true;
    }
    return false;
}

void nmea_serial_reader(const AppHandle& app, const StopFlag& flag, Fd port, const std::string& path) {
    {
        const int fd = port.get();
        const auto& running = *flag;
        LineReader reader([fd, &running](char* buf, std::size_t n) { return read_within(fd, buf, n, 1000, running); });
        NmeaMergeState merge;
        std::string line;
        int timeouts = 0;
        while (flag->load()) {
            auto r = reader.read_line(line);
            if (!flag->load()) break;
            if (r.status == LineReader::Status::line) {
                handle_nmea_line(app, merge, line, "serial", true);
                timeouts = 0;
            } else if (r.status == LineReader::Status::timeout) {
                // The first four timeouts in a row just wait again; the fifth triggers a look at
                // the port list. Enumerating devices is far more work than a read, so it is not
                // done on each timeout.
                if (++timeouts < 5) continue;
                // A quiet port: keep waiting only while it still exists (an unplugged adapter
                // does not always give a read error).
                if (!port_still_listed(path)) break;
                // The port is still there, so five more silent reads must pass before the next
                // look.
                timeouts = 0;
            } else {
                break;
            }
        }
    }
    finish_gps_reader(app, nmea_reader_flags(), flag, "serial");
}

GpsSourceError open_error(std::string detail) {
    return GpsSourceError{GpsSourceError::Kind::open_serial_port, std::move(detail)};
}

std::expected<Fd, GpsSourceError> open_serial_port(const std::string& path, std::uint32_t baud_rate) {
    // The path comes from the page: only a character device is ever opened.
    struct stat st{};
    // Checked before the open, because merely opening some other kind of file can block or have
    // side effects.
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(open_error(base::os_error_text(errno)));
    if (!S_ISCHR(st.st_mode)) return std::unexpected(open_error("Not a character device"));
    // O_NOCTTY keeps the port from becoming the controlling terminal of the process, and
    // O_NONBLOCK keeps open from waiting for a carrier signal.
    Fd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::unexpected(open_error(base::os_error_text(errno)));
    // The path may have come to name something else since the first check, so the opened
    // descriptor itself is tested too.
    if (::fstat(fd.get(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return std::unexpected(open_error("Not a character device"));
    }
    // While this is set, another open of the port fails with EBUSY for ordinary processes.
    if (::ioctl(fd.get(), TIOCEXCL) != 0) return std::unexpected(open_error(base::os_error_text(errno)));
    // termios2 is used for its numeric speed fields: with BOTHER the kernel takes the rate from
    // c_ispeed and c_ospeed, so it need not be one of the fixed B constants.
    termios2 tio{};
    if (::ioctl(fd.get(), TCGETS2, &tio) != 0) return std::unexpected(open_error(base::os_error_text(errno)));
    // Raw 8N1 without flow control; the modem control lines stay as they are.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                          IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The size and speed bits are multi-bit fields, so they must be cleared before the new values
    // are OR-ed in. The IBSHIFT copy is the separate input speed.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = baud_rate;
    tio.c_ospeed = baud_rate;
    tio.c_cc[VMIN] = 1;  // with O_NONBLOCK an empty read is EAGAIN, never a false end of input
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd.get(), TCSETS2, &tio) != 0) return std::unexpected(open_error(base::os_error_text(errno)));
    return fd;
}

}  // namespace

std::optional<SerialPortInfo> classify_serial_port(const SerialPortFacts& facts) {
    SerialPortInfo info;
    info.name = facts.devnode;
    if (facts.bus == "usb") {
        // A USB port is listed only with both ids readable, so a listed one has both numbers.
        if (!facts.vendor_id || !facts.product_id) return std::nullopt;
        info.vendor_id = parse_hex_u16(*facts.vendor_id);
        info.product_id = parse_hex_u16(*facts.product_id);
        if (!info.vendor_id || !info.product_id) return std::nullopt;
        info.port_type = "USB";
    } else if (facts.bus == "pci") {
        info.port_type = "PCI";
    } else if (facts.bus == "bluetooth") {
        info.port_type = "Bluetooth";
    } else {
        return std::nullopt;
    }
    return info;
}

Result<std::vector<SerialPortInfo>> list_serial_ports() {
    // The handles are released in reverse order of declaration: each device first, then the
    // enumeration, then the udev context.
    UdevPtr<udev> u(udev_new());
    if (!u) return fail("udev is not available");
    UdevPtr<udev_enumerate> en(udev_enumerate_new(u.get()));
    if (!en) return fail("udev enumeration failed");
    if (udev_enumerate_add_match_subsystem(en.get(), "tty") < 0 || udev_enumerate_scan_devices(en.get()) < 0) {
        return fail("udev enumeration failed");
    }
    std::vector<SerialPortInfo> ports;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en.get())) {
        UdevPtr<udev_device> dev(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
        // A device can vanish between the scan and this lookup; it is skipped and the rest are
        // still listed.
        if (!dev) continue;
        const char* devnode = udev_device_get_devnode(dev.get());
        if (!devnode) continue;
        if (auto info = classify_serial_port(facts_of(dev.get(), devnode))) ports.push_back(std::move(*info));
    }
    return ports;
}

nlohmann::ordered_json gps_list_serial_ports() {
    auto answer = nlohmann::ordered_json::array();
    auto ports = list_serial_ports();
    if (!ports) return answer;
    for (const auto& p : *ports) {
        nlohmann::ordered_json j;
        j["name"] = p.name;
        j["port_type"] = p.port_type;
        // Ports without USB ids get an explicit null, so each entry has the same four keys.
        j["vendor_id"] = p.vendor_id ? nlohmann::ordered_json(*p.vendor_id) : nlohmann::ordered_json(nullptr);
        j["product_id"] = p.product_id ? nlohmann::ordered_json(*p.product_id) : nlohmann::ordered_json(nullptr);
        answer.push_back(std::move(j));
    }
    return answer;
}

GpsStart start_serial_source(const AppHandle& app, std::string_view path, std::uint32_t baud_rate) {
    // Must come before the open: the running reader may hold this very port exclusively.
    stop_nmea_reader();
    std::string port_path(path);
    auto port = open_serial_port(port_path, baud_rate);
    if (!port) return std::unexpected(port.error());
    return launch_gps_reader(nmea_reader_flags(), app, std::move(*port),
                             [port_path](const AppHandle& a, const StopFlag& flag, Fd input) {
                                 nmea_serial_reader(a, flag, std::move(input), port_path);
                             });
}

}  // namespace position
