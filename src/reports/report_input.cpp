/*
 * Converts the payload tree to JSON by one compile-time recursion over its field types, with the
 * keys rewritten to snake_case on the way. The picture flags are part of that payload, so
 * set_picture_flags has to run before build_report_inputs for the dictionary to match the
 * pictures.
 */
#include "reports/report_input.hpp"

#include <type_traits>

#include "reports/payload_reader.hpp"

namespace reports {

std::string snake_case_key(std::string_view key) {
    std::string out;
    // Four spare bytes cover the underscores of up to four capitals; a key with more simply makes
    // the string grow.
    out.reserve(key.size() + 4);
    for (char c : key) {
        // Each capital is treated alone, so "hasRouteMap" gives "has_route_map" while a run such
        // as "fileURL" would give "file_u_r_l".
        if (c >= 'A' && c <= 'Z') {
            out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The branch is chosen by type at compile time. Strings are tested first because they are iterable
// too and would otherwise reach the list branch. A field of a new scalar type, such as double,
// does not compile until it gets a branch of its own, since the last one loops over the value.
template <class T>
nlohmann::ordered_json convert(const T& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
        return nlohmann::ordered_json(value);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        // The signed 64-bit type holds the whole unsigned 32-bit range, up to 4294967295, without
        // wrapping.
        return nlohmann::ordered_json(static_cast<std::int64_t>(value));
    } else if constexpr (detail::is_optional<T>::value) {
        if (!value) return nlohmann::ordered_json(nullptr);
        return convert(*value);
    } else if constexpr (detail::PayloadRecord<T>) {
        nlohmann::ordered_json dict = nlohmann::ordered_json::object();
        // ordered_json keeps insertion order, so the keys follow the order in which visit_fields
        // hands out the fields.
        visit_fields(value, [&](std::string_view name, const auto& field) {
            dict[snake_case_key(name)] = convert(field);
        });
        return dict;
    } else {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& item : value) list.push_back(convert(item));
        return list;
    }
}

}  // namespace

nlohmann::ordered_json build_report_inputs(const ReportPayload& payload) { return convert(payload); }

nlohmann::ordered_json build_report_label_inputs(const ReportLabels& labels) { return convert(labels); }

// Overwrites whatever flags the payload arrived with. Presence alone counts, the same test
// render_pdf_report uses to decide which pictures to decode, so an empty string sets its flag too.
void set_picture_flags(ReportPayload& payload, const ReportImages& images) {
    payload.hasChartLatency = images.chartLatency.has_value();
    payload.hasChartDropRate = images.chartDropRate.has_value();
    payload.hasChartPower = images.chartPower.has_value();
    payload.hasRouteMap = images.routeMap.has_value();
    payload.hasObstructionFov = images.obstructionFov.has_value();
}

}  // namespace reports
