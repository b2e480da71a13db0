/*
 * Turns periodic measurements into desktop alerts. A JSON configuration is checked and stored
 * whole; each evaluation copies it, moves a connectivity state machine and three threshold timers
 * forward, and collects the messages that are due. Configuration and alert state have a mutex
 * each, and the two are not held at the same time. Messages go out only after the alert lock is
 * released. The timers work in milliseconds and move only when evaluate_alerts is called, so an
 * alert is as punctual as those calls.
 */
#include "collector/alerts.hpp"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

#include <libnotify/notify.h>

#include "base/utf8.hpp"
#include "collector/clock.hpp"
#include "collector/json_read.hpp"

namespace collector {

namespace {

std::mutex config_mutex;
NotifyConfig notify_config;  // guarded by config_mutex
std::mutex alert_mutex;
AlertState alert_state;  // guarded by alert_mutex

// Names the kind of value found, not the value itself: "invalid type: string, expected a boolean
// for `enabled`".
std::string type_error(const nlohmann::json& v, const char* expected, std::string_view key) {
    return std::string("invalid type: ") + v.type_name() + ", expected " + expected + " for `" +
           std::string(key) + "`";
}

// The read_ helpers share one rule: an absent key leaves `out` at its default, while a key that is
// present with the wrong type, null included, is an error.
Result<void> read_bool(const nlohmann::json& o, std::string_view key, bool& out) {
    auto it = o.find(key);
    if (it == o.end()) return {};
    if (!it->is_boolean()) return fail(type_error(*it, "a boolean", key));
    out = it->get<bool>();
    return {};
}

Result<void> read_f64(const nlohmann::json& o, std::string_view key, double& out) {
    auto it = o.find(key);
    if (it == o.end()) return {};
    if (!it->is_number()) return fail(type_error(*it, "f64", key));
    out = it->get<double>();
    return {};
}

Result<void> read_u64(const nlohmann::json& o, std::string_view key, std::uint64_t& out) {
    auto it = o.find(key);
    if (it == o.end()) return {};
    if (it->is_number_unsigned()) {
        out = it->get<std::uint64_t>();
        return {};
    }
    // Signed integers pass when they are not negative. A number with a fraction part is refused,
    // even 3.0.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        out = static_cast<std::uint64_t>(it->get<std::int64_t>());
        return {};
    }
    return fail(type_error(*it, "u64", key));
}

Result<void> read_strings(const nlohmann::json& o, std::string_view key, NotifyStrings& out) {
    auto it = o.find(key);
    if (it == o.end()) return {};
    if (!it->is_object()) return fail(type_error(*it, "struct NotifyStrings", key));
    for (auto [field, target] : {std::pair{"title", &out.title}, std::pair{"body", &out.body}}) {
        auto f = it->find(field);
        if (f == it->end()) continue;
        if (!f->is_string()) return fail(type_error(*f, "a string", field));
        *target = f->get<std::string>();
    }
    return {};
}

// Nearest whole number, halves away from zero.
std::string rounded_text(double v) {
    double r = std::round(v);
    // Must come before the cast, since converting NaN or infinity to an integer is undefined.
    if (!std::isfinite(r)) return "0";
    return std::to_string(static_cast<std::int64_t>(r));
}

// One threshold check, built for a single call. The three references point into alert_state, so
// alert_mutex must be held while it is used. It is filled by position in evaluate_alerts: changing
// the order of fields means changing those lists too.
struct Threshold {
    bool enabled;
    bool below;  // the alert is for values under the threshold
    double value;
    double threshold;
    std::uint64_t hold_s;
    std::uint64_t cooldown_min;
    std::optional<std::int64_t>& since;
    bool& notified;
    std::optional<std::int64_t>& last_sent;
};

// Answers true when a notification is due for this evaluation.
bool run_threshold(const Threshold& t, std::int64_t now) {
    // With a hold of 30 s and a cooldown of 10 min, a breach first seen at 0 alerts at 30000. If
    // it recovers and a new breach starts at 50000, that one has held by 80000 but waits for the
    // cooldown until 630000.
    if (!t.enabled) return false;
    const bool breached = t.below ? t.value < t.threshold : t.value >= t.threshold;  // NaN never breaches
    // Recovery ends the run and allows a new alert, but last_sent stays, so the cooldown reaches
    // across runs.
    if (!breached) {
        t.since.reset();
        t.notified = false;
        return false;
    }
    // The first breached evaluation only starts the timer. Even with a hold of 0 the alert comes
    // at the next evaluation at the earliest.
    if (!t.since) {
        t.since = now;
        t.notified = false;
        return false;
    }
    bool held = now - *t.since >= static_cast<std::int64_t>(t.hold_s) * 1000;
    bool cooled = t.cooldown_min == 0 || !t.last_sent ||
                  now - *t.last_sent >= static_cast<std::int64_t>(t.cooldown_min) * 60000;
    // `notified` stays set until the value recovers, which limits a run to one alert however long
    // it lasts.
    if (held && !t.notified && cooled) {
        t.notified = true;
        t.last_sent = now;
        return true;
    }
    return false;
}

// Leaves the last_sent times alone, so an outage does not cut a cooldown short;
// reset_threshold_alerts clears those as well.
void clear_runs(AlertState& s) {
    s.obstruction_since.reset();
    s.latency_since.reset();
    s.download_since.reset();
    s.obstruction_notified = false;
    s.latency_notified = false;
    s.download_notified = false;
}

}  // namespace

// Starts from the defaults of NotifyConfig and overwrites the keys that are present; keys not
// looked up here raise no error. The first bad value ends the parse, and the half-filled result is
// dropped.
Result<NotifyConfig> parse_notify_config(std::string_view text) {
    auto parsed = parse_json_strict(text);
    if (!parsed) return fail(parsed.error());
    const auto& o = *parsed;
    if (!o.is_object()) return fail(std::string("invalid type: ") + o.type_name() +
                                    ", expected struct NotifyConfig");
    NotifyConfig c;
    Result<void> r;
    // The keys are grouped by field type because all pairs in one braced list must have the same
    // type. A new setting goes into the list for its type.
    for (auto [key, target] : {std::pair{"enabled", &c.enabled},
                               std::pair{"onlyWhenInactive", &c.only_when_inactive},
                               std::pair{"windowActive", &c.window_active},
                               std::pair{"connectivityOffline", &c.connectivity_offline},
                               std::pair{"connectivityOnline", &c.connectivity_online},
                               std::pair{"obstructionHigh", &c.obstruction_high},
                               std::pair{"latencyHigh", &c.latency_high},
                               std::pair{"downloadSlow", &c.download_slow}})
        if (!(r = read_bool(o, key, *target))) return fail(r.error());
    for (auto [key, target] : {std::pair{"obstructionPercent", &c.obstruction_percent},
                               std::pair{"latencyMs", &c.latency_ms},
                               std::pair{"downloadMbps", &c.download_mbps}})
        if (!(r = read_f64(o, key, *target))) return fail(r.error());
    for (auto [key, target] :
         {std::pair{"obstructionSustainSeconds", &c.obstruction_sustain_seconds},
          std::pair{"latencySustainSeconds", &c.latency_sustain_seconds},
          std::pair{"obstructionCooldownMinutes", &c.obstruction_cooldown_minutes},
          std::pair{"latencyCooldownMinutes", &c.latency_cooldown_minutes},
          std::pair{"downloadSustainSeconds", &c.download_sustain_seconds},
          std::pair{"downloadCooldownMinutes", &c.download_cooldown_minutes},
          std::pair{"onlineConfirmSeconds", &c.online_confirm_seconds}})
        if (!(r = read_u64(o, key, *target))) return fail(r.error());
    for (auto [key, target] : {std::pair{"offlineText", &c.offline_text},
                               std::pair{"onlineText", &c.online_text},
                               std::pair{"obstructionText", &c.obstruction_text},
                               std::pair{"latencyText", &c.latency_text},
                               std::pair{"downloadText", &c.download_text}})
        if (!(r = read_strings(o, key, *target))) return fail(r.error());
    return c;
}

// Parsing finishes before anything is stored, so a bad text leaves the current configuration in
// force.
Result<void> set_collector_notifications(std::string_view config_json) {
    auto parsed = parse_notify_config(config_json);
    if (!parsed) return fail("Bad notification config: " + parsed.error());
    bool old_enabled;
    {
        std::lock_guard lock(config_mutex);
        old_enabled = notify_config.enabled;
    }
    if (old_enabled != parsed->enabled)
        std::cerr << "[Notify] Threshold notifications "
                  << (parsed->enabled ? "enabled" : "disabled") << std::endl;
    std::lock_guard lock(config_mutex);
    // Replaced in one step under the lock: evaluate_alerts sees either the old configuration or
    // the new one, never a mix.
    notify_config = std::move(*parsed);
    return {};
}

NotifyConfig notify_config_copy() {
    std::lock_guard lock(config_mutex);
    return notify_config;
}

AlertState alert_state_copy() {
    std::lock_guard lock(alert_mutex);
    return alert_state;
}

// Only the body is filled in; the title is copied unchanged. The search runs over the template and
// not the output, so a `value` that itself contains the placeholder is not expanded again. For
// "Ping {value} ms" and "87" the hit is at 5, the search resumes at 12, and " ms" is added after
// the loop.
NotifyStrings fill_alert_template(const NotifyStrings& s, const std::string& value) {
    NotifyStrings out{s.title, {}};
    const std::string placeholder = "{value}";
    std::size_t pos = 0;
    while (true) {
        auto hit = s.body.find(placeholder, pos);
        if (hit == std::string::npos) break;
        out.body.append(s.body, pos, hit - pos);
        out.body += value;
        pos = hit + placeholder.size();
    }
    out.body.append(s.body, pos);
    return out;
}

void evaluate_alerts(const base::AppHandle& handle, const AlertInput& input) {
    NotifyConfig cfg = notify_config_copy();
    if (!cfg.enabled) return;
    std::int64_t now = collector_clock().wall_ms();
    // Collected under alert_mutex and delivered after it is released, so a notify callback may
    // call alert_state_copy without locking the same mutex twice.
    std::vector<NotifyStrings> out;
    {
        std::lock_guard lock(alert_mutex);
        auto& s = alert_state;
        // Suppression drops only the message. States, timers and cooldowns advance as if it had
        // been sent, so it is not delivered later when the window becomes inactive.
        bool suppressed = cfg.only_when_inactive && cfg.window_active;
        bool thresholds = false;
        using C = ConnectivityState;
        if (input.online) {
            thresholds = true;
            switch (s.connectivity) {
                // The first contact after start is not announced, because no outage came before
                // it.
                case C::Initial: s.connectivity = C::Online; break;
                case C::Online: break;
                case C::Offline:
                    s.connectivity = C::ConfirmingOnline;
                    // With 10 s to confirm, a link seen again at 5000 is announced by the first
                    // online evaluation at or after 15000. An offline evaluation in between
                    // returns the state to Offline, and the wait starts anew.
                    s.online_confirm_at =
                        now + static_cast<std::int64_t>(cfg.online_confirm_seconds) * 1000;
                    break;
                case C::ConfirmingOnline:
                    if (now >= s.online_confirm_at) {
                        s.connectivity = C::Online;
                        if (cfg.connectivity_online && !suppressed)
                            out.push_back(fill_alert_template(cfg.online_text, ""));
                    }
                    break;
            }
        } else {
            // Starting up without a connection moves Initial to Offline silently. A drop during
            // confirmation does count as going offline.
            if (s.connectivity == C::Online || s.connectivity == C::ConfirmingOnline) {
                if (cfg.connectivity_offline && !suppressed)
                    out.push_back(fill_alert_template(cfg.offline_text, ""));
            }
            s.connectivity = C::Offline;
            // Time spent offline must not count towards a hold, so every run starts afresh once
            // the link is back.
            clear_runs(s);
        }
        if (thresholds) {
            // run_threshold stands left of `!suppressed` so that it is called in either case;
            // swapped, its timers would stop while messages are suppressed.
            if (run_threshold({cfg.obstruction_high, false, input.obstruction, cfg.obstruction_percent,
                               cfg.obstruction_sustain_seconds, cfg.obstruction_cooldown_minutes,
                               s.obstruction_since, s.obstruction_notified,
                               s.obstruction_last_sent},
                              now) &&
                !suppressed)
                out.push_back(
                    fill_alert_template(cfg.obstruction_text, rounded_text(input.obstruction) + "%"));
            if (run_threshold({cfg.latency_high, false, input.latency, cfg.latency_ms,
                               cfg.latency_sustain_seconds, cfg.latency_cooldown_minutes,
                               s.latency_since, s.latency_notified, s.latency_last_sent},
                              now) &&
                !suppressed)
                out.push_back(fill_alert_template(cfg.latency_text, rounded_text(input.latency)));
            // A missing download rate becomes NaN, which is not below any threshold: it raises no
            // alert and ends a run in progress.
            const double download = input.download.value_or(std::nan(""));
            if (run_threshold({cfg.download_slow, true, download, cfg.download_mbps,
                               cfg.download_sustain_seconds, cfg.download_cooldown_minutes,
                               s.download_since, s.download_notified, s.download_last_sent},
                              now) &&
                !suppressed)
                out.push_back(fill_alert_template(cfg.download_text, rounded_text(download)));
        }
    }
    for (const auto& n : out) {
        if (handle.notify) handle.notify(n.title, n.body);
        // Titles and bodies come from the configuration, so they are escaped to keep each log
        // entry on one line.
        std::cerr << "[Notify] Sent: " << base::log_text(n.title) << " \u2014 " << base::log_text(n.body) << std::endl;
    }
}

// Forgets runs and cooldowns, so a lasting breach can alert again after a fresh hold. The
// connectivity state is kept.
void reset_threshold_alerts() {
    std::lock_guard lock(alert_mutex);
    alert_state.obstruction_since.reset();
    alert_state.obstruction_notified = false;
    alert_state.obstruction_last_sent.reset();
    alert_state.latency_since.reset();
    alert_state.latency_notified = false;
    alert_state.latency_last_sent.reset();
    alert_state.download_since.reset();
    alert_state.download_notified = false;
    alert_state.download_last_sent.reset();
}

void reset_alerts_for_test() {
    {
        std::lock_guard lock(alert_mutex);
        alert_state = AlertState{};
    }
    std::lock_guard lock(config_mutex);
    notify_config = NotifyConfig{};
}

void show_desktop_notification(const std::string& title, const std::string& body) {
    // Initialised once, on the first call. If that fails, later calls return without trying again.
    static const bool ready = notify_init(QUILM_APP_IDENTIFIER);
    if (!ready) return;
    NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    if (!n) return;
    GError* error = nullptr;
    notify_notification_show(n, &error);  // a desktop without a notification service just fails
    // On failure the library hands over an allocated error, which the caller must free.
    if (error) g_error_free(error);
    g_object_unref(n);
}

}  // namespace collector
