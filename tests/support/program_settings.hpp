#pragma once
// The settings file of a program started for a test or a benchmark.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace testsupport {

// The settings of a program started for a test, written into `data_dir`: `config` (unset: both
// consent questions answered) with the dish and router at `dish` and `router` unless it names
// them, and the ping target cache (unset: one naming only 127.0.0.1; empty: none). Answers the
// settings as written.
nlohmann::json write_program_settings(const std::filesystem::path& data_dir, std::optional<nlohmann::json> config,
                                      const std::string& dish, const std::string& router,
                                      std::optional<std::string> ping_targets_cache = std::nullopt);

}  // namespace testsupport
