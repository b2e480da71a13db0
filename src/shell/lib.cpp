#include "shell/lib.hpp"

#include <cstdlib>

#include <gtk/gtk.h>

namespace shell {

// Bare start-up until the web-view framework lands: a GTK loop with the main window.
void run_app() {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quilm Telemetry Pro");
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    std::exit(0);
}

}  // namespace shell
