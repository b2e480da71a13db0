#pragma once
// One round of pings over the configured targets.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "collector/loop.hpp"
#include "collector/state.hpp"
#include "nettools/ping.hpp"

namespace collector {

// One system ping under a 10 s deadline; never fails.
asio::awaitable<nettools::PingResult> ping_with_deadline(std::string address);

asio::awaitable<void> collector_ping_task(std::vector<PingTarget> targets,
                                          std::optional<std::string> session_id,
                                          std::shared_ptr<Buffer<PingSample>> ping_buffer,
                                          std::shared_ptr<std::atomic<bool>> in_flight);

}  // namespace collector
