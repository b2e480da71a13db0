/*
 * Polls the router and watches its speed tests, turning the JSON answers into buffered rows,
 * events and stored results. router_poll decides whether a request is due, and
 * process_router_answer takes its outcome, keeps the failure, grace and probe state in the loop
 * state and fills the buffers. Router figures come from a streaming parse that keeps only the
 * wanted numbers, while speed test answers are parsed into a document. speed_test_watch compares
 * each status with the shared tracker to notice a test starting, ending or having finished unseen.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <iostream>

#include "base/json_text.hpp"
#include "collector/device_calls.hpp"
#include "collector/events.hpp"
#include "collector/json_read.hpp"
#include "collector/poll_parts.hpp"
#include "collector/state.hpp"

namespace collector {

using nlohmann::json;

namespace {

// The eight figures of a router status answer, read without building the document: only
// numbers directly inside the payload object are looked at.
class MetricsReader {
public:
    // The order matters: each figure takes two neighbouring places, camelCase at the even index
    // and snake_case after it, and read_router_metrics finds them by position.
    static constexpr std::array<std::string_view, 16> names = {
        "dishPingLatencyMs",   "dish_ping_latency_ms",     "popPingLatencyMs",    "pop_ping_latency_ms",
        "popIpv6PingLatencyMs", "pop_ipv6_ping_latency_ms", "pingLatencyMs",       "ping_latency_ms",
        "dishPingDropRate",    "dish_ping_drop_rate",      "popPingDropRate",     "pop_ping_drop_rate",
        "popIpv6PingDropRate", "pop_ipv6_ping_drop_rate",  "pingDropRate",        "ping_drop_rate"};
    using Figures = std::array<std::optional<double>, names.size()>;

    // 0: the answer object itself; 1: "wifiGetStatus"; 2: "wifi_get_status".
    std::array<Figures, 3> figures;
    // The answer itself always counts as present; the other two are set when their key turns up at
    // the top level.
    std::array<bool, 3> present{true, false, false};
    // Kept apart from `present` because a member that is there but is null or a number still hides
    // the answer's own figures, and then gives none.
    std::array<bool, 3> is_object{false, false, false};

    // Returning true from a callback lets the parse go on; values that are not numbers are simply
    // passed over.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t v) { return number(static_cast<double>(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return number(static_cast<double>(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return number(v); }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    // At depth one the key is also kept as top_key_, since nested keys overwrite key_ while the
    // reader still has to know which member it is inside.
    bool key(json::string_t& k) {
        if (stack_.size() == 1) {
            top_key_ = k;
            if (k == "wifiGetStatus") present[1] = true;
            if (k == "wifi_get_status") present[2] = true;
        }
        key_ = k;
        return true;
    }
    // Stops the parse and makes sax_parse return false, so figures read before a syntax error are
    // not used.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The payload's figures: the first of the two members present, else the answer itself.
    const Figures& payload() const {
        // Gives the returned reference something lasting to point to when the chosen payload is
        // not an object.
        static const Figures none{};
        if (present[1]) return is_object[1] ? figures[1] : none;
        if (present[2]) return is_object[2] ? figures[2] : none;
        return is_object[0] ? figures[0] : none;
    }

private:
    // Tells which payload directly holds the current value, or -1. Under "wifiGetStatus" a plain
    // member has two objects on the stack and gets slot 1; a number in an array there has three
    // containers and gets -1.
    int slot_of_container() const {
        if (stack_.size() == 1 && stack_[0]) return 0;
        if (stack_.size() == 2 && stack_[0] && stack_[1]) {
            if (top_key_ == "wifiGetStatus") return 1;
            if (top_key_ == "wifi_get_status") return 2;
        }
        return -1;
    }
    // Looks at the stack before pushing, while it still describes the parent of the container
    // being opened.
    bool open(bool object) {
        if (stack_.empty()) is_object[0] = object;
        if (stack_.size() == 1 && stack_[0]) {
            if (top_key_ == "wifiGetStatus") is_object[1] = object;
            if (top_key_ == "wifi_get_status") is_object[2] = object;
        }
        stack_.push_back(object);
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }
    bool number(double v) {
        int slot = slot_of_container();
        if (slot < 0) return true;
        // A name that occurs twice in one payload keeps its last number.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (key_ == names[i]) figures[static_cast<std::size_t>(slot)][i] = v;
        return true;
    }

    std::vector<bool> stack_;  // true: object, false: array
    std::string top_key_, key_;
};

}  // namespace

std::optional<RouterMetricsRow> read_router_metrics(std::string_view answer_text, std::int64_t timestamp) {
    MetricsReader reader;
    if (answer_text.empty() || !json::sax_parse(answer_text, &reader)) return std::nullopt;
    const auto& f = reader.payload();
    // Prefers the camelCase spelling and falls back to snake_case when the first gave no number:
    // either(4) looks at index 8, "dishPingDropRate", then at 9, "dish_ping_drop_rate".
    auto either = [&](std::size_t i) { return f[2 * i] ? f[2 * i] : f[2 * i + 1]; };
    // A well-formed answer without any of the names still gives a row, with only its timestamp
    // filled in.
    RouterMetricsRow r;
    r.timestamp = timestamp;
    r.dish_latency = either(0);
    r.pop_latency = either(1);
    r.pop_ipv6_latency = either(2);
    r.internet_latency = either(3);
    r.dish_drop = either(4);
    r.pop_drop = either(5);
    r.pop_ipv6_drop = either(6);
    r.internet_drop = either(7);
    return r;
}

const std::vector<device::JsonPick>& router_metrics_picks() {
    static const std::vector<device::JsonPick> picks = [] {
        std::vector<device::JsonPick> payload;
        for (auto name : MetricsReader::names) payload.push_back({name, {}});
        // The same names are picked in the three places MetricsReader looks: under either wrapper
        // and at the top level.
        std::vector<device::JsonPick> out = {{"wifiGetStatus", payload}, {"wifi_get_status", payload}};
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }();
    return picks;
}

std::optional<RouterMetricsRow> read_router_answer_metrics(const device::DeviceAnswer& answer, std::int64_t timestamp) {
    // If picking gives nothing, control falls through to the whole text.
    if (answer.reads_back && answer.message)
        if (auto picked = device::proto_to_json_picked(*answer.message, router_metrics_picks()))
            return read_router_metrics(*picked, timestamp);
    return read_router_metrics(answer.text, timestamp);
}

namespace {

// Takes the id as a number or as a decimal string, the form protobuf's JSON uses for 64-bit
// integers. What does not fit a signed 64-bit value gives no id instead of a wrong one.
std::optional<std::int64_t> read_test_id(const json& v) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            // Must come before the cast, which would turn larger values negative.
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        return v.get<std::int64_t>();
    }
    if (v.is_string()) {
        std::string_view s = v.get_ref<const std::string&>();
        // from_chars accepts a minus sign but no plus, so "+42" is cut to "42" first. A lone sign
        // or a text such as "12a" gives no id.
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        if (s.empty() || (s.front() == '-' && s.size() == 1)) return std::nullopt;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (!(s[i] >= '0' && s[i] <= '9') && !(i == 0 && s[i] == '-')) return std::nullopt;
        std::int64_t out = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // After the digit check this mainly catches range: 9223372036854775808 is one too large
        // and gives no id.
        if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// `status` must be an object, which read_speed_test_status checks beforehand. A missing side or
// list gives an empty result, and elements that are not numbers are skipped.
std::vector<double> throughputs(const json& status, const char* side) {
    std::vector<double> out;
    auto it = status.find(side);
    if (it == status.end()) return out;
    const json* arr = member_either(*it, "throughputsMbps", "throughputs_mbps");
    if (!arr || !arr->is_array()) return out;
    for (const auto& e : *arr)
        if (e.is_number()) out.push_back(e.get<double>());
    return out;
}

struct Figures {
    std::optional<double> avg, peak;
};

// Average and peak of one direction: {10, 30, 20} gives 20 and 30. An empty list gives neither,
// which also avoids dividing by zero.
Figures figures(const std::vector<double>& v) {
    if (v.empty()) return {};
    double sum = 0;
    std::optional<double> peak;
    for (double x : v) {
        sum += x;
        // NaN is kept out of the peak, because once stored there no later value would compare
        // greater. It still goes into the sum, and finite_or_null then sends the average as null.
        if (!std::isnan(x) && (!peak || x > *peak)) peak = x;
    }
    return {sum / static_cast<double>(v.size()), peak};
}

std::string id_text(const std::optional<std::int64_t>& id) {
    return id ? "Some(" + std::to_string(*id) + ")" : std::string("None");
}

// For log lines only. A missing value prints as 0.0, and so does one too long for the buffer.
std::string one_decimal(const std::optional<double>& v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v.value_or(0.0), std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, p) : std::string("0.0");
}

json finite_or_null(const std::optional<double>& v) {
    if (!v || !std::isfinite(*v)) return nullptr;
    return *v;
}

}  // namespace

SpeedTestStatus read_speed_test_status(const json& answer) {
    const json& payload = payload_of(answer, "getSpeedtestStatus", "get_speedtest_status");
    // The figures are read from a "status" member when there is one, else from the payload
    // directly.
    const json* status = &payload;
    if (payload.is_object())
        if (auto it = payload.find("status"); it != payload.end()) status = &*it;
    SpeedTestStatus s;
    // The defaults mean not running, no id and no throughputs, so the caller sees an idle router.
    if (!status->is_object()) return s;
    if (auto it = status->find("running"); it != status->end()) s.running = it->is_boolean() && it->get<bool>();
    if (auto it = status->find("id"); it != status->end()) s.id = read_test_id(*it);
    s.down = throughputs(*status, "down");
    s.up = throughputs(*status, "up");
    if (auto d = status->find("down"); d != status->end() && d->is_object())
        if (auto e = d->find("err"); e != d->end() && e->is_string()) s.error = e->get<std::string>();
    return s;
}

asio::awaitable<RouterAnswer> router_poll(CollectorLoopState& ls) {
    // An absent router is handled like one in back-off: at most one request per 30 s. The first
    // request goes out at once, as there is no earlier one to wait for.
    if (collector_state().router_absent.load()) ls.router_probe = true;
    if (ls.router_probe && ls.router_last_request &&
        elapsed_s(*ls.router_last_request, ls.tick_now) < 30)
        co_return RouterAnswer{};
    // Set before the outcome is known, so failed requests count towards the 30 s as well. With a
    // request at second 10, a tick at 39.9 still skips and one at 40 asks again.
    ls.router_last_request = ls.tick_now;
    RouterAnswer a;
    a.requested = true;
    a.result = co_await router_request_timeout_decoded("get_status", device::AnswerText::always);
    co_return a;
}

void process_router_answer(CollectorLoopState& ls, const RouterAnswer& answer) {
    // A skipped poll is neither a success nor a failure, so it must not touch the counters.
    if (!answer.requested) return;
    if (!answer.result) {
        // Each unit of grace swallows one failure uncounted. Starting from a grace of 3 and no
        // failures, the fourth and fifth failures in a row are counted, and the fifth starts the
        // back-off.
        if (ls.router_grace > 0) {
            --ls.router_grace;
            return;
        }
        // Stays at the maximum instead of wrapping round to 0.
        if (ls.router_failures < UINT32_MAX) ++ls.router_failures;
        if (ls.router_failures >= 2 && !ls.router_probe) {
            ls.router_probe = true;
            std::cerr << "[Collector] Router unreachable 2x \u2014 entering back-off (probe every 30s)"
                      << std::endl;
        }
        return;
    }
    if (ls.terminal_changed_at) {
        // Whole tenths of a second, cut off and not rounded: 3,470 ms becomes 34 and prints as
        // 3.4.
        auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(
                          collector_clock().steady_now() - *ls.terminal_changed_at)
                          .count() /
                      100;
        std::cerr << "[Collector] Router answered " << tenths / 10 << "." << tenths % 10
                  << "s after terminal change" << std::endl;
        // Cleared so that the delay is logged once per change.
        ls.terminal_changed_at.reset();
    }
    // One answer is enough to end the back-off; it also drops any grace that was left.
    ls.router_failures = 0;
    ls.router_grace = 0;
    if (ls.router_probe) {
        ls.router_probe = false;
        std::cerr << "[Collector] Router reachable \u2014 resuming per-tick router polling" << std::endl;
    }
    const std::string& text = answer.result->text;
    // Sent on for each answer, even when no figures can be read from it.
    emit_to_main("collector:router", text);
    std::int64_t now = now_ms();
    if (auto metrics = read_router_answer_metrics(*answer.result, now))
        ls.router_metrics_buffer.push(std::move(*metrics));
    // Figures are buffered for each readable answer, but the full text at most once in 60 s.
    if (elapsed_s(ls.router_snapshot_at, ls.tick_now) >= 60) {
        ls.router_snapshot_at = ls.tick_now;
        ls.router_snapshot_buffer.push(RouterSnapshotRow{now, text});
    }
}

asio::awaitable<void> speed_test_watch(CollectorLoopState& ls) {
    ls.speed_test_at = ls.tick_now;
    auto answer = co_await router_request_timeout("get_speedtest_status");
    // Without a readable answer the tracker stays as it is, so one failed look does not end a
    // running test.
    if (!answer) co_return;
    json j = base::parse_json(*answer);
    if (j.is_discarded()) co_return;
    SpeedTestStatus s = read_speed_test_status(j);
    auto& st = collector_state();
    // Filled inside the write below and emitted after it, so that sending does not happen while
    // the tracker is being changed.
    std::optional<std::string> event;
    // Comparing and updating happen in one write. A test that was running and still is matches no
    // branch and changes nothing.
    st.speed_test.write([&](SpeedTestTracker& t) {
        std::int64_t now = now_ms();
        if (s.running && !t.in_progress) {
            t.in_progress = true;
            t.test_id = s.id;
            // The time the test was first seen here, so the duration worked out later runs from
            // look to look and can differ from the router's own.
            t.started_at = now;
            std::cerr << "[Collector] Speed test started (id=" << id_text(s.id) << ")" << std::endl;
        } else if (!s.running && t.in_progress) {
            t.in_progress = false;
            std::string device = st.device_id.get();
            auto session = st.session_id.get();
            bool clean = s.error.empty() || s.error == "SPEEDTEST_ERROR_NONE";
            // A test that ended with an error or without download figures is not stored, but the
            // tracker still moves on below.
            if (!device.empty() && !s.down.empty() && clean) {
                Figures down = figures(s.down), up = figures(s.up);
                if (store::Database* db = store::peek_database()) {
                    std::optional<std::int64_t> duration;
                    if (t.started_at) duration = now - *t.started_at;
                    auto r = store::insert_speed_test_result(
                        *db, device, session, now, s.id, down.avg, down.peak, up.avg, up.peak,
                        static_cast<std::int64_t>(s.down.size()), static_cast<std::int64_t>(s.up.size()),
                        duration);
                    // The store can fail, add a row, or report that it added none, which is logged
                    // as a duplicate id. Only an added row leads to an event.
                    if (!r) {
                        std::cerr << "[Collector] Speed test write failed: " << r.error() << std::endl;
                    } else if (*r) {
                        std::cerr << "[Collector] Speed test captured: \u2193" << one_decimal(down.avg)
                                  << "/" << one_decimal(down.peak) << " \u2191" << one_decimal(up.avg)
                                  << "/" << one_decimal(up.peak) << " Mbps" << std::endl;
                        json payload = json::object();
                        payload["download"] = finite_or_null(down.avg);
                        payload["sessionId"] = session ? json(*session) : json(nullptr);
                        payload["source"] = "manual";
                        payload["startTimestamp"] = t.started_at ? json(*t.started_at) : json(nullptr);
                        payload["timestamp"] = now;
                        payload["upload"] = finite_or_null(up.avg);
                        event = payload.dump(-1, ' ', false, json::error_handler_t::replace);
                    } else {
                        std::cerr << "[Collector] Speed test skipped (duplicate id=" << id_text(s.id) << ")"
                                  << std::endl;
                    }
                }
            }
            // Set whether or not a row was stored; otherwise the idle branch would take the same
            // id for an unseen test at the next look.
            t.last_captured_id = s.id;
            t.started_at.reset();
        } else if (!s.running && !t.in_progress) {
            // Catches a finished test that was not seen running, for example one that began and
            // ended between two looks. Its start is unknown, so it is stored without session or
            // duration, and no event is sent.
            if (s.id && (!t.last_captured_id || *s.id != *t.last_captured_id) && !s.down.empty()) {
                std::string device = st.device_id.get();
                store::Database* db = store::peek_database();
                if (!device.empty() && db) {
                    Figures down = figures(s.down), up = figures(s.up);
                    (void)store::insert_speed_test_result(
                        *db, device, std::nullopt, now, s.id, down.avg, down.peak, up.avg, up.peak,
                        static_cast<std::int64_t>(s.down.size()), static_cast<std::int64_t>(s.up.size()),
                        std::nullopt);
                }
                t.last_captured_id = s.id;
            }
        }
    });
    if (event) emit_to_main("collector:speed-test", *event);
}

}  // namespace collector
