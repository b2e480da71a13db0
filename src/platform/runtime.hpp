#pragma once
// The asynchronous runtime: command tasks, the blocking pool, and the main (GTK) thread.
#include <functional>

namespace platform {

// Runs `task` on the shared command runtime. Long tools (iperf runs up to 600 s) must not
// starve other commands, so the pool grows as needed.
void spawn(std::function<void()> task);

// Runs `task` on the blocking pool (connect with time-out, archive query, screen capture).
void spawn_blocking(std::function<void()> task);

// Queues `closure` on the main thread's event loop. Answers false once the loop has stopped.
bool run_on_main_thread(std::function<void()> closure);

// True on the GTK main thread.
bool on_main_thread();

}  // namespace platform
