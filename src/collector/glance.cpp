/*
 * Keeps the recent points in a ring and hands out the glance state shared by the whole process.
 * Live points enter at the back, older ones at the front, and a full ring gives up the point at
 * the other end. PointRing has no lock of its own, so calls go through the lock of the points
 * field.
 */
#include "collector/glance.hpp"

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/no_destructor.hpp"

namespace collector {

PointRing::PointRing() { slots_.resize(capacity); }

// Example for a full ring with head_ 0: the head moves to 1, the count drops to 299, and the new
// point lands in slot (1 + 299) % 300 = 0, where the oldest was.
void PointRing::push_back(const GlancePoint& p) {
    if (count_ == capacity) {
        head_ = (head_ + 1) % capacity;
        --count_;
    }
    slots_[(head_ + count_) % capacity] = p;
    ++count_;
}

void PointRing::push_front(const GlancePoint& p) {
    if (count_ == capacity) --count_;  // the newest goes
    // Adding capacity first keeps the unsigned index from wrapping below zero: head_ 0 gives 299.
    // In a full ring that is the slot of the newest point just given up.
    head_ = (head_ + capacity - 1) % capacity;
    slots_[head_] = p;
    ++count_;
}

const GlancePoint& PointRing::at(std::size_t i) const {
    if (i >= count_) throw std::out_of_range("glance ring index");
    return slots_[(head_ + i) % capacity];
}

std::vector<GlancePoint> PointRing::to_vector() const {
    std::vector<GlancePoint> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) out.push_back(at(i));
    return out;
}

GlanceState& glance_state() {
    // Never destroyed: detached threads may still touch it while the process exits.
    static base::NoDestructor<GlanceState> state;
    return *state;
}

// An empty stored text counts as missing. The result is a copy, so it stays valid after the lock
// is released.
std::string glance_string(const std::string& key, std::string_view fallback) {
    return glance_state().strings.read([&](const std::map<std::string, std::string>& strings) {
        auto it = strings.find(key);
        return it != strings.end() && !it->second.empty() ? it->second : std::string(fallback);
    });
}

void push_glance_point(const GlancePoint& p) {
    glance_state().points.write([&](PointRing& ring) { ring.push_back(p); });
}

void prepend_glance_point(const GlancePoint& p) {
    glance_state().points.write([&](PointRing& ring) { ring.push_front(p); });
}

std::int64_t oldest_glance_point_time() {
    return glance_state().points.write([](PointRing& ring) {
        // The largest value lets a "time < oldest" test pass for an empty ring.
        return ring.size() == 0 ? std::numeric_limits<std::int64_t>::max() : ring.at(0).t;
    });
}

namespace {
std::mutex actions_mutex;
GlanceActions installed_actions;  // guarded by actions_mutex
}  // namespace

void set_glance_actions(GlanceActions actions) {
    std::lock_guard lock(actions_mutex);
    installed_actions = std::move(actions);
}

// Returns a copy, so callers can run the actions without holding actions_mutex.
GlanceActions glance_actions() {
    std::lock_guard lock(actions_mutex);
    return installed_actions;
}

void write_glance_point_json(const GlancePoint& p, std::string& out) {
    auto figure = [](const std::optional<double>& v) -> nlohmann::ordered_json {
        if (!v || !std::isfinite(*v)) return nullptr;
        return *v;
    };
    nlohmann::ordered_json j;
    j["t"] = p.t;
    j["online"] = p.online;
    j["download"] = figure(p.download);
    j["upload"] = figure(p.upload);
    j["latency"] = figure(p.latency);
    j["dropRate"] = figure(p.drop_rate);
    j["obstruction"] = figure(p.obstruction);
    j["power"] = figure(p.power);
    out += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace collector
