#pragma once
// The report layout: typesets the report input dictionary into an A4 PDF with Cairo and Pango.
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace reports::layout {

// The decoded pictures (PNG bytes) under the names the layout draws them by.
struct ReportPictures {
    std::optional<std::vector<std::uint8_t>> chart_latency;    // chart-latency.png
    std::optional<std::vector<std::uint8_t>> chart_drop_rate;  // chart-drop-rate.png
    std::optional<std::vector<std::uint8_t>> chart_power;      // chart-power.png
    std::optional<std::vector<std::uint8_t>> route_map;        // route-map.png
    std::optional<std::vector<std::uint8_t>> obstruction_fov;  // obstruction-fov.png
};

// The PDF bytes, or "Report layout compilation failed: " and the cause (a key of the wrong
// kind in the dictionary, a drawn picture that is not a readable PNG), or
// "PDF rendering failed: " and Cairo's status.
// With a trace, the drawing pass also records what it placed (see LayoutTrace).
struct LayoutTrace;
Result<std::vector<std::uint8_t>> typeset_report(const nlohmann::ordered_json& inputs, const ReportPictures& pictures,
                                                 LayoutTrace* trace = nullptr);

}  // namespace reports::layout
