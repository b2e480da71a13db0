#pragma once
// External position sources: which one runs, the stop flags of the reader threads, the
// NMEA-over-TCP and NMEA-over-UDP readers, and the "gps:" events.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/app_handle.hpp"
#include "base/result.hpp"
#include "position/nmea.hpp"

namespace position {

using base::AppHandle;
using StopFlag = std::shared_ptr<std::atomic<bool>>;

// The registered reader of one kind under the key "active"; its flag is true while the reader
// should keep running.
struct ReaderStopFlags {
    std::mutex mutex;
    std::map<std::string, StopFlag> flags;
};

ReaderStopFlags& nmea_reader_flags();  // serial, TCP and UDP readers
ReaderStopFlags& gpsd_reader_flags();

// The caller holds the map's lock for these three.
bool gps_reader_registered(const ReaderStopFlags& map);
void register_gps_reader(ReaderStopFlags& map, StopFlag flag);
// Removes "active" only while it still holds `own`, so a slow reader leaving after a newer one
// registered does not take the newer one's entry. Gives the removed flag.
StopFlag unregister_gps_reader(ReaderStopFlags& map, const StopFlag& own);

// Clears the registered reader's flag and waits up to about 2 s for it to leave.
void stop_nmea_reader();
void stop_gpsd_reader();
// Waits until every reader thread has ended (it emits nothing afterwards); false when
// `limit` passed first.
bool wait_gps_readers_ended(std::chrono::milliseconds limit);

struct GpsSourceConfig {
    std::string source_type;
    std::optional<std::string> port;
    std::optional<std::uint32_t> baud_rate;
    std::optional<std::string> host;
    std::optional<std::uint16_t> tcp_port;
    std::optional<std::uint16_t> udp_port;
    std::optional<double> lat;
    std::optional<double> lon;
};

// From a JSON object (snake_case keys) or an array of the eight values in field order. The
// failure is the decoder's detail text for the "config" argument.
Result<GpsSourceConfig> decode_gps_source_config(const nlohmann::json& value);

struct GpsSourceError {
    enum class Kind { open_serial_port, connect, bind_udp, set_timeout, start_thread };
    Kind kind;
    std::string detail;
};
std::string format_gps_source_error(const GpsSourceError& error);
using GpsStart = std::expected<void, GpsSourceError>;

GpsStart start_nmea_udp_source(const AppHandle& app, std::uint16_t port);
// `host` must be an IP address (IPv6 in brackets); names are not looked up.
GpsStart start_nmea_tcp_source(const AppHandle& app, std::string_view host, std::uint16_t port);

// Stops whatever runs, then starts the configured source. Calls run one at a time.
Result<void> gps_set_source(const GpsSourceConfig& config, const AppHandle& app);
void stop_gps_source();
// {"connected": an NMEA reader is registered, "source_type": the active type or null}
nlohmann::ordered_json gps_get_status();

// Position into the latest-fix slot.
void store_external_fix(double latitude, double longitude, std::optional<double> altitude);
// Stores the fix and sends "gps:external".
void publish_gps_fix(const AppHandle& app, const GpsFix& fix);
void emit_gps_external(const AppHandle& app, const GpsFix& fix);
void emit_gps_checksum_error(const AppHandle& app, std::string_view line);
void emit_gps_source_disconnected(const AppHandle& app, std::string_view source_type);

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept;
    ~Fd();
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Registers a new stop flag in `map` and runs `body` with it on a thread of its own.
using ReaderBody = std::function<void(const AppHandle& app, const StopFlag& flag, Fd input)>;
GpsStart launch_gps_reader(ReaderStopFlags& map, const AppHandle& app, Fd input, ReaderBody body);

// Line-by-line reads from a descriptor through an 8 KiB buffer. `read_some` gives what
// read(2) gives; a time-out shows as -1 with EAGAIN.
class LineReader {
public:
    enum class Status { line, timeout, end, error };
    struct Outcome {
        Status status;
        int error = 0;  // errno for Status::error
    };
    // Lines longer than this are dropped up to their line feed.
    static constexpr std::size_t kMaxLine = 64 * 1024;

    explicit LineReader(std::function<long(char*, std::size_t)> read_some);
    // The next line with its line feed (at the end of input, whatever is left). A time-out
    // loses the part of a line read so far; an interrupted read is retried.
    Outcome read_line(std::string& line);

private:
    std::function<long(char*, std::size_t)> read_some_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
};

// One NMEA line: checksum, parse, merge, publish. A bad checksum is reported as
// "gps:checksum-error" when `report_checksum` is set (serial and TCP), dropped otherwise.
void handle_nmea_line(const AppHandle& app, NmeaMergeState& merge, std::string_view raw_line,
                      std::string_view source_type, bool report_checksum);

// The common end of every reader: unregister, then report an end that no stop asked for.
void finish_gps_reader(const AppHandle& app, ReaderStopFlags& map, const StopFlag& flag,
                       std::string_view source_type);

// One read(2) that waits at most `timeout_ms` for data, looking at `running` every 200 ms so a
// stop is noticed promptly. A time-out (or a stop) gives -1 with EAGAIN.
long read_within(int fd, char* buf, std::size_t n, int timeout_ms, const std::atomic<bool>& running);

// Sets the receive time-out of a socket; the errno on failure, 0 on success.
int set_read_timeout(int fd, int seconds);
// Connects `fd` to the address within `timeout_ms`; the errno on failure, 0 on success.
int connect_with_timeout(int fd, const void* addr, unsigned addr_len, int timeout_ms);

}  // namespace position
