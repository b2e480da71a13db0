/*
 * Holds a few process-wide settings and answers the page's commands about them and about the
 * system. Commands that change how the devices are reached first store the new value, then reset
 * the dish and router channels. Device addresses go through a syntax check on the way in, and a
 * refused one is passed on as none. The interface list and the locale are worked out afresh from
 * the system on each call.
 */
#include "shell/settings.hpp"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <shared_mutex>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <nlohmann/json.hpp>

#include "base/app_handle.hpp"
#include "base/command_table.hpp"
#include "base/utf8.hpp"
#include "collector/glance.hpp"
#include "collector/glance_feed.hpp"
#include "device/endpoints.hpp"
#include "platform/page_services.hpp"
#include "platform/tray.hpp"

namespace shell {

namespace {

// The two flags are independent single values, so atomics are enough; the interface name is a
// string and needs bind_mutex around every read and write.
std::atomic<bool> minimise_flag{false};
std::atomic<bool> autostart_flag{false};
std::shared_mutex bind_mutex;
std::optional<std::string> bind_interface;

bool uri_char(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos;
}

// A URI with a scheme and a non-empty authority (host, optional port), by the usual rules.
bool parses_as_http_uri(const std::string& text) {
    // Spaces, control characters and non-ASCII bytes are refused here, so the steps below deal
    // with plain ASCII only.
    for (unsigned char c : text)
        if (!uri_char(c)) return false;
    const auto scheme_end = text.find("://");
    if (scheme_end == std::string::npos || scheme_end == 0) return false;
    const std::string rest = text.substr(scheme_end + 3);
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information is dropped up to the last '@', otherwise its colon would be taken for the
    // port separator: "a:b@dish:80" leaves "dish:80".
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    if (authority.empty()) return false;
    std::string host = authority, port;
    // A bracketed host may contain colons, so the port is looked for only after the closing
    // bracket: "[x]:80" gives host "[x]" and port "80". Anything else after the bracket, or a
    // colon with no digits, is refused.
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(0, close + 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':' || after.size() == 1) return false;
            port = after.substr(1);
        }
        // Two characters are just the brackets, which means an empty host.
        if (host.size() <= 2) return false;
    } else {
        if (authority.find_first_of("[]") != std::string::npos) return false;
        const auto colon = authority.find(':');
        if (colon != std::string::npos) {
            // A second colon outside brackets leaves no clear split between host and port.
            if (authority.find(':', colon + 1) != std::string::npos) return false;
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty()) return false;
    }
    for (char c : port)
        if (c < '0' || c > '9') return false;
    // The length test comes first, so stoul sees at most five digits and cannot overflow: 65535
    // passes, 65536 fails, and "000080" fails on length alone.
    if (port.size() > 5 || (!port.empty() && std::stoul(port) > 65535)) return false;
    return true;
}

// Callers store their new setting before calling this; in the reverse order, a channel set up in
// between could still pick up the old value.
void reset_both_channels() {
    device::reset_device_channel(device::dish_endpoint);
    device::reset_device_channel(device::router_endpoint);
}

}  // namespace

std::optional<std::string> normalize_device_url(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    std::string url = *value;
    if (!url.starts_with("http://") && !url.starts_with("https://")) url = "http://" + url;
    if (!parses_as_http_uri(url)) return std::nullopt;
    return url;
}

bool minimise_to_tray() { return minimise_flag.load(); }
void set_minimise_to_tray(bool enabled) { minimise_flag.store(enabled); }
bool autostart_launch() { return autostart_flag.load(); }
void set_autostart_launch(bool hidden) { autostart_flag.store(hidden); }

std::string list_network_interfaces_json() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) == 0) {
        // Frees the list on every way out, also when building an entry throws.
        std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> addrs(raw, freeifaddrs);
        std::set<std::string> seen;
        for (ifaddrs* ifa = raw; ifa; ifa = ifa->ifa_next) {
            // getifaddrs may report an interface without an address, so the null test must come
            // before the family is read.
            if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !ifa->ifa_name) continue;
            const auto* sin = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
            const std::uint32_t host_order = ntohl(sin->sin_addr.s_addr);
            // In host order the first octet is the top byte, so the shift catches the whole
            // loopback block: 0x7F000001 >> 24 is 127.
            if ((host_order >> 24) == 127) continue;
            // Names are recorded only after the tests above, so a skipped address does not use up
            // its interface's single entry.
            if (!seen.insert(ifa->ifa_name).second) continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
            nlohmann::ordered_json entry;
            entry["name"] = ifa->ifa_name;
            entry["address"] = text;
            list.push_back(std::move(entry));
        }
    }
    try {
        // Strict mode throws when an interface name is not valid UTF-8; the whole list then
        // becomes "[]", the same answer as when getifaddrs fails.
        return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return "[]";
    }
}

// Gathers candidates in order of precedence, cleans each one and returns the first that is not
// empty. With LANGUAGE unset and LANG "en_US.UTF-8", the result is "en-US".
std::string get_system_locale() {
    std::vector<std::string> raw;
    auto add_var = [&](const char* name) {
        if (const char* v = std::getenv(name); v && *v) raw.emplace_back(v);
    };
    // LANGUAGE may hold several tags separated by colons: "de_DE:en" adds "de_DE", then "en".
    // Empty parts are added too and dropped in the cleaning loop.
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string_view rest = language;
        while (true) {
            const auto colon = rest.find(':');
            raw.emplace_back(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    add_var("LC_ALL");
    add_var("LC_MESSAGES");
    add_var("LANG");
    std::vector<std::string> collected;
    for (std::string candidate : raw) {
        // Cuts off the encoding and modifier, so "de_DE.UTF-8" and "de_DE@euro" both end up as
        // "de-DE".
        if (auto cut = candidate.find_first_of(".@"); cut != std::string::npos) candidate.resize(cut);
        for (char& c : candidate)
            if (c == '_') c = '-';
        // Tested after the cut, because a value such as ".UTF-8" only becomes empty there.
        if (candidate.empty()) continue;
        if (std::find(collected.begin(), collected.end(), candidate) == collected.end()) collected.push_back(candidate);
    }
    return collected.empty() ? std::string("en") : collected.front();
}

void register_settings_commands() {
    using base::Args;
    using base::Mode;
    // Each handler captures its own copy, since the handlers outlive this function.
    const nlohmann::json null_answer(nullptr);
    base::register_command("set_device_addresses", base::Mode::sync, [null_answer](const base::Args& args) -> base::Answer {
        auto dish = args.opt_text("dishAddress");
        auto router = args.opt_text("routerAddress");
        // Both overrides are written on every call. A refused address arrives as none, just like
        // an empty one, and the answer is null in either case.
        device::set_dish_address_override(normalize_device_url(dish));
        device::set_router_address_override(normalize_device_url(router));
        reset_both_channels();
        return null_answer;
    });
    base::register_command("set_connection_timeouts", base::Mode::sync, [null_answer](const base::Args& args) -> base::Answer {
        // Out-of-range values are pulled to the nearest limit, not refused: 0 becomes 1 and 90
        // becomes 60. Both arguments are read before either is stored, so an exception while
        // reading leaves both timeouts as they were.
        const auto connect = std::clamp<std::uint64_t>(args.u64("connectSecs"), 1, 60);
        const auto request = std::clamp<std::uint64_t>(args.u64("requestSecs"), 1, 60);
        device::set_connect_timeout_secs(connect);
        device::set_request_timeout_secs(request);
        reset_both_channels();
        return null_answer;
    });
    base::register_command("set_bind_interface", base::Mode::sync, [null_answer](const base::Args& args) -> base::Answer {
        auto value = args.opt_text("interface");
        {
            // The lock covers only the assignment, so get_bind_interface does not have to wait for
            // the channel reset. Storing none clears the choice.
            std::unique_lock lock(bind_mutex);
            bind_interface = std::move(value);
        }
        reset_both_channels();
        return null_answer;
    });
    base::register_command("get_bind_interface", base::Mode::sync, [](const base::Args&) -> base::Answer {
        // Held until the answer has its own copy of the string, which set_bind_interface could
        // otherwise replace during the copy.
        std::shared_lock lock(bind_mutex);
        return bind_interface ? nlohmann::json(*bind_interface) : nlohmann::json(nullptr);
    });
    // The answer is a JSON string that itself contains JSON text, so the receiver has to parse it
    // once more to get the array.
    base::register_command("list_network_interfaces", base::Mode::sync,
                     [](const base::Args&) -> base::Answer { return nlohmann::json(list_network_interfaces_json()); });
    base::register_command("set_minimise_to_tray", base::Mode::sync, [null_answer](const base::Args& args) -> base::Answer {
        set_minimise_to_tray(args.boolean("enabled"));
        return null_answer;
    });
    base::register_command("set_tray_title", base::Mode::sync, [null_answer](const base::Args& args) -> base::Answer {
        const bool enabled = args.boolean("enabled");
        auto& glance = collector::glance_state();
        // exchange returns the previous value, so only a real change is logged. The flag is
        // already stored when the status text is updated, and that update runs on repeated calls
        // too.
        if (glance.tray_title_enabled.exchange(enabled) != enabled)
            std::cerr << "[Glance] Tray title " << (enabled ? "enabled" : "disabled") << '\n';
        collector::update_tray_status_text(base::app_handle());
        return null_answer;
    });
    // The text shows only where there is an indicator to carry it.
    base::register_command("is_tray_title_supported", base::Mode::sync,
                           [](const base::Args&) -> base::Answer { return platform::tray_available(); });
    base::register_command("is_autostart_launch", base::Mode::sync, [](const base::Args&) -> base::Answer { return autostart_launch(); });
    base::register_command("frontend_log", base::Mode::sync, [null_answer](const base::Args& args) -> base::Answer {
        std::cerr << "[Frontend] " << base::log_text(args.text("msg")) << '\n';
        return null_answer;
    });
    base::register_command("get_system_locale", base::Mode::sync, [](const base::Args&) -> base::Answer { return get_system_locale(); });
    base::register_command("get_page_services", base::Mode::sync,
                           [](const base::Args&) -> base::Answer { return platform::page_services_json(platform::page_services()); });
}

}  // namespace shell
