/*
 * Rebuilds five-minute and hourly telemetry aggregates from raw samples, device by device, then
 * fills in hourly buckets that have no p95 latency. The work runs on a blocking thread, which
 * first waits for the database to appear. A stored floor limits how far back each run looks. It is
 * written only after all steps succeed, so a failed run leaves it alone and the next one covers
 * the same range again.
 */
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "collector/clock.hpp"
#include "collector/loop.hpp"
#include "collector/rollups.hpp"
#include "platform/runtime.hpp"
#include "store/rollups.hpp"
#include "store/writers.hpp"

namespace collector {

namespace {

// Runs `roll(from, to)` over [start, end) one hour of samples per transaction (hours are
// whole buckets of both roll-ups, so the buckets come out as one statement would make
// them), skipping hours without samples; answers the sum of its answers.
template <class Roll>
Result<std::int64_t> by_hours(store::Database& db, const std::string& device, std::int64_t start, std::int64_t end,
                              Roll roll) {
    std::int64_t total = 0;
    std::int64_t lo = start;
    while (lo < end) {
        // Cuts at the next whole hour or at the end, whichever is first: 10:20 to 12:05 becomes
        // 10:20-11:00, 11:00-12:00 and 12:00-12:05.
        const std::int64_t hi = std::min(end, (lo / hour_ms + 1) * hour_ms);
        auto n = roll(lo, hi);
        if (!n) return fail(n.error());
        total += *n;
        if (hi >= end) break;
        auto next = store::first_sample_at_or_after(db, device, hi);
        if (!next) return fail(next.error());
        if (!*next) break;
        // Jumps over empty hours: with hi at 11:00 and the next sample at 14:25, lo becomes 14:00.
        lo = std::max(hi, **next / hour_ms * hour_ms);
        db.let_waiters_in();
    }
    return total;
}

Result<void> run_backfill(store::Database& db) {
    const std::int64_t now = now_ms();
    const std::int64_t floor = store::read_backfill_floor(db);
    const std::int64_t hour_start = now / hour_ms * hour_ms;
    // Buckets still filling are left out: at 12:07 five-minute work stops at 12:05 and hourly work
    // at 12:00.
    const std::int64_t five_start = now / five_minutes_ms * five_minutes_ms;
    // The extra hour reaches back to buckets that were open when the floor was written: a floor of
    // 10:20 gives 9:20, which takes in the whole 10:00 hour. The min covers a clock that has since
    // been set back behind the floor.
    std::int64_t since = std::min(now, floor) - hour_ms;
    if (since < 0) since = 0;

    auto devices = store::telemetry_device_spans(db, since);
    if (!devices) return fail("Backfill span query failed: " + devices.error());

    std::int64_t five_total = 0, hourly_total = 0;
    for (const store::DeviceSpan& span : *devices) {
        const std::string& device = std::get<0>(span);
        const std::int64_t last = std::get<2>(span);
        const std::int64_t start = std::max(std::get<1>(span), since);
        // The range excludes its end, so the 1 ms added keeps the last sample in.
        if (std::int64_t end = std::min(last + 1, five_start); start < end) {
            auto r = by_hours(db, device, start, end, [&](std::int64_t from, std::int64_t to) {
                return store::rollup_telemetry_5min(db, device, from, to);
            });
            if (!r) return fail(r.error());
            five_total += *r;
        }
        if (std::int64_t end = std::min(last + 1, hour_start); start < end) {
            auto r = by_hours(db, device, start, end, [&](std::int64_t from, std::int64_t to) {
                return store::insert_hourly_telemetry(db, device, from, to);
            });
            if (!r) return fail("Hourly backfill failed: " + r.error());
            hourly_total += *r;
        }
    }

    auto missing = store::hourly_buckets_without_p95(db, since);
    if (!missing) return fail("p95 sweep query failed: " + missing.error());
    for (const auto& [device, bucket] : *missing) {
        auto r = store::fill_p95_latency(db, device, bucket,
                                         {"p95 backfill query failed: ", "p95 backfill update failed: "});
        if (!r) return fail(r.error());
        db.let_waiters_in();
    }

    // Stores the time read at the start of the run, not the present one, so samples that arrived
    // meanwhile lie after the floor.
    if (auto r = store::write_backfill_floor(db, now); !r) return fail("Backfill floor update failed: " + r.error());
    if (five_total > 0 || hourly_total > 0)
        std::cerr << "[Collector] Aggregate backfill: restored " << five_total << " five-minute and "
                  << hourly_total << " hourly bucket(s) from raw history" << std::endl;
    return {};
}

}  // namespace

void aggregate_backfill() {
    store::Database* db = nullptr;
    // Polls for about 30 seconds, then gives up without a message.
    for (int i = 0; i < 300 && !(db = store::peek_database()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!db) return;
    if (auto r = run_backfill(*db); !r)
        std::cerr << "[Collector] Aggregate backfill failed: " << r.error() << std::endl;
}

void start_aggregate_backfill() { platform::spawn_blocking(aggregate_backfill); }

}  // namespace collector
