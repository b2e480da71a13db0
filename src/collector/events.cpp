#include "collector/events.hpp"

#include <nlohmann/json.hpp>

#include "collector/state.hpp"

namespace collector {

void emit_to_main(std::string_view event, const std::string& payload_text) {
    auto& st = collector_state();
    if (!st.ui_events.load()) return;
    st.application_handle.read([&](const std::optional<AppHandle>& handle) {
        if (!handle || !handle->emit) return;
        handle->emit("main", event,
                     nlohmann::json(payload_text)
                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    });
}

}  // namespace collector
