/*
 * Connects to a gpsd service, asks it for JSON reports and turns the position reports into
 * published fixes. start_gpsd_source stops the earlier reader, resolves and connects, sends the
 * watch command and only then hands the socket to a new reader running gpsd_reader. That loop
 * reads line by line, gives the trimmed text to parse_gpsd_report and publishes what comes back.
 * Reports without a position are passed over; end of stream, a read error, invalid UTF-8 or a
 * cleared running flag ends the loop, and finish_gps_reader is called last.
 */
#include "position/gps_gpsd.hpp"

#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"

namespace position {

namespace {

using json = nlohmann::json;

constexpr double kKnotsPerMetrePerSecond = 1.94384;

// A missing key and a value of another type both come back empty, so callers handle the two alike.
std::optional<double> number_at(const json& report, const char* key) {
    auto it = report.find(key);
    if (it == report.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A non-negative JSON integer.
std::optional<std::uint64_t> count_at(const json& report, const char* key) {
    auto it = report.find(key);
    if (it == report.end()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    // The sign is checked before the cast, since -1 would otherwise turn into a huge count.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

void gpsd_reader(const AppHandle& app, const StopFlag& flag, Fd stream) {
    {
        const int fd = stream.get();
        const auto& running = *flag;
        LineReader reader([fd, &running](char* buf, std::size_t n) { return read_within(fd, buf, n, 2000, running); });
        std::string line;
        while (true) {
            auto r = reader.read_line(line);
            if (r.status == LineReader::Status::end) break;
            // Checked after the read as well as between reads, so a line that arrives during a
            // stop is dropped and not published.
            if (!flag->load()) break;
            // A quiet gpsd is no failure: the loop waits again for as long as the flag stays set.
            if (r.status == LineReader::Status::timeout) continue;
            if (r.status == LineReader::Status::error) break;
            if (base::utf8_lossy(line) != line) break;  // gpsd speaks UTF-8 only
            std::string_view text = line;
            if (text.ends_with("\r\n")) {
                text.remove_suffix(2);
            } else if (text.ends_with('\n')) {
                text.remove_suffix(1);
            }
            text = base::trim_unicode_space(text);
            if (text.empty()) continue;
            if (auto fix = parse_gpsd_report(text)) publish_gps_fix(app, *fix);
        }
    }
    finish_gps_reader(app, gpsd_reader_flags(), flag, "gpsd");
}

}  // namespace

std::optional<GpsFix> parse_gpsd_report(std::string_view line) {
    json report = base::parse_json(line);
    if (report.is_discarded() || !report.is_object()) return std::nullopt;
    auto cls = report.find("class");
    if (cls == report.end() || !cls->is_string() || cls->get<std::string>() != "TPV") return std::nullopt;
    auto lat = number_at(report, "lat");
    auto lon = number_at(report, "lon");
    if (!lat || !lon) return std::nullopt;

    GpsFix fix;
    fix.latitude = *lat;
    fix.longitude = *lon;
    fix.altitude = number_at(report, "alt");
    fix.heading = number_at(report, "track");
    fix.hdop = number_at(report, "hdop");
    // gpsd gives speed in metres per second: 10 becomes 19.4384 knots.
    if (auto speed = number_at(report, "speed")) fix.speed_knots = *speed * kKnotsPerMetrePerSecond;
    // A count beyond 32 bits leaves the field empty, because the cast would cut it to a wrong
    // number.
    if (auto n = count_at(report, "nSat"); n && *n <= std::numeric_limits<std::uint32_t>::max()) {
        fix.satellites = static_cast<std::uint32_t>(*n);
    }
    // gpsd mode 2 is a 2D fix and 3 a 3D fix, so both give quality 1, while 0 and 1 give 0.
    // Without a usable mode the quality stays empty.
    if (auto mode = count_at(report, "mode")) fix.fix_quality = *mode >= 2 ? 1u : 0u;
    if (auto t = report.find("time"); t != report.end() && t->is_string()) {
        const std::string& time = t->get_ref<const std::string&>();
        // In yyyy-mm-ddThh:mm:ss the clock part starts at index 11 and ends before 19; a shorter
        // text is kept as it came.
        if (time.size() < 19) {
            fix.utc_time = time;
        } else {
            // hh:mm:ss of an ISO 8601 time; a cut inside a character gives no time.
            std::string hms = time.substr(11, 8);
            if (base::utf8_lossy(hms) == hms) fix.utc_time = std::move(hms);
        }
    }
    fix.raw_sentence = std::string(line);
    fix.source_type = "gpsd";
    return fix;
}

Result<void> start_gpsd_source(const AppHandle& app, std::string_view host, std::uint16_t port) {
    stop_gpsd_reader();
    std::string name(host);
    // getaddrinfo takes an IPv6 address without brackets. The size test comes first because front
    // and back need a non-empty string.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        // EAI_SYSTEM means the real reason is in errno; other codes have their own text.
        std::string reason = rc == EAI_SYSTEM ? base::os_error_text(errno) : ::gai_strerror(rc);
        return fail("Invalid address: " + reason);
    }
    // Owns the address list from here on, so every return below frees it.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    if (!found) return fail("Invalid address: no addresses found");

    Fd sock(::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock) return fail("Failed to connect to gpsd: " + base::os_error_text(errno));
    if (int err = connect_with_timeout(sock.get(), found->ai_addr, found->ai_addrlen, 5000)) {
        return fail("Failed to connect to gpsd: " + base::os_error_text(err));
    }
    if (int err = set_read_timeout(sock.get(), 2)) return fail("Failed to set timeout: " + base::os_error_text(err));

    static constexpr std::string_view kWatch = "?WATCH={\"enable\":true,\"json\":true}\n";
    std::size_t sent = 0;
    while (sent < kWatch.size()) {
        // send may take only part of the command, so each round starts at the first unsent byte.
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE, which would
        // by default end the process.
        ssize_t n = ::send(sock.get(), kWatch.data() + sent, kWatch.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("Failed to send WATCH command: " + base::os_error_text(errno));
        }
        if (n == 0) return fail("Failed to send WATCH command: failed to write whole buffer");
        sent += static_cast<std::size_t>(n);
    }
    auto started = launch_gps_reader(gpsd_reader_flags(), app, std::move(sock), gpsd_reader);
    if (!started) return fail(format_gps_source_error(started.error()));
    return {};
}

}  // namespace position
