#pragma once
// The application's configuration: names, the windows created at start, plugin settings,
// the embedded interface and the default window icon. Fixed at build time.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app.hpp"
#include "platform/windows.hpp"

namespace shell {

inline constexpr const char* kProductName = "Quilm Telemetry Pro";

struct PackageInfo {
    std::string name;
    std::string version;
    std::string description;
    std::string authors;
};

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::string rgba;  // 8 bits per channel, row-major
};

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<platform::WindowConfig> windows;   // created at start
    std::vector<std::string> packaging_icons;      // icon files named for installable packages
    bool global_script_interface = true;           // window.__QUILM__ on every page
    nlohmann::ordered_json plugins;                // plugin name → its settings
    PackageInfo package;
    WindowIcon default_icon;
    platform::AssetProvider assets;                // the embedded interface
};

// Builds the whole record; reads no file.
AppContext build_app_context();

// True when both the update manifest address and the public key were set at build time.
bool updater_configured();

}  // namespace shell
