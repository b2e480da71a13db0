#pragma once
// Report payloads as the interface sends them: a minimal one (every optional section left
// out) and a full one (every section present), plus small PNG pictures.
#include <string>

#include <nlohmann/json.hpp>

namespace testsupport {

nlohmann::json report_labels();
nlohmann::json minimal_report_payload();
nlohmann::json full_report_payload();
// A solid-colour PNG of the given size as a "data:image/png;base64," URI.
std::string png_data_uri(int width, int height, unsigned rgb);
// The five pictures of a full report.
nlohmann::json full_report_images();

}  // namespace testsupport
