#pragma once
// Turns the dish's history ring buffers into samples, one second apart, oldest first.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "collector/sample.hpp"

namespace collector {

std::vector<TelemetrySample> parse_dish_history(const nlohmann::json& answer, std::int64_t now_ms);

}  // namespace collector
