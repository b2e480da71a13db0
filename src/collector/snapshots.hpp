#pragma once
// The slow jobs of the loop: the daily automatic session, weather snapshots and the daily
// obstruction-map snapshot.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "collector/loop.hpp"

namespace collector {

// "auto_2026-12-14_<device>" and "14 December 2026".
std::string auto_session_id(const std::chrono::year_month_day& date, const std::string& device);
std::string auto_session_name(const std::chrono::year_month_day& date);

// Keeps one recording session per local day and dish while automatic sessions are on.
void maintain_auto_session(CollectorLoopState& ls);

// Fetches the weather at the known position and stores the answer.
asio::awaitable<void> weather_snapshot(CollectorLoopState& ls);

// Back-dates the capture timer from the newest stored snapshot of the dish.
void check_stored_obstruction(CollectorLoopState& ls);

// The SNR grid as little-endian 32-bit floats (anything but a number as -1) in one zstd frame
// at level 3. Also answers the raw size.
struct CompressedGrid {
    std::string blob;
    std::size_t raw_size = 0;
};
Result<CompressedGrid> compress_snr_grid(const nlohmann::json& snr);

// Reads one obstruction-map answer and stores it for the device; a failure is the reason the
// capture was skipped.
Result<CompressedGrid> store_obstruction_map(const std::string& device, std::string_view answer_text);

// Asks the dish for its obstruction map and stores it; a failure backs off for a minute.
asio::awaitable<void> obstruction_capture(CollectorLoopState& ls);

// Whether the capture is due at this tick.
bool obstruction_capture_due(const CollectorLoopState& ls);

}  // namespace collector
