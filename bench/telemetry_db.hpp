#pragma once
// A realistic telemetry database for the store benchmarks: one dish polled every second
// for 30 days (QUILM_BENCH_DAYS=365 builds the year-long variant), a ten-minute outage a
// day, the five-minute roll-ups of everything but the newest bucket, and one two-hour
// session with GPS each morning. The file is built once under the build directory and
// reused; it is written under a temporary name and renamed when complete.
//
// Also a console reporter that remembers each benchmark's time per iteration so a
// benchmark's main can print ratios against its targets.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/sessions.hpp"
#include "store/writers.hpp"

namespace benchdb {

inline constexpr const char* device_id = "bench-dish";
inline constexpr std::int64_t second_ms = 1'000;
inline constexpr std::int64_t hour_ms = 3'600'000;
inline constexpr std::int64_t day_ms = 24 * hour_ms;
inline constexpr std::int64_t start_ms = 1'700'006'400'000;  // midnight UTC

struct Generated {
    std::unique_ptr<store::Database> db;
    int days = 0;
    std::int64_t from_ms = 0;  // first sample
    std::int64_t to_ms = 0;    // last sample
    std::int64_t samples = 0;
    std::vector<std::string> session_ids;
};

inline int days_from_env() {
    const char* v = std::getenv("QUILM_BENCH_DAYS");
    int days = 30;
    if (v && *v) {
        auto [end, ec] = std::from_chars(v, v + std::strlen(v), days);
        if (ec != std::errc() || *end || days < 1 || days > 3650) days = 30;
    }
    return days;
}

// Deterministic noise in [0, 1).
inline double noise(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) * 0x1.0p-53;
}

inline std::string session_id(int day) { return "bench-session-" + std::to_string(day); }

inline bool in_outage(std::int64_t t_in_day) { return t_in_day >= 14 * hour_ms && t_in_day < 14 * hour_ms + 600'000; }
inline bool in_session(std::int64_t t_in_day) { return t_in_day >= 8 * hour_ms && t_in_day < 10 * hour_ms; }

inline void die(const std::string& what) {
    std::cerr << "telemetry_db: " << what << "\n";
    std::exit(1);
}

inline void build_file(const std::filesystem::path& file, int days) {
    std::filesystem::remove(file);
    auto opened = store::open_connection(file);
    if (!opened) die(opened.error());
    store::Database& db = **opened;
    std::vector<store::TelemetrySample> batch;
    batch.reserve(86'400);
    for (int d = 0; d < days; ++d) {
        const std::int64_t day_start = start_ms + d * day_ms;
        batch.clear();
        for (std::int64_t t = 0; t < day_ms; t += second_ms) {
            if (in_outage(t)) continue;
            const std::uint64_t k = static_cast<std::uint64_t>(day_start + t);
            store::TelemetrySample s;
            s.timestamp = day_start + t;
            s.download = 50.0 + 200.0 * noise(k);
            s.upload = 5.0 + 25.0 * noise(k + 1);
            s.latency = 20.0 + 60.0 * noise(k + 2);
            s.drop_rate = noise(k + 3) < 0.95 ? 0.0 : noise(k + 4);
            s.power = 35.0 + 25.0 * noise(k + 5);
            s.satellites = 8 + static_cast<std::int64_t>(13.0 * noise(k + 6));
            s.obstruction = 0.05 * noise(k + 7);
            if (in_session(t)) {
                s.session_id = session_id(d);
                s.gps_lat = 47.0 + static_cast<double>(t - 8 * hour_ms) * 1e-8;
                s.gps_lon = 8.0 + static_cast<double>(t - 8 * hour_ms) * 1e-8;
                s.gps_alt = 400.0;
            }
            batch.push_back(std::move(s));
        }
        if (auto r = store::insert_telemetry_samples(db, device_id, batch); !r) die(r.error());

        store::SessionRow row;
        row.id = session_id(d);
        row.device_id = device_id;
        row.name = "Morning " + std::to_string(d + 1);
        row.start_time = day_start + 8 * hour_ms;
        row.end_time = day_start + 10 * hour_ms;
        row.status = "complete";
        row.type = "manual";
        row.polling_interval_ms = 1000;
        if (auto r = store::insert_session_row(db, row); !r) die(r.error());
    }
    // The collector rolls up each complete bucket; the newest one is still open.
    const std::int64_t end = start_ms + days * day_ms;
    if (auto r = store::rollup_telemetry_5min(db, device_id, start_ms, end - 300'000); !r) die(r.error());
}

// The generated database, built on first use.
inline Generated& generated() {
    static Generated g = [] {
        Generated out;
        out.days = days_from_env();
        const std::filesystem::path dir = std::filesystem::path(QUILM_BINARY_DIR) / "bench-data";
        std::filesystem::create_directories(dir);
        const auto file = dir / ("telemetry-" + std::to_string(out.days) + "d-v1.db");
        if (!std::filesystem::exists(file)) {
            std::cerr << "Generating " << file << " (" << out.days << " days) ..." << std::endl;
            const auto t0 = std::chrono::steady_clock::now();
            const auto building = std::filesystem::path(file.string() + ".building");
            build_file(building, out.days);  // its connection is closed (and checkpointed) here
            std::filesystem::rename(building, file);
            const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::cerr << "Generated in " << secs << " s" << std::endl;
        }
        auto opened = store::open_connection(file);
        if (!opened) die(opened.error());
        out.db = std::move(*opened);
        {
            store::Conn c = out.db->lock();
            auto st = c.prepare(
                "SELECT MIN(timestamp), MAX(timestamp), COUNT(*) FROM telemetry_samples WHERE device_id = ?1");
            if (!st || !st->bind_all(std::string(device_id)) || !st->step().value_or(false)) die("cannot read bounds");
            out.from_ms = st->col_i64(0).value_or(0);
            out.to_ms = st->col_i64(1).value_or(0);
            out.samples = st->col_i64(2).value_or(0);
        }
        for (int d = 0; d < out.days; ++d) out.session_ids.push_back(session_id(d));
        return out;
    }();
    return g;
}

// Remembers the mean real time per iteration of every (non-aggregate) run, in seconds.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

// Prints "slow / fast" and, when `at_least` is given, whether the ratio reaches it.
inline void print_ratio(const RecordingReporter& rep, const std::string& slow, const std::string& fast,
                        std::optional<double> at_least, const std::string& what) {
    auto s = rep.seconds.find(slow), f = rep.seconds.find(fast);
    if (s == rep.seconds.end() || f == rep.seconds.end() || f->second <= 0) {
        std::cout << what << ": not measured\n";
        return;
    }
    const double ratio = s->second / f->second;
    std::cout << what << ": " << slow << " " << s->second * 1e3 << " ms / " << fast << " " << f->second * 1e3
              << " ms = " << ratio;
    if (at_least) std::cout << " (target >= " << *at_least << "): " << (ratio >= *at_least ? "met" : "MISSED");
    std::cout << "\n";
}

}  // namespace benchdb
