/*
 * Runs the gpsd source against a live gpsd daemon and checks the report parser on fixed JSON
 * lines. In the live tests NMEA text goes from a feeder thread through a pseudo-terminal into
 * gpsd, comes back over TCP as reports, and reaches the test as recorded events and as the shared
 * latest fix. The parser tests need neither daemon nor socket. The selected source and the latest
 * fix outlive a single test, so the fixture stops the source after each one.
 */
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fakes/gps_events.hpp"
#include "fakes/loopback_ports.hpp"
#include "position/gps.hpp"
#include "position/gps_gpsd.hpp"
#include "position/latest_fix.hpp"
#include "support/listening_child.hpp"
#include "support/test_support.hpp"

using namespace position;
using nlohmann::json;

namespace {

// The feeder's 5130.5000 is degrees and minutes run together: 51 + 30.5 / 60 = 51.50833 degrees.
constexpr double kLat = 51.0 + 30.5 / 60.0;

// A real gpsd (read-only, loopback only) reading a pseudo-terminal that a feeder thread
// writes RMC and GGA sentences into, five times a second.
class Gpsd {
public:
    // The order matters: the terminal must exist before gpsd is given its path, and the feeder
    // starts last, so a throw before that point leaves no running thread to join.
    explicit Gpsd(const std::filesystem::path& dir) {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        // Raw mode switches off echo and line editing, so the terminal passes the sentences on
        // unchanged.
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        const std::string tty = ::ttyname(slave_), sock = (dir / "gpsd.sock").string();
        auto started = testsupport::start_listening([&](int port) {
            // exec replaces the shell with gpsd, so the child process held in gpsd_ is the daemon
            // itself and ending it leaves no gpsd behind a dead shell.
            return std::vector<std::string>{"sh", "-c", "exec gpsd -N -n -b -S " + std::to_string(port) + " -F " + sock +
                                                            " " + tty + " 2>/dev/null"};
        });
        if (!started) throw std::runtime_error("gpsd did not start (scripts/install-deps installs it): " + started.error());
        gpsd_ = std::move(*started);
        feeder_ = std::thread([this] {
            // The seconds wrap from 59 to 0 while hour and minute stay fixed, so each time lies
            // between 10:15:00 and 10:15:59.
            for (int second = 0; running_; second = (second + 1) % 60) {
                char t[16];
                std::snprintf(t, sizeof t, "1015%02d.00", second);
                // RMC supplies speed and track, GGA supplies altitude and satellites. Both carry
                // the same time and position, so they describe one moment.
                const std::string data =
                    fakes::nmea_line(std::string("GPRMC,") + t + ",A,5130.5000,N,00007.6800,W,3.50,271.4,140524,,,A") +
                    fakes::nmea_line(std::string("GPGGA,") + t + ",5130.5000,N,00007.6800,W,1,09,1.1,35.2,M,47.0,M,,");
                if (::write(master_, data.data(), data.size()) < 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    // The feeder is joined before the terminal is closed, so it cannot write to a closed
    // descriptor. The join may wait out the 200 ms sleep, since running_ is read once per round.
    ~Gpsd() {
        kill();
        running_ = false;
        feeder_.join();
        ::close(master_);
        ::close(slave_);
    }
    std::uint16_t port() const { return static_cast<std::uint16_t>(gpsd_.port); }
    // Replaces the process handle with an empty one. A test may call this early; the destructor
    // then repeats it on the empty handle.
    void kill() { gpsd_.process = {}; }

private:
    int master_ = -1, slave_ = -1;
    testsupport::ListeningChild gpsd_;
    // Atomic because the destructor clears it while the feeder thread reads it.
    std::atomic<bool> running_{true};
    std::thread feeder_;
};

GpsSourceConfig gpsd_config(std::string host, std::uint16_t port) {
    GpsSourceConfig c;
    c.source_type = "gpsd";
    c.host = std::move(host);
    c.tcp_port = port;
    return c;
}

// The first published fix that carries an altitude (gpsd's first report may be 2D).
json first_3d_fix(const fakes::EventRecorder& events) {
    for (std::size_t n = 1; n < 50; ++n) {
        if (!events.wait_for("gps:external", n)) break;
        auto fix = json::parse(events.payloads("gps:external").at(n - 1));
        if (!fix["altitude"].is_null()) return fix;
    }
    return nullptr;
}

class GpsdSource : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the source is stopped while the recorder
    // it emits into still exists. A Gpsd local to the test body is already gone by then.
    void TearDown() override { stop_gps_source(); }
    testsupport::TempDir dir;
    fakes::EventRecorder events;
};

}  // namespace

TEST_F(GpsdSource, TpvReportsBecomeFixesAndStopIsQuiet) {
    Gpsd gpsd(dir.path());
    ASSERT_TRUE(gps_set_source(gpsd_config("127.0.0.1", gpsd.port()), events.handle()));
    auto fix = first_3d_fix(events);
    ASSERT_TRUE(fix.is_object());
    EXPECT_NEAR(fix["latitude"].get<double>(), kLat, 1e-6);
    // 00007.6800 W is 0 degrees 7.68 minutes: 7.68 / 60 = 0.128, negative for west.
    EXPECT_NEAR(fix["longitude"].get<double>(), -0.128, 1e-6);
    EXPECT_NEAR(fix["altitude"].get<double>(), 35.2, 1e-6);
    // gpsd reports metres per second; the fix carries knots again.
    EXPECT_NEAR(fix["speed_knots"].get<double>(), 3.5, 0.01);
    EXPECT_EQ(fix["fix_quality"], 1);
    // Only the hour is compared, because the seconds depend on which round of the feeder was
    // picked up.
    EXPECT_TRUE(fix["utc_time"].get<std::string>().starts_with("10:"));
    EXPECT_TRUE(fix["raw_sentence"].get<std::string>().starts_with(R"({"class":"TPV")"));
    EXPECT_EQ(fix["source_type"], "gpsd");
    EXPECT_NEAR(position::latest_fix().fix.get().lat.value_or(0), kLat, 1e-6);
    // Only NMEA readers count as connected.
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":"gpsd"})");
    EXPECT_TRUE(position::latest_fix().dish_gps_off.load());

    stop_gps_source();
    {
        // The registration is read under the flags' own mutex. The inner block releases it before
        // the test goes on.
        std::lock_guard lock(gpsd_reader_flags().mutex);
        EXPECT_FALSE(gps_reader_registered(gpsd_reader_flags()));
    }
    // A requested stop is not a disconnect, so no event may tell the page that the source was
    // lost.
    EXPECT_TRUE(events.payloads("gps:source-disconnected").empty());
}

TEST_F(GpsdSource, NamedHostAndServiceGoingAway) {
    Gpsd gpsd(dir.path());
    ASSERT_TRUE(gps_set_source(gpsd_config("localhost", gpsd.port()), events.handle()));
    ASSERT_TRUE(events.wait_for("gps:external"));
    gpsd.kill();
    ASSERT_TRUE(events.wait_for("gps:source-disconnected"));
    // The payload is JSON text, so the source name arrives with its quotes.
    EXPECT_EQ(events.payloads("gps:source-disconnected"), std::vector<std::string>{"\"gpsd\""});
    // Losing the daemon does not deselect the source, unlike a stop or a failed start, which both
    // leave source_type null.
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":"gpsd"})");
}

TEST_F(GpsdSource, RefusedConnectionFailsTheStart) {
    auto r = gps_set_source(gpsd_config("127.0.0.1", fakes::closed_loopback_port()), events.handle());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to connect to gpsd: Connection refused (os error 111)");
    EXPECT_EQ(gps_get_status().dump(), R"({"connected":false,"source_type":null})");
}

TEST(GpsdReport, TpvFieldsAndSkippedReports) {
    const std::string line =
        R"({"class":"TPV","mode":3,"lat":51.5,"lon":-0.12,"speed":1.0,"time":"2024-05-14T10:15:30.000Z","alt":12,"track":90.5,"hdop":0.9,"nSat":7})";
    auto fix = parse_gpsd_report(line);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->latitude, 51.5);
    EXPECT_EQ(fix->longitude, -0.12);
    // The speed is 1.0 metre per second, so the expected value is the conversion factor to knots
    // itself.
    EXPECT_DOUBLE_EQ(*fix->speed_knots, 1.94384);
    EXPECT_EQ(fix->fix_quality, 1u);
    EXPECT_EQ(fix->utc_time, "10:15:30");
    EXPECT_EQ(fix->altitude, 12.0);
    EXPECT_EQ(fix->heading, 90.5);
    EXPECT_EQ(fix->hdop, 0.9);
    EXPECT_EQ(fix->satellites, 7u);
    EXPECT_EQ(fix->raw_sentence, line);
    EXPECT_EQ(fix->source_type, "gpsd");

    // Reports that still give a fix although some fields are unusable; an empty optional means the
    // field must be absent.
    struct Case {
        const char* line;
        std::optional<std::uint32_t> quality;
        std::optional<std::string> time;
    };
    // Mode 1 gives quality 0. A mode of 2.0 or -3 is not an unsigned integer and gives no quality.
    // A time without a date part, "10:15", is kept as it is, and a numeric time is dropped.
    const Case published[] = {
        {R"({"class":"TPV","mode":1,"lat":1,"lon":2})", 0u, std::nullopt},
        {R"({"class":"TPV","mode":2.0,"lat":1,"lon":2,"time":"10:15"})", std::nullopt, "10:15"},
        {R"({"class":"TPV","mode":-3,"lat":1,"lon":2,"time":5})", std::nullopt, std::nullopt},
    };
    for (const auto& c : published) {
        auto f = parse_gpsd_report(c.line);
        ASSERT_TRUE(f) << c.line;
        EXPECT_EQ(f->fix_quality, c.quality) << c.line;
        EXPECT_EQ(f->utc_time, c.time) << c.line;
        EXPECT_FALSE(f->speed_knots || f->satellites) << c.line;
    }
    // No fix comes from a report without coordinates, of another class or of none, with latitude
    // as a string, from text that is not JSON, or from an array around a valid report.
    for (const char* skipped : {R"({"class":"TPV","mode":1})", R"({"class":"SKY","lat":1,"lon":2})",
                                R"({"class":"TPV","lat":"1","lon":2})", R"({"lat":1,"lon":2})", "not json",
                                R"([{"class":"TPV","lat":1,"lon":2}])"}) {
        EXPECT_FALSE(parse_gpsd_report(skipped)) << skipped;
    }
}
