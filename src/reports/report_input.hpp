#pragma once
// The typesetting input dictionary: the payload tree with snake_case keys, in field order.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "reports/payload.hpp"

namespace reports {

// "sessionName" -> "session_name": every capital becomes "_" and its lower-case letter.
std::string snake_case_key(std::string_view key);

// Every field becomes one key (absent optional values stay as null keys), texts unchanged,
// the speed-test number an integer. Pure: the same payload always gives the same dictionary.
nlohmann::ordered_json build_report_inputs(const ReportPayload& payload);
nlohmann::ordered_json build_report_label_inputs(const ReportLabels& labels);

// Sets the five picture flags from the pictures actually present (a string, whatever it holds).
void set_picture_flags(ReportPayload& payload, const ReportImages& images);

}  // namespace reports
