#include "platform/runtime.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <glib.h>

#include "base/utf8.hpp"

namespace platform {

namespace {

// Process-wide objects that worker threads may still use while exit() runs the static
// destructors: they are built once and never destroyed.
template <class T>
union NeverDestroyed {
    T value;
    NeverDestroyed() : value() {}
    ~NeverDestroyed() {}
};

// Runs a worker's task; what it throws is logged, and the worker goes on with the next.
void run_task(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Runtime] task failed: %s\n", base::log_text(e.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "[Runtime] task failed\n");
    }
}

// An io_context served by a set of threads that grows whenever every thread is taken, so a
// task that blocks for minutes never holds up the ones queued after it. Threads are kept
// once started (they idle in run()) and are detached: the process ends with them.
class GrowingPool {
public:
    explicit GrowingPool(std::size_t initial) : guard_(asio::make_work_guard(ctx_)), initial_(initial) {}

    void post(std::function<void()> task) {
        start_once();
        std::size_t busy = ++busy_;
        if (busy > threads_.load()) add_thread();
        asio::post(ctx_, [this, task = std::move(task)]() mutable {
            run_task(task);
            --busy_;
        });
    }

    asio::io_context& context() {
        start_once();
        return ctx_;
    }

private:
    void start_once() {
        std::call_once(started_, [this] {
            for (std::size_t i = 0; i < initial_; ++i) add_thread();
        });
    }

    void add_thread() {
        std::lock_guard lock(grow_);
        ++threads_;
        std::thread([this] {
            for (;;) {
                try {
                    ctx_.run();
                    return;
                } catch (...) {
                    // A handler that threw must not take the worker down with it.
                }
            }
        }).detach();
    }

    asio::io_context ctx_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::size_t initial_;
    std::once_flag started_;
    std::mutex grow_;
    std::atomic<std::size_t> threads_{0};
    std::atomic<std::size_t> busy_{0};
};

std::size_t base_threads() {
    unsigned hw = std::thread::hardware_concurrency();
    return hw < 4 ? 4 : hw;
}

struct CommandPool : GrowingPool {
    CommandPool() : GrowingPool(base_threads()) {}
};

CommandPool& command_pool() {
    static NeverDestroyed<CommandPool> pool;
    return pool.value;
}

struct BlockingPool : GrowingPool {
    BlockingPool() : GrowingPool(2) {}
};

BlockingPool& blocking_pool() {
    static NeverDestroyed<BlockingPool> pool;
    return pool.value;
}

// One thread draining a queue in order; started on first use and never stopped.
class SerialWorker {
public:
    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            if (!started_) {
                started_ = true;
                std::thread([this] { run(); }).detach();
            }
        }
        wake_.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            run_task(task);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool started_ = false;
};

SerialWorker& serial_worker() {
    static NeverDestroyed<SerialWorker> worker;
    return worker.value;
}

// The main thread's queue: one idle source drains it, so closures run in the order posted.
struct MainQueue {
    std::mutex lock;
    std::deque<std::function<void()>> items;
    bool scheduled = false;
};

MainQueue& main_queue() {
    static NeverDestroyed<MainQueue> q;
    return q.value;
}

std::atomic<bool> loop_stopped{false};
std::atomic<bool> main_known{false};
std::thread::id main_id;

gboolean drain_main_queue(gpointer) {
    auto& q = main_queue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.lock);
        batch.swap(q.items);
        q.scheduled = false;
    }
    for (auto& closure : batch) {
        try {
            closure();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[Runtime] main-thread closure failed: %s\n", base::log_text(e.what()).c_str());
        } catch (...) {
            std::fprintf(stderr, "[Runtime] main-thread closure failed\n");
        }
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void spawn(std::function<void()> task) { command_pool().post(std::move(task)); }

void spawn_blocking(std::function<void()> task) { blocking_pool().post(std::move(task)); }

void spawn_serial(std::function<void()> task) { serial_worker().post(std::move(task)); }

asio::io_context& io_context() { return command_pool().context(); }

bool run_on_main_thread(std::function<void()> closure) {
    auto& q = main_queue();
    std::lock_guard lock(q.lock);
    if (loop_stopped.load()) return false;
    q.items.push_back(std::move(closure));
    if (!q.scheduled) {
        q.scheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, drain_main_queue, nullptr, nullptr);
    }
    return true;
}

bool on_main_thread() {
    if (main_known.load()) return std::this_thread::get_id() == main_id;
    return g_main_context_is_owner(g_main_context_default());
}

bool run_on_main_thread_and_wait(const std::function<void()>& closure) {
    if (on_main_thread()) {
        closure();
        return true;
    }
    // The queued closure owns the promise; if it is dropped unrun (the loop stopped, the
    // closure threw) the guard answers false so the caller never waits forever.
    struct Guard {
        std::promise<bool> promise;
        bool answered = false;
        void answer(bool v) {
            if (!answered) promise.set_value(v);
            answered = true;
        }
        ~Guard() { answer(false); }
    };
    auto guard = std::make_shared<Guard>();
    auto result = guard->promise.get_future();
    if (!run_on_main_thread([guard, &closure] {
            closure();
            guard->answer(true);
        })) {
        return false;
    }
    guard.reset();
    return result.get();
}

void mark_main_thread() {
    main_id = std::this_thread::get_id();
    main_known.store(true);
    loop_stopped.store(false);
}

void mark_main_loop_stopped() {
    std::deque<std::function<void()>> dropped;
    auto& q = main_queue();
    {
        std::lock_guard lock(q.lock);
        loop_stopped.store(true);
        dropped.swap(q.items);
    }
}

}  // namespace platform
