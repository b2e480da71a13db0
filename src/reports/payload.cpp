/*
 * Binds the generic strict reader to the six record types that can be read on their own, so
 * callers need only plain functions and no templates; a refused value comes back as a failed
 * Result carrying the reader's sentence.
 */
#include "reports/payload.hpp"

#include "reports/payload_reader.hpp"

namespace reports {

Result<ReportPayload> deserialize_report_payload(const nlohmann::json& value) {
    return detail::read_top<ReportPayload>(value);
}
Result<ReportLabels> deserialize_report_labels(const nlohmann::json& value) {
    return detail::read_top<ReportLabels>(value);
}
Result<Summary> deserialize_summary(const nlohmann::json& value) { return detail::read_top<Summary>(value); }
Result<Methodology> deserialize_methodology(const nlohmann::json& value) {
    return detail::read_top<Methodology>(value);
}
Result<Equipment> deserialize_equipment(const nlohmann::json& value) { return detail::read_top<Equipment>(value); }
Result<ReportImages> deserialize_report_images(const nlohmann::json& value) {
    return detail::read_top<ReportImages>(value);
}

}  // namespace reports
