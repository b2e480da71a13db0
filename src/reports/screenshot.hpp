#pragma once
// Screen capture of the program's own main window over X11, saved as PNG and put on the
// clipboard.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/windows.hpp"
#include "reports/pdf_report.hpp"

namespace reports {

using RgbaImage = platform::RgbaImage;

// The top-level client windows of every screen, top of the stacking order first; the failure
// is the cause (no X server, no window manager list).
Result<std::vector<std::uint32_t>> list_client_windows();

// The window's current contents as RGBA; the failure is the cause.
Result<RgbaImage> capture_window(std::uint32_t window);

// Writes the image as an 8-bit RGBA PNG; the failure is the encoder's or system's text.
Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image);

// Puts the image on the desktop clipboard (offered as image/png) and asks the clipboard
// manager to keep it. GTK: call on the main thread only. Failures carry the sentences
// "Clipboard access failed: ..." or "Failed to copy to clipboard: ...".
Result<void> copy_image_to_clipboard(const RgbaImage& image);

using ClipboardCopy = std::function<Result<void>(const RgbaImage&)>;
using WindowCapture = std::function<Result<RgbaImage>()>;

// Finds the main window by its X window id among the client windows (a title match could
// capture another application's window), captures it, puts it on the clipboard, saves it as
// quilm-screenshot-<local time>.png in `downloads` (a second capture in the same second gets
// its own name) and opens it. Answers the file name or one failure sentence. The picture is
// `capture`'s when given (the page as the web engine paints it), else the window's X contents.
Result<std::string> capture_screenshot_blocking(std::uint32_t main_window, const std::filesystem::path& downloads,
                                                const ClipboardCopy& clipboard,
                                                const FileOpener& opener = open_with_default_handler,
                                                const WindowCapture& capture = {});

}  // namespace reports
