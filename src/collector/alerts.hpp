#pragma once
// Connectivity, obstruction, latency and slow-download alerts shown as desktop notifications.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_handle.hpp"
#include "base/result.hpp"

namespace collector {

struct NotifyStrings {
    std::string title;
    std::string body;
};

struct NotifyConfig {
    bool enabled = false;
    bool only_when_inactive = false;
    bool window_active = false;
    bool connectivity_offline = false;
    bool connectivity_online = false;
    bool obstruction_high = false;
    bool latency_high = false;
    bool download_slow = false;
    double obstruction_percent = 0;
    std::uint64_t obstruction_sustain_seconds = 0;
    double latency_ms = 0;
    std::uint64_t latency_sustain_seconds = 0;
    // Download alerts fire while the throughput stays below the threshold.
    double download_mbps = 0;
    std::uint64_t download_sustain_seconds = 0;
    std::uint64_t obstruction_cooldown_minutes = 0;
    std::uint64_t latency_cooldown_minutes = 0;
    std::uint64_t download_cooldown_minutes = 0;
    std::uint64_t online_confirm_seconds = 0;
    NotifyStrings offline_text;
    NotifyStrings online_text;
    NotifyStrings obstruction_text;
    NotifyStrings latency_text;
    NotifyStrings download_text;
};

struct AlertInput {
    double obstruction = 0;
    double latency = 0;
    bool online = false;
    // Mbps; none when the sample measured no throughput (never counts as slow).
    std::optional<double> download;
};

enum class ConnectivityState { Initial, Online, Offline, ConfirmingOnline };

struct AlertState {
    ConnectivityState connectivity = ConnectivityState::Initial;
    std::int64_t online_confirm_at = 0;
    std::optional<std::int64_t> obstruction_since;
    bool obstruction_notified = false;
    std::optional<std::int64_t> obstruction_last_sent;
    std::optional<std::int64_t> latency_since;
    bool latency_notified = false;
    std::optional<std::int64_t> latency_last_sent;
    std::optional<std::int64_t> download_since;
    bool download_notified = false;
    std::optional<std::int64_t> download_last_sent;
};

Result<NotifyConfig> parse_notify_config(std::string_view text);
// Body of set_collector_notifications.
Result<void> set_collector_notifications(std::string_view config_json);

NotifyConfig notify_config_copy();
AlertState alert_state_copy();

NotifyStrings fill_alert_template(const NotifyStrings& s, const std::string& value);
void evaluate_alerts(const base::AppHandle& handle, const AlertInput& input);
void reset_threshold_alerts();
// Back to the state of a fresh process (tests run several scenarios in one process).
void reset_alerts_for_test();

// Shows a desktop notification through the session's notification service; a missing
// service is not an error.
void show_desktop_notification(const std::string& title, const std::string& body);

}  // namespace collector
