#include "shell/app_context.hpp"

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/assets.hpp"
#include "platform/paths.hpp"

namespace shell {

namespace {

constexpr std::string_view kUpdaterEndpoint = QUILM_UPDATER_ENDPOINT;
constexpr std::string_view kUpdaterPubkey = QUILM_UPDATER_PUBKEY;

// The page's own backgrounds (--color-bg-void of ui/css/theme.css).
constexpr const char* kDarkBackground = "#05080c";
constexpr const char* kLightBackground = "#f8fafc";

// The theme the user chose, so that the window opens in it: dark unless the settings say
// otherwise, nullopt to follow the desktop.
std::optional<platform::Theme> stored_theme() {
    std::ifstream in(platform::app_data_dir() / "config.json");
    if (!in) return platform::Theme::dark;
    auto config = nlohmann::json::parse(in, nullptr, false);
    const nlohmann::json* theme = nullptr;
    if (config.is_object() && config.contains("appearance") && config["appearance"].is_object() &&
        config["appearance"].contains("theme"))
        theme = &config["appearance"]["theme"];
    const std::string name = theme && theme->is_string() ? theme->get<std::string>() : "dark";
    if (name == "light") return platform::Theme::light;
    if (name == "system") return std::nullopt;
    return platform::Theme::dark;
}

}  // namespace

bool updater_configured() { return !kUpdaterEndpoint.empty() && !kUpdaterPubkey.empty(); }

AppContext build_app_context() {
    AppContext ctx;
    ctx.product_name = kProductName;
    ctx.version = QUILM_VERSION;
    ctx.identifier = QUILM_APP_IDENTIFIER;

    platform::WindowConfig main;
    main.label = "main";
    main.page = "index.html";
    main.title = ctx.product_name;
    main.width = 1600;
    main.height = 1100;
    main.min_width = 900;
    main.min_height = 600;
    main.visible = false;  // setup sizes and shows it, unless started with --hidden
    main.theme = stored_theme();
    main.dark_background = kDarkBackground;
    main.light_background = kLightBackground;
    ctx.windows.push_back(main);

    ctx.packaging_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};

    // Without both build settings the updater stays off and has no entry.
    ctx.plugins = nlohmann::ordered_json::object();
    if (updater_configured()) {
        ctx.plugins["updater"] = {{"endpoints", {std::string(kUpdaterEndpoint)}},
                                  {"pubkey", std::string(kUpdaterPubkey)}};
    }

    ctx.package = {"quilm", QUILM_VERSION, "Quilm \u2014 Satellite Telemetry Desktop Application", QUILM_AUTHORS};

    ctx.assets = [](std::string_view path) { return platform::find_asset(path); };
    if (auto rgba = platform::find_icon("32x32.rgba"); rgba && rgba->size() == 32 * 32 * 4) {
        ctx.default_icon = {32, 32, std::move(*rgba)};
    }
    return ctx;
}

}  // namespace shell
