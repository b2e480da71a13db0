/*
 * Drives the GPS sources through gps_set_source and stop_gps_source, with loopback sockets and
 * pseudo-terminals in the place of real receivers. A test selects a source, feeds NMEA text into
 * the far end, then waits for recorded events and compares the status and the shared latest fix.
 * Selecting a source first stops the one before it, and many checks rest on that order. Reader
 * threads emit into the fixture's recorder, so they must have ended before it is destroyed. The
 * last two tests cover config decoding and serial port listing without starting a reader.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fakes/gps_events.hpp"
#include "fakes/loopback_ports.hpp"
#include "position/gps.hpp"
#include "position/gps_serial.hpp"
#include "position/latest_fix.hpp"
#include "support/test_support.hpp"

using namespace position;
using nlohmann::json;

namespace {

// Bodies only: fakes::nmea_line adds the framing, checksum and line ending. GGA has an altitude
// but no speed.
const std::string kGgaBody = "GPGGA,101530.00,5130.5000,N,00007.6800,W,1,09,1.1,35.2,M,47.0,M,,";
// RMC has a speed but no altitude, and its time is one second after the GGA body's, so the tests
// can tell which sentence a fix came from.
const std::string kRmcBody = "GPRMC,101531.00,A,5130.5000,N,00007.6800,W,3.50,271.4,140524,,,A";
// 5130.5000 means 51 degrees and 30.5 minutes, and 30.5 / 60 = 0.50833.
constexpr double kLat = 51.0 + 30.5 / 60.0;

// A loopback TCP peer standing in for an NMEA server.
class TcpPeer {
public:
    // The port is left at 0, so the kernel picks a free one and getsockname reads it back. Once
    // listen succeeds, the kernel completes connections by itself, which lets gps_set_source
    // connect and return before the test calls accept_client on the same thread.
    TcpPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0) {
            throw std::runtime_error("listen failed");
        }
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~TcpPeer() {
        close_client();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    bool accept_client() {
        pollfd p{listener_, POLLIN, 0};
        // Waits at most ten seconds, so a reader that never connects fails the test instead of
        // hanging it.
        if (::poll(&p, 1, 10000) != 1) return false;
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error rather than a SIGPIPE that
    // would end the test program. A failed ASSERT_EQ leaves only this function; the calling test
    // carries on, marked as failed.
    void send(const std::string& data) { ASSERT_EQ(::send(client_, data.data(), data.size(), MSG_NOSIGNAL), ssize_t(data.size())); }
    void close_client() {
        if (client_ >= 0) ::close(client_);
        // Resetting to -1 keeps the destructor from closing the number a second time, when it
        // might already belong to another descriptor.
        client_ = -1;
    }
    // True when the other side closes the connection within `ms`.
    bool closed_within(int ms) {
        // A close by the other side makes the socket readable with nothing to read, so recv
        // returns 0. Pending data makes it return 1 and a reset returns -1; both count as not
        // closed. One byte of pending data is used up by the check.
        pollfd p{client_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return false;
        char c;
        return ::recv(client_, &c, 1, MSG_DONTWAIT) == 0;
    }
    bool sees_close() { return closed_within(10000); }

private:
    int listener_ = -1, client_ = -1;
    std::uint16_t port_ = 0;
};

// Binds to port 0 to learn a number the kernel considers free, then closes the socket so that the
// reader under test can bind that number itself.
std::uint16_t free_udp_port() {
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Each call sends exactly one datagram from a fresh socket, so the caller decides where a sentence
// is cut.
void send_datagram(std::uint16_t port, const std::string& data) {
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::sendto(s, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::close(s);
}

// Only the type is set. Tests that check for required fields use the result as it is; the others
// fill in what their source needs.
GpsSourceConfig config(std::string type) {
    GpsSourceConfig c;
    c.source_type = std::move(type);
    return c;
}

GpsSourceConfig tcp_config(std::string host, std::uint16_t port) {
    auto c = config("nmea_tcp");
    c.host = std::move(host);
    c.tcp_port = port;
    return c;
}

class GpsSources : public ::testing::Test {
protected:
    // Every reader is stopped and has ended before the recorder it emits into goes away.
    void TearDown() override {
        // The source is stopped first, then both kinds of reader are told to stop even if the test
        // left no source selected. Stopping does not by itself mean that the threads are gone,
        // hence the wait of up to 30 seconds.
        stop_gps_source();
        position::stop_nmea_reader();
        position::stop_gpsd_reader();
        EXPECT_TRUE(position::wait_gps_readers_ended(std::chrono::seconds(30))) << "a GPS reader thread is still running";
    }
    fakes::EventRecorder events;
};

}  // namespace

TEST_F(GpsSources, TcpReaderPublishesFixesReportsChecksumsAndDisconnect) {
    TcpPeer peer;
    ASSERT_TRUE(gps_set_source(tcp_config("127.0.0.1", peer.port()), events.handle()));
    ASSERT_TRUE(peer.accept_client());
    auto& state = position::latest_fix();
    EXPECT_TRUE(state.dish_gps_off.load());
    // The start connects before it returns, so the status can be checked at once, before any
    // sentence has been sent.
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":true,"source_type":"nmea_tcp"})");

    const std::string gga = fakes::nmea_line(kGgaBody), rmc = fakes::nmea_line(kRmcBody);
    std::string bad = rmc;
    // The line ends in two checksum digits, CR and LF, so size() - 3 is the last digit. A '0'
    // becomes '1' and anything else becomes '0', so the digit always differs from the right one.
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    // A line split across writes, one that is not NMEA, and a bad checksum among good lines.
    peer.send(gga.substr(0, 20));
    // Gives the reader time to take the first 20 characters in a read of their own, so that it has
    // to keep the partial line.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.send(gga.substr(20) + "not nmea\r\n" + bad + rmc);
    // The good RMC line follows the bad one, so a second fix also shows that reading went on after
    // the checksum error.
    ASSERT_TRUE(events.wait_for("gps:external", 2));
    ASSERT_TRUE(events.wait_for("gps:checksum-error", 1));

    auto fixes = events.payloads("gps:external");
    ASSERT_EQ(fixes.size(), 2u);
    auto first = json::parse(fixes[0]), second = json::parse(fixes[1]);
    // The raw sentence is stored without its CR and LF, hence the two characters cut off.
    EXPECT_EQ(first["raw_sentence"], gga.substr(0, gga.size() - 2));
    EXPECT_TRUE(first["speed_knots"].is_null());
    EXPECT_EQ(second["raw_sentence"], rmc.substr(0, rmc.size() - 2));
    EXPECT_NEAR(second["latitude"].get<double>(), kLat, 1e-9);
    // RMC carries no altitude; 35.2 is kept from the GGA sentence before it. The first fix has a
    // null speed because no RMC had come yet.
    EXPECT_EQ(second["altitude"], 35.2);
    EXPECT_EQ(second["speed_knots"], 3.5);
    EXPECT_EQ(second["utc_time"], "10:15:31");
    EXPECT_EQ(second["source_type"], "nmea_tcp");
    ASSERT_TRUE(events.wait_for("gps:external", 2, std::chrono::seconds(15), "glance"));
    EXPECT_EQ(events.payloads("gps:external", "glance"), fixes);  // every window gets it
    // The event carries the rejected line as a JSON string, again without the line ending.
    EXPECT_EQ(events.payloads("gps:checksum-error"), std::vector<std::string>{json(bad.substr(0, bad.size() - 2)).dump()});

    auto pos = state.fix.get();
    EXPECT_NEAR(pos.lat.value_or(0), kLat, 1e-9);
    EXPECT_EQ(pos.alt, 35.2);

    // The peer goes away: the reader leaves and says so; the source stays selected.
    peer.close_client();
    // A peer that closes leads to this event, with the source name as JSON text. Only connected
    // changes in the status; source_type stays.
    ASSERT_TRUE(events.wait_for("gps:source-disconnected"));
    EXPECT_EQ(events.payloads("gps:source-disconnected"), std::vector<std::string>{"\"nmea_tcp\""});
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":"nmea_tcp"})");
}

TEST_F(GpsSources, StoppedReaderStaysSilentAndFailedStartLeavesNoSource) {
    TcpPeer peer;
    ASSERT_TRUE(gps_set_source(tcp_config("127.0.0.1", peer.port()), events.handle()));
    ASSERT_TRUE(peer.accept_client());

    // A serial source without a port: the TCP reader is stopped first, then the start fails.
    auto r = gps_set_source(config("serial"), events.handle());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Port is required for serial GPS");
    // The close reaches the peer although the new start failed, which shows that the old reader is
    // not kept as a fallback.
    EXPECT_TRUE(peer.sees_close());
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":null})");
    EXPECT_FALSE(position::latest_fix().dish_gps_off.load());
    // The reader was stopped on request, so it must leave without reporting a disconnect.
    EXPECT_TRUE(events.payloads("gps:source-disconnected").empty());
    EXPECT_TRUE(events.payloads("gps:external").empty());
}

TEST_F(GpsSources, TcpAddressesAndRequiredFields) {
    TcpPeer v6;  // listens on IPv4 only: [::1] must be refused, proving the IPv6 address was used
    struct Case {
        GpsSourceConfig config;
        std::string error;  // prefix
    };
    auto no_port = config("nmea_tcp");
    no_port.host = "127.0.0.1";
    auto manual_no_lon = config("manual");
    manual_no_lon.lat = 1;
    // The host must be a numeric address, with brackets for IPv6: "localhost" and a bare "::1" are
    // refused as syntax, while "[::1]" gets as far as connecting. A config lacking both host and
    // port is reported for the host, and one lacking both coordinates for the latitude, so the
    // order of the checks is part of what is tested.
    const Case cases[] = {
        {tcp_config("localhost", 2947), "Failed to connect: Invalid address: invalid socket address syntax"},
        {tcp_config("::1", 2947), "Failed to connect: Invalid address: invalid socket address syntax"},
        {tcp_config("[::1]", v6.port()), "Failed to connect: Connection refused (os error 111)"},
        {tcp_config("127.0.0.1", fakes::closed_loopback_port()), "Failed to connect: Connection refused (os error 111)"},
        {config("nmea_tcp"), "Host is required for TCP NMEA"},
        {no_port, "Port is required for TCP NMEA"},
        {config("nmea_udp"), "Port is required for UDP NMEA"},
        {config("manual"), "Latitude is required for manual GPS"},
        {manual_no_lon, "Longitude is required for manual GPS"},
        {config("Serial"), "Unknown GPS source type: Serial"},
    };
    for (const auto& c : cases) {
        auto r = gps_set_source(c.config, events.handle());
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error(), c.error);
        // Checked after each case, because a failed start must not leave its type selected.
        EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":null})");
    }
}

TEST_F(GpsSources, TcpOverIpv6Loopback) {
    int l = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    ASSERT_EQ(::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(l, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    // The brackets are part of the host string. The port is the one the kernel chose, read back by
    // getsockname.
    ASSERT_TRUE(gps_set_source(tcp_config("[::1]", ntohs(a.sin6_port)), events.handle()));
    // This accept has no timeout, but the start above has already succeeded, so a connection is
    // waiting in the queue.
    int c = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(c, 0);
    const std::string rmc = fakes::nmea_line(kRmcBody);
    ::send(c, rmc.data(), rmc.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(events.wait_for("gps:external"));
    ::close(c);
    ::close(l);
}

// Both starts succeed and both connect, in whichever order the threads run. The test therefore
// does not assume a winner: it finds out which connection was closed and expects the other to go
// on working.
TEST_F(GpsSources, OverlappingStartsLeaveOneReader) {
    TcpPeer a, b;
    std::thread ta([&] { EXPECT_TRUE(gps_set_source(tcp_config("127.0.0.1", a.port()), events.handle())); });
    std::thread tb([&] { EXPECT_TRUE(gps_set_source(tcp_config("127.0.0.1", b.port()), events.handle())); });
    // Accepting does not depend on the order, since each peer has its own listener and queue.
    ASSERT_TRUE(a.accept_client());
    ASSERT_TRUE(b.accept_client());
    ta.join();
    tb.join();
    // The later start stopped the earlier reader, which closes its connection; the other stays.
    int closed = -1;
    // Polls the two connections in turn for 25 ms each, at most 200 rounds or about ten seconds.
    // The loop ends at the first close seen.
    for (int i = 0; i < 200 && closed < 0; ++i) {
        if (a.closed_within(25)) closed = 0;
        else if (b.closed_within(25)) closed = 1;
    }
    ASSERT_NE(closed, -1) << "neither reader was stopped";
    TcpPeer& live = closed == 0 ? b : a;
    // A timeout of 0 only looks at the present state: the surviving connection must not be closed
    // as well.
    EXPECT_FALSE(live.closed_within(0));
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":true,"source_type":"nmea_tcp"})");
    live.send(fakes::nmea_line(kRmcBody));
    ASSERT_TRUE(events.wait_for("gps:external"));
    // The reader that lost was stopped by the other start, so it stays silent like any stopped
    // reader.
    EXPECT_TRUE(events.payloads("gps:source-disconnected").empty());
}

TEST_F(GpsSources, UdpReaderJoinsSentencesAcrossDatagramsAndCapsPendingText) {
    const auto port = free_udp_port();
    auto c = config("nmea_udp");
    c.udp_port = port;
    ASSERT_TRUE(gps_set_source(c, events.handle()));

    const std::string gga = fakes::nmea_line(kGgaBody), rmc = fakes::nmea_line(kRmcBody);
    std::string bad = rmc;
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    // "noise " comes before the sentence, and the raw_sentence check below expects it to be gone:
    // the text up to the start of the sentence is skipped, and the 30 characters after it are kept
    // for the next datagram.
    send_datagram(port, "noise " + gga.substr(0, 30));  // ends inside a sentence
    send_datagram(port, gga.substr(30) + bad + rmc);     // completes it, then a bad and a good line
    ASSERT_TRUE(events.wait_for("gps:external", 2));
    auto fixes = events.payloads("gps:external");
    EXPECT_EQ(json::parse(fixes[0])["raw_sentence"], gga.substr(0, gga.size() - 2));
    EXPECT_EQ(json::parse(fixes[1])["raw_sentence"], rmc.substr(0, rmc.size() - 2));
    EXPECT_EQ(json::parse(fixes[1])["source_type"], "nmea_udp");
    // The UDP reader drops a sentence with a bad checksum without an event, whereas the TCP and
    // serial readers report it.
    EXPECT_TRUE(events.payloads("gps:checksum-error").empty());

    // A valid sentence longer than the pending cap, sent without its line feed until the end:
    // the pending text is dropped, so only the marker sentence after it gives a fix.
    std::string long_body = "GPGGA,101540.00,1000.0000,N,01000.0000,E,1,05,1.0,10.0,M,0.0,M,,";
    // The added zeros bring the framed line to a little over 7000 characters, so it goes out as
    // four datagrams, and only the last one holds the line feed.
    long_body.append(7000, '0');
    const std::string long_line = fakes::nmea_line(long_body);
    for (std::size_t at = 0; at < long_line.size(); at += 2000) send_datagram(port, long_line.substr(at, 2000));
    // The marker is at 20 degrees and the long sentence at 10, so the latitude of the third fix
    // tells which of the two got through.
    send_datagram(port, fakes::nmea_line("GPGGA,101541.00,2000.0000,N,02000.0000,E,1,05,1.0,10.0,M,0.0,M,,"));
    ASSERT_TRUE(events.wait_for("gps:external", 3));
    fixes = events.payloads("gps:external");
    // Exactly three: a fix from the long sentence would have been published before the marker's
    // and would stand in its place.
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_EQ(json::parse(fixes[2])["latitude"], 20.0);

    stop_gps_source();
    EXPECT_TRUE(events.payloads("gps:source-disconnected").empty());
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":null})");
}

// The test writes to the master end, and the reader opens the slave end by its path as if it were
// a serial device.
TEST_F(GpsSources, SerialReaderOnPseudoTerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string path = ::ttyname(slave);
    auto c = config("serial");
    c.port = path;
    c.baud_rate = 4800;
    // The slave is closed only after this start has opened the same path, so the terminal has an
    // open slave end throughout, and afterwards the reader holds the last one.
    ASSERT_TRUE(gps_set_source(c, events.handle()));
    ::close(slave);

    std::string bad = fakes::nmea_line(kRmcBody);
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    const std::string data = fakes::nmea_line(kGgaBody) + bad;
    ASSERT_EQ(::write(master, data.data(), data.size()), ssize_t(data.size()));
    ASSERT_TRUE(events.wait_for("gps:external"));
    ASSERT_TRUE(events.wait_for("gps:checksum-error"));
    EXPECT_EQ(json::parse(events.payloads("gps:external")[0])["source_type"], "serial");
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":true,"source_type":"serial"})");

    ::close(master);
    // Closing the master hangs up the terminal. The reader takes that as a lost source and reports
    // it, as the TCP reader does when its peer closes.
    ASSERT_TRUE(events.wait_for("gps:source-disconnected"));
    EXPECT_EQ(events.payloads("gps:source-disconnected"), std::vector<std::string>{"\"serial\""});
}

TEST_F(GpsSources, QuietSerialPortThatIsNotListedEnds) {
    // Both ends stay open until the event has arrived, so a hang-up cannot be what ends the
    // reader. The silence alone has to do it.
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    auto c = config("serial");
    c.port = ::ttyname(slave);
    ASSERT_TRUE(gps_set_source(c, events.handle()));
    // Nothing is written: after five quiet seconds the reader looks for its port among the
    // system's serial ports, where a pseudo-terminal never is.
    ASSERT_TRUE(events.wait_for("gps:source-disconnected", 1, std::chrono::seconds(30)));
    EXPECT_EQ(events.payloads("gps:source-disconnected"), std::vector<std::string>{"\"serial\""});
    ::close(slave);
    ::close(master);
}

// Each path fails at a different stage of opening: a missing path at the open itself, a regular
// file and a directory at the device type, and /dev/null, which is a character device, at the
// terminal ioctl.
TEST_F(GpsSources, SerialOpensOnlyTerminalCharacterDevices) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "not-a-port";
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before it is used.
    std::ofstream(file) << "x";
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {(dir.path() / "missing").string(), "Failed to open serial port: No such file or directory (os error 2)"},
        {file.string(), "Failed to open serial port: Not a character device"},
        {dir.path().string(), "Failed to open serial port: Not a character device"},
        {"/dev/null", "Failed to open serial port: Inappropriate ioctl for device (os error 25)"},
    };
    for (const auto& c : cases) {
        auto cfg = config("serial");
        cfg.port = c.path;
        auto r = gps_set_source(cfg, events.handle());
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.error(), c.error);
        // The lock lasts to the end of the round and is released before the next start. No failed
        // open may leave a reader registered.
        std::lock_guard lock(nmea_reader_flags().mutex);
        EXPECT_FALSE(gps_reader_registered(nmea_reader_flags()));
    }
}

TEST_F(GpsSources, ManualStarlinkAndStopUpdateTheLatestFix) {
    auto& state = position::latest_fix();
    // A value other than zero, so that the reset by the manual source can be seen below.
    state.gps_failures.store(7);
    auto manual = config("manual");
    manual.lat = 51.5;
    manual.lon = -0.12;
    ASSERT_TRUE(gps_set_source(manual, events.handle()));
    // A manual source has no reader: the position is in the shared fix as soon as the call
    // returns. Its altitude is empty because the config gave none.
    auto pos = state.fix.get();
    EXPECT_EQ(pos.lat, 51.5);
    EXPECT_EQ(pos.lon, -0.12);
    EXPECT_FALSE(pos.alt);
    EXPECT_TRUE(state.dish_gps_off.load());
    EXPECT_EQ(state.gps_failures.load(), 0u);
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":"manual"})");

    state.gps_failures.store(3);
    ASSERT_TRUE(gps_set_source(config("starlink"), events.handle()));
    EXPECT_FALSE(state.dish_gps_off.load());
    // Selecting "starlink" clears the flag but leaves the failure count at 3 and the last position
    // in place, whereas "manual" sets the flag and zeroes the count.
    EXPECT_EQ(state.gps_failures.load(), 3u);
    EXPECT_EQ(state.fix.get().lat, 51.5);
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":"starlink"})");

    ASSERT_TRUE(gps_set_source(manual, events.handle()));
    stop_gps_source();
    EXPECT_FALSE(state.dish_gps_off.load());
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":null})");
    // A second stop with nothing set leaves the flag alone.
    state.dish_gps_off.store(true);
    stop_gps_source();
    EXPECT_TRUE(state.dish_gps_off.load());
    // The flag belongs to shared state that outlives this test, so it is put back for the tests
    // that follow.
    state.dish_gps_off.store(false);
    // Manual, starlink and stop change state without emitting a single event.
    EXPECT_TRUE(events.all().empty());
}

TEST(GpsConfig, DecodesObjectsAndArrays) {
    auto obj = decode_gps_source_config(json::parse(
        R"({"source_type":"nmea_tcp","host":"127.0.0.1","tcp_port":10110,"lat":null,"extra":1})"));
    // A null field counts as absent and an unknown key such as "extra" is ignored.
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->source_type, "nmea_tcp");
    EXPECT_EQ(obj->host, "127.0.0.1");
    EXPECT_EQ(obj->tcp_port, 10110);
    EXPECT_FALSE(obj->lat || obj->port || obj->baud_rate);

    // The array form goes by position: source_type comes first, lat and lon are at indexes 6 and
    // 7, and null stands for an absent value. All eight elements are needed, as the length 1 case
    // below shows.
    auto arr = decode_gps_source_config(json::parse(R"(["manual",null,null,null,null,null,51,-0.5])"));
    ASSERT_TRUE(arr);
    EXPECT_EQ(arr->lat, 51.0);
    EXPECT_EQ(arr->lon, -0.5);

    struct Case {
        const char* text;
        const char* error;
    };
    // Nothing is converted to fit: the string "9600" is not taken as a number, nor true as 1.0.
    // Both -1 and 70000 lie outside the u16 range of 0 to 65535 and are reported as bad values,
    // not bad types.
    const Case cases[] = {
        {R"({"host":"x"})", "missing field `source_type`"},
        {R"({"source_type":5})", "invalid type: integer `5`, expected a string"},
        {R"({"source_type":"gpsd","tcp_port":70000})", "invalid value: integer `70000`, expected u16"},
        {R"({"source_type":"gpsd","tcp_port":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"source_type":"serial","baud_rate":"9600"})", "invalid type: string \"9600\", expected u32"},
        {R"({"source_type":"manual","lat":true})", "invalid type: boolean `true`, expected f64"},
        {R"(["manual"])", "invalid length 1, expected struct GpsSourceConfig with 8 elements"},
        {R"("gpsd")", "invalid type: string \"gpsd\", expected struct GpsSourceConfig"},
    };
    for (const auto& c : cases) {
        auto r = decode_gps_source_config(json::parse(c.text));
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(GpsSerialPorts, ListAnswersAnArrayOfTypedPorts) {
    auto list = gps_list_serial_ports();
    ASSERT_TRUE(list.is_array());
    // On a machine without serial ports the list is empty and this loop checks nothing; the table
    // further down covers the classification on any machine.
    for (const auto& p : list) {
        EXPECT_TRUE(p["name"].get<std::string>().starts_with("/dev/"));
        const auto type = p["port_type"].get<std::string>();
        EXPECT_TRUE(type == "USB" || type == "PCI" || type == "Bluetooth") << type;
        // A vendor id must be a number for a USB port and must not be one for the other types.
        EXPECT_EQ(p["vendor_id"].is_number(), type == "USB");
    }

    struct Case {
        SerialPortFacts facts;
        std::optional<std::string> type;
        std::optional<std::uint16_t> vendor, product;
    };
    // The ids are hexadecimal text in either case: "01A7" becomes 0x01a7. A USB port whose vendor
    // id is missing or not hexadecimal ("zz") is left out entirely, as is a port with an empty
    // bus. PCI and Bluetooth ports need no ids.
    const Case cases[] = {
        {{"/dev/ttyUSB0", "usb", "067b", "2303"}, "USB", 0x067b, 0x2303},
        {{"/dev/ttyACM0", "usb", "1546", "01A7"}, "USB", 0x1546, 0x01a7},
        {{"/dev/ttyUSB1", "usb", "zz", "2303"}, std::nullopt, {}, {}},
        {{"/dev/ttyUSB2", "usb", std::nullopt, "2303"}, std::nullopt, {}, {}},
        {{"/dev/ttyS4", "pci", std::nullopt, std::nullopt}, "PCI", {}, {}},
        {{"/dev/rfcomm0", "bluetooth", std::nullopt, std::nullopt}, "Bluetooth", {}, {}},
        {{"/dev/ttyS0", "", std::nullopt, std::nullopt}, std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        auto info = classify_serial_port(c.facts);
        // Asserted before anything is dereferenced: once both agree on having a value, *c.type
        // below is valid whenever info is.
        ASSERT_EQ(info.has_value(), c.type.has_value()) << c.facts.devnode;
        if (!info) continue;
        EXPECT_EQ(info->name, c.facts.devnode);
        EXPECT_EQ(info->port_type, *c.type);
        EXPECT_EQ(info->vendor_id, c.vendor);
        EXPECT_EQ(info->product_id, c.product);
    }
}
