#pragma once
// Awaiting work that finishes on another thread (a gRPC completion, a ping process) from the
// collector's single-threaded runtime, without ever posting into a runtime that has gone.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>

#include "collector/clock.hpp"

namespace collector {

// Open while the collector's runtime runs; closed before it is destroyed.
struct RuntimeGate {
    std::mutex mutex;
    asio::io_context* context = nullptr;
};

// The gate of the runtime running on this thread (set by the collector thread).
std::shared_ptr<RuntimeGate>& current_gate();

// Opens a gate for `context` on this thread for the object's lifetime; closing it makes late
// deliveries do nothing.
class RuntimeScope {
public:
    explicit RuntimeScope(asio::io_context& context);
    ~RuntimeScope();
    RuntimeScope(const RuntimeScope&) = delete;
    RuntimeScope& operator=(const RuntimeScope&) = delete;

private:
    std::shared_ptr<RuntimeGate> gate_;
    std::shared_ptr<RuntimeGate> previous_;
};

// Runs `task` off the collector's thread (it may block for seconds).
void run_blocking(std::function<void()> task);

template <class T>
struct ExternalWait {
    explicit ExternalWait(asio::any_io_executor ex) : timer(ex) {}
    asio::steady_timer timer;
    std::optional<T> result;
};

// Calls `start(deliver)`; `deliver(value)` stores the value in the answer and cancels its timer.
template <class T>
std::shared_ptr<ExternalWait<T>> begin_external(const asio::any_io_executor& ex,
                                                const std::function<void(std::function<void(T)>)>& start) {
    auto wait = std::make_shared<ExternalWait<T>>(ex);
    wait->timer.expires_at(asio::steady_timer::time_point::max());
    std::weak_ptr<ExternalWait<T>> weak = wait;
    std::shared_ptr<RuntimeGate> gate = current_gate();
    start([weak, gate](T value) {
        if (!gate) return;
        std::lock_guard lock(gate->mutex);
        if (!gate->context) return;
        asio::post(*gate->context, [weak, value = std::move(value)]() mutable {
            if (auto w = weak.lock()) {
                if (!w->result) w->result = std::move(value);
                w->timer.cancel();
            }
        });
    });
    return wait;
}

// Starts `start(deliver)` and waits until `deliver(value)` is called from any thread, or until
// `limit` passes (then the answer is empty). `deliver` after the runtime has gone does nothing.
// Callers pass `start` as a named object: GCC 12 mishandles temporaries inside co_await.
template <class T>
asio::awaitable<std::optional<T>> await_external(
    std::function<void(std::function<void(T)>)> start,
    std::optional<std::chrono::steady_clock::duration> limit = std::nullopt) {
    auto ex = co_await asio::this_coro::executor;
    auto wait = begin_external<T>(ex, start);
    if (limit && !wait->result) wait->timer.expires_after(*limit);
    co_await wait->timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    co_return std::move(wait->result);
}

// As await_external, with `limit` measured on the collector's clock: in virtual time the
// limit passes when the clock has moved on by `limit`, however little real time that took.
template <class T>
asio::awaitable<std::optional<T>> await_external_on_clock(std::function<void(std::function<void(T)>)> start,
                                                          std::chrono::milliseconds limit) {
    Clock& clock = collector_clock();
    if (!clock.is_virtual()) {
        std::optional<std::chrono::steady_clock::duration> real_limit = limit;
        co_return co_await await_external<T>(std::move(start), real_limit);
    }
    const SteadyInstant deadline = clock.steady_now() + limit;
    auto ex = co_await asio::this_coro::executor;
    auto wait = begin_external<T>(ex, start);
    while (!wait->result && clock.steady_now() < deadline) {
        wait->timer.expires_after(std::chrono::milliseconds(1));
        co_await wait->timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    }
    co_return std::move(wait->result);
}

// Runs the blocking `fn` through run_blocking and waits for its value without holding up the
// runtime's other tasks.
template <class T>
asio::awaitable<T> await_blocking(std::function<T()> fn) {
    std::function<void(std::function<void(T)>)> start = [fn = std::move(fn)](std::function<void(T)> deliver) {
        run_blocking([fn, deliver] { deliver(fn()); });
    };
    auto value = co_await await_external<T>(std::move(start));
    co_return std::move(*value);
}

}  // namespace collector
