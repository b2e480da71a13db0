#include <gtest/gtest.h>

#include <fstream>

#include <gtk/gtk.h>

#include "platform/assets.hpp"
#include "platform/tray.hpp"
#include "support/test_support.hpp"

TEST(Tray, MenuClicksReachTheCallbackByItemId) {
    testsupport::TempDir tmp;
    testsupport::isolate_home(tmp.path());
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    auto icon = tmp.path() / "tray.png";
    std::ofstream(icon, std::ios::binary) << *platform::find_icon("32x32.png");

    EXPECT_FALSE(platform::tray_set_label("before")) << "no tray yet";
    std::vector<std::string> clicked;
    auto created = platform::tray_create("quilm-tray-test", icon, {{"show", "Open"}, {"", ""}, {"quit", "Quit"}},
                                         [&](const std::string& id) { clicked.push_back(id); });
    ASSERT_TRUE(created) << created.error();
    ASSERT_TRUE(platform::tray_available()) << "the indicator library is installed here";
    EXPECT_FALSE(platform::tray_create("again", icon, {}, nullptr));

    EXPECT_TRUE(platform::tray_activate_item("quit"));
    EXPECT_TRUE(platform::tray_activate_item("show"));
    EXPECT_FALSE(platform::tray_activate_item("")) << "separators are not items";
    EXPECT_EQ(clicked, (std::vector<std::string>{"quit", "show"}));

    EXPECT_TRUE(platform::tray_set_label("12 Mbps"));
    EXPECT_TRUE(platform::tray_set_title("Quilm"));
    EXPECT_TRUE(platform::tray_set_icon(icon));
    ASSERT_TRUE(platform::tray_set_menu({{"only", "Only", false}}));
    EXPECT_FALSE(platform::tray_activate_item("quit")) << "the old menu is gone";
    EXPECT_TRUE(platform::tray_activate_item("only"));
    // A disabled item delivers no click.
    EXPECT_EQ(clicked.size(), 2u);
}
