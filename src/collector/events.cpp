/*
 * Turns event payloads into JSON string values and hands them to the main window's emitter,
 * dropping them silently while interface events are off or no emitter is known.
 */
#include "collector/events.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "collector/state.hpp"

namespace collector {

std::string json_string_literal(std::string_view text) {
    // UTF-8 is checked (and mended) by the library's writer; plain ASCII takes the fast path.
    if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    // Room for the two quotes and some escapes: 80 characters reserve 80 + 10 + 2 = 92; more
    // escapes just make the string grow.
    out.reserve(text.size() + text.size() / 8 + 2);
    base::append_json_string(out, text);
    return out;
}

void emit_to_main(std::string_view event, const std::string& payload_text) {
    auto& st = collector_state();
    if (!st.ui_events.load()) return;
    st.application_handle.read([&](const std::optional<base::AppHandle>& handle) {
        if (!handle || !handle->emit) return;
        handle->emit("main", event, json_string_literal(payload_text));
    });
}

}  // namespace collector
