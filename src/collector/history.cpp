/*
 * Unrolls the dish's parallel ring arrays into samples in time order. The downlink series sets the
 * length; without it there are no samples.
 */
#include "collector/history.hpp"

#include "collector/json_read.hpp"

namespace collector {

namespace {

// The first key present decides; it counts only when it holds an array.
std::vector<double> series(const nlohmann::json& body, std::string_view a, std::string_view b) {
    const nlohmann::json* v = member_either(body, a, b);
    if (!v || !v->is_array()) return {};
    return json_array_to_doubles(*v);
}

}  // namespace

std::vector<TelemetrySample> parse_dish_history(const nlohmann::json& answer, std::int64_t now_ms) {
    const nlohmann::json* body = member_either(answer, "dishGetHistory", "dish_get_history");
    if (!body) return {};
    auto down = series(*body, "downlinkThroughputBps", "downlink_throughput_bps");
    auto up = series(*body, "uplinkThroughputBps", "uplink_throughput_bps");
    auto latency = series(*body, "popPingLatencyMs", "pop_ping_latency_ms");
    auto drop = series(*body, "popPingDropRate", "pop_ping_drop_rate");
    auto power = series(*body, "powerIn", "power_in");
    const std::size_t n = down.size();
    if (n == 0) return {};
    // Without a readable counter the offset is n % n = 0, and the arrays are read as they stand.
    std::uint64_t w = n;
    if (body->is_object()) {
        auto it = body->find("current");
        if (it != body->end())
            if (auto c = read_unsigned_loose(*it)) w = *c;
    }
    std::vector<TelemetrySample> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Slot w % n holds the oldest value. With n = 4 and current = 6 the slots are read 2, 3,
        // 0, 1, stamped from now_ms - 3000 to now_ms. Taking w % n first keeps the sum from
        // overflowing for a huge counter.
        std::size_t p = static_cast<std::size_t>((w % n + i) % n);
        TelemetrySample s;
        s.timestamp = now_ms - static_cast<std::int64_t>(n - 1 - i) * 1000;
        s.download = down[p] / 1'000'000.0;
        // A series of another length can't be matched slot by slot, so its figure stays unset.
        if (up.size() == n) s.upload = up[p] / 1'000'000.0;
        if (latency.size() == n) s.latency = latency[p];
        if (drop.size() == n) s.drop_rate = drop[p] * 100.0;
        if (power.size() == n) s.power = power[p];
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace collector
