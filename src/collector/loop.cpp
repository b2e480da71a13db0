/*
 * Runs the collector on a thread of its own: start_collector sets the shared state and starts the
 * thread, whose asio context drives collector_loop. On each tick of about 100 ms the loop compares
 * the times kept in CollectorLoopState with the clock and runs the jobs that are due. Samples wait
 * in buffers until a flush writes them to the store and reports the store's health to page and
 * tray. A loop lives while running is set and loop_generation is its own; it then writes out its
 * buffers and leaves before the next loop may begin.
 */
#include "collector/loop.hpp"

#include <pthread.h>

#include <condition_variable>
#include <iostream>
#include <system_error>
#include <thread>

#include "base/no_destructor.hpp"
#include "base/utf8.hpp"
#include "collector/async_wait.hpp"
#include "collector/control.hpp"
#include "collector/events.hpp"
#include "collector/glance_feed.hpp"
#include "collector/snapshots.hpp"
#include "collector/state.hpp"
#include "store/database.hpp"
#include "store/writers.hpp"

namespace collector {

namespace {

// Held by a collection thread for its whole run, so a new start waits for the previous loop
// to write its buffers and leave.
std::mutex& loop_run_mutex() {
    // Never destroyed: a detached thread may still hold it while the process exits.
    static base::NoDestructor<std::mutex> m;
    return *m;
}

// Collection threads started and not yet ended.
struct LiveThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

LiveThreads& live_threads() {
    static base::NoDestructor<LiveThreads> t;
    return *t;
}

void thread_ended() {
    auto& live = live_threads();
    {
        std::lock_guard lock(live.mutex);
        // Changed under the mutex so that a waiter can't miss it between testing the count and
        // going to sleep.
        --live.count;
    }
    live.ended.notify_all();
}

// The flag alone isn't enough: after a quick stop and start it is true again, and just the changed
// generation tells the old loop to leave.
bool loop_should_run(std::uint64_t generation) {
    auto& st = collector_state();
    return st.running.load() && st.loop_generation.load() == generation;
}

asio::awaitable<void> tick_sleep() {
    auto& clock = collector_clock();
    if (clock.is_virtual()) {
        // Virtual time: the tick costs nothing real, but other tasks on the runtime still run,
        // also while a hold keeps the clock standing.
        auto ex = co_await asio::this_coro::executor;
        while (!clock.try_advance(std::chrono::milliseconds(100))) {
            asio::steady_timer pause(ex, std::chrono::milliseconds(1));
            co_await pause.async_wait(asio::use_awaitable);
        }
        // Gives way once even when the clock advanced at the first try; otherwise a loop in
        // virtual time could go round without letting other tasks in.
        co_await asio::post(ex, asio::use_awaitable);
        co_return;
    }
    asio::steady_timer t(co_await asio::this_coro::executor, std::chrono::milliseconds(100));
    co_await t.async_wait(asio::use_awaitable);
}

// These words go to the page as the cause in "collector:store", and settle_store_state compares
// them to detect a change.
const char* fault_word(store::WriteFault fault) {
    switch (fault) {
        case store::WriteFault::disk_full:
            return "diskFull";
        case store::WriteFault::read_only:
            return "readOnly";
        case store::WriteFault::io_error:
            return "ioError";
        case store::WriteFault::other:
            break;
    }
    return "failed";
}

// What one flush's batch writes met.
struct FlushOutcome {
    bool wrote = false;
    std::optional<store::WriteFault> fault;  // the first failure
    std::size_t lost_samples = 0;

    // Call it right after the failed insert, since the fault is read from the store at that
    // moment. Router and ping failures leave samples at 0: they set the cause but don't count as
    // lost samples.
    void failed(std::size_t samples = 0) {
        if (!fault) fault = store::last_batch_fault();
        lost_samples += samples;
    }
};

// The store counts as failing from a flush with a failed batch until one that wrote everything
// it had. A change goes to the page (its banner) and the tray; answers the samples lost since
// the store began failing.
std::uint64_t settle_store_state(const FlushOutcome& outcome) {
    auto& st = collector_state();
    std::uint64_t lost = 0;
    std::optional<std::string> cause;
    // Example: a full disk loses 40 samples, then 10 more. The first flush stores "diskFull" and
    // reports a change; the second raises unsaved to 50 and stays quiet. The next flush that
    // writes without a failure returns 50 and clears the fault.
    bool changed = st.store_fault.write([&](std::optional<StoreFault>& fault) {
        if (outcome.fault) {
            const std::string word = fault_word(*outcome.fault);
            bool differs = !fault || fault->cause != word;
            if (!fault) fault.emplace();
            fault->cause = word;
            fault->unsaved += outcome.lost_samples;
            lost = fault->unsaved;
            cause = word;
            return differs;
        }
        // A flush with nothing to write proves nothing about the store, so it leaves the state
        // alone and answers 0.
        if (!outcome.wrote || !fault) return false;
        lost = fault->unsaved;
        fault.reset();
        return true;
    });
    // The rest runs after the write has ended: update_tray_status_text reads store_fault itself.
    if (!changed) return lost;
    if (!cause)
        std::cerr << "[Collector] The store takes measurements again (" << lost
                  << " sample(s) were not saved)" << std::endl;
    // The cause goes into the JSON unescaped, which holds as long as fault_word returns plain
    // words.
    emit_to_main("collector:store", cause ? "{\"cause\":\"" + *cause + "\"}" : "{\"cause\":null}");
    if (auto handle = st.application_handle.get()) update_tray_status_text(*handle);
    return lost;
}

}  // namespace

void telemetry_flush(CollectorLoopState& ls) {
    // Stamped even when the flush ends early, so the next periodic one comes 10 s later.
    ls.flush_at = ls.tick_now;
    auto& st = collector_state();
    // The buffers are taken before the checks: samples that meet no device ID or no open database
    // are dropped, not kept for later.
    auto samples = ls.telemetry_buffer.take();
    auto snapshots = ls.router_snapshot_buffer.take();
    auto metrics = ls.router_metrics_buffer.take();
    std::string device = st.device_id.get();
    auto session = st.session_id.get();
    if (device.empty()) {
        if (!samples.empty())
            std::cerr << "[Collector] Telemetry flush skipped: no device ID (" << samples.size()
                      << " samples dropped)" << std::endl;
        return;
    }
    store::Database* db = store::peek_database();
    if (!db) return;
    FlushOutcome outcome;
    // Held back until settle_store_state has added this batch, so the message can name the running
    // total.
    std::optional<std::string> telemetry_error;
    if (!samples.empty()) {
        auto r = store::insert_telemetry_samples(*db, device, samples);
        if (!r) {
            outcome.failed(samples.size());
            telemetry_error = r.error();
        } else {
            outcome.wrote = true;
            ls.samples_written += samples.size();
            if (!ls.recording_announced) {
                ls.recording_announced = true;
                std::cerr << "[Collector] Recording to " << base::log_text(device) << " \u2014 " << samples.size()
                          << " sample(s) written" << std::endl;
            }
        }
    }
    if (!snapshots.empty()) {
        auto r = store::insert_router_snapshots(*db, device, session, snapshots);
        if (!r) {
            outcome.failed();
            std::cerr << "[Collector] Router snapshot flush failed: " << r.error() << " (" << snapshots.size()
                      << " snapshot(s) not saved)" << std::endl;
        } else {
            outcome.wrote = true;
        }
    }
    if (!metrics.empty()) {
        auto r = store::insert_router_metrics(*db, device, metrics);
        if (!r) {
            outcome.failed();
            std::cerr << "[Collector] Router metrics flush failed: " << r.error() << " (" << metrics.size()
                      << " row(s) not saved)" << std::endl;
        } else {
            outcome.wrote = true;
        }
    }
    std::uint64_t lost = settle_store_state(outcome);
    if (telemetry_error)
        std::cerr << "[Collector] Telemetry flush failed: " << *telemetry_error << " (" << samples.size()
                  << " sample(s) not saved, " << lost << " since the store began failing)" << std::endl;
}

// Ping results share the store's fault state with telemetry: a good ping write can end a fault
// that a telemetry flush began.
void ping_flush(CollectorLoopState& ls) {
    ls.ping_flush_at = ls.tick_now;
    auto rows = ls.ping_buffer->take();
    if (rows.empty()) return;
    std::string device = collector_state().device_id.get();
    if (device.empty()) {
        std::cerr << "[Collector] Ping flush skipped: no device ID (" << rows.size()
                  << " samples dropped)" << std::endl;
        return;
    }
    store::Database* db = store::peek_database();
    if (!db) return;
    auto r = store::insert_ping_samples(*db, device, rows);
    FlushOutcome outcome;
    if (r) {
        outcome.wrote = true;
    } else {
        outcome.failed();
        std::cerr << "[Collector] Ping flush failed: " << r.error() << " (" << rows.size()
                  << " ping result(s) not saved)" << std::endl;
    }
    settle_store_state(outcome);
}

void visibility_accounting(CollectorLoopState& ls) {
    bool events = collector_state().ui_events.load();
    if (!events && !ls.hidden) {
        ls.hidden_since = ls.tick_now;
        ls.samples_written_at_hide = ls.samples_written;
    } else if (events && ls.hidden) {
        std::uint64_t s =
            ls.hidden_since ? static_cast<std::uint64_t>(elapsed_s(*ls.hidden_since, ls.tick_now)) : 0;
        // Example: 7 buffered and 150 written now, with 100 written at hiding, make 57; over 60 s
        // that is 95% of one sample a second.
        std::uint64_t n =
            ls.telemetry_buffer.size() + ls.samples_written - ls.samples_written_at_hide;
        // This branch also keeps s away from zero for the division below.
        if (s < 30)
            std::cerr << "[Collector] Hidden for " << s << "s \u2014 " << n << " sample(s) recorded"
                      << std::endl;
        else
            std::cerr << "[Collector] Hidden for " << s << "s \u2014 " << n << " sample(s) recorded ("
                      << n * 100 / s << "% of expected)" << std::endl;
        ls.hidden_since.reset();
    }
    ls.hidden = !events;
}

// Last step of a loop, run while its thread still holds loop_run_mutex. It clears the tray figures
// first, then writes each buffer straight to the store; the results are ignored and the shared
// fault state stays as it is.
void stop_path(CollectorLoopState& ls) {
    auto& st = collector_state();
    auto handle = st.application_handle.get();
    if (handle) {
        auto& g = collector::glance_state();
        g.online.store(false);
        g.collecting.store(false);
        g.tray_texts.set({});
        update_tray_status_text(*handle);
    }
    auto samples = ls.telemetry_buffer.take();
    auto pings = ls.ping_buffer->take();
    auto snapshots = ls.router_snapshot_buffer.take();
    auto metrics = ls.router_metrics_buffer.take();
    std::string device = st.device_id.get();
    auto session = st.session_id.get();
    store::Database* db = store::peek_database();
    if (device.empty() || !db) return;
    if (!samples.empty()) (void)store::insert_telemetry_samples(*db, device, samples);
    if (!pings.empty()) (void)store::insert_ping_samples(*db, device, pings);
    if (!snapshots.empty()) (void)store::insert_router_snapshots(*db, device, session, snapshots);
    if (!metrics.empty()) (void)store::insert_router_metrics(*db, device, metrics);
}

asio::awaitable<void> collector_loop(std::uint64_t generation) {
    auto& st = collector_state();
    start_aggregate_backfill();
    CollectorLoopState ls;
    SteadyInstant start = collector_clock().steady_now();
    // Periods count from the start of the loop, not from zero: the first five-minute roll-up, for
    // example, isn't due before 300 s have passed.
    for (SteadyInstant* t : {&ls.dish_poll_at, &ls.ping_round_at, &ls.flush_at, &ls.ping_flush_at,
                             &ls.router_snapshot_at, &ls.rollup_5min_at, &ls.rollup_hourly_at,
                             &ls.speed_test_at, &ls.weather_at, &ls.obstruction_at})
        *t = start;
    ls.tick_now = start;
    // Taken from router_absent at the start of the loop; while it is true, the speed test watch
    // below is skipped.
    ls.router_probe = st.router_absent.load();

    for (;;) {
        if (!loop_should_run(generation)) {
            stop_path(ls);
            co_return;
        }
        co_await tick_sleep();
        ls.tick_now = collector_clock().steady_now();
        std::uint64_t poll_ms = st.poll_interval_ms.load();
        // exchange takes the request and clears it in one step, so a request made later in this
        // pass stays for the next.
        ls.flush_requested = st.flush_now.exchange(false);

        visibility_accounting(ls);
        if (st.auto_session.load()) maintain_auto_session(ls);

        // An offline dish is asked every 5 s whatever the chosen interval. Due times are tested
        // once a tick, so a period of 250 ms, say, would become about 300 ms.
        std::int64_t poll_period = ls.dish_offline ? 5000 : static_cast<std::int64_t>(poll_ms);
        if (elapsed_ms(ls.dish_poll_at, ls.tick_now) >= poll_period) {
            ls.dish_poll_at = ls.tick_now;
            co_await dish_poll(ls);
        }

        bool ping_requested = st.ping_now.exchange(false);
        if (ping_requested || elapsed_ms(ls.ping_round_at, ls.tick_now) >= 60'000) {
            ls.ping_round_at = ls.tick_now;
            start_ping_round(ls, co_await asio::this_coro::executor);
        }

        if (ls.flush_requested || elapsed_ms(ls.flush_at, ls.tick_now) >= 10'000) telemetry_flush(ls);
        // A round's rows go to the store as soon as the round has ended.
        if (ls.flush_requested || (!ls.ping_in_flight->load() && ls.ping_buffer->size() > 0)) ping_flush(ls);
        if (!ls.obstruction_checked) check_stored_obstruction(ls);

        // A roll-up counts what is in the store: write out what the buffers still hold first, and
        // let an hourly one wait for a ping round still running (its rows carry the round's start).
        if (elapsed_s(ls.rollup_5min_at, ls.tick_now) >= 300) {
            telemetry_flush(ls);
            rollup_5min_job(ls);
        }
        if (elapsed_s(ls.rollup_hourly_at, ls.tick_now) >= 3600 && !ls.ping_in_flight->load()) {
            telemetry_flush(ls);
            ping_flush(ls);
            rollup_hourly_job(ls);
        }
        if (!ls.router_probe && elapsed_s(ls.speed_test_at, ls.tick_now) >= 5)
            co_await speed_test_watch(ls);
        if (elapsed_s(ls.weather_at, ls.tick_now) >= 1800) co_await weather_snapshot(ls);
        if (obstruction_capture_due(ls)) co_await obstruction_capture(ls);
    }
}

void collector_thread_main(std::uint64_t generation) {
    pthread_setname_np(pthread_self(), "quilm-collector");  // findable in top and /proc
    // Waits here for an earlier loop to finish. The live count already includes this thread, so
    // wait_collector_stopped waits for it as well.
    std::lock_guard run_lock(loop_run_mutex());
    {
        asio::io_context context(1);
        // Declared after the context so that it is destroyed before it.
        RuntimeScope scope(context);
        asio::co_spawn(context, collector_loop(generation), [&context](std::exception_ptr e) {
            if (e) {
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& ex) {
                    std::cerr << "[Collector] Loop ended by an error: " << base::log_text(ex.what()) << std::endl;
                } catch (...) {
                }
            }
            context.stop();  // tasks still pending end with the runtime
        });
        context.run();
    }
    std::cerr << "[Collector] Thread exited" << std::endl;
    thread_ended();
}

// True as soon as no collection thread is left, at once if none was started; false when the limit
// passes first. It doesn't ask a loop to stop.
bool wait_collector_stopped(std::chrono::milliseconds limit) {
    auto& live = live_threads();
    std::unique_lock lock(live.mutex);
    return live.ended.wait_for(lock, limit, [&] { return live.count == 0; });
}

Result<void> start_collector(const StartRequest& req, base::AppHandle handle) {
    auto& st = collector_state();
    if (req.router_absent) st.router_absent.store(*req.router_absent);
    if (req.auto_session) st.auto_session.store(*req.auto_session);
    bool expected = false;
    // Just one caller can turn the flag from false to true and go on to start a thread. A call on
    // a running collector updates the interval and the device ID, which the loop and its flushes
    // read afresh, and keeps the handle already stored.
    bool was_running = !st.running.compare_exchange_strong(expected, true);
    st.poll_interval_ms.store(clamp_poll_interval(req.poll_ms));
    st.device_id.set(req.device_id);
    if (was_running) return {};
    st.application_handle.set(std::move(handle));
    std::uint64_t generation = st.loop_generation.fetch_add(1) + 1;
    {
        std::lock_guard lock(live_threads().mutex);
        // Counted before the thread exists, so wait_collector_stopped can't see zero while one is
        // about to run; the handler below takes it back if the start fails.
        ++live_threads().count;
    }
    try {
        std::thread(collector_thread_main, generation).detach();
    } catch (const std::system_error& e) {
        // No loop behind the flag: clear it so a later start can try again.
        thread_ended();
        st.running.store(false);
        return fail(std::string("Collector thread could not start: ") + e.what());
    }
    std::cerr << "[Collector] Started \u2014 poll " << st.poll_interval_ms.load() << "ms" << std::endl;
    return {};
}

}  // namespace collector
