#include "collector/async_wait.hpp"

#include <system_error>
#include <thread>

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
        std::lock_guard lock(gate_->mutex);
        gate_->context = nullptr;
    }
    current_gate() = previous_;
}

void run_blocking(std::function<void()> task) {
    try {
        std::thread(task).detach();
    } catch (const std::system_error&) {
        task();  // no thread to be had: do the work here rather than lose it
    }
}

}  // namespace collector
