/*
 * Carries out control requests by writing to the shared collector state, and builds the status
 * text by reading that state back. The setters store a value and return, without waiting for a
 * poll to pick it up. Values that arrive raw are checked or normalised before they are stored, so
 * what sits in the state is ready for use. Stopping is likewise a mark left in the state, so
 * collection may still be running when the call returns.
 */
#include "collector/control.hpp"

#include <iostream>

#include <nlohmann/json.hpp>

#include "collector/state.hpp"

namespace collector {

void stop_collector() {
    auto& st = collector_state();
    st.running.store(false);
    // A later start can set the flag back to true and hide this stop; the changed generation
    // number stays as evidence of it.
    st.loop_generation.fetch_add(1);
    std::cerr << "[Collector] Stop requested" << std::endl;
}

void set_collector_session(std::optional<std::string> session_id) {
    collector_state().session_id.set(std::move(session_id));
}

void set_collector_intervals(std::uint64_t poll_ms) {
    auto v = clamp_poll_interval(poll_ms);
    collector_state().poll_interval_ms.store(v);
    std::cerr << "[Collector] Interval updated \u2014 poll " << v << "ms" << std::endl;
}

void set_collector_router_absent(bool absent) {
    collector_state().router_absent.store(absent);
    std::cerr << "[Collector] Router absent flag \u2192 " << (absent ? "true" : "false") << std::endl;
}

void set_collector_ui_events(bool enabled) {
    bool old = collector_state().ui_events.exchange(enabled);
    if (old != enabled)
        std::cerr << "[Collector] UI events " << (enabled ? "resumed" : "muted (window hidden)")
                  << std::endl;
}

void collector_flush_now() { collector_state().flush_now.store(true); }
void collector_ping_now() { collector_state().ping_now.store(true); }

Result<void> set_collector_ping_targets(std::string_view targets_json) {
    // Parsing comes before the store, so a bad list leaves the targets in use untouched.
    auto parsed = parse_ping_targets(targets_json);
    if (!parsed) return fail("Invalid targets JSON: " + parsed.error());
    collector_state().ping_targets.set(std::move(*parsed));
    return {};
}

void set_collector_weather_key(std::optional<std::string> key) {
    // An empty key is stored as no key, which leaves readers one case to test.
    if (key && key->empty()) key.reset();
    collector_state().weather_key.set(std::move(key));
}

void set_collector_manual_gps(std::optional<double> lat, std::optional<double> lon) {
    collector_state().manual_position.set(ManualPosition{lat, lon});
}

std::string get_collector_status() {
    auto& st = collector_state();
    nlohmann::json j = nlohmann::json::object();  // generic map: keys in byte order
    j["running"] = st.running.load();
    j["pollIntervalMs"] = st.poll_interval_ms.load();
    auto session = st.session_id.get();
    j["sessionId"] = session ? nlohmann::json(*session) : nlohmann::json(nullptr);
    j["targetCount"] = st.ping_targets.read([](const auto& t) { return t.size(); });
    j["deviceId"] = st.device_id.get();
    auto fault = st.store_fault.get();
    j["storeFault"] = fault ? nlohmann::json(fault->cause) : nlohmann::json(nullptr);
    // With the replace handler, invalid UTF-8 in an id or fault text becomes a replacement
    // character; the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace collector
