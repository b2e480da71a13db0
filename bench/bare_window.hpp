#pragma once
// The floor the page benchmarks compare the program with: a bare GTK window holding one WebKit
// web view and nothing of ours. A benchmark started again with QUILM_BARE_WINDOW set becomes
// that window instead of running, so the floor loads the same libraries the same way.
//   still    an empty page
//   ticking  a page that writes one text a second
//   index    the program's own index.html as embedded, its hiding rules off so that its
//            markup shows; its scripts, styles and templates are not loaded
// QUILM_BARE_WINDOW_SIZE ("WxH") sets the window's size (1280x800 unless given).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/assets.hpp"
#include "support/webdriver.hpp"

namespace benchsupport {

inline constexpr const char* kBareWindowVariable = "QUILM_BARE_WINDOW";
inline constexpr const char* kBareWindowSizeVariable = "QUILM_BARE_WINDOW_SIZE";

inline std::string bare_window_page(const std::string& kind) {
    if (kind == "ticking")
        return "<!doctype html><html><body><span id=t></span><script>"
               "setInterval(() => { document.getElementById('t').textContent = new Date().toISOString(); }, 1000);"
               "</script></body></html>";
    if (kind == "index") {
        std::string page = platform::find_asset("/index.html").value_or("");
        const auto head = page.find("</head>");
        if (head != std::string::npos)
            page.insert(head, "<style>body, :not(:defined) { visibility: visible !important; }</style>");
        return page;
    }
    return "<!doctype html><html><body></body></html>";
}

[[noreturn]] inline void run_bare_window(const std::string& kind) {
    int width = 1280, height = 800;
    if (const char* size = std::getenv(kBareWindowSizeVariable)) std::sscanf(size, "%dx%d", &width, &height);
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), bare_window_page(kind).c_str(), "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    std::_Exit(0);
}

// Before the benchmark library's main: the bare window when asked for.
inline const bool bare_window_started = [] {
    if (const char* kind = std::getenv(kBareWindowVariable)) run_bare_window(kind);
    return false;
}();

// This benchmark started again as the bare window `kind` on `display`.
inline Result<testsupport::ChildProcess> start_bare_window(const std::string& kind, const std::string& display,
                                                           std::map<std::string, std::string> env = {}) {
    env[kBareWindowVariable] = kind;
    env["DISPLAY"] = display;
    return testsupport::ChildProcess::start({std::filesystem::read_symlink("/proc/self/exe").string()}, env);
}

}  // namespace benchsupport
