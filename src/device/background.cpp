#include "device/background.hpp"

#include <thread>

#include <asio.hpp>

namespace device {

namespace {

struct TimerContext {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
};

}  // namespace

asio::io_context& device_timer_context() {
    // Never destroyed: series may still be waiting while exit() runs.
    static TimerContext* context = std::make_unique<TimerContext>().release();
    return context->io;
}

void release_in_background(std::shared_ptr<void> object) {
    if (!object) return;
    asio::post(device_timer_context(), [held = std::move(object)]() mutable { held.reset(); });
}

}  // namespace device
