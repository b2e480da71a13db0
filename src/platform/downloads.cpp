// Downloads the page starts (session exports as files): saved into the user's Downloads
// directory under the page's suggested name, never over an existing file.
#include <filesystem>
#include <string>

#include <glib.h>

#include "base/utf8.hpp"
#include "platform/detail.hpp"
#include "platform/paths.hpp"

namespace platform::detail {

namespace {

// Only the last part of the suggested name, so that a name cannot leave the directory.
std::string safe_file_name(const char* suggested) {
    std::string name = suggested ? std::filesystem::path(suggested).filename().string() : std::string();
    if (name.empty() || name == "." || name == "..") name = "download";
    return name;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    const std::filesystem::path target = free_download_path(safe_file_name(suggested));
    g_autofree gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer) {
    g_printerr("[Window] Download failed: %s\n",
               base::log_text(error && error->message ? error->message : "unknown error").c_str());
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void install_download_handler(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace platform::detail
