// The real program on a display with a window manager: the main window's close button while
// minimise-to-tray is on (with a system tray on the display, and without one), and the tray
// icon's middle click that brings up the glance card.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "support/tray_click.hpp"
#include "support/ui_app.hpp"

namespace {

std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The windows the window manager lists on `display`, one line each.
int managed_windows(const std::string& display) {
    const std::string list = run_output("DISPLAY=" + display + " wmctrl -l 2>/dev/null");
    int lines = 0;
    for (char c : list) lines += c == '\n';
    return lines;
}

bool wait_windows(const std::string& display, int count) {
    for (int i = 0; i < 200; ++i) {
        if (managed_windows(display) == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(TrayWindow, CloseHidesWhileMinimiseToTrayIsOnAndMiddleClickShowsTheCard) {
    testsupport::UiAppOptions options;
    options.window_manager = true;
    auto started = testsupport::UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    const std::string display = app.display_name();
    ASSERT_TRUE(wait_windows(display, 1)) << run_output("DISPLAY=" + display + " wmctrl -l");

    // The close button hides the window and the program goes on.
    testsupport::SystemTray tray(display);
    ASSERT_TRUE(tray.owned());
    ASSERT_TRUE(app.invoke("set_minimise_to_tray", {{"enabled", true}}));
    run_output("DISPLAY=" + display + " wmctrl -c 'Quilm Telemetry Pro'");
    EXPECT_TRUE(wait_windows(display, 0)) << run_output("DISPLAY=" + display + " wmctrl -l");
    // Hidden, not destroyed: the X window is still there, unmapped.
    const std::string tree = run_output("DISPLAY=" + display + " xwininfo -root -tree");
    EXPECT_NE(tree.find("\"Quilm Telemetry Pro\""), std::string::npos) << tree;

    // The middle click creates the glance card and shows it; the main window stays hidden.
    ASSERT_TRUE(testsupport::middle_click_tray(display));
    EXPECT_TRUE(wait_windows(display, 1)) << run_output("DISPLAY=" + display + " wmctrl -l");
    const std::string listed = run_output("DISPLAY=" + display + " wmctrl -l");
    EXPECT_EQ(listed.find("Quilm Telemetry Pro\n"), std::string::npos) << listed;
}

TEST(TrayWindow, WithoutASystemTrayCloseQuitsEvenWithMinimiseToTrayOn) {
    testsupport::UiAppOptions options;
    options.window_manager = true;
    auto started = testsupport::UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    const std::string display = app.display_name();
    ASSERT_TRUE(wait_windows(display, 1)) << run_output("DISPLAY=" + display + " wmctrl -l");
    const unsigned pid = app.program_pid();
    ASSERT_NE(pid, 0u);

    ASSERT_TRUE(app.invoke("set_minimise_to_tray", {{"enabled", true}}));
    run_output("DISPLAY=" + display + " wmctrl -c 'Quilm Telemetry Pro'");
    bool quit = false;
    for (int i = 0; i < 600 && !quit; ++i) {
        quit = testsupport::process_ended(pid);
        if (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(quit) << "the window went away with no tray to bring it back";
}

}  // namespace

namespace {

// Panels draw the item's label beside the icon: with the tray text on, the speed text the
// collector composes after a poll reaches the label, not only the title.
TEST(TrayWindow, SpeedTextReachesTheTrayLabel) {
    auto started = testsupport::UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();
    ASSERT_TRUE(app.invoke("set_tray_title", {{"enabled", true}}));

    std::optional<std::string> label;
    for (int i = 0; i < 300; ++i) {
        label = testsupport::tray_item_text(app.display_name(), "XAyatanaLabel");
        if (label && label->find("\u2193") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(label.has_value()) << "no tray item on the bus";

    EXPECT_NE(label->find("\u2193"), std::string::npos) << *label;
    EXPECT_NE(label->find("\u2191"), std::string::npos) << *label;
    EXPECT_EQ(testsupport::tray_item_text(app.display_name(), "Title"), label);

    // Off again: the label is cleared.
    ASSERT_TRUE(app.invoke("set_tray_title", {{"enabled", false}}));
    for (int i = 0; i < 100; ++i) {
        label = testsupport::tray_item_text(app.display_name(), "XAyatanaLabel");
        if (label && label->empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(label, std::optional<std::string>(""));
}

}  // namespace
