/*
 * Captures a GTK window by its X11 id on a private X display with a window manager, then checks
 * the saved PNG, the clipboard and the error texts. Two windows with overlapping titles, one red
 * and one blue, let the centre pixel tell which of them was captured. The test process also runs
 * the GTK main loop by hand, because window set-up and clipboard requests progress only while that
 * loop turns. The display has to be running and named in DISPLAY before GTK starts, and both
 * windows have to be listed before the capture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>

#include "reports/screenshot.hpp"
#include "support/test_support.hpp"
#include "support/webdriver.hpp"

namespace fs = std::filesystem;

namespace {

// Handles the events already queued and returns at once when none are left; it never waits for new
// ones, so callers that need a reply from the X server or window manager pair it with a sleep.
void pump() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Runs a program while the GTK loop keeps serving the clipboard; answers its output.
std::string run_serving(std::vector<std::string> argv) {
    // The pointers refer to the strings of argv, which is taken by value and so lives until the
    // function returns; the closing null ends the list for the spawn call.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    GPid pid;
    int out_fd = -1;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for the waitpid below. A program that cannot be
    // started gives an empty string, the same answer as one that prints nothing.
    if (!g_spawn_async_with_pipes(nullptr, args.data(), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &pid, nullptr, &out_fd, nullptr, nullptr))
        return "";
    std::string out;
    bool done = false;
    GIOChannel* ch = g_io_channel_unix_new(out_fd);
    // A null encoding makes the channel binary. With the default UTF-8, reading PNG bytes would
    // stop with a conversion error.
    g_io_channel_set_encoding(ch, nullptr, nullptr);
    // Without this flag a read would block while the child waits for clipboard data that this very
    // thread has to supply.
    g_io_channel_set_flags(ch, G_IO_FLAG_NONBLOCK, nullptr);
    // Ten seconds bound the loop, so a child that never closes its output cannot hang the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        char buf[4096];
        gsize n = 0;
        GIOStatus s = g_io_channel_read_chars(ch, buf, sizeof buf, &n, nullptr);
        out.append(buf, n);
        if (s == G_IO_STATUS_EOF) done = true;
        // Sleeps only when nothing arrived, so large output is drained at full speed and an idle
        // wait does not spin.
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    g_io_channel_unref(ch);
    // A channel made by g_io_channel_unix_new does not close its descriptor when the last
    // reference goes, so it is closed here.
    close(out_fd);
    int status = 0;
    // On a timeout the child is killed first, as waitpid would otherwise wait for it without
    // limit; the output read so far is still returned.
    if (!done) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return out;
}

// The colour rule goes on this window's own style context rather than on the screen, so each
// window keeps its own colour.
GtkWidget* coloured_window(const char* title, const char* css_colour, int w, int h) {
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), title);
    gtk_window_set_default_size(GTK_WINDOW(win), w, h);
    GtkCssProvider* css = gtk_css_provider_new();
    std::string rule = std::string("window { background-color: ") + css_colour + "; }";
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(win), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference to the provider, so this one can be dropped.
    g_object_unref(css);
    gtk_widget_show_all(win);
    return win;
}

// A failed listing counts as "not listed", which lets the polling loop try again.
bool listed(std::uint32_t xid) {
    auto l = reports::list_client_windows();
    return l && std::find(l->begin(), l->end(), xid) != l->end();
}

}  // namespace

TEST(Screenshot, CapturesOwnWindowByIdNotByTitle) {
    auto display = testsupport::PrivateDisplay::start();
    ASSERT_TRUE(display) << display.error();
    auto wm = (*display)->start_window_manager();
    ASSERT_TRUE(wm) << wm.error();
    // GTK reads DISPLAY when it opens its connection, so this has to come before gtk_init_check.
    setenv("DISPLAY", (*display)->name().c_str(), 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TempDir tmp;
    GtkWidget* main_win = coloured_window("Quilm Telemetry Pro", "#ff0000", 320, 200);
    pump();
    const auto main_xid = static_cast<std::uint32_t>(gdk_x11_window_get_xid(gtk_widget_get_window(main_win)));
    // Another application's window whose title contains ours, stacked above.
    GtkWidget* impostor = coloured_window("Quilm Telemetry Pro — notes", "#0000ff", 300, 180);
    pump();
    const auto impostor_xid = static_cast<std::uint32_t>(gdk_x11_window_get_xid(gtk_widget_get_window(impostor)));
    // Waits up to about 5 seconds (500 rounds of 10 ms) for the window manager to list both
    // windows.
    for (int i = 0; i < 500 && !(listed(main_xid) && listed(impostor_xid)); ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    gtk_window_move(GTK_WINDOW(impostor), 400, 300);  // keep it off the main window
    // About 300 ms for the move to take effect and both windows to be painted.
    for (int i = 0; i < 30; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The opener passed below records the path instead of starting a viewer, so the test can count
    // the calls.
    std::vector<fs::path> opened;
    auto name = reports::capture_screenshot_blocking(
        main_xid, tmp.path(), reports::copy_image_to_clipboard,
        [&](const fs::path& p) -> Result<void> { opened.push_back(p); return {}; });
    ASSERT_TRUE(name) << name.error();
    EXPECT_TRUE(std::regex_match(*name, std::regex(R"(quilm-screenshot-\d{8}_\d{6}\.png)"))) << *name;
    ASSERT_EQ(opened.size(), 1u);
    reports::RgbaImage png = testsupport::read_png(tmp.path() / *name);
    EXPECT_EQ(png.width, static_cast<unsigned>(gdk_window_get_width(gtk_widget_get_window(main_win))));
    EXPECT_EQ(png.height, static_cast<unsigned>(gdk_window_get_height(gtk_widget_get_window(main_win))));
    ASSERT_FALSE(png.pixels.empty());
    // Four bytes per pixel, row by row: a 320 by 200 picture gives (100 * 320 + 160) * 4 = 128640,
    // the red byte of the middle pixel. Blue lies two bytes further on.
    const std::size_t centre = (static_cast<std::size_t>(png.height / 2) * png.width + png.width / 2) * 4;
    EXPECT_EQ(png.pixels[centre], 255);  // red: our window, not the blue one above it
    EXPECT_EQ(png.pixels[centre + 2], 0);

    // The clipboard offers the picture as image/png.
    const std::string targets = run_serving({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    const std::string data = run_serving({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
    EXPECT_TRUE(data.starts_with("\x89PNG")) << data.size();

    // A second capture in the same second keeps the first file.
    auto second = reports::capture_screenshot_blocking(main_xid, tmp.path(), reports::copy_image_to_clipboard,
                                                       [](const fs::path&) -> Result<void> { return {}; });
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(*second, *name);
    EXPECT_TRUE(fs::exists(tmp.path() / *name));

    // Failures: an unknown window, an opener that fails (file kept), no X server.
    EXPECT_EQ(reports::capture_screenshot_blocking(0x7fffffff, tmp.path(), reports::copy_image_to_clipboard).error(),
              "Could not find application window");
    // The directory "x" was never made, so saving fails and the default opener is not reached.
    auto no_open = reports::capture_screenshot_blocking(main_xid, tmp.path() / "x", reports::copy_image_to_clipboard);
    EXPECT_TRUE(!no_open && no_open.error().starts_with("Failed to save screenshot: ")) << (no_open ? *no_open : no_open.error());
    auto viewer = reports::capture_screenshot_blocking(main_xid, tmp.path(), reports::copy_image_to_clipboard,
                                                       [](const fs::path&) -> Result<void> { return fail("no viewer"); });
    EXPECT_EQ(viewer.error(), "Failed to open screenshot: no viewer");

    gtk_widget_destroy(impostor);
    gtk_widget_destroy(main_win);
    pump();
    // Needs the listing to look up DISPLAY at the time of the call. GTK's open connection is not
    // affected by the change.
    setenv("DISPLAY", ":9999", 1);
    auto none = reports::list_client_windows();
    // Restored before the assertion, because a failing ASSERT leaves the test at once.
    setenv("DISPLAY", (*display)->name().c_str(), 1);
    ASSERT_FALSE(none);
}
