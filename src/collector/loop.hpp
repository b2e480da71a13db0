#pragma once
// The collection thread: its own single-threaded runtime and the 100 ms loop.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "collector/clock.hpp"
#include "collector/sample.hpp"

namespace collector {

template <class T>
struct Buffer {
    std::mutex mutex;
    std::vector<T> rows;
    void push(T row) {
        std::lock_guard lock(mutex);
        rows.push_back(std::move(row));
    }
    std::vector<T> take() {
        std::lock_guard lock(mutex);
        std::vector<T> out;
        out.swap(rows);
        return out;
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return rows.size();
    }
    // `f(rows)` under the lock, for a look that takes nothing.
    template <class F>
    auto read(F&& f) {
        std::lock_guard lock(mutex);
        return f(std::as_const(rows));
    }
};

struct CollectorLoopState {
    TelemetrySample sample;
    std::uint32_t dish_failures = 0;
    bool dish_offline = false;
    std::uint32_t router_failures = 0;
    std::uint32_t router_grace = 0;
    bool router_probe = false;
    std::optional<SteadyInstant> router_last_request;
    Buffer<TelemetrySample> telemetry_buffer;
    Buffer<RouterSnapshotRow> router_snapshot_buffer;
    Buffer<RouterMetricsRow> router_metrics_buffer;
    std::shared_ptr<Buffer<PingSample>> ping_buffer = std::make_shared<Buffer<PingSample>>();
    std::shared_ptr<std::atomic<bool>> ping_in_flight = std::make_shared<std::atomic<bool>>(false);
    SteadyInstant dish_poll_at, ping_round_at, flush_at, ping_flush_at, router_snapshot_at,
        rollup_5min_at, rollup_hourly_at, speed_test_at, weather_at, obstruction_at;
    SteadyInstant tick_now;
    bool flush_requested = false;
    bool hidden = false;
    std::optional<SteadyInstant> hidden_since;
    std::uint64_t samples_written = 0;
    std::uint64_t samples_written_at_hide = 0;
    bool recording_announced = false;
    bool glance_seeded = false;
    bool history_stored = false;
    bool obstruction_checked = false;
    std::optional<SteadyInstant> obstruction_retry_at;  // a failed capture waits until then
    std::optional<SteadyInstant> terminal_changed_at;
    std::string refused_terminal_id;  // said once, not at every poll
    std::optional<std::chrono::year_month_day> auto_session_date;
    std::optional<std::string> auto_session_device;
    std::optional<SteadyInstant> auto_session_retry_at;
};

// Body of the collector thread for one start; `generation` identifies that start.
void collector_thread_main(std::uint64_t generation);
asio::awaitable<void> collector_loop(std::uint64_t generation);

// Whole milliseconds / seconds elapsed since `since` at `now`.
inline std::int64_t elapsed_ms(SteadyInstant since, SteadyInstant now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
}
inline std::int64_t elapsed_s(SteadyInstant since, SteadyInstant now) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
}

// Pieces of one tick, shared by the loop's modules.
void telemetry_flush(CollectorLoopState& ls);
void ping_flush(CollectorLoopState& ls);
void stop_path(CollectorLoopState& ls);
void visibility_accounting(CollectorLoopState& ls);
asio::awaitable<void> dish_poll(CollectorLoopState& ls);
asio::awaitable<void> speed_test_watch(CollectorLoopState& ls);
void rollup_5min_job(CollectorLoopState& ls);
void rollup_hourly_job(CollectorLoopState& ls);
// Starts a ping round on `executor` unless one is running or there is nothing to ping.
void start_ping_round(CollectorLoopState& ls, const asio::any_io_executor& executor);
// Runs the backfill of missing roll-up buckets on a thread of its own.
void start_aggregate_backfill();

}  // namespace collector
