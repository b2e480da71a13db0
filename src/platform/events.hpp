#pragma once
// Named events from the backend to the pages.
#include <string>
#include <string_view>

namespace platform {

// Sends `event` with `payload_json` (JSON text) to the window labelled `label`. Callable from
// any thread; events from one sender arrive in order; dropped silently when the window is absent.
void emit_to(std::string_view label, std::string_view event, std::string payload_json);

}  // namespace platform
