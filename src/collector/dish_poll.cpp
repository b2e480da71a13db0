// The dish poll: one status request per tick, the history and location beside it, and what
// follows from the answers (the sample, going offline and back, a new terminal or firmware,
// seeding the store and the glance card from the dish's history).
//
// The divisions of this file, in order:
//   answers           the members read of each answer, and reading the status, power and
//                     location from them
//   online state      connection events, going offline
//   terminal          flushing the old terminal's rows on a change, firmware changes
//   history seeding   the glance card's ring and the store from the dish's history
//   the sample        completing a sample: buffer, events, glance card, tray, alerts
//   the poll          dish_poll

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "collector/alerts.hpp"
#include "collector/device_calls.hpp"
#include "collector/events.hpp"
#include "collector/glance_feed.hpp"
#include "collector/history.hpp"
#include "collector/json_read.hpp"
#include "collector/loop.hpp"
#include "collector/poll_parts.hpp"
#include "collector/state.hpp"
#include "position/latest_fix.hpp"
#include "store/database.hpp"
#include "store/sessions.hpp"
#include "store/writers.hpp"

namespace collector {

using nlohmann::json;

// ---- answers ----------------------------------------------------------------------------

const json& payload_of(const json& answer, std::string_view a, std::string_view b) {
    // An answer without the wrapping member is taken as the payload itself. The reference points
    // into the answer, so the answer must outlive it.
    const json* p = member_either(answer, a, b);
    return p ? *p : answer;
}

namespace {

// Both spellings of each member, as read_status_figures and dish_state_word look them up.
std::vector<device::JsonPick> both(std::string_view camel, std::string_view snake,
                                   std::vector<device::JsonPick> inside = {}) {
    // Braced initialisers are evaluated left to right, so the first entry copies the nested picks
    // before the second one moves them away.
    return {{camel, inside}, {snake, std::move(inside)}};
}

std::vector<device::JsonPick> joined(std::initializer_list<std::vector<device::JsonPick>> parts) {
    std::vector<device::JsonPick> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The payload's members, both under the request's member and in the answer itself.
std::vector<device::JsonPick> wrapped(std::string_view camel, std::string_view snake,
                                      std::vector<device::JsonPick> payload) {
    return joined({both(camel, snake, payload), payload});
}

}  // namespace

// These picks limit what answer_document decodes from a message. A member newly read in
// read_status_figures or dish_state_word has to be listed here too, or it would be found in
// answers parsed from text and missing from decoded ones.
const std::vector<device::JsonPick>& status_picks() {
    static const std::vector<device::JsonPick> picks = wrapped(
        "dishGetStatus", "dish_get_status",
        joined({both("downlinkThroughputBps", "downlink_throughput_bps"),
                both("uplinkThroughputBps", "uplink_throughput_bps"),
                both("popPingLatencyMs", "pop_ping_latency_ms"),
                both("popPingDropRate", "pop_ping_drop_rate"),
                both("gpsStats", "gps_stats", both("gpsSats", "gps_sats")),
                both("obstructionStats", "obstruction_stats",
                     joined({both("fractionObstructed", "fraction_obstructed"),
                             both("currentlyObstructed", "currently_obstructed")})),
                both("deviceInfo", "device_info",
                     joined({{{"id", {}}}, both("softwareVersion", "software_version")})),
                both("softwareUpdateState", "software_update_state"),
                both("softwareUpdateStats", "software_update_stats",
                     both("softwareUpdateState", "software_update_state")),
                both("disablementCode", "disablement_code")}));
    return picks;
}

// Just enough for current_power. Seeding needs the other series as well and converts the whole
// message for itself in dish_poll.
const std::vector<device::JsonPick>& history_picks() {
    static const std::vector<device::JsonPick> picks =
        wrapped("dishGetHistory", "dish_get_history", joined({both("powerIn", "power_in"), {{"current", {}}}}));
    return picks;
}

// Coordinates may sit under "lla" or directly in the payload, and the payload under either request
// name or none. The picks cover the same combinations that read_location tries.
const std::vector<device::JsonPick>& location_picks() {
    static const std::vector<device::JsonPick> picks = [] {
        auto lla = joined({both("lat", "latitude"), both("lon", "longitude"), both("alt", "altitude")});
        auto payload = joined({{{"lla", lla}}, lla});
        return joined({both("dishGetLocation", "dish_get_location", payload),
                       both("getLocation", "get_location", payload), payload});
    }();
    return picks;
}

// The decoded message is preferred and the text is the fallback, also when the conversion fails.
// With neither, the result is a discarded value, so callers must test is_discarded before reading
// members.
json answer_document(const device::DeviceAnswer& answer, const std::vector<device::JsonPick>& picks) {
    if (answer.reads_back && answer.message) {
        auto value = device::proto_to_json_value_picked(*answer.message, picks);
        if (value) return std::move(*value);
    }
    if (!answer.text.empty()) return base::parse_json(answer.text);
    return json(json::value_t::discarded);
}

// The checks run in order of precedence and the first match wins: a dish that is both disabled and
// obstructed reports DISABLED. Missing members count as normal, so an empty payload gives ONLINE.
std::string dish_state_word(const json& payload) {
    // Three answers are needed: an empty optional means the member is absent, false means it is
    // present with another value. The caller looks in the update statistics only in the first
    // case.
    auto is_rebooting = [](const json& obj) -> std::optional<bool> {
        const json* v = member_either(obj, "softwareUpdateState", "software_update_state");
        if (!v) return std::nullopt;
        return v->is_string() && v->get_ref<const std::string&>() == "REBOOTING";
    };
    auto direct = is_rebooting(payload);
    // A direct state settles the question even when it is not REBOOTING; the nested one is then
    // ignored, whatever it says.
    if (direct) {
        if (*direct) return "REBOOTING";
    } else if (const json* stats = member_either(payload, "softwareUpdateStats", "software_update_stats")) {
        if (is_rebooting(*stats).value_or(false)) return "REBOOTING";
    }
    if (const json* code = member_either(payload, "disablementCode", "disablement_code");
        code && code->is_string() && code->get_ref<const std::string&>() != "OKAY")
        return "DISABLED";
    if (const json* obs = member_either(payload, "obstructionStats", "obstruction_stats")) {
        const json* cur = member_either(*obs, "currentlyObstructed", "currently_obstructed");
        if (cur && cur->is_boolean() && cur->get<bool>()) return "OBSTRUCTED";
    }
    return "ONLINE";
}

StatusFigures read_status_figures(const json& payload) {
    StatusFigures f;
    f.download = read_number_either(payload, "downlinkThroughputBps", "downlink_throughput_bps")
                     .transform([](double v) { return v / 1'000'000.0; })
                     .value_or(0.0);
    f.upload = read_number_either(payload, "uplinkThroughputBps", "uplink_throughput_bps")
                   .transform([](double v) { return v / 1'000'000.0; })
                   .value_or(0.0);
    f.latency = read_number_either(payload, "popPingLatencyMs", "pop_ping_latency_ms").value_or(0.0);
    f.drop_rate =
        read_number_either(payload, "popPingDropRate", "pop_ping_drop_rate").value_or(0.0) * 100.0;
    if (const json* gps = member_either(payload, "gpsStats", "gps_stats")) {
        const json* sats = member_either(*gps, "gpsSats", "gps_sats");
        if (sats && sats->is_number_integer()) {
            // The JSON library holds non-negative parsed integers as unsigned. A count above the
            // signed 64-bit maximum would not fit the field and is left unset.
            if (sats->is_number_unsigned()) {
                auto u = sats->get<std::uint64_t>();
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    f.satellites = static_cast<std::int64_t>(u);
            } else {
                f.satellites = sats->get<std::int64_t>();
            }
        }
    }
    if (const json* obs = member_either(payload, "obstructionStats", "obstruction_stats"))
        if (auto frac = read_number_either(*obs, "fractionObstructed", "fraction_obstructed"))
            f.obstruction = *frac * 100.0;
    if (const json* info = member_either(payload, "deviceInfo", "device_info")) {
        if (auto it = info->find("id"); info->is_object() && it != info->end() && it->is_string())
            f.device_id = it->get<std::string>();
        const json* fw = member_either(*info, "softwareVersion", "software_version");
        if (fw && fw->is_string()) f.firmware = fw->get<std::string>();
    }
    return f;
}

// The array is a ring and "current" counts the samples written, so the newest one is at (current -
// 1) modulo the length: with 900 entries and current 905 that is index 4. Without a usable count,
// or with 0, the last element is taken. A figure that is zero, negative or not a number gives no
// power.
std::optional<double> current_power(const json& history_payload) {
    const json* arr = member_either(history_payload, "powerIn", "power_in");
    if (!arr || !arr->is_array() || arr->empty()) return std::nullopt;
    std::size_t n = arr->size();
    std::size_t index = n - 1;
    if (auto it = history_payload.find("current"); it != history_payload.end())
        if (auto cur = read_unsigned_loose(*it); cur && *cur > 0)
            index = static_cast<std::size_t>((*cur - 1) % n);
    const json& v = (*arr)[index];
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (d > 0) return d;
    return std::nullopt;
}

// Unwraps the answer step by step, falling back to the level above when a wrapper is absent or
// "lla" is not an object. The three coordinates are read independently, so a fix may come back
// with some of them empty.
LocationFix read_location(const json& answer) {
    const json* payload = member_either(answer, "dishGetLocation", "dish_get_location");
    if (!payload) payload = member_either(answer, "getLocation", "get_location");
    if (!payload) payload = &answer;
    const json* lla = payload->is_object() && payload->contains("lla") ? &(*payload)["lla"] : payload;
    if (!lla->is_object()) lla = payload;
    LocationFix fix;
    fix.lat = read_number_either(*lla, "lat", "latitude");
    fix.lon = read_number_either(*lla, "lon", "longitude");
    fix.alt = read_number_either(*lla, "alt", "altitude");
    return fix;
}

// ---- online state -----------------------------------------------------------------------

namespace {

void store_event(const char* type, const std::optional<std::string>& cause) {
    // An event needs a terminal to belong to and an open store; without either it is dropped. A
    // failed insert is ignored as well, so that the poll goes on.
    std::string device = collector_state().device_id.get();
    store::Database* db = store::peek_database();
    if (device.empty() || !db) return;
    (void)store::insert_connection_event(*db, device, now_ms(), type, cause);
}

void go_offline(CollectorLoopState& ls) {
    // dish_poll tests this flag before calling here, so an outage is announced once, however many
    // ticks it lasts.
    ls.dish_offline = true;
    emit_to_main("collector:dish-offline", "");
    // The glance card, tray and alerts need the application handle. The connection event below is
    // stored without it too.
    if (auto handle = collector_state().application_handle.get()) {
        auto& g = collector::glance_state();
        collector::GlancePoint marker;
        marker.t = now_ms();
        marker.online = false;
        collector::push_glance_point(marker);
        // complete_sample exchanges this flag for true on the next good sample, and finding false
        // there is how it notices that the dish came back.
        g.online.store(false);
        g.tray_texts.set({std::nullopt, std::string("Dish offline.")});
        update_tray_status_text(*handle);
        if (g.glance_events.load() && handle->emit) handle->emit("glance", "glance:offline", "null");
        evaluate_alerts(*handle, {0, 0, false, std::nullopt});
    }
    std::cerr << "[Collector] Dish offline \u2014 entering probe mode after 3 failures" << std::endl;
    store_event("offline", std::string("probe_timeout"));
}

// ---- terminal ---------------------------------------------------------------------------

std::size_t store_rows(store::Database& db, const std::string& device, CollectorLoopState& ls) {
    auto session = collector_state().session_id.get();
    std::size_t stored = 0;
    // All four buffers are emptied before the first write. The inserts are independent: one that
    // fails is logged and adds nothing to the count, its rows do not return to the buffer, and the
    // remaining ones still run.
    auto samples = ls.telemetry_buffer.take();
    auto pings = ls.ping_buffer->take();
    auto snapshots = ls.router_snapshot_buffer.take();
    auto metrics = ls.router_metrics_buffer.take();
    if (!samples.empty()) {
        if (auto r = store::insert_telemetry_samples(db, device, samples)) stored += *r;
        else std::cerr << "[Collector] Pre-switch flush failed: " << r.error() << std::endl;
    }
    if (!pings.empty()) {
        if (auto r = store::insert_ping_samples(db, device, pings)) stored += *r;
        else std::cerr << "[Collector] Pre-switch ping flush failed: " << r.error() << std::endl;
    }
    if (!snapshots.empty()) {
        if (auto r = store::insert_router_snapshots(db, device, session, snapshots)) stored += *r;
        else std::cerr << "[Collector] Pre-switch snapshot flush failed: " << r.error() << std::endl;
    }
    if (!metrics.empty()) {
        if (auto r = store::insert_router_metrics(db, device, metrics)) stored += *r;
        else std::cerr << "[Collector] Pre-switch metrics flush failed: " << r.error() << std::endl;
    }
    return stored;
}

void identify_terminal(CollectorLoopState& ls, const std::string& new_id) {
    auto& st = collector_state();
    std::string old_id = st.device_id.get();
    // The usual case on a tick: no id, or the one already known.
    if (new_id.empty() || new_id == old_id) return;
    // An id is written into logs, reports and exports: one with control characters is no
    // terminal's id, and the samples stay with the terminal known so far.
    if (base::has_control_chars(new_id)) {
        // The same id would come back with each status answer, so the refused one is remembered
        // and logged once, until a different one is refused.
        if (ls.refused_terminal_id != new_id)
            std::cerr << "[Collector] Terminal id refused (it holds control characters): " << base::log_text(new_id)
                      << std::endl;
        ls.refused_terminal_id = new_id;
        return;
    }
    if (old_id.empty()) {
        std::cerr << "[Collector] Terminal identified from dish status: " << base::log_text(new_id) << std::endl;
    } else {
        // Rows buffered up to now were measured on the old terminal, so they are written under
        // old_id before the new id is published. The sample being made is not among them, because
        // complete_sample pushes it at the end of the poll.
        if (store::Database* db = store::peek_database()) {
            std::size_t stored = store_rows(*db, old_id, ls);
            reset_threshold_alerts();
            if (stored > 0)
                std::cerr << "[Collector] Flushed " << stored << " buffered row(s) to " << base::log_text(old_id)
                          << " before terminal change" << std::endl;
        }
        // What was learnt about the router belonged to the old terminal's network, so failure
        // count, grace, probe mode and last request start afresh.
        ls.router_failures = 0;
        ls.router_grace = 90;
        ls.router_probe = false;
        ls.router_last_request.reset();
        ls.terminal_changed_at = ls.tick_now;
        std::cerr << "[Collector] Terminal changed: " << base::log_text(old_id) << " -> " << base::log_text(new_id) << std::endl;
        // dish_poll calls track_firmware straight after this. Were the old version still here, the
        // difference between two terminals would be stored as a firmware change of the new one.
        st.firmware_version.set(std::nullopt);
    }
    st.device_id.set(new_id);
}

void track_firmware(const std::string& version) {
    auto& st = collector_state();
    auto stored = st.firmware_version.get();
    // The version comes with each status, so an unchanged one ends here. The first version seen
    // after a start or a terminal change is merely remembered, as there is nothing to compare it
    // with.
    if (stored && *stored == version) return;
    std::string device = st.device_id.get();
    // Returning without storing the version leaves it to be handled on a later tick, once the
    // terminal is known.
    if (device.empty()) return;
    if (stored) {
        if (store::Database* db = store::peek_database()) {
            Result<void> r = store::insert_firmware_event(*db, device, now_ms(), version, *stored);
            if (r)
                std::cerr << "[Collector] Firmware changed: " << base::log_text(*stored) << " \u2192 " << base::log_text(version)
                          << std::endl;
            else
                std::cerr << "[Collector] Firmware event write failed: Insert firmware event failed: "
                          << r.error() << std::endl;
        }
    }
    // Runs also when the insert failed or the store is not open; otherwise the same change would
    // be attempted again on each following tick.
    st.firmware_version.set(version);
}

// ---- history seeding --------------------------------------------------------------------

// The history's newest seconds are the ones this run's live samples hold already (the one being
// made included, taken a moment before the history was asked for): a history point within half
// a second of the oldest of them, or later, would store the same second twice with other figures.
std::int64_t history_ends_before(CollectorLoopState& ls) {
    std::int64_t oldest_live = ls.telemetry_buffer.read([&](const std::vector<TelemetrySample>& rows) {
        // The sample being made is not in the buffer yet, so its time is taken into account
        // separately. With a buffer starting at 100,000 ms and a current sample at 105,000 ms, the
        // bound is 99,500.
        return rows.empty() ? ls.sample.timestamp : std::min(rows.front().timestamp, ls.sample.timestamp);
    });
    return oldest_live - 500;
}

void seed_glance(const base::AppHandle* handle, const json& answer, std::int64_t now, std::int64_t ends_before) {
    auto samples = parse_dish_history(answer, now);
    std::size_t inserted = 0;
    collector::glance_state().points.write([&](collector::PointRing& ring) {
        // Points must lie before the oldest one in the ring and before the live samples. An empty
        // ring sets no bound of its own, so the maximum stands in and ends_before decides.
        std::int64_t oldest =
            ring.size() == 0 ? std::numeric_limits<std::int64_t>::max() : ring.at(0).t;
        oldest = std::min(oldest, ends_before);
        // Pushing to the front while walking backwards keeps the ring in time order, oldest point
        // first.
        for (auto it = samples.rbegin(); it != samples.rend(); ++it) {  // newest first
            // The window is the last five minutes. With now at 1,000,000 and oldest at 990,000,
            // points from 700,000 up to but not including 990,000 are taken.
            if (it->timestamp < now - 300'000 || it->timestamp >= oldest) continue;
            collector::GlancePoint p;
            p.t = it->timestamp;
            p.online = true;
            p.download = it->download;
            p.upload = it->upload;
            p.latency = it->latency;
            p.drop_rate = it->drop_rate;
            p.power = it->power;
            ring.push_front(p);
            ++inserted;
        }
    });
    if (inserted == 0) return;
    std::cerr << "[Glance] Seeded " << inserted << " sample(s) from the dish history buffer" << std::endl;
    // The card is told to reload just when points were added; with an empty result the function
    // has already returned.
    if (handle && collector::glance_state().glance_events.load() && handle->emit)
        handle->emit("glance", "glance:refresh", "null");
}

void backfill_store(const json& answer, std::int64_t now, std::int64_t ends_before) {
    std::string device = collector_state().device_id.get();
    // Not tested for null here: the caller must have seen an open store and a known terminal, as
    // dish_poll does before calling.
    store::Database* db = store::peek_database();
    auto samples = parse_dish_history(answer, now);
    if (samples.empty()) return;
    auto bounds = store::telemetry_time_bounds(*db, device);
    if (!bounds) {
        // Without the bounds there is no telling which seconds are stored already, so nothing is
        // inserted rather than risking duplicates.
        std::cerr << "[Collector] History seed skipped \u2014 bounds query failed: " << bounds.error()
                  << std::endl;
        return;
    }
    std::vector<TelemetrySample> keep;
    // Fills the gap between the newest stored row and the first live sample, with half a second of
    // margin at both ends. If the last row is at 50,000 and ends_before is 99,500, samples from
    // 50,501 to 99,499 are kept.
    for (auto& s : samples)
        if (s.timestamp > bounds->second + 500 && s.timestamp < ends_before) keep.push_back(std::move(s));
    if (keep.empty()) return;
    auto r = store::insert_telemetry_samples(*db, device, keep);
    if (r)
        std::cerr << "[Collector] Seeded " << keep.size() << " sample(s) from the dish history buffer ("
                  << (keep.back().timestamp - keep.front().timestamp) / 1000 << "s of gap)" << std::endl;
    else
        std::cerr << "[Collector] History seed failed: " << r.error() << std::endl;
}

// ---- the sample -------------------------------------------------------------------------

void complete_sample(CollectorLoopState& ls, const std::string& status_text, const std::string& state) {
    auto& st = collector_state();
    // Read at completion and not when the sample was begun, so a session set while the poll was
    // waiting for answers applies to this sample.
    ls.sample.session_id = st.session_id.get();
    TelemetrySample s = ls.sample;
    ls.telemetry_buffer.push(s);
    emit_to_main("collector:dish", status_text);
    auto handle = st.application_handle.get();
    // Without a handle the sample is still buffered; what follows serves the glance card, tray and
    // alerts.
    if (!handle) return;
    auto& g = collector::glance_state();
    collector::GlancePoint p;
    p.t = s.timestamp;
    p.online = true;
    p.download = s.download;
    p.upload = s.upload;
    p.latency = s.latency;
    p.drop_rate = s.drop_rate;
    p.obstruction = s.obstruction;
    p.power = s.power;
    if (g.glance_events.load() && handle->emit) {
        auto [name, payload] = glance_sample_payload(p, state);
        handle->emit("glance", name, std::move(payload));
    }
    collector::push_glance_point(p);
    g.state.set(state);
    // The exchange returns the earlier value, so came_online is raised on the change from offline
    // to online and not on each sample.
    if (!g.online.exchange(true)) g.came_online.store(true);
    g.collecting.store(true);

    // A lookup in progress leaves came_online untouched, so a return of the dish during it still
    // causes a new lookup on a later sample.
    if (!g.public_ip_in_flight.load()) {
        bool came = g.came_online.exchange(false);
        auto checked = g.public_ip_checked_at.get();
        auto mono = std::chrono::steady_clock::now();
        // A lookup is due when the dish has just come back, when none was made yet, or 15 minutes
        // after the last one.
        if (came || !checked || mono - *checked >= std::chrono::seconds(900)) {
            if (auto task = collector::glance_actions().start_public_ip_task) {
                // Both marks are set before the task starts. Set afterwards, the flag could
                // overwrite what a quickly finished task had already cleared.
                g.public_ip_in_flight.store(true);
                g.public_ip_checked_at.set(mono);
                task();
            }
        }
    }
    auto hidden_at = g.glance_hidden_at.get();
    if (hidden_at && std::chrono::steady_clock::now() - *hidden_at >= std::chrono::seconds(600)) {
        // Clearing the time makes the teardown a single event per hiding; left in place, it would
        // be posted again with each sample past the ten minutes.
        g.glance_hidden_at.set(std::nullopt);
        if (auto teardown = collector::glance_actions().idle_teardown; teardown && handle->post_to_main)
            (void)handle->post_to_main(teardown);
    }
    g.tray_texts.set(compose_tray_texts(s.download.value_or(0), s.upload.value_or(0),
                                        s.latency.value_or(0)));
    update_tray_status_text(*handle);
    evaluate_alerts(*handle, {s.obstruction.value_or(0), s.latency.value_or(0), true, s.download});
}

}  // namespace

// ---- the poll ---------------------------------------------------------------------------

asio::awaitable<void> dish_poll(CollectorLoopState& ls) {
    auto& st = collector_state();
    // The text is requested in any case because complete_sample forwards it to the page. The
    // requests of this poll are awaited one after another, so a slow answer delays all that
    // follow.
    auto status = co_await dish_request_decoded("get_status", device::AnswerText::always);
    if (!status) {
        // Tested before the count goes up: failures one and two find 0 and 1 and are just counted,
        // the third finds 2 and takes the dish offline.
        bool third = ls.dish_failures >= 2;
        ++ls.dish_failures;
        if (third && !ls.dish_offline) go_offline(ls);
        co_return;
    }
    // Any answer counts as contact, even one that proves unreadable below. The online event is
    // stored under the terminal known so far, since the id in this answer has not been looked at
    // yet.
    ls.dish_failures = 0;
    if (ls.dish_offline) {
        ls.dish_offline = false;
        std::cerr << "[Collector] Dish back online" << std::endl;
        store_event("online", std::nullopt);
    }
    json answer = answer_document(*status, status_picks());
    // An unreadable status ends the tick without a sample, and the router is not polled either.
    if (answer.is_discarded()) co_return;
    const json& payload = payload_of(answer, "dishGetStatus", "dish_get_status");
    StatusFigures f = read_status_figures(payload);
    // Starting from an empty sample keeps last tick's power and position from passing for new
    // ones. The time is taken before the further requests, so their delays do not shift it.
    ls.sample = TelemetrySample{};
    ls.sample.timestamp = now_ms();
    ls.sample.download = f.download;
    ls.sample.upload = f.upload;
    ls.sample.latency = f.latency;
    ls.sample.drop_rate = f.drop_rate;
    ls.sample.satellites = f.satellites;
    ls.sample.obstruction = f.obstruction;
    // Must come before track_firmware, which compares versions for the terminal currently known.
    if (f.device_id) identify_terminal(ls, *f.device_id);
    // The shared state holds the fraction from 0 to 1, so the percentage is turned back: 2.5
    // becomes 0.025. An absent figure clears the old one.
    st.obstruction_fraction.set(f.obstruction ? std::optional<double>(*f.obstruction / 100.0)
                                              : std::nullopt);
    if (f.firmware) track_firmware(*f.firmware);
    std::string state = dish_state_word(payload);

    // The history's text is not used unless the dish is seen for the first time.
    auto history = co_await dish_request_decoded("get_history", device::AnswerText::unless_reads_back);
    auto& fixes = position::latest_fix();
    // Five failures in a row, or the switch, stop the location requests; later ticks then use the
    // shared fix.
    bool ask_location = !fixes.dish_gps_off.load() && fixes.gps_failures.load() < 5;
    std::optional<Result<device::DeviceAnswer>> location;
    if (ask_location) location = co_await dish_request_decoded("get_location", device::AnswerText::always);
    // Awaited whether or not history and location succeeded. Its answer is held until the sample's
    // other parts are filled in.
    RouterAnswer router = co_await router_poll(ls);

    if (history) {
        json h = answer_document(*history, history_picks());
        if (!h.is_discarded()) {
            const json& hp = payload_of(h, "dishGetHistory", "dish_get_history");
            if (auto power = current_power(hp)) {
                ls.sample.power = *power;
                // JSON has no infinity, so a non-finite figure is sent as null.
                emit_to_main("collector:power", std::isfinite(*power) ? number_text(*power) : "null");
            }
            std::int64_t now = now_ms();
            // The seeding steps read the whole answer; h holds it only when it came from the text.
            std::optional<json> whole;
            // Converts the full message at most once and on demand: both seeding steps may use it,
            // while ordinary ticks skip the cost.
            auto whole_history = [&]() -> const json& {
                if (!history->text.empty()) return h;
                if (!whole) {
                    // The message is present here: h was readable and the text is empty, so h can
                    // have come from nothing else.
                    auto value = device::proto_to_json_value(*history->message);
                    whole = value ? std::move(*value) : json(json::value_t::discarded);
                }
                return *whole;
            };
            if (!ls.glance_seeded) {
                // Set before the attempt, so seeding the card is tried once even if it adds
                // nothing.
                ls.glance_seeded = true;
                auto handle = st.application_handle.get();
                seed_glance(handle ? &*handle : nullptr, whole_history(), now, history_ends_before(ls));
            }
            // The store may open, or the terminal become known, some ticks after the start. The
            // flag stays false until both hold, then a single attempt is made.
            if (!ls.history_stored && !st.device_id.get().empty() && store::peek_database()) {
                ls.history_stored = true;
                backfill_store(whole_history(), now, history_ends_before(ls));
            }
        }
    }

    // Used when the dish was not asked or did not answer: the sample then takes the last known
    // fix, whose coordinates may be empty.
    auto copy_slot = [&] {
        auto pos = fixes.fix.get();
        ls.sample.gps_lat = pos.lat;
        ls.sample.gps_lon = pos.lon;
        ls.sample.gps_alt = pos.alt;
    };
    if (!location) {
        copy_slot();
    } else if (!*location) {
        // fetch_add returns the count before the addition, hence the + 1. Failures 1 to 4 are
        // logged singly, and the fifth announces the end of the requests, which ask_location
        // enforces from the next tick.
        std::uint32_t n = fixes.gps_failures.fetch_add(1) + 1;
        if (n <= 4)
            std::cerr << "[Collector] GPS fetch failed (" << n << "/5): " << base::log_text(location->error()) << std::endl;
        else if (n == 5)
            std::cerr << "[Collector] GPS get_location failed 5 times, disabling polling" << std::endl;
        copy_slot();
    } else {
        json l = answer_document(**location, location_picks());
        if (!l.is_discarded()) {
            LocationFix fix = read_location(l);
            // A readable answer is used as it is, even without coordinates; the sample then has no
            // position and the older fix is not put in its place.
            ls.sample.gps_lat = fix.lat;
            ls.sample.gps_lon = fix.lon;
            ls.sample.gps_alt = fix.alt;
            // Only an answer with a latitude clears the failure count and replaces the shared fix,
            // so an empty answer does not wipe the last known position.
            if (fix.lat) {
                fixes.gps_failures.store(0);
                fixes.fix.set(position::Fix{fix.lat, fix.lon, fix.alt});
            }
            emit_to_main("collector:gps", (*location)->text);
        }
    }

    process_router_answer(ls, router);
    // Last on purpose: it copies the sample into the buffer, so power and position set after this
    // call would not be stored.
    complete_sample(ls, status->text, state);
}

}  // namespace collector
