#pragma once
// The PDF report: pictures decoded, the layout typeset, the file written to Downloads and opened.
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.hpp"
#include "reports/payload.hpp"

namespace reports {

// Opens a file with the desktop's default handler; the failure is the handler's error text.
using FileOpener = std::function<Result<void>(const std::filesystem::path&)>;

// Through GIO's default-handler lookup (never a shell line).
Result<void> open_with_default_handler(const std::filesystem::path& path);

// Steps of the report command after argument decoding: answers the file name written in
// `downloads` (created when missing), or one failure sentence; nothing is written on failure.
// A report that was written but could not be opened still answers its name (the failure goes
// to standard error): the file exists, and a retry would only make a duplicate.
Result<std::string> render_pdf_report(const std::filesystem::path& downloads, ReportPayload payload,
                                      const ReportImages& images, const std::string& session_name,
                                      const FileOpener& opener = open_with_default_handler);

}  // namespace reports
