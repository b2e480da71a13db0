#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "platform/runtime.hpp"

namespace {

// Counts arrivals; wait_all answers whether `n` arrived before the guard ran out (a guard
// against a hang, not a speed check).
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    void arrive_and_wait(int n) {
        std::unique_lock lock(m);
        ++arrived;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived >= n; });
    }
    bool wait_all(int n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived >= n; });
    }
};

// Runs the main context until `done`; the guard only keeps a broken queue from hanging.
void iterate_until(const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < give_up) {
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::yield();
    }
}

}  // namespace

// Every task below blocks until all of them run at once: a pool that does not grow past its
// starting size would never let the last ones start.
TEST(Runtime, PoolsGrowSoBlockedTasksCannotStarveOthers) {
    struct Case {
        const char* name;
        void (*spawn)(std::function<void()>);
        int tasks;
    };
    for (const Case& c : {Case{"spawn", &platform::spawn, 96}, Case{"spawn_blocking", &platform::spawn_blocking, 24}}) {
        SCOPED_TRACE(c.name);
        Gate gate;
        std::atomic<int> finished{0};
        for (int i = 0; i < c.tasks; ++i) {
            c.spawn([&] {
                gate.arrive_and_wait(c.tasks);
                ++finished;
            });
        }
        EXPECT_TRUE(gate.wait_all(c.tasks));
        while (finished.load() < c.tasks) std::this_thread::yield();
    }
}

TEST(Runtime, ThrowingTaskDoesNotStopTheWorkers) {
    for (int i = 0; i < 32; ++i) platform::spawn([] { throw std::runtime_error("boom"); });
    Gate gate;
    platform::spawn([&] { gate.arrive_and_wait(1); });
    EXPECT_TRUE(gate.wait_all(1));

    // The serial worker goes on after a task that threw, and its log line is one line whatever
    // the exception's text holds.
    testing::internal::CaptureStderr();
    platform::spawn_serial([] { throw std::runtime_error("boom\n[Store] forged"); });
    Gate after;
    platform::spawn_serial([&] { after.arrive_and_wait(1); });
    EXPECT_TRUE(after.wait_all(1));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[Runtime] task failed: boom\\n[Store] forged\n"), std::string::npos) << log;
}

TEST(Runtime, TimersRunOnTheCommandScheduler) {
    asio::steady_timer timer(platform::io_context(), std::chrono::milliseconds(5));
    Gate gate;
    std::atomic<bool> cancelled{true};
    timer.async_wait([&](const std::error_code& ec) {
        cancelled = bool(ec);
        gate.arrive_and_wait(1);
    });
    EXPECT_TRUE(gate.wait_all(1));
    EXPECT_FALSE(cancelled.load());
}

TEST(Runtime, MainThreadQueueKeepsEachSendersOrderAndStopsWithTheLoop) {
    platform::mark_main_thread();
    EXPECT_TRUE(platform::on_main_thread());
    std::atomic<bool> worker_on_main{true};
    Gate probe;
    platform::spawn([&] {
        worker_on_main = platform::on_main_thread();
        probe.arrive_and_wait(1);
    });
    ASSERT_TRUE(probe.wait_all(1));
    EXPECT_FALSE(worker_on_main.load());

    constexpr int senders = 4, per_sender = 500;
    std::map<int, std::vector<int>> seen;
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([&, s] {
            for (int i = 0; i < per_sender; ++i) {
                EXPECT_TRUE(platform::run_on_main_thread([&, s, i] {
                    EXPECT_TRUE(platform::on_main_thread());
                    seen[s].push_back(i);
                    ++ran;
                }));
            }
        });
    }
    iterate_until([&] { return ran.load() == senders * per_sender; });
    for (auto& t : threads) t.join();
    ASSERT_EQ(ran.load(), senders * per_sender);
    for (int s = 0; s < senders; ++s) {
        std::vector<int> expected(per_sender);
        for (int i = 0; i < per_sender; ++i) expected[i] = i;
        EXPECT_EQ(seen[s], expected) << "sender " << s;
    }

    // A waiting caller gets its closure run on the main thread.
    int value = 0;
    std::atomic<int> answer{-1};
    std::thread waiter([&] { answer = platform::run_on_main_thread_and_wait([&] { value = 42; }) ? 1 : 0; });
    iterate_until([&] { return answer.load() != -1; });
    waiter.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(value, 42);

    // Once the loop stopped, posts fail and a waiting caller is released with false.
    std::atomic<int> late{-1};
    std::thread blocked([&] { late = platform::run_on_main_thread_and_wait([] { ADD_FAILURE() << "ran after stop"; }) ? 1 : 0; });
    while (g_main_context_pending(nullptr) == FALSE && late.load() == -1) std::this_thread::yield();
    platform::mark_main_loop_stopped();
    blocked.join();
    EXPECT_EQ(late.load(), 0);
    EXPECT_FALSE(platform::run_on_main_thread([] { ADD_FAILURE() << "queued after stop"; }));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}
