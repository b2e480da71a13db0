// Start-up maintenance on the generated store (bench/telemetry_db.hpp): the roll-up
// catch-up of a first start and the retention clean-up at 14 days run on a copy while
// another thread takes the connection for a trivial statement every two milliseconds.
// Reported: each job's time, the longest wait of that statement, and the time-bounds query
// the collector runs at every start. Target: no wait above ~50 ms.
#include <atomic>
#include <thread>

#include "collector/clock.hpp"
#include "collector/rollups.hpp"
#include "store/retention.hpp"
#include "store/sessions.hpp"
#include "telemetry_db.hpp"

namespace {

using namespace std::chrono;

struct Poller {
    store::Database& db;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> longest_us{0};
    std::atomic<int> polls{0};
    std::thread thread;

    explicit Poller(store::Database& d) : db(d) {
        thread = std::thread([this] {
            while (!stop.load()) {
                auto t0 = steady_clock::now();
                {
                    auto c = db.lock();
                    auto waited = duration_cast<microseconds>(steady_clock::now() - t0).count();
                    if (waited > longest_us.load()) longest_us.store(waited);
                    if (auto st = c.cached("SELECT COUNT(*) FROM sessions")) (void)st->step();
                }
                ++polls;
                std::this_thread::sleep_for(milliseconds(2));
            }
        });
    }
    void finish(const char* what, steady_clock::duration took) {
        stop = true;
        thread.join();
        std::cout << what << ": " << duration_cast<milliseconds>(took).count() << " ms, " << polls.load()
                  << " statements between, longest wait " << static_cast<double>(longest_us.load()) / 1000.0
                  << " ms\n";
    }
};

}  // namespace

int main() {
    auto& g = benchdb::generated();
    const std::filesystem::path copy = std::filesystem::path(QUILM_BINARY_DIR) / "bench-data" / "maintenance-copy.db";
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(copy.string() + ext);
    std::filesystem::copy_file(g.db->path(), copy);
    if (auto r = store::open_database_at(copy); !r) benchdb::die(r.error());
    store::Database& db = *store::peek_database();
    std::cout << "Database: " << g.days << " days, " << g.samples << " samples\n";

    {
        const int runs = 20;
        auto t0 = steady_clock::now();
        for (int i = 0; i < runs; ++i)
            if (auto r = store::telemetry_time_bounds(db, benchdb::device_id); !r) benchdb::die(r.error());
        std::cout << "time bounds: "
                  << duration<double, std::milli>(steady_clock::now() - t0).count() / runs << " ms\n";
    }

    // A first start an hour after the last sample: every bucket since the first sample.
    collector::collector_clock().use_virtual(g.to_ms + benchdb::hour_ms);
    {
        Poller p(db);
        auto t0 = steady_clock::now();
        collector::aggregate_backfill();
        p.finish("roll-up catch-up", steady_clock::now() - t0);
    }
    {
        Poller p(db);
        auto t0 = steady_clock::now();
        auto r = store::run_retention_cleanup(db, 14, g.to_ms + benchdb::hour_ms);
        if (!r) benchdb::die(r.error());
        p.finish(("retention, 14 days (" + std::to_string(*r) + " rows)").c_str(), steady_clock::now() - t0);
    }
    collector::collector_clock().use_real();
    return 0;
}
