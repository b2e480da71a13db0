#pragma once
// The report's detail pages: obstruction, diagnostics, regional latency, charts, equipment,
// route map, events, speed tests and methodology.
#include <optional>

#include "reports/layout/document.hpp"
#include "reports/layout/pdf.hpp"

namespace reports::layout {

void obstruction_page(Doc& d, const std::optional<Picture>& fov);
void diagnostics_page(Doc& d);
void regional_latency(Doc& d, bool after_diagnostics);
void charts_page(Doc& d, const ReportPictures&, const std::optional<Picture> (&charts)[3]);
void equipment_page(Doc& d);
void route_map_page(Doc& d, const Picture& map);
void events_page(Doc& d);
void speed_tests_page(Doc& d);
void methodology_page(Doc& d);

}  // namespace reports::layout
