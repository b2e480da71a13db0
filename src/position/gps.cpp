// GPS sources: the one external source that runs (NMEA over a serial port, TCP or UDP, or
// gpsd), its reader thread and stop flag, the latest fix it gives, and the "gps:" events. The
// serial and gpsd readers themselves are in gps_serial.cpp and gps_gpsd.cpp.
//
// The divisions of this file, in order (the first five private to it):
//   stopping a reader       clearing a kind's stop flag and waiting for its reader to go
//   config members          strict readers of a source config's optional members
//   event helpers           one "gps:" event to every window; a text as a JSON string
//   active source           which source runs; one gps_set_source at a time
//   TCP and UDP             the NMEA readers over TCP and UDP, and starting any reader thread
//   flags                   the NMEA and gpsd stop flags, registering a reader, waiting for
//                           every reader to end
//   config                  decoding a source config, a source failure's text
//   descriptors and lines   the owned descriptor, lines read within a time-out, connecting
//                           within a time-out
//   events                  the latest-fix slot and the "gps:" events
//   sources                 starting the UDP and TCP sources, and the serial and gpsd readers
//   control                 gps_set_source, stopping the source, its status

#include "position/gps.hpp"

#include "base/json_text.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "position/gps_gpsd.hpp"
#include "position/gps_serial.hpp"
#include "position/latest_fix.hpp"

namespace position {

namespace {

using json = nlohmann::json;

// ---- stopping a reader -------------------------------------------------------------------

void stop_reader(ReaderStopFlags& map) {
    {
        // The lock is released before the wait below, because finish_gps_reader needs it to remove
        // the entry; held throughout, it would keep the reader from leaving.
        std::lock_guard lock(map.mutex);
        auto it = map.flags.find("active");
        // With nothing registered the whole function returns here, so stopping an idle kind costs
        // no wait.
        if (it == map.flags.end()) return;
        // Clearing the flag is just a request. The entry stays in the map, and its disappearance
        // is the sign that the reader has left its loop.
        it->second->store(false);
    }
    // 20 rounds of 100 ms give the limit of about 2 s. The function then returns even if the
    // reader is still there; a later registration replaces its entry, and the old reader finds a
    // flag that is not its own when it unregisters.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard lock(map.mutex);
        if (!gps_reader_registered(map)) return;
    }
}

// ---- config members ----------------------------------------------------------------------


struct DecodeError {
    // Text that decode_gps_source_config returns as its failure. The type is thrown by the member
    // readers and caught in that function, so it does not leave the decoder.
    std::string detail;
};

// A null pointer (key absent) and a JSON null both mean "not given"; a value of another type
// throws instead of being converted.
std::optional<std::string> opt_string(const json* v) {
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw DecodeError{"invalid type: " + base::describe_json_value(*v) + ", expected a string"};
    return v->get<std::string>();
}

// Reads a whole number that must fit T, where `name` is the type name shown in the error. For T =
// uint16_t, 65535 is accepted, 70000 is an "invalid value", and 80.0 is an "invalid type" because
// a JSON float is not converted.
template <class T>
std::optional<T> opt_unsigned(const json* v, std::string_view name) {
    if (!v || v->is_null()) return std::nullopt;
    auto out_of_range = [&] {
        return DecodeError{"invalid value: " + base::describe_json_value(*v) + ", expected " + std::string(name)};
    };
    // This test has to come before is_number_integer, which is true for unsigned numbers as well
    // and would reject them here.
    if (v->is_number_unsigned()) {
        // Read at full 64-bit width first, so that the range check sees the real number and not
        // one already cut down to T.
        auto u = v->get<std::uint64_t>();
        if (u > std::numeric_limits<T>::max()) throw out_of_range();
        return static_cast<T>(u);
    }
    if (v->is_number_integer()) throw out_of_range();  // a negative integer
    throw DecodeError{"invalid type: " + base::describe_json_value(*v) + ", expected " + std::string(name)};
}

std::optional<double> opt_double(const json* v) {
    if (!v || v->is_null()) return std::nullopt;
    // is_number accepts integers too, so a latitude written as 48 is read as 48.0.
    if (!v->is_number()) throw DecodeError{"invalid type: " + base::describe_json_value(*v) + ", expected f64"};
    return v->get<double>();
}

// ---- event helpers -----------------------------------------------------------------------

// "gps:" events go to every window.
void emit_everywhere(const AppHandle& app, std::string_view event, const std::string& payload) {
    // An AppHandle without an emit function makes the events silent; the readers go on and fixes
    // are still stored.
    if (!app.emit) return;
    for (std::string_view label : {"main", "glance"}) {
        // The try is inside the loop so that a failure for "main" does not keep the event from
        // "glance".
        try {
            app.emit(label, event, payload);
        } catch (const std::exception&) {
            // A failed emit never stops a reader.
        }
    }
}

// Quotes and escapes the text as a one-line JSON string. The replace handler matters for bytes
// that are not valid UTF-8: with the default strict handler dump would throw, here they become
// replacement characters.
std::string json_string(std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// ---- active source -----------------------------------------------------------------------

struct ActiveSource {
    // Guards `type`. It is held just for short reads and writes, not while a reader is being
    // stopped or started.
    std::mutex mutex;
    // Empty when no source is active. It is not cleared when a reader ends by itself, so it tells
    // which source was chosen, not whether data is coming.
    std::optional<std::string> type;
};

ActiveSource& active_gps_source() {
    static ActiveSource* s = new ActiveSource;  // reader threads may outlive static destruction
    return *s;
}

// Two overlapping gps_set_source calls would each start a reader; they run one at a time.
std::mutex& set_source_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// ---- TCP and UDP -------------------------------------------------------------------------

struct ReaderContext {
    // What a reader thread owns for its lifetime: its own app handle, a share of the stop flag,
    // and the descriptor, which closes when the context is destroyed.
    AppHandle app;
    StopFlag flag;
    Fd input;
};

void nmea_tcp_reader(ReaderContext ctx) {
    {
        // The lambda borrows the raw descriptor and the flag. Both stay valid because ctx owns
        // them and outlives the LineReader in this block.
        const int fd = ctx.input.get();
        const auto& running = *ctx.flag;
        LineReader reader([fd, &running](char* buf, std::size_t n) { return read_within(fd, buf, n, 2000, running); });
        NmeaMergeState merge;
        std::string line;
        // The flag is looked at between reads and also inside read_within, so a stop does not have
        // to wait out the 2 s read limit.
        while (ctx.flag->load()) {
            auto r = reader.read_line(line);
            if (!ctx.flag->load()) break;  // stopped while waiting: a replaced source publishes nothing
            if (r.status == LineReader::Status::line) {
                handle_nmea_line(ctx.app, merge, line, "nmea_tcp", true);
            } else if (r.status != LineReader::Status::timeout) {
                // End of input and a read error both end the reader; there is no reconnecting. A
                // time-out just goes round again, so a quiet peer keeps its connection.
                break;
            }
        }
    }
    finish_gps_reader(ctx.app, nmea_reader_flags(), ctx.flag, "nmea_tcp");
}

// Size of one read. A datagram read returns one datagram and discards whatever does not fit, so
// bytes past 2048 are lost.
constexpr std::size_t kUdpDatagram = 2048;
// Limit on the text kept while a sentence waits for its line feed.
constexpr std::size_t kUdpPendingMax = 4096;

// Unlike the TCP reader, this one finds sentences itself: it gathers datagrams in `pending` and
// cuts out each stretch from a '$' to the next line feed, so a sentence may be split over two
// datagrams.
void nmea_udp_reader(ReaderContext ctx) {
    {
        std::vector<char> buffer(kUdpDatagram);
        std::string pending;
        NmeaMergeState merge;
        while (ctx.flag->load()) {
            long n = read_within(ctx.input.get(), buffer.data(), buffer.size(), 2000, *ctx.flag);
            if (n < 0) {
                // A time-out, a stop and an interrupted read all arrive here; the loop condition
                // then tells a stop from the others.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                break;
            }
            // A datagram that arrived while the source was being stopped is thrown away, so a
            // replaced source does not publish it.
            if (!ctx.flag->load()) break;
            pending += base::utf8_lossy(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            // Example: "xx$A\n$B" has '$' at 2 and the line feed at 4, so "$A" is handled and 5
            // characters are erased. The next turn finds "$B" without a line feed and leaves it
            // for the next datagram.
            while (true) {
                std::size_t dollar = pending.find('$');
                if (dollar == pending.npos) break;
                std::size_t lf = pending.find('\n', dollar);
                if (lf == pending.npos) {
                    // Drops what stands before the '$', so the unfinished sentence starts at
                    // position 0.
                    pending.erase(0, dollar);
                    break;
                }
                std::string line(pending, dollar, lf - dollar);
                pending.erase(0, lf + 1);
                handle_nmea_line(ctx.app, merge, line, "nmea_udp", false);
            }
            // Text without a '$' cannot become a sentence, and a sentence still open after 4096
            // characters is given up, which keeps `pending` from growing with a sender that sends
            // no line feeds.
            if (pending.find('$') == pending.npos || pending.size() > kUdpPendingMax) pending.clear();
        }
    }
    finish_gps_reader(ctx.app, nmea_reader_flags(), ctx.flag, "nmea_udp");
}

// Reader threads still running, counted until each has dropped its context and handle.
struct LiveReaders {
    // Guards `count` and is the mutex that `ended` waits with.
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

LiveReaders& live_readers() {
    // Left allocated on purpose, since a detached reader may still lock it while the process is
    // shutting down.
    static LiveReaders* live = new LiveReaders;
    return *live;
}

// Registers a new flag and runs `body` on a thread of its own with it.
template <class Body>
GpsStart launch_reader(ReaderStopFlags& map, const AppHandle& app, Fd input, Body body) {
    // The flag starts true and is registered before the thread exists, so a stop that comes before
    // the reader's first loop test is still seen.
    auto flag = std::make_shared<std::atomic<bool>>(true);
    {
        std::lock_guard lock(map.mutex);
        register_gps_reader(map, flag);
    }
    try {
        {
            // Counted before the thread starts; if the thread counted itself,
            // wait_gps_readers_ended could see 0 while a reader was just about to run.
            std::lock_guard lock(live_readers().mutex);
            ++live_readers().count;
        }
        std::thread(
            [body](ReaderContext ctx) {
                // The context is moved into the body's by-value parameter, so the app handle and
                // descriptor are released with that call, before the count goes down.
                body(std::move(ctx));
                auto& live = live_readers();
                std::lock_guard lock(live.mutex);
                --live.count;
                live.ended.notify_all();
            },
            ReaderContext{app, flag, std::move(input)})
            .detach();
    } catch (const std::system_error& e) {
        {
            std::lock_guard lock(live_readers().mutex);
            --live_readers().count;
        }
        // No thread exists to take the entry out, so it is removed here; otherwise gps_get_status
        // would show an NMEA reader as connected. The descriptor has already been closed by its
        // owner.
        std::lock_guard lock(map.mutex);
        unregister_gps_reader(map, flag);
        return std::unexpected(GpsSourceError{GpsSourceError::Kind::start_thread, e.what()});
    }
    return {};
}

// "a.b.c.d:port" or "[v6]:port", no names.
std::optional<sockaddr_storage> parse_socket_address(std::string_view host, std::uint16_t port,
                                                     socklen_t& len) {
    // Zeroed so that the fields not set below, such as the IPv6 scope and flow label, are 0. `len`
    // is written on success only.
    sockaddr_storage ss{};
    std::string h(host);
    // For "[::1]" the size is 5, so substr(1, 3) gives "::1". An IPv6 address without brackets
    // falls through to the IPv4 parser and is refused.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
        if (::inet_pton(AF_INET6, h.substr(1, h.size() - 2).c_str(), &a6->sin6_addr) != 1) return std::nullopt;
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(port);
        len = sizeof(sockaddr_in6);
        return ss;
    }
    auto* a4 = reinterpret_cast<sockaddr_in*>(&ss);
    if (::inet_pton(AF_INET, h.c_str(), &a4->sin_addr) != 1) return std::nullopt;
    a4->sin_family = AF_INET;
    a4->sin_port = htons(port);
    len = sizeof(sockaddr_in);
    return ss;
}

}  // namespace

// ---- flags -------------------------------------------------------------------------------

ReaderStopFlags& nmea_reader_flags() {
    // Not destroyed at exit, because a detached reader locks this map when it finishes.
    static ReaderStopFlags* m = new ReaderStopFlags;
    return *m;
}

ReaderStopFlags& gpsd_reader_flags() {
    static ReaderStopFlags* m = new ReaderStopFlags;
    return *m;
}

bool gps_reader_registered(const ReaderStopFlags& map) { return map.flags.contains("active"); }

void register_gps_reader(ReaderStopFlags& map, StopFlag flag) { map.flags["active"] = std::move(flag); }

StopFlag unregister_gps_reader(ReaderStopFlags& map, const StopFlag& own) {
    // Flags are compared as pointers, not by value: two readers may both have a flag that is true,
    // but each has its own atomic.
    auto it = map.flags.find("active");
    if (it == map.flags.end() || it->second != own) return nullptr;
    StopFlag flag = std::move(it->second);
    map.flags.erase(it);
    return flag;
}

// This waits without asking anything to stop, so the flags have to be cleared first or a healthy
// reader uses up the whole limit. Unlike stop_reader, it covers threads whose map entry is already
// gone or replaced.
bool wait_gps_readers_ended(std::chrono::milliseconds limit) {
    auto& live = live_readers();
    std::unique_lock lock(live.mutex);
    return live.ended.wait_for(lock, limit, [&] { return live.count == 0; });
}

void stop_nmea_reader() { stop_reader(nmea_reader_flags()); }
void stop_gpsd_reader() { stop_reader(gpsd_reader_flags()); }

// ---- config ------------------------------------------------------------------------------

Result<GpsSourceConfig> decode_gps_source_config(const json& value) {
    // The order of these names is a contract: it gives the positions in `fields` used below and
    // the order of values in the array form.
    static constexpr const char* kKeys[] = {"source_type", "port",     "baud_rate", "host",
                                            "tcp_port",    "udp_port", "lat",       "lon"};
    const json* fields[8] = {};
    if (value.is_object()) {
        for (int i = 0; i < 8; ++i) {
            auto it = value.find(kKeys[i]);
            // The pointers refer into `value`, which outlives them; a key that is absent leaves
            // its pointer null. Unknown keys are ignored.
            if (it != value.end()) fields[i] = &*it;
        }
    } else if (value.is_array()) {
        // The array form needs all eight places, with null for an optional value that is not
        // given.
        if (value.size() != 8) {
            return fail("invalid length " + std::to_string(value.size()) +
                        ", expected struct GpsSourceConfig with 8 elements");
        }
        for (int i = 0; i < 8; ++i) fields[i] = &value[static_cast<std::size_t>(i)];
    } else {
        return fail("invalid type: " + base::describe_json_value(value) + ", expected struct GpsSourceConfig");
    }
    try {
        GpsSourceConfig c;
        // Only an absent key counts as missing; "source_type": null goes on to the type check and
        // fails there. Whether the type is a known one is decided in gps_set_source.
        if (!fields[0]) throw DecodeError{"missing field `source_type`"};
        if (!fields[0]->is_string()) {
            throw DecodeError{"invalid type: " + base::describe_json_value(*fields[0]) + ", expected a string"};
        }
        c.source_type = fields[0]->get<std::string>();
        c.port = opt_string(fields[1]);
        c.baud_rate = opt_unsigned<std::uint32_t>(fields[2], "u32");
        c.host = opt_string(fields[3]);
        c.tcp_port = opt_unsigned<std::uint16_t>(fields[4], "u16");
        c.udp_port = opt_unsigned<std::uint16_t>(fields[5], "u16");
        c.lat = opt_double(fields[6]);
        c.lon = opt_double(fields[7]);
        return c;
    } catch (const DecodeError& e) {
        return fail(e.detail);
    }
}

std::string format_gps_source_error(const GpsSourceError& error) {
    switch (error.kind) {
        case GpsSourceError::Kind::open_serial_port: return "Failed to open serial port: " + error.detail;
        case GpsSourceError::Kind::connect: return "Failed to connect: " + error.detail;
        case GpsSourceError::Kind::bind_udp: return "Failed to bind UDP: " + error.detail;
        case GpsSourceError::Kind::set_timeout: return "Failed to set timeout: " + error.detail;
        case GpsSourceError::Kind::start_thread: return "Failed to start GPS reader: " + error.detail;
    }
    return error.detail;
}

// ---- descriptors and lines ---------------------------------------------------------------

Fd& Fd::operator=(Fd&& o) noexcept {
    // Without this test a self-assignment would close the descriptor and then keep its number.
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

LineReader::LineReader(std::function<long(char*, std::size_t)> read_some)
    : read_some_(std::move(read_some)), buffer_(8192) {}

// Serves lines out of the buffer and reads more only when it is empty. With "A\nB" buffered, the
// first call returns "A\n"; the next takes "B" and reads on until its line feed comes.
LineReader::Outcome LineReader::read_line(std::string& line) {
    line.clear();
    bool dropping = false;  // inside a line longer than kMaxLine
    while (true) {
        if (pos_ < len_) {
            const char* start = buffer_.data() + pos_;
            const auto* lf = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
            const std::size_t take = lf ? static_cast<std::size_t>(lf - start) + 1 : len_ - pos_;
            if (!dropping) line.append(start, take);
            pos_ += take;
            // The size is tested before the line feed is looked at, so an overlong line is dropped
            // even when its end lies in the same piece; reading then goes on with the next line.
            if (line.size() > kMaxLine) {
                line.clear();
                dropping = true;
            }
            if (lf) {
                if (!dropping) return {Status::line};
                dropping = false;
            }
            continue;
        }
        if (eof_) return {Status::end};
        // Cleared so that the value examined after a failure comes from this read and not from an
        // earlier call.
        errno = 0;
        long n = read_some_(buffer_.data(), buffer_.size());
        if (n > 0) {
            pos_ = 0;
            len_ = static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            eof_ = true;
            // A last line without a line feed is still delivered; `eof_` makes the following call
            // return `end` without reading again.
            if (!line.empty() && !dropping) return {Status::line};
            return {Status::end};
        }
        const int err = errno;
        if (err == EINTR) continue;
        // The partial line is given up on a time-out. Its remainder may later arrive as a line of
        // its own, which handle_nmea_line ignores if it does not start with '$'.
        line.clear();
        if (err == EAGAIN || err == EWOULDBLOCK) return {Status::timeout};
        return {Status::error, err};
    }
}

void handle_nmea_line(const AppHandle& app, NmeaMergeState& merge, std::string_view raw_line,
                      std::string_view source_type, bool report_checksum) {
    // `line` is a view into `text`, so `text` has to live to the end of the function.
    const std::string text = base::utf8_lossy(raw_line);
    const std::string_view line = base::trim_unicode_space(text);
    // Blank lines and anything not starting with '$' are skipped before the checksum test, so they
    // raise no checksum event.
    if (line.empty() || line.front() != '$') return;
    if (!nmea_checksum_ok(line)) {
        if (report_checksum) emit_gps_checksum_error(app, line);
        return;
    }
    auto record = parse_nmea_sentence(line);
    if (!record) return;
    // Not every valid sentence yields a fix; nothing is stored or sent when the merge returns
    // none.
    if (auto fix = merge.file(std::move(*record), line, source_type)) publish_gps_fix(app, *fix);
}

void finish_gps_reader(const AppHandle& app, ReaderStopFlags& map, const StopFlag& flag,
                       std::string_view source_type) {
    // A flag that is still true means the input ended by itself. stop_reader clears it first, so a
    // requested stop is not announced as a disconnection.
    const bool still_wanted = flag->load();
    {
        std::lock_guard lock(map.mutex);
        unregister_gps_reader(map, flag);
    }
    if (still_wanted) emit_gps_source_disconnected(app, source_type);
}

long read_within(int fd, char* buf, std::size_t n, int timeout_ms, const std::atomic<bool>& running) {
    // A fixed deadline on the steady clock keeps interrupted polls and changes of the system time
    // from stretching the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        if (!running.load() || left <= 0) {
            // A stop is given the same errno as a time-out, so callers have to look at the flag
            // themselves afterwards.
            errno = EAGAIN;
            return -1;
        }
        pollfd p{fd, POLLIN, 0};
        // Slices of at most 200 ms: a 2000 ms wait looks at `running` about ten times, and the
        // last slice is shortened to what is left.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
        if (rc < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // poll also returns above 0 on a hang-up or error; the read then gives 0 or -1, which is
        // how the caller learns of it.
        if (rc > 0) return static_cast<long>(::read(fd, buf, n));
    }
}

// A second guard beside the poll in read_within: poll can report a UDP socket readable and the
// read still block, if the datagram is then discarded for a bad checksum. With this set, the read
// fails with EAGAIN instead.
int set_read_timeout(int fd, int seconds) {
    timeval tv{};
    tv.tv_sec = seconds;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return errno;
    return 0;
}

int connect_with_timeout(int fd, const void* addr, unsigned addr_len, int timeout_ms) {
    // The original flags are kept to be put back after a successful connection. On failure the
    // descriptor stays non-blocking, and the callers here close it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
    if (::connect(fd, static_cast<const sockaddr*>(addr), addr_len) != 0) {
        // Both values mean that the connection attempt goes on in the background, so it is waited
        // for, not started again.
        if (errno != EINPROGRESS && errno != EINTR) return errno;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return ETIMEDOUT;
            pollfd p{fd, POLLOUT, 0};
            int rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (rc == 0) return ETIMEDOUT;
            break;
        }
        // A socket becomes writable when the attempt fails as well, so SO_ERROR has to be read to
        // know how it ended.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
        if (err != 0) return err;
    }
    if (::fcntl(fd, F_SETFL, flags) != 0) return errno;
    return 0;
}

// ---- events ------------------------------------------------------------------------------

void store_external_fix(double latitude, double longitude, std::optional<double> altitude) {
    // All three values are set in one write. The altitude is assigned even when it is absent, so
    // that a height from an earlier fix does not stay beside a new position.
    latest_fix().fix.write([&](Fix& p) {
        p.lat = latitude;
        p.lon = longitude;
        p.alt = altitude;
    });
}

void publish_gps_fix(const AppHandle& app, const GpsFix& fix) {
    // Stored before the event goes out, so a window that reacts by asking for the latest fix does
    // not get the one before it.
    store_external_fix(fix.latitude, fix.longitude, fix.altitude);
    emit_gps_external(app, fix);
}

void emit_gps_external(const AppHandle& app, const GpsFix& fix) {
    emit_everywhere(app, "gps:external", gps_fix_json(fix));
}

void emit_gps_checksum_error(const AppHandle& app, std::string_view line) {
    emit_everywhere(app, "gps:checksum-error", json_string(line));
}

void emit_gps_source_disconnected(const AppHandle& app, std::string_view source_type) {
    emit_everywhere(app, "gps:source-disconnected", json_string(source_type));
}

// ---- sources -----------------------------------------------------------------------------

GpsStart start_nmea_udp_source(const AppHandle& app, std::uint16_t port) {
    // After gps_set_source has already stopped the reader this usually returns at once; it matters
    // for a direct call, which would otherwise leave two readers running.
    stop_nmea_reader();
    Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock) return std::unexpected(GpsSourceError{GpsSourceError::Kind::bind_udp, base::os_error_text(errno)});
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Listens on every local IPv4 address, so senders on other machines are heard too.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        return std::unexpected(GpsSourceError{GpsSourceError::Kind::bind_udp, base::os_error_text(errno)});
    }
    if (int err = set_read_timeout(sock.get(), 2)) {
        return std::unexpected(GpsSourceError{GpsSourceError::Kind::set_timeout, base::os_error_text(err)});
    }
    return launch_reader(nmea_reader_flags(), app, std::move(sock), nmea_udp_reader);
}

GpsStart start_nmea_tcp_source(const AppHandle& app, std::string_view host, std::uint16_t port) {
    stop_nmea_reader();
    socklen_t len = 0;
    auto addr = parse_socket_address(host, port, len);
    if (!addr) {
        return std::unexpected(
            GpsSourceError{GpsSourceError::Kind::connect, "Invalid address: invalid socket address syntax"});
    }
    // The family comes from the parsed address, so one path serves IPv4 and IPv6. `sock` closes
    // itself on each failure return below.
    Fd sock(::socket(addr->ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock) return std::unexpected(GpsSourceError{GpsSourceError::Kind::connect, base::os_error_text(errno)});
    if (int err = connect_with_timeout(sock.get(), &*addr, len, 5000)) {
        return std::unexpected(GpsSourceError{GpsSourceError::Kind::connect, base::os_error_text(err)});
    }
    if (int err = set_read_timeout(sock.get(), 2)) {
        return std::unexpected(GpsSourceError{GpsSourceError::Kind::set_timeout, base::os_error_text(err)});
    }
    return launch_reader(nmea_reader_flags(), app, std::move(sock), nmea_tcp_reader);
}

GpsStart launch_gps_reader(ReaderStopFlags& map, const AppHandle& app, Fd input, ReaderBody body) {
    // Adapts a ReaderBody to the context form. The handle and flag are passed as references into
    // ctx, valid until the body returns, while the descriptor is handed over for good.
    return launch_reader(map, app, std::move(input), [body = std::move(body)](ReaderContext ctx) {
        body(ctx.app, ctx.flag, std::move(ctx.input));
    });
}

// ---- control -----------------------------------------------------------------------------

Result<void> gps_set_source(const GpsSourceConfig& config, const AppHandle& app) {
    std::lock_guard one_at_a_time(set_source_mutex());
    // Runs before the config is checked, so a refused or failed config leaves no source active;
    // the previous one is not resumed.
    stop_gps_source();
    auto& state = latest_fix();
    const std::string& type = config.source_type;
    auto started = [](GpsStart r) -> Result<void> {
        if (!r) return fail(format_gps_source_error(r.error()));
        return {};
    };
    Result<void> result;
    if (type == "serial") {
        if (!config.port) return fail("Port is required for serial GPS");
        result = started(start_serial_source(app, *config.port, config.baud_rate.value_or(9600)));
    } else if (type == "nmea_udp") {
        if (!config.udp_port) return fail("Port is required for UDP NMEA");
        result = started(start_nmea_udp_source(app, *config.udp_port));
    } else if (type == "nmea_tcp") {
        if (!config.host) return fail("Host is required for TCP NMEA");
        if (!config.tcp_port) return fail("Port is required for TCP NMEA");
        result = started(start_nmea_tcp_source(app, *config.host, *config.tcp_port));
    } else if (type == "gpsd") {
        // The gpsd start gives a Result with its own text, so it does not go through `started`.
        // Host and port default to localhost and 2947.
        result = start_gpsd_source(app, config.host.value_or("localhost"), config.tcp_port.value_or(2947));
    } else if (type == "starlink") {
        // The one choice that turns the dish's GPS back on. It starts no reader and returns here,
        // before the code below that would turn it off.
        state.dish_gps_off.store(false);
        std::lock_guard lock(active_gps_source().mutex);
        active_gps_source().type = type;
        return {};
    } else if (type == "manual") {
        if (!config.lat) return fail("Latitude is required for manual GPS");
        if (!config.lon) return fail("Longitude is required for manual GPS");
        // A manual position is written once and has no thread, so gps_get_status shows "manual"
        // with connected false.
        store_external_fix(*config.lat, *config.lon, std::nullopt);
    } else {
        return fail("Unknown GPS source type: " + type);
    }
    if (!result) return result;
    // Reached only when the source has started, so a failure neither turns the dish's GPS off nor
    // sets the active type.
    state.dish_gps_off.store(true);
    state.gps_failures.store(0);
    std::lock_guard lock(active_gps_source().mutex);
    active_gps_source().type = type;
    return {};
}

void stop_gps_source() {
    std::optional<std::string> was;
    {
        std::lock_guard lock(active_gps_source().mutex);
        // Taking the type out under the lock means that of two overlapping calls one does the
        // stopping and the other returns. The lock is released before the stops, which may take
        // about 2 s each.
        was = std::exchange(active_gps_source().type, std::nullopt);
    }
    if (!was) return;
    // Both kinds are stopped without looking at the type; the one with no reader returns at once.
    stop_nmea_reader();
    stop_gpsd_reader();
    latest_fix().dish_gps_off.store(false);
}

nlohmann::ordered_json gps_get_status() {
    std::optional<std::string> type;
    {
        // The two locks are taken one after the other, not nested, so the type and the connection
        // state may come from slightly different moments.
        std::lock_guard lock(active_gps_source().mutex);
        type = active_gps_source().type;
    }
    bool connected = false;
    {
        auto& map = nmea_reader_flags();
        std::lock_guard lock(map.mutex);
        connected = gps_reader_registered(map);
    }
    nlohmann::ordered_json j;
    j["connected"] = connected;
    j["source_type"] = type ? nlohmann::ordered_json(*type) : nlohmann::ordered_json(nullptr);
    return j;
}

}  // namespace position
