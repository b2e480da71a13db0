#pragma once
// Compact JSON text for the store's answers. Records are ordered_json (declared key order);
// free-form maps are json (keys in byte order). Non-finite floats become null, floats are
// written in their shortest round-trip form with ".0" kept for integral values.
#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace store {

inline std::string json_text(const nlohmann::ordered_json& v) {
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
inline std::string json_text(const nlohmann::json& v) {
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A float member: null when absent or not finite.
inline nlohmann::ordered_json json_num(std::optional<double> v) {
    if (!v || !std::isfinite(*v)) return nullptr;
    return *v;
}
inline nlohmann::ordered_json json_num(double v) { return json_num(std::optional<double>(v)); }

// An integer or text member: null when absent.
template <class T>
nlohmann::ordered_json json_opt(const std::optional<T>& v) {
    if (!v) return nullptr;
    return *v;
}

}  // namespace store
