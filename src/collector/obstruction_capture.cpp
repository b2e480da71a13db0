/*
 * Fetches the dish's obstruction map, stores it for the current device, and notes in the loop
 * state either the time of success or the earliest time for another try.
 */
#include <iostream>

#include "collector/device_calls.hpp"
#include "collector/snapshots.hpp"
#include "collector/state.hpp"

namespace collector {

asio::awaitable<void> obstruction_capture(CollectorLoopState& ls) {
    const std::string device = collector_state().device_id.get();
    if (device.empty()) co_return;
    auto answer = co_await dish_request("dish_get_obstruction_map");
    Result<CompressedGrid> stored = answer ? store_obstruction_map(device, *answer) : fail(answer.error());
    if (!stored) {
        std::cerr << "[Collector] Obstruction snapshot skipped: " << stored.error() << std::endl;
        // Asking the dish again at every tick would only repeat the failure ten times a second.
        ls.obstruction_retry_at = ls.tick_now + std::chrono::seconds(60);
        co_return;
    }
    std::cerr << "[Collector] Obstruction snapshot captured (" << stored->blob.size()
              << " bytes compressed from " << stored->raw_size << " bytes raw)" << std::endl;
    // Only a stored map moves this time. A failure leaves it as it was and sets the retry time,
    // which a success clears.
    ls.obstruction_at = ls.tick_now;
    ls.obstruction_retry_at.reset();
}

}  // namespace collector
