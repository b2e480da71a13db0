#pragma once
// Compact JSON text for the store's answers. Records are ordered_json (declared key order);
// free-form maps are json (keys in byte order). Non-finite floats become null, floats are
// written in their shortest round-trip form with ".0" kept for integral values.
#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/command_table.hpp"
#include "base/utf8.hpp"

namespace store {

// Texts read back from the store are held to what their command accepts on the way in: a row
// written by an older version or another tool may hold far more, and the page would freeze on
// it. A text is cut with an ellipsis; a JSON text, which cannot be cut, is answered as null
// (false here). Members are known by the argument they were stored from.
inline bool cap_stored_text(std::string_view key, std::string& text) {
    if (text.size() <= base::kShortestTextLimit) return true;
    if (key == "type") key = "markerType";  // a marker's or a session's type
    if (key == "terminalId") key = "deviceId";
    const auto limit = base::text_limit_of(key);
    if (!limit || text.size() <= limit->max_bytes) return true;
    if (limit->json) return false;
    text = base::cut_utf8_bytes(text, limit->max_bytes - 3) + "\u2026";
    return true;
}

template <class Json>
void cap_stored_texts(Json& v) {
    if (v.is_array()) {
        for (auto& item : v) cap_stored_texts(item);
        return;
    }
    if (!v.is_object()) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it.value().is_string()) {
            cap_stored_texts(it.value());
            continue;
        }
        if (!cap_stored_text(it.key(), it.value().template get_ref<std::string&>())) it.value() = nullptr;
    }
}

inline std::string json_text(nlohmann::ordered_json v) {
    cap_stored_texts(v);
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
inline std::string json_text(nlohmann::json v) {
    cap_stored_texts(v);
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
