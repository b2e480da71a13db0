#pragma once
// The firmware report: each requested device's version, its own schema, the full answers of
// well-known commands and the shapes of other query-named ones, within a 120 s budget.
#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "device/firmware_reflect.hpp"

namespace device {

enum class ProbeMode { full, structure, skip };

extern const std::span<const std::string_view> dish_full_answer_commands;
extern const std::span<const std::string_view> router_full_answer_commands;

ProbeMode classify_command(std::string_view name, std::span<const std::string_view> full_answer_table);

// Same shape with every leaf emptied: false, 0, "", arrays cut to their first element.
nlohmann::json json_skeleton(const nlohmann::json& value);

// One Handle call with the given schema, bounded by 10 s; not counted on the endpoint. The
// failure text is a status name ("NotFound", "DeadlineExceeded", "DataLoss", ...).
Result<std::string> reflected_handle_call(ReportTarget target, const DeviceSchema& schema, std::string_view name);

nlohmann::json build_firmware_report(bool dish, bool router,
                                     std::chrono::steady_clock::duration budget = std::chrono::seconds(120));

}  // namespace device
