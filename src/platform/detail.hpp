#pragma once
// Pieces the framework's own modules share; not for the rest of the program.
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace platform::detail {

WebKitWebContext* web_context();
// The web view of the window `label`, or nullptr. Main thread.
WebKitWebView* find_view(std::string_view label);

// Adds the command-bridge script and message handler to a window's content manager.
void install_bridge(WebKitUserContentManager* manager, std::string_view label);
void set_invoke_key(std::string key);
// Whether big answers go through the page extension (it was found and WebKit loads it).
void set_big_answers_by_extension(bool on);

// Serves the embedded assets under quilm://localhost/.
void register_asset_scheme(WebKitWebContext* context);

// Page downloads go to the user's Downloads directory.
void install_download_handler(WebKitWebContext* context);

inline constexpr std::string_view app_origin = "quilm://localhost";

// True for quilm://localhost and anything below it.
bool is_app_uri(std::string_view uri);

}  // namespace platform::detail
