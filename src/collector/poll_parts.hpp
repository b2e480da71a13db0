#pragma once
// Readers and steps of one dish and router poll.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "collector/loop.hpp"
#include "device/proto_json.hpp"
#include "device/request.hpp"
#include "store/database.hpp"

namespace collector {

// The member named after the request, or the answer itself.
const nlohmann::json& payload_of(const nlohmann::json& answer, std::string_view a, std::string_view b);

// The members of a status, history and location answer that the readers below look at.
const std::vector<device::JsonPick>& status_picks();
const std::vector<device::JsonPick>& history_picks();
const std::vector<device::JsonPick>& location_picks();

// The answer's JSON as the readers see it: only the picked members, built from the message,
// when the whole text would read back (the readers find the same values there), else read
// from the whole text; discarded when that is not JSON.
nlohmann::json answer_document(const device::DeviceAnswer& answer, const std::vector<device::JsonPick>& picks);

struct StatusFigures {
    double download = 0, upload = 0, latency = 0, drop_rate = 0;  // Mbps, Mbps, ms, percent
    std::optional<std::int64_t> satellites;
    std::optional<double> obstruction;  // percent
    std::optional<std::string> device_id;
    std::optional<std::string> firmware;
};
StatusFigures read_status_figures(const nlohmann::json& status_payload);
std::string dish_state_word(const nlohmann::json& status_payload);
// The current power draw from a history payload, when positive.
std::optional<double> current_power(const nlohmann::json& history_payload);

struct LocationFix {
    std::optional<double> lat, lon, alt;
};
LocationFix read_location(const nlohmann::json& answer);

struct RouterAnswer {
    bool requested = false;
    Result<device::DeviceAnswer> result = fail("not requested");
};
asio::awaitable<RouterAnswer> router_poll(CollectorLoopState& ls);
void process_router_answer(CollectorLoopState& ls, const RouterAnswer& answer);
// The figures of a router status answer; none when the text is not JSON.
std::optional<RouterMetricsRow> read_router_metrics(std::string_view answer_text, std::int64_t timestamp);
// The members of a router status answer that read_router_metrics looks at.
const std::vector<device::JsonPick>& router_metrics_picks();
// read_router_metrics of the answer: of the text of the picked members alone when the whole
// text would read back (the figures are the same), else of the whole text.
std::optional<RouterMetricsRow> read_router_answer_metrics(const device::DeviceAnswer& answer, std::int64_t timestamp);

struct SpeedTestStatus {
    bool running = false;
    std::optional<std::int64_t> id;
    std::vector<double> down, up;
    std::string error;
};
SpeedTestStatus read_speed_test_status(const nlohmann::json& answer);

}  // namespace collector
