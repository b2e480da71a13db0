/*
 * Ties a per-thread gate to the lifetime of a runtime scope and hands blocking work to the
 * platform.
 */
#include "collector/async_wait.hpp"

#include "platform/runtime.hpp"

namespace collector {

std::shared_ptr<RuntimeGate>& current_gate() {
    thread_local std::shared_ptr<RuntimeGate> gate;
    return gate;
}

RuntimeScope::RuntimeScope(asio::io_context& context)
    : gate_(std::make_shared<RuntimeGate>()), previous_(current_gate()) {
    gate_->context = &context;
    current_gate() = gate_;
}

RuntimeScope::~RuntimeScope() {
    {
        // Deliveries post while holding this mutex, so once it is released none can still be using
        // the context.
        std::lock_guard lock(gate_->mutex);
        gate_->context = nullptr;
    }
    current_gate() = previous_;
}

void run_blocking(std::function<void()> task) { platform::spawn_blocking(std::move(task)); }

}  // namespace collector
