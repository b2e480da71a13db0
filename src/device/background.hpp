#pragma once
// The device client's own background thread: timers between router pings, and the place
// where channels and calls are let go, never on a gRPC completion thread (a channel whose
// last reference is dropped inside its own completion trips gRPC's reference counts).
#include <memory>

namespace asio { class io_context; }

namespace device {

// One thread sleeping in epoll; a waiting timer holds no thread.
asio::io_context& device_timer_context();

// Drops `object` on the background thread.
void release_in_background(std::shared_ptr<void> object);

}  // namespace device
