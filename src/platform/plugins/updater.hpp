#pragma once
// Updater plugin: the update manifest check, the download with progress events, the minisign
// check against the configured public key, and the install that follows only a good signature.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace platform::plugins {

struct UpdaterConfig {
    std::string endpoint;         // the update manifest address
    std::string pubkey;           // Base64 minisign public key
    std::string current_version;  // the running program's version
};

// The build settings, unless replaced. The updater is off while either text is empty.
UpdaterConfig updater_config();
void set_updater_config(UpdaterConfig config);

struct Update {
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    std::string url;
    std::string signature;
};

// <0, 0, >0 as `a` is older than, the same as or newer than `b` (semantic versions; a leading
// "v" is ignored; a pre-release is older than its release).
int compare_versions(std::string_view a, std::string_view b);

// Asks the manifest; none when it offers nothing newer than the running version.
Result<std::optional<Update>> check_for_update(const UpdaterConfig& config);

// A progress event: {"event": "Started", "data": {"contentLength": n|null}}, then
// {"event": "Progress", "data": {"chunkLength": n}} per chunk, then {"event": "Finished"}.
using UpdateEvents = std::function<void(const nlohmann::json&)>;

// Downloads the package, checks its signature and installs it over `target`; nothing is
// written there unless the signature verifies.
Result<void> download_and_install(const Update& update, const UpdaterConfig& config,
                                  const std::filesystem::path& target, const UpdateEvents& on_event);

// Where an update goes: the AppImage the program runs from; fails when there is none.
Result<std::filesystem::path> install_target();

}  // namespace platform::plugins
