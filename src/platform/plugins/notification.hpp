#pragma once
// Desktop notifications through the freedesktop notification service on the session bus.
#include <cstdint>
#include <string>

#include "base/result.hpp"

namespace platform::plugins {

// Sends one notification and answers the id the service gave it. Blocks for the round trip
// (up to a few seconds): call it off the main thread.
Result<std::uint32_t> send_notification(const std::string& title, const std::string& body);

// Sends from the command runtime; a failure is one "[Notify] " line on standard error.
void send_notification_later(std::string title, std::string body);

}  // namespace platform::plugins
