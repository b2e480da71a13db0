#pragma once
// The glance card's public address lookup and the tray status title.
#include <optional>
#include <string>

namespace shell {

// Looks the public address up and stores it for the card; always clears
// `public_ip_in_flight` when it ends. The caller set the flag and the stamp.
void glance_public_ip_task();
// Runs glance_public_ip_task on the command runtime; the flag is cleared also when the
// task cannot be started or is dropped.
void start_glance_public_ip_task();

// nullopt leaves the text unchanged; an empty inner optional clears it.
using TrayChange = std::optional<std::optional<std::string>>;
// Main thread: applies the changes to the tray icon `main`; dropped when there is none.
void apply_tray_status_text(const TrayChange& title, const TrayChange& tooltip);

}  // namespace shell
