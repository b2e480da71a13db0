#pragma once
// Where the program keeps its files.
#include <filesystem>

namespace platform {

// $XDG_DATA_HOME (else ~/.local/share) plus the application identifier; created on demand.
std::filesystem::path app_data_dir();
// The user's data directory: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path user_data_dir();
// The XDG Downloads directory, else ~/Downloads; created on demand.
std::filesystem::path downloads_dir();

}  // namespace platform
