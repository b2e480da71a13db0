#pragma once
// The application object of the framework: GTK and the web context, the main loop, exit.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace platform {

// Answers the plain bytes of the asset at `path` ("/index.html"), nullopt when unknown.
using AssetProvider = std::function<std::optional<std::string>(std::string_view path)>;

struct AppOptions {
    std::string product_name;     // shown to automation clients and the desktop
    std::string version;          // "major.minor.patch"
    std::string invoke_key;       // the per-launch key every command call must carry
    AssetProvider assets;         // serves quilm://localhost/
    std::filesystem::path data_dir;  // persistent website data (localStorage) lives below it
    bool automation = false;      // allow WebDriver to drive the windows
    // Where the page extension for big answers is looked for; unset: page_extensions_dir().
    std::optional<std::filesystem::path> page_extensions_dir;
    // The default window icon: RGBA, 8 bits per channel, row-major; empty for none.
    std::string icon_rgba;
    int icon_width = 0;
    int icon_height = 0;
};

// Forces the X11 backend, initialises GTK and creates the web context with the asset
// scheme. Main thread, once per process. Fails when no display can be opened.
Result<void> init_app(AppOptions options);

// Runs the main loop. `setup` runs once on the main thread when the loop is ready; if it
// fails, "Failed to setup app: ..." goes to standard error and the process aborts. Answers
// the exit code once exit_app() ended the loop or the last window went away.
int run_main_loop(std::function<Result<void>()> setup);

// Ends the main loop with `code`. Any thread.
void exit_app(int code);

// The options given to init_app (the product name and version for other modules).
const AppOptions& app_options();

// Opens `uri` with the desktop's default handler.
Result<void> open_with_desktop(std::string_view uri);

// Plugins are named entries with their settings, kept in registration order.
struct PluginEntry {
    std::string name;
    std::string settings_json;
};
void register_plugin(std::string name, std::string settings_json = "{}");
std::vector<PluginEntry> registered_plugins();

}  // namespace platform

namespace platform {

// The program's command-line arguments after the program name, as the process got them.
std::vector<std::string> launch_args();

}  // namespace platform
