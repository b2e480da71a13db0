#pragma once
// The glance card's process-wide state: texts, flags, tray texts and the ring of recent points.
// Every field has its own lock or is an atomic; the collector writes it, the shell reads it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/locked.hpp"

namespace collector {

struct GlancePoint {
    std::int64_t t = 0;
    bool online = false;
    std::optional<double> download;
    std::optional<double> upload;
    std::optional<double> latency;
    std::optional<double> drop_rate;
    std::optional<double> obstruction;
    std::optional<double> power;
};

struct TrayAnchor {
    double x = 0, y = 0, width = 0, height = 0;
};

struct TrayTexts {
    std::optional<std::string> title;
    std::optional<std::string> tooltip;
};

// Fixed-capacity ring of points, oldest first; storage is reserved once.
class PointRing {
public:
    static constexpr std::size_t capacity = 300;
    PointRing();
    std::size_t size() const { return count_; }
    // Appends as the newest; drops the oldest first when full.
    void push_back(const GlancePoint& p);
    // Inserts as the oldest; drops the newest first when full.
    void push_front(const GlancePoint& p);
    const GlancePoint& at(std::size_t i) const;  // 0 = oldest
    std::vector<GlancePoint> to_vector() const;
    void clear() { head_ = 0; count_ = 0; }

private:
    std::vector<GlancePoint> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

using MonoInstant = std::chrono::steady_clock::time_point;

struct GlanceState {
    base::Locked<std::optional<std::string>> state;
    base::Locked<std::optional<std::string>> terminal_name;
    base::Locked<std::optional<std::string>> session_name;
    base::Locked<std::optional<std::string>> public_ip;
    base::Locked<std::optional<TrayAnchor>> tray_anchor;
    base::Locked<PointRing> points;
    base::Locked<TrayTexts> tray_texts;
    base::Locked<TrayTexts> applied_tray_texts;
    base::Locked<std::map<std::string, std::string>> strings;
    base::Locked<std::optional<MonoInstant>> public_ip_checked_at;
    base::Locked<std::optional<MonoInstant>> glance_hidden_at;
    std::atomic<bool> online{false};
    std::atomic<bool> collecting{false};
    std::atomic<bool> tray_title_enabled{true};
    std::atomic<bool> glance_events{false};
    std::atomic<bool> public_ip_in_flight{false};
    std::atomic<bool> came_online{false};
    std::atomic<bool> show_pending{false};
};

// Built on first access from any thread, never destroyed.
GlanceState& glance_state();

// The page's text for `key` in the user's language (the page sends them with the card's), or
// `fallback` until it has.
std::string glance_string(const std::string& key, std::string_view fallback);

void push_glance_point(const GlancePoint& p);
// Inserts a point older than every point held (used when seeding from the dish history).
void prepend_glance_point(const GlancePoint& p);
// The `t` of the oldest point, or the largest 64-bit value when the ring is empty.
std::int64_t oldest_glance_point_time();

// Steps of the card and tray that the shell's window and tray modules provide. Until one is
// installed, the collector skips it (a public-address lookup is then not started at all).
struct GlanceActions {
    // Main thread: sets or clears the tray icon's title.
    std::function<void(const std::optional<std::string>&)> apply_tray_title;
    // Starts the public-address lookup task; it clears `public_ip_in_flight` when it ends.
    std::function<void()> start_public_ip_task;
    // Main thread: destroys the hidden card window after a long idle time.
    std::function<void()> idle_teardown;
};
void set_glance_actions(GlanceActions actions);
GlanceActions glance_actions();

// Appends the point as one compact JSON object; absent and non-finite figures are null.
void write_glance_point_json(const GlancePoint& p, std::string& out);

}  // namespace collector
