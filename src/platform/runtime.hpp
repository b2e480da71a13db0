#pragma once
// The asynchronous runtime: command tasks, the blocking pool, and the main (GTK) thread.
#include <functional>

namespace asio { class io_context; }

namespace platform {

// Runs `task` on the shared command runtime. Long tools (iperf runs up to 600 s) must not
// starve other commands, so the pool grows as needed.
void spawn(std::function<void()> task);

// Runs `task` on the blocking pool (connect with time-out, archive query, screen capture).
void spawn_blocking(std::function<void()> task);

// Runs `task` on the one serial worker, after every task queued there before it.
void spawn_serial(std::function<void()> task);

// The command runtime's scheduler, for timers and sockets (asio::steady_timer and friends).
// Completion handlers run on the command runtime's threads; keep them short.
asio::io_context& io_context();

// Queues `closure` on the main thread's event loop. Answers false once the loop has stopped.
bool run_on_main_thread(std::function<void()> closure);

// True on the GTK main thread.
bool on_main_thread();

// Runs `closure` on the main thread and waits for it (runs it in place when already there).
// Answers false, without running it, once the loop has stopped.
bool run_on_main_thread_and_wait(const std::function<void()>& closure);

// Called by the application layer: the calling thread becomes the main thread, and the
// loop's end is recorded so later posts fail instead of queueing forever.
void mark_main_thread();
void mark_main_loop_stopped();

}  // namespace platform
