#pragma once
// What the collector feeds to the glance card and the tray.
#include <optional>
#include <string>
#include <utility>

#include "base/app_handle.hpp"
#include "collector/glance.hpp"

namespace collector {

// Up to 9.95 with one decimal, above without; non-positive and non-finite read as 0.
std::string format_status_number(double v);
// Pads a number so that up to three digits keep one width in a proportional font.
std::string pad_with_figure_spaces(const std::string& text);

// The "glance:sample" event name and its JSON-text payload.
std::pair<std::string, std::string> glance_sample_payload(const collector::GlancePoint& point,
                                                          const std::optional<std::string>& state);

// The tray title and tooltip for one sample's figures.
collector::TrayTexts compose_tray_texts(double download, double upload, double latency);

// Hands the tray title to the main thread when it differs from the last one handed over.
void update_tray_status_text(const base::AppHandle& handle);

}  // namespace collector
