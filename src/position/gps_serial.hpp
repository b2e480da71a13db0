#pragma once
// NMEA receivers on serial ports: the port list (libudev) and the serial reader thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "position/gps.hpp"

namespace position {

struct SerialPortInfo {
    std::string name;       // device path
    std::string port_type;  // "USB", "PCI" or "Bluetooth"
    std::optional<std::uint16_t> vendor_id, product_id;  // USB only
};

// What the device database says about one tty device.
struct SerialPortFacts {
    std::string devnode;
    std::string bus;  // "usb", "pci", "bluetooth" or empty when unknown
    std::optional<std::string> vendor_id, product_id;  // hexadecimal, USB only
};

// The port as listed, or nothing when its type cannot be told (or its USB ids are unreadable).
std::optional<SerialPortInfo> classify_serial_port(const SerialPortFacts& facts);

// The system's serial ports whose bus is known, in enumeration order.
Result<std::vector<SerialPortInfo>> list_serial_ports();

// The answer of gps_list_serial_ports: [] when enumeration fails.
nlohmann::ordered_json gps_list_serial_ports();

// Opens the character device at `path` (8N1, no flow control, exclusive use) and starts the
// serial reader on it.
GpsStart start_serial_source(const AppHandle& app, std::string_view path, std::uint32_t baud_rate);

}  // namespace position
