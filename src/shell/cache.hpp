#pragma once
// Files the interface keeps between runs in the application data directory: the cached
// ping-target list and the per-router history buffers. Their content is the interface's.
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace shell {

// The application data directory, resolved once (not created).
Result<std::filesystem::path> cache_dir();
// Its "router-history" subdirectory, resolved once (not created).
Result<std::filesystem::path> router_history_dir();

Result<void> save_ping_targets(const std::string& data);
// The cached text; "" when the file is there but cannot be read (said in the log).
Result<std::string> load_ping_targets();
Result<void> save_router_history(const std::string& router_id, const std::string& data);
// "[]" when nothing was saved for the router.
Result<std::string> load_router_history(const std::string& router_id);

// A file the page offers for download, written into the Downloads directory under `file_name`
// (a plain name; " (n)" is added before the extension rather than overwrite a file). Answers
// the path written.
Result<std::string> save_download(const std::string& file_name, const std::string& contents);
// The same for binary content the page sends as Base64 (a spreadsheet).
Result<std::string> save_download_base64(const std::string& file_name, const std::string& base64);

// Opens the Downloads directory in the desktop's file manager.
Result<void> open_downloads_folder();

}  // namespace shell
