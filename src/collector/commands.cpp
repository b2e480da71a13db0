/*
 * Exposes the collector's controls as named commands. Each handler reads its arguments by key,
 * calls one collector function and answers with JSON null, except for the status query, which
 * returns data. Where the collector function can fail, its error becomes the command's failure.
 * Starting the collector is the only command registered as async.
 */
#include "collector/commands.hpp"

#include "base/command_table.hpp"
#include "collector/alerts.hpp"
#include "collector/control.hpp"

namespace collector {

namespace {

using base::Args;
using base::Mode;
using nlohmann::json;

// A JSON null marks success with nothing to report, as distinct from a failure.
base::Answer null_answer() { return json(nullptr); }

}  // namespace

void register_commands() {
    // The return type is spelled out because the handler returns both a failure and a JSON answer,
    // from which a lambda cannot deduce one type.
    base::register_command("start_collector", Mode::async, [](const Args& a) -> base::Answer {
        StartRequest req;
        req.poll_ms = a.u64("pollMs");
        req.device_id = a.text("deviceId");
        req.router_absent = a.opt_boolean("routerAbsent");
        req.auto_session = a.opt_boolean("autoSession");
        // The application handle is fetched when the command runs, not at registration.
        if (auto r = start_collector(req, base::app_handle()); !r) return fail(r.error());
        return null_answer();
    });
    base::register_command("stop_collector", Mode::sync, [](const Args&) {
        stop_collector();
        return null_answer();
    });
    base::register_command("set_collector_session", Mode::sync, [](const Args& a) {
        set_collector_session(a.opt_text("sessionId"));
        return null_answer();
    });
    base::register_command("set_collector_intervals", Mode::sync, [](const Args& a) {
        set_collector_intervals(a.u64("pollMs"));
        return null_answer();
    });
    base::register_command("set_collector_router_absent", Mode::sync, [](const Args& a) {
        set_collector_router_absent(a.boolean("absent"));
        return null_answer();
    });
    base::register_command("set_collector_ui_events", Mode::sync, [](const Args& a) {
        set_collector_ui_events(a.boolean("enabled"));
        return null_answer();
    });
    base::register_command("collector_flush_now", Mode::sync, [](const Args&) {
        collector_flush_now();
        return null_answer();
    });
    base::register_command("collector_ping_now", Mode::sync, [](const Args&) {
        collector_ping_now();
        return null_answer();
    });
    base::register_command("set_collector_ping_targets", Mode::sync, [](const Args& a) -> base::Answer {
        // The targets travel as one string of JSON, which is passed on undecoded.
        if (auto r = set_collector_ping_targets(a.text("targetsJson")); !r) return fail(r.error());
        return null_answer();
    });
    // The declared return type turns the JSON status into an Answer.
    base::register_command("get_collector_status", Mode::sync,
                            [](const Args&) -> base::Answer { return json(get_collector_status()); });
    base::register_command("set_collector_weather_key", Mode::sync, [](const Args& a) {
        set_collector_weather_key(a.opt_text("apiKey"));
        return null_answer();
    });
    base::register_command("set_collector_manual_gps", Mode::sync, [](const Args& a) {
        // Decoded in order, so a failure names the first bad key.
        const auto lat = a.opt_number("lat");
        const auto lon = a.opt_number("lon");
        // C++ leaves the evaluation order of call arguments open, so reading both keys inside this
        // call could decode lon first.
        set_collector_manual_gps(lat, lon);
        return null_answer();
    });
    base::register_command("set_collector_notifications", Mode::sync, [](const Args& a) -> base::Answer {
        if (auto r = set_collector_notifications(a.text("configJson")); !r) return fail(r.error());
        return null_answer();
    });
}

}  // namespace collector
