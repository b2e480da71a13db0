/*
 * Sends ping requests through the router endpoint and reads a latency from each JSON answer,
 * singly or as a spaced series. Nothing outside holds a series: the callback of its pending
 * request or timer keeps it alive, and each answer either arms the timer for the next ping or
 * hands over the result. Since only one step is pending at a time, its state moves between threads
 * without a lock. The blocking calls wait on a promise set by the asynchronous ones.
 */
#include "device/router_ping.hpp"

#include "base/json_text.hpp"
#include "device/background.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <asio.hpp>
#include <nlohmann/json.hpp>

namespace device {

namespace {

constexpr auto gap_between_pings = std::chrono::milliseconds(400);

class PingSeries : public std::enable_shared_from_this<PingSeries> {
public:
    // A count of 0 becomes 1 and a count of 25 becomes 10, so the series has at least one ping to
    // end on.
    PingSeries(std::string address, std::uint32_t count, std::function<void(RouterPingResult)> done)
        : address_(std::move(address)),
          total_(count == 0 ? 1 : std::min<std::uint32_t>(count, 10)),
          done_(std::move(done)),
          timer_(device_timer_context()) {}

    // seq_ goes up before the request is made because the callback can run before ping_host_async
    // returns, and on_answer must then already see 1 for the first ping.
    void send_next() {
        ++seq_;
        ping_host_async(address_, [self = shared_from_this()](DeviceOutcome outcome) { self->on_answer(outcome); });
    }

private:
    // Only a failed first ping means unreachable; a later failure becomes a sample without a
    // latency. Three pings giving 12.5, a failure and 13 yield 12.5, null and 13, with reachable
    // still true.
    void on_answer(const DeviceOutcome& outcome) {
        if (!outcome && seq_ == 1) {
            result_.reachable = false;
            result_.samples.clear();
            finish();
            return;
        }
        result_.reachable = true;
        result_.samples.push_back({seq_, outcome ? ping_answer_latency(*outcome) : std::nullopt});
        if (seq_ >= total_) {
            finish();
            return;
        }
        // The gap counts from the answer, not from the sending: after a ping that took 50 ms, the
        // next leaves about 450 ms after that one did.
        timer_.expires_after(gap_between_pings);
        timer_.async_wait([self = shared_from_this()](const asio::error_code&) { self->send_next(); });
    }

    // Must run once per series, as it moves out both the callback and the result.
    void finish() {
        auto done = std::move(done_);
        done(std::move(result_));
    }

    std::string address_;
    std::uint32_t total_;
    std::uint32_t seq_ = 0;
    RouterPingResult result_;
    std::function<void(RouterPingResult)> done_;
    asio::steady_timer timer_;
};

}  // namespace

std::string router_ping_result_json(const RouterPingResult& result) {
    nlohmann::ordered_json samples = nlohmann::ordered_json::array();
    for (const auto& s : result.samples) {
        nlohmann::ordered_json sample;
        sample["seq"] = s.seq;
        sample["latencyMs"] = s.latency_ms ? nlohmann::ordered_json(*s.latency_ms) : nlohmann::ordered_json(nullptr);
        samples.push_back(std::move(sample));
    }
    nlohmann::ordered_json out;
    out["reachable"] = result.reachable;
    out["samples"] = std::move(samples);
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The camel-case key wins when both spellings are present, even if its value has the wrong type. A
// latencyMs of 12.5 is returned, while the string "12.5" gives no value.
std::optional<double> ping_answer_latency(std::string_view answer_json) {
    auto json = base::parse_json(answer_json);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto member = [](const nlohmann::json& object, const char* key, const char* other) -> const nlohmann::json* {
        if (!object.is_object()) return nullptr;
        if (auto it = object.find(key); it != object.end()) return &*it;
        if (auto it = object.find(other); it != object.end()) return &*it;
        return nullptr;
    };
    const auto* ping = member(json, "pingHost", "ping_host");
    if (ping == nullptr || !ping->is_object()) return std::nullopt;
    auto result = ping->find("result");
    if (result == ping->end()) return std::nullopt;
    const auto* latency = member(*result, "latencyMs", "latency_ms");
    if (latency == nullptr || !latency->is_number()) return std::nullopt;
    return latency->get<double>();
}

// When the request cannot be built, done runs on the caller's thread before this returns.
void ping_host_async(const std::string& address, std::function<void(DeviceOutcome)> done) {
    const DeviceSchema& schema = force_descriptor_pool(router_endpoint);
    auto request = build_ping_host_request(schema, address);
    if (!request) {
        done(std::unexpected(std::move(request.error())));
        return;
    }
    device_grpc_call_async(router_endpoint, **request, std::move(done));
}

DeviceOutcome ping_host(const std::string& address) {
    std::promise<DeviceOutcome> promise;
    auto future = promise.get_future();
    ping_host_async(address, [&promise](DeviceOutcome outcome) { promise.set_value(std::move(outcome)); });
    return future.get();
}

void router_ping_multi_async(std::string address, std::uint32_t count, std::function<void(RouterPingResult)> done) {
    std::make_shared<PingSeries>(std::move(address), count, std::move(done))->send_next();
}

RouterPingResult router_ping_multi(std::string address, std::uint32_t count) {
    std::promise<RouterPingResult> promise;
    auto future = promise.get_future();
    router_ping_multi_async(std::move(address), count,
                            [&promise](RouterPingResult result) { promise.set_value(std::move(result)); });
    return future.get();
}

}  // namespace device
