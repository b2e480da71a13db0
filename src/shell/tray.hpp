#pragma once
// The tray icon and its menu ("Open", "Quit").
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace shell {

// Main thread. Creates the tray icon "main" with the image at `icon_path` and its menu.
Result<void> build_tray(const std::filesystem::path& icon_path);

// Main thread. "show" shows, restores and focuses window "main"; "quit" quits; others do nothing.
void on_tray_menu_event(const std::string& id);

// Asks a running collector to write out its buffers, waits for it (at most about 2 s) and
// then ends the program with exit code 0. Returns at once.
void quit_app();

}  // namespace shell
