/*
 * Turns a report payload and its optional pictures into a PDF under a name not yet taken, then
 * hands that file to an opener. Decoding and typesetting happen in memory before the disk is
 * touched, so a bad picture or a layout error leaves no file behind. The file is first created to
 * claim its name, then filled, and removed again if filling fails.
 */
#include "reports/pdf_report.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "reports/base64.hpp"
#include "reports/file_names.hpp"
#include "reports/layout/pdf.hpp"
#include "reports/report_input.hpp"

namespace reports {

Result<void> open_with_default_handler(const std::filesystem::path& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    if (!ok) {
        // The message is copied before the error object that owns it is freed.
        std::string text = error ? error->message : "no handler";
        if (error) g_error_free(error);
        return fail(text);
    }
    return {};
}

namespace {

// The file exists already (its name was taken by creating it); it is filled, not created.
Result<void> fill_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Without O_CREAT, a file that vanished in the meantime makes open fail instead of being
    // created anew.
    base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd) return fail(base::os_error_text(errno));
    if (auto written = base::write_all(fd.get(), bytes.data(), bytes.size()); !written) return written;
    // Some file systems report a failed write only at close, so its result counts. release() takes
    // the descriptor out of the guard first, or the destructor would close the same number again.
    if (::close(fd.release()) != 0) return fail(base::os_error_text(errno));
    return {};
}

}  // namespace

Result<std::string> render_pdf_report(const std::filesystem::path& downloads, ReportPayload payload,
                                      const ReportImages& images, const std::string& session_name,
                                      const FileOpener& opener) {
    // Must come before build_report_inputs, which copies the flags into the dictionary. The
    // payload was passed by value, so the caller's object keeps its own flags.
    set_picture_flags(payload, images);

    layout::ReportPictures pictures;
    const std::pair<const std::optional<std::string>*, std::optional<std::vector<std::uint8_t>>*> order[] = {
        {&images.chartLatency, &pictures.chart_latency}, {&images.chartDropRate, &pictures.chart_drop_rate},
        {&images.chartPower, &pictures.chart_power},     {&images.routeMap, &pictures.route_map},
        {&images.obstructionFov, &pictures.obstruction_fov}};
    // An absent picture leaves its slot empty; the first one that fails to decode ends the report
    // with its error.
    for (const auto& [text, slot] : order) {
        if (!*text) continue;
        auto bytes = decode_png_data_uri(**text);
        if (!bytes) return fail(bytes.error());
        *slot = std::move(*bytes);
    }

    auto pdf = layout::typeset_report(build_report_inputs(payload), pictures);
    if (!pdf) return fail(pdf.error());

    const std::string stem = trim_unicode_space(sanitize_file_stem(session_name));
    const std::string tail = "-report-" + local_timestamp(std::chrono::system_clock::now());
    std::error_code ec;
    // The error code is not looked at here: if the directory is still missing, creating the file
    // below fails and supplies the message.
    std::filesystem::create_directories(downloads, ec);
    auto path = create_unique_file(downloads, stem, tail, ".pdf");
    if (!path) return fail("Failed to write PDF to Downloads: " + path.error());
    if (auto written = fill_file(*path, *pdf); !written) {
        std::filesystem::remove(*path, ec);
        return fail("Failed to write PDF to Downloads: " + written.error());
    }
    if (auto opened = opener(*path); !opened) std::cerr << "[Report] Failed to open PDF: " << base::log_text(opened.error()) << '\n';
    return path->filename().string();
}

}  // namespace reports
