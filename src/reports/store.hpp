#pragma once
// The store of saved reports: PDF files named by their id beside the index reports.json, in
// the directory "reports" of the application data directory.
#include <filesystem>
#include <string>

#include "base/result.hpp"
#include "reports/pdf_report.hpp"

namespace reports {

// The reports directory, resolved once per process (not created).
Result<std::filesystem::path> reports_dir();

// Creates the directory and a fresh index when they are missing.
Result<void> ensure_reports_dir(const std::filesystem::path& dir);

// Each operation works on the given reports directory; the commands pass reports_dir().
Result<void> save_report(const std::filesystem::path& dir, const std::string& id, const std::string& data,
                         const std::string& metadata);
// The compact JSON text of the index's "reports" value ("[]" without one).
Result<std::string> list_reports(const std::filesystem::path& dir);
Result<void> delete_report(const std::filesystem::path& dir, const std::string& id);
Result<void> open_report(const std::filesystem::path& dir, const std::string& id,
                         const FileOpener& opener = open_with_default_handler);
// Copies the report to `downloads` as <sessionName stem>-report-<local time>.pdf and answers
// the file name; a second export in the same second gets its own name.
Result<std::string> export_report_to_downloads(const std::filesystem::path& downloads, const std::filesystem::path& dir,
                                               const std::string& id);

}  // namespace reports
