#include "shell/glance_public_ip.hpp"

#include <chrono>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "collector/glance.hpp"
#include "nettools/public_ip.hpp"
#include "platform/runtime.hpp"
#include "platform/tray.hpp"
#include "shell/glance_card.hpp"

namespace shell {

namespace {

// Clears the in-flight flag however the task ends, also when it never runs.
struct InFlightRelease {
    ~InFlightRelease() { collector::glance_state().public_ip_in_flight.store(false); }
};

constexpr auto failed_lookup_backdate = std::chrono::seconds(840);

void run_lookup() {
    collector::GlanceState& g = collector::glance_state();
    auto info = nettools::lookup_public_ip();
    if (info) {
        g.public_ip.set(info->ip);
        if (g.glance_events.load()) emit_to_glance("glance:public-ip", info->ip);
    } else {
        std::cerr << "[Glance] Public IP lookup failed: " << base::log_text(info.error()) << '\n';
        g.public_ip_checked_at.set(std::chrono::steady_clock::now() - failed_lookup_backdate);
    }
}

}  // namespace

void glance_public_ip_task() {
    InFlightRelease release;
    run_lookup();
}

void start_glance_public_ip_task() {
    auto release = std::make_shared<InFlightRelease>();
    platform::spawn([release]() mutable {
        run_lookup();
        release.reset();
    });
}

void apply_tray_status_text(const TrayChange& title, const TrayChange& tooltip) {
    // The only tray icon is the one with id `main`; without an indicator there is none.
    if (!platform::tray_available()) return;
    // Panels draw an indicator's label; the title is only read by some (and by screen readers).
    if (title) {
        (void)platform::tray_set_label(title->value_or(""));
        (void)platform::tray_set_title(title->value_or(""));
    }
    // The tray offers no tooltip of its own; a tooltip change has nowhere to go.
    (void)tooltip;
}

}  // namespace shell
