#include "collector/events.hpp"

#include <nlohmann/json.hpp>

#include "collector/state.hpp"

namespace collector {

std::string json_string_literal(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out.push_back('"');
    std::size_t run = 0;  // start of the stretch that needs no escaping
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) continue;
        if (c >= 0x80)  // UTF-8 is checked (and mended) by the library's writer
            return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
        }
    }
    out.append(text, run, text.size() - run);
    out.push_back('"');
    return out;
}

void emit_to_main(std::string_view event, const std::string& payload_text) {
    auto& st = collector_state();
    if (!st.ui_events.load()) return;
    st.application_handle.read([&](const std::optional<AppHandle>& handle) {
        if (!handle || !handle->emit) return;
        handle->emit("main", event, json_string_literal(payload_text));
    });
}

}  // namespace collector
