/*
 * Keeps one cached gRPC channel per endpoint, built on demand from the address and timeout
 * settings and shared by callers until it is reset. Settings are read only while a channel is
 * being built, so a change takes effect after reset_device_channel. Each setting has its own lock,
 * held just for a copy, and each endpoint's channel_lock guards its cached channel.
 */
#include "device/endpoints.hpp"

#include <cctype>
#include <charconv>
#include <mutex>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "base/no_destructor.hpp"
#include "device/background.hpp"

namespace device {

namespace {

// Never destroyed: a poll or request still running on another thread while exit() runs the
// static destructors would otherwise start its call on a freed channel.
base::NoDestructor<DeviceEndpoint> dish_storage(&dish_descriptor_pool, dish_default_url);
base::NoDestructor<DeviceEndpoint> router_storage(&router_descriptor_pool, router_default_url);

}  // namespace

// Must stay below the storage objects: within one source file, globals are initialised in order of
// definition, and these references need the storage built first.
DeviceEndpoint& dish_endpoint = *dish_storage;
DeviceEndpoint& router_endpoint = *router_storage;

namespace {

// Readers get a copy, so no lock is held while the value is used. An empty value means that the
// default applies.
template <class T>
struct Setting {
    std::shared_mutex lock;
    std::optional<T> value;

    std::optional<T> get() {
        std::shared_lock guard(lock);
        return value;
    }
    void set(std::optional<T> v) {
        std::unique_lock guard(lock);
        value = std::move(v);
    }
};

// Read by every new channel, so as long-lived as the endpoints.
Setting<std::string>& dish_override() { static base::NoDestructor<Setting<std::string>> s; return *s; }
Setting<std::string>& router_override() { static base::NoDestructor<Setting<std::string>> s; return *s; }
Setting<std::uint64_t>& connect_timeout_setting() { static base::NoDestructor<Setting<std::uint64_t>> s; return *s; }
Setting<std::uint64_t>& request_timeout_setting() { static base::NoDestructor<Setting<std::uint64_t>> s; return *s; }

// Accepts ASCII only; one other character, such as a space, makes channel_target refuse the whole
// URL.
bool valid_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == '%' || c == '~';
}

}  // namespace

void set_dish_address_override(std::optional<std::string> url) { dish_override().set(std::move(url)); }
void set_router_address_override(std::optional<std::string> url) { router_override().set(std::move(url)); }
void set_connect_timeout_secs(std::optional<std::uint64_t> secs) { connect_timeout_setting().set(secs); }
void set_request_timeout_secs(std::optional<std::uint64_t> secs) { request_timeout_setting().set(secs); }
std::optional<std::string> dish_address_override() { return dish_override().get(); }
std::optional<std::string> router_address_override() { return router_override().get(); }

const DeviceSchema& force_descriptor_pool(const DeviceEndpoint& endpoint) {
    return endpoint.descriptor_pool();
}

std::string device_address(const DeviceEndpoint& endpoint) {
    // The endpoint is recognised by its default URL, not by its object. Whatever does not carry
    // the dish's default takes the router's override.
    auto value = endpoint.default_url == dish_default_url ? dish_override().get() : router_override().get();
    if (value) return *value;
    return std::string(endpoint.default_url);
}

std::optional<std::string> channel_target(std::string_view url) {
    std::string_view rest;
    std::string_view default_port;
    if (url.starts_with("http://")) {
        rest = url.substr(7);
        default_port = "80";
    } else if (url.starts_with("https://")) {
        rest = url.substr(8);
        default_port = "443";
    } else {
        return std::nullopt;
    }
    // The authority ends at the path, query or fragment.
    auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host;
    std::string_view port;
    if (authority.front() == '[') {
        auto close = authority.find(']');
        // A closing bracket at index 1 means "[]", an empty address.
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        host = authority.substr(0, close + 1);
        auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
        for (char c : host.substr(1, host.size() - 2))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return std::nullopt;
    } else {
        auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (host.empty()) return std::nullopt;
        for (char c : host)
            if (!valid_host_char(c)) return std::nullopt;
    }
    if (port.empty()) {
        // A port left out gets the scheme's default, but a colon with nothing after it is refused.
        if (authority.back() == ':') return std::nullopt;
        port = default_port;
    }
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole port text must be digits. In "dish:80:90" the port text is "80:90", parsing stops
    // at the second colon and the URL is refused, as is 65536.
    if (ec != std::errc() || ptr != port.data() + port.size() || value > 65535) return std::nullopt;
    return std::string(host) + ":" + std::to_string(value);
}

std::shared_ptr<DeviceChannel> build_device_channel(const std::string& url) {
    auto result = std::make_shared<DeviceChannel>();
    result->connect_timeout = std::chrono::seconds(connect_timeout_setting().get().value_or(5));
    result->request_timeout = std::chrono::seconds(request_timeout_setting().get().value_or(10));
    // A URL that cannot be read still yields a channel, aimed at loopback port 1, so the problem
    // shows up as failing calls instead of a null channel.
    result->target = channel_target(url).value_or("127.0.0.1:1");

    grpc::ChannelArguments args;
    // Each channel its own subchannel: a rebuilt channel really reconnects, without the old
    // channel's back-off.
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    const auto connect_ms = std::chrono::duration_cast<std::chrono::milliseconds>(result->connect_timeout).count();
    // gRPC gives a connection attempt at least this long, which is how the connect timeout reaches
    // the channel; the default of 5 s becomes 5000.
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, static_cast<int>(connect_ms));
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 1000);
    // The default 120 s cap would hide a dish that comes back for minutes.
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 5000);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 60000);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20000);
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    // Zero lifts gRPC's limit on pings sent without data, which could otherwise hold back the
    // keepalive pings on an idle channel.
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    // -1 removes the size limit on received messages, 4 MB by default.
    args.SetMaxReceiveMessageSize(-1);
    // Creating a channel does not connect it, so an unreachable device is noticed at the first
    // call and not here.
    result->channel = grpc::CreateCustomChannel(result->target, grpc::InsecureChannelCredentials(), args);
    result->stub = std::make_unique<grpc::GenericStub>(result->channel);
    return result;
}

void reset_device_channel(DeviceEndpoint& endpoint) {
    std::shared_ptr<DeviceChannel> old;
    {
        std::unique_lock guard(endpoint.channel_lock);
        // The old channel is only taken out under the lock and let go after it. The failure count
        // is cleared in the same locked step, so the next channel starts from zero.
        old = std::move(endpoint.cached_channel);
        endpoint.cached_channel.reset();
        endpoint.consecutive_failures.store(0);
    }
    // Running calls hold their own reference and finish on it.
    release_in_background(std::move(old));
}

std::shared_ptr<DeviceChannel> device_channel(DeviceEndpoint& endpoint) {
    {
        std::shared_lock guard(endpoint.channel_lock);
        if (endpoint.cached_channel) return endpoint.cached_channel;
    }
    auto address = device_address(endpoint);
    std::unique_lock guard(endpoint.channel_lock);
    // Checked again because another thread may have built the channel between the two locks;
    // without this, each waiting thread would replace the one before. The build reads the timeout
    // settings with channel_lock held, so code holding a setting's lock must not wait for
    // channel_lock.
    if (!endpoint.cached_channel) endpoint.cached_channel = build_device_channel(address);
    return endpoint.cached_channel;
}

}  // namespace device
