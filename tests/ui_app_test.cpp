// The interface modules inside the real program, through WebKitWebDriver.
#include <gtest/gtest.h>

#include "support/ui_app.hpp"

TEST(InterfaceInProgram, BridgeWrappersDomHelpersBusEventsAndScreenshot) {
    auto started = testsupport::UiApp::start();
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;

    // The test run's setting reached the page: the splash does not pause between its lines.
    auto testing = app.run("return window.__QUILM__.testing;");
    ASSERT_TRUE(testing) << testing.error();
    EXPECT_EQ(*testing, (nlohmann::json{{"splashPauses", false}}));

    // A parsed wrapper against the real store answers an object, not text.
    auto stats = app.run(R"JS(
        const bridge = await import('/js/core/bridge.js');
        const value = await bridge.getDbStats();
        return { type: typeof value, isArray: Array.isArray(value) };)JS");
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(*stats, (nlohmann::json{{"type", "object"}, {"isArray", false}}));

    // A failing command rejects with the backend's sentence as a plain string, the same text
    // the raw bridge gives.
    auto failed = app.run(R"JS(
        const bridge = await import('/js/core/bridge.js');
        try { await bridge.setRetentionConfig('not a number'); return 'resolved'; }
        catch (e) { return { type: typeof e, text: bridge.errorText(e) }; })JS");
    ASSERT_TRUE(failed) << failed.error();
    ASSERT_TRUE(failed->is_object()) << failed->dump();
    EXPECT_EQ((*failed)["type"], "string");
    auto raw = app.invoke("set_retention_config", {{"days", "not a number"}});
    ASSERT_FALSE(raw);
    EXPECT_EQ((*failed)["text"], raw.error());
    EXPECT_FALSE(raw.error().empty());

    // DOM helpers and bus events with the page's own modules.
    ASSERT_TRUE(app.arm_bus_event("app-modal:open"));
    auto opened = app.run(R"JS(
        const { initFoundation } = await import('/js/app/foundation.js');
        const { initI18n } = await import('/js/core/i18n.js');
        await initI18n('en');
        initFoundation();
        const modal = document.createElement('app-modal');
        modal.id = 'probe-modal';
        modal.setAttribute('title', 'Probe');
        document.body.appendChild(modal);
        for (let i = 0; i < 500 && !modal.mounted; i += 1) await new Promise((r) => requestAnimationFrame(r));
        const button = document.createElement('button');
        button.id = 'probe-button';
        button.addEventListener('click', () => { button.textContent = 'clicked'; modal.open(); });
        document.body.appendChild(button);
        return modal.mounted;)JS");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, true);
    ASSERT_TRUE(app.click("#probe-button"));
    auto event = app.wait_bus_event("app-modal:open");
    ASSERT_TRUE(event) << event.error();
    EXPECT_EQ(*event, (nlohmann::json{{"id", "probe-modal"}}));
    EXPECT_EQ(*app.text("#probe-button"), "clicked");
    EXPECT_EQ(*app.text("#probe-modal .app-modal-title"), "Probe");
    EXPECT_FALSE(app.text("#no-such-element"));

    auto png = app.screenshot_png();
    ASSERT_TRUE(png) << png.error();
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // The loopback devices stand in for the built-in addresses.
    ASSERT_NE(app.dish(), nullptr);
    EXPECT_EQ(app.dish()->url().rfind("http://127.0.0.1:", 0), 0u);
}
