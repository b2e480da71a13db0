#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/ui_app.hpp"

// The real program under a window manager: the command finds its own main window, saves the
// picture in Downloads and hands it to the desktop's viewer (a stub here).
TEST(ScreenshotCommand, CapturesTheMainWindowThroughThePage) {
    testsupport::UiAppOptions options;
    options.window_manager = true;
    options.devices = false;
    auto app = testsupport::UiApp::start(options);
    ASSERT_TRUE(app) << app.error();
    const auto home = (*app)->home();
    testsupport::stub_image_viewer(home);

    auto name = (*app)->invoke("capture_screenshot");
    ASSERT_TRUE(name) << name.error();
    ASSERT_TRUE(name->is_string()) << *name;
    const std::string file = name->get<std::string>();
    EXPECT_TRUE(std::regex_match(file, std::regex(R"(quilm-screenshot-\d{8}_\d{6}\.png)"))) << file;
    std::ifstream in(home / "Downloads" / file, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
}
