/*
 * Checks the application context that the shell builds: product and window settings, package data,
 * icon, asset lookup and the optional updater entry, and separately the Z85 text encoding. The
 * first two tests each build a fresh context and share no state. The updater test takes one of two
 * paths, depending on how the build was configured.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/app.hpp"
#include "shell/app_context.hpp"

TEST(AppContext, DescribesTheProductAndItsHiddenMainWindow) {
    auto ctx = shell::build_app_context();
    EXPECT_EQ(ctx.product_name, "Quilm Telemetry Pro");
    EXPECT_EQ(ctx.version, "1.0.14");
    EXPECT_EQ(ctx.identifier, QUILM_APP_IDENTIFIER);
    ASSERT_EQ(ctx.windows.size(), 1u);
    const auto& main = ctx.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.page, "index.html");
    EXPECT_EQ(main.title, "Quilm Telemetry Pro");
    EXPECT_EQ(main.width, 1600);
    EXPECT_EQ(main.height, 1100);
    EXPECT_EQ(main.min_width, 900);
    EXPECT_EQ(main.min_height, 600);
    EXPECT_FALSE(main.visible);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.decorations);

    EXPECT_EQ(ctx.package.name, "quilm");
    EXPECT_EQ(ctx.package.version, "1.0.14");
    EXPECT_EQ(ctx.package.description, "Quilm \u2014 Satellite Telemetry Desktop Application");
    EXPECT_EQ(ctx.default_icon.width, 32);
    EXPECT_EQ(ctx.default_icon.height, 32);
    // 32 by 32 pixels with four bytes each make 4096 bytes.
    EXPECT_EQ(ctx.default_icon.rgba.size(), 4096u);
    EXPECT_TRUE(ctx.global_script_interface);

    ASSERT_TRUE(ctx.assets);
    auto page = ctx.assets("/index.html");
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("type=\"module\""), std::string::npos);
    EXPECT_FALSE(ctx.assets("/missing.html"));
}

TEST(AppContext, UpdaterEntryOnlyWhenBothBuildSettingsAreGiven) {
    auto ctx = shell::build_app_context();
    // A build without the updater settings must have no plugin entries at all, so the checks below
    // apply to configured builds only.
    if (!shell::updater_configured()) {
        EXPECT_TRUE(ctx.plugins.empty()) << ctx.plugins.dump();
        return;
    }
    ASSERT_EQ(ctx.plugins.size(), 1u);
    const auto& updater = ctx.plugins.at("updater");
    ASSERT_EQ(updater.at("endpoints").size(), 1u);
    EXPECT_TRUE(updater["endpoints"][0].get<std::string>().ends_with("/pro/latest.json"));
    EXPECT_FALSE(updater.at("pubkey").get<std::string>().empty());
}

TEST(InvokeKey, Z85EncodesEachFourBytesAsFiveDigits) {
    // The ZeroMQ reference vector, twice over to make 16 bytes.
    std::array<std::uint8_t, 16> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                       0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(shell::z85_encode(hello), "HelloWorldHelloWorld");
    // Four groups probe the digit limits: zero pads to five digits, the largest 32-bit value still
    // fits in five, 0x54 is 84 and gives the last digit #, and 0x55 is 85 and carries into 00010.
    std::array<std::uint8_t, 16> edges{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x54, 0, 0, 0, 0x55};
    EXPECT_EQ(shell::z85_encode(edges), "00000%nSc00000#00010");
}
