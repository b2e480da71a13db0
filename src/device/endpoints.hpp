#pragma once
// The dish and router endpoints: default addresses, the address and time-out settings, and the
// one cached gRPC channel per device.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include <grpcpp/channel.h>
#include <grpcpp/generic/generic_stub.h>

#include "device/schemas.hpp"

namespace device {

// A built channel with the time-outs it was built with (settings reach devices only through
// new channels).
struct DeviceChannel {
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<grpc::GenericStub> stub;
    std::string target;  // host:port the channel connects to
    std::chrono::seconds connect_timeout{5};
    std::chrono::seconds request_timeout{10};
};

struct DeviceEndpoint {
    DeviceEndpoint(const DeviceSchema& (*pool)(), std::string_view url) : descriptor_pool(pool), default_url(url) {}
    DeviceEndpoint(const DeviceEndpoint&) = delete;
    DeviceEndpoint& operator=(const DeviceEndpoint&) = delete;

    const DeviceSchema& (*descriptor_pool)();
    std::string_view default_url;
    std::shared_mutex channel_lock;
    std::shared_ptr<DeviceChannel> cached_channel;  // guarded by channel_lock
    std::atomic<std::uint32_t> consecutive_failures{0};
};

// Both live for the whole process, exit handlers included.
extern DeviceEndpoint& dish_endpoint;
extern DeviceEndpoint& router_endpoint;

inline constexpr std::string_view dish_default_url = "http://192.168.100.1:9200";
inline constexpr std::string_view router_default_url = "http://192.168.1.1:9000";

// Device client settings (written by the shell's settings commands; never persisted here).
// Addresses come normalised (with "http://" or "https://"); time-outs are seconds.
void set_dish_address_override(std::optional<std::string> url);
void set_router_address_override(std::optional<std::string> url);
void set_connect_timeout_secs(std::optional<std::uint64_t> secs);
void set_request_timeout_secs(std::optional<std::uint64_t> secs);
std::optional<std::string> dish_address_override();
std::optional<std::string> router_address_override();

const DeviceSchema& force_descriptor_pool(const DeviceEndpoint& endpoint);

// The URL a new channel of this endpoint connects to.
std::string device_address(const DeviceEndpoint& endpoint);

// "host:port" for an http(s) URL, or nothing when it does not parse as an endpoint URI.
std::optional<std::string> channel_target(std::string_view url);

// A new lazily connecting channel; never fails. An unparsable URL points at 127.0.0.1:1.
std::shared_ptr<DeviceChannel> build_device_channel(const std::string& url);

// Drops the cached channel and sets the failure counter to 0; running calls keep theirs.
void reset_device_channel(DeviceEndpoint& endpoint);

// The cached channel, built on first use.
std::shared_ptr<DeviceChannel> device_channel(DeviceEndpoint& endpoint);

}  // namespace device
