/*
 * Runs one round of pings. start_ping_round claims the in-flight flag and spawns a task that pings
 * all targets at once, waits for the last of them, adds one row per target to the shared ping
 * buffer and emits the same figures as one JSON event. The task shares ownership of the buffer and
 * the flag, so it does not reach back into the loop state. Clearing the flag is its last step,
 * which keeps rounds from overlapping.
 */
#include "collector/ping_cycle.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "collector/async_wait.hpp"
#include "collector/events.hpp"

namespace collector {

asio::awaitable<nettools::PingResult> ping_with_deadline(std::string address) {
    std::function<void(std::function<void(nettools::PingResult)>)> start =
        [address](std::function<void(nettools::PingResult)> deliver) {
            // The blocking call gets its own copies of the address and the callback, because it
            // can outlast this coroutine when the deadline comes first.
            run_blocking([address, deliver] { deliver(nettools::run_system_ping(address)); });
        };
    // On the collector's clock, so tests in virtual time reach the deadline without waiting it out.
    auto result = co_await await_external_on_clock<nettools::PingResult>(std::move(start), std::chrono::seconds(10));
    if (result) co_return std::move(*result);
    // The ping runs on to its end by itself; its answer is dropped.
    nettools::PingResult timed_out;
    timed_out.address = address;
    timed_out.success = false;
    timed_out.error = "timed out after 10s";
    co_return timed_out;
}

namespace {

// Waits for every ping of the round at once.
asio::awaitable<std::vector<nettools::PingResult>> ping_all(const std::vector<PingTarget>& targets) {
    auto ex = co_await asio::this_coro::executor;
    // One slot per target from the start: each ping writes to its own index, so results[i] belongs
    // to targets[i] whatever order the pings finish in.
    auto results = std::make_shared<std::vector<nettools::PingResult>>(targets.size());
    auto remaining = std::make_shared<std::size_t>(targets.size());
    // Used as a signal, not a clock: it would never expire by itself, and the last ping to finish
    // cancels it. The pings hold a plain pointer to it, so this frame must stay until the count is
    // zero.
    asio::steady_timer done(ex, asio::steady_timer::time_point::max());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        asio::co_spawn(
            ex,
            [](std::string address, std::size_t index,
               std::shared_ptr<std::vector<nettools::PingResult>> out,
               std::shared_ptr<std::size_t> left, asio::steady_timer* timer) -> asio::awaitable<void> {
                (*out)[index] = co_await ping_with_deadline(address);
                if (--*left == 0) timer->cancel();
            }(targets[i].address, i, results, remaining, &done),
            asio::detached);
    }
    // With no targets nobody would cancel the timer, so the wait is skipped. as_tuple hands the
    // cancellation back as a value instead of throwing it.
    if (*remaining > 0) co_await done.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    co_return std::move(*results);
}

}  // namespace

asio::awaitable<void> collector_ping_task(std::vector<PingTarget> targets,
                                          std::optional<std::string> session_id,
                                          std::shared_ptr<Buffer<PingSample>> ping_buffer,
                                          std::shared_ptr<std::atomic<bool>> in_flight) {
    // Taken once before the pings start, so all rows and event entries of a round carry the same
    // timestamp.
    const std::int64_t started = now_ms();
    auto results = co_await ping_all(targets);
    std::vector<PingSample> rows;
    nlohmann::json events = nlohmann::json::array();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto& t = targets[i];
        const auto& r = results[i];
        PingSample s;
        s.timestamp = started;
        s.address = t.address;
        s.target_key = t.key;
        s.success = r.success;
        s.location = t.location;
        s.service = t.service;
        s.session_id = session_id;
        s.latency_ms = r.latency;
        rows.push_back(s);
        nlohmann::json e = nlohmann::json::object();
        e["key"] = t.key;
        e["address"] = t.address;
        e["service"] = t.service ? nlohmann::json(*t.service) : nlohmann::json(nullptr);
        e["location"] = t.location ? nlohmann::json(*t.location) : nlohmann::json(nullptr);
        // JSON has no NaN or infinity, so such a latency is sent as null.
        e["latencyMs"] = r.latency && std::isfinite(*r.latency) ? nlohmann::json(*r.latency)
                                                                : nlohmann::json(nullptr);
        e["success"] = r.success;
        e["timestamp"] = started;
        events.push_back(std::move(e));
    }
    {
        // One lock for the whole round instead of a push per row, so that take() gets all of its
        // rows or none.
        std::lock_guard lock(ping_buffer->mutex);
        for (auto& s : rows) ping_buffer->rows.push_back(std::move(s));
    }
    // Invalid UTF-8 is replaced because dump would otherwise throw, and the flag below would stay
    // set.
    emit_to_main("collector:ping", events.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    in_flight->store(false);
}

void start_ping_round(CollectorLoopState& ls, const asio::any_io_executor& executor) {
    std::vector<PingTarget> targets;
    if (!ls.dish_offline) targets = collector_state().ping_targets.get();
    if (targets.empty()) return;
    // exchange claims the flag and tells whether a round already held it. The claim must come
    // after the empty check: returning with the flag set and no task spawned would block all later
    // rounds.
    if (ls.ping_in_flight->exchange(true)) return;
    asio::co_spawn(executor,
                   collector_ping_task(std::move(targets), collector_state().session_id.get(), ls.ping_buffer,
                                       ls.ping_in_flight),
                   asio::detached);
}

}  // namespace collector
