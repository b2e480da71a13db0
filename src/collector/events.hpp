#pragma once
// The one gate for "collector:" events to the main window.
#include <string>
#include <string_view>

namespace collector {

// The text as a JSON string value, written exactly as the JSON library writes it.
std::string json_string_literal(std::string_view text);

// Sends the event to the window "main" while interface events are on and a handle is known.
// The payload text travels as a JSON string value that the page parses itself.
void emit_to_main(std::string_view event, const std::string& payload_text);

}  // namespace collector
