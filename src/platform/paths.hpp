#pragma once
// Where the program keeps its files.
#include <filesystem>
#include <string>

namespace platform {

// $XDG_DATA_HOME (else ~/.local/share) plus the application identifier; created on demand,
// readable by the user only.
std::filesystem::path app_data_dir();
// The user's data directory: $XDG_DATA_HOME when it is an absolute path (a relative one is
// ignored, as the XDG rules say), else ~/.local/share.
std::filesystem::path user_data_dir();
// Makes `dir` and everything below it the user's alone: directories 0700, files 0600.
// Symbolic links are left as they are and not followed.
void make_private(const std::filesystem::path& dir);
// The directory of the extension WebKit loads into the pages' web processes: web-extensions
// beside the executable (the build tree), else the installed directory found from the
// executable's; empty when neither holds it.
std::filesystem::path page_extensions_dir();
// The XDG Downloads directory, else ~/Downloads; created on demand.
std::filesystem::path downloads_dir();
// A path in the Downloads directory for the plain name `file_name` that no file holds yet:
// the name itself, else " (1)", " (2)", ... before its extension.
std::filesystem::path free_download_path(const std::string& file_name);

}  // namespace platform
