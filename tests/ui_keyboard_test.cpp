// The window for a keyboard user and at its smallest sizes, in the real program: the rail keeps
// every item within reach down to the window's minimum size.
#include <gtest/gtest.h>

#include <string>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

Result<std::unique_ptr<UiApp>> start_on_dashboard() {
    auto started = UiApp::start();
    if (!started) return started;
    auto entered = (*started)->enter_dashboard();
    if (!entered) return fail(entered.error());
    return started;
}

// Where the rail's last item is against the rail, and whether the rail scrolls.
const char* kRailReach = R"JS(
    const rail = document.querySelector('rail-nav .rail');
    const last = document.getElementById('tab-settings');
    const box = rail.getBoundingClientRect();
    const item = last.getBoundingClientRect();
    const scrolls = ['auto', 'scroll'].includes(getComputedStyle(rail).overflowY) && rail.scrollHeight > rail.clientHeight;
    return { fits: item.bottom <= box.bottom + 0.5 && box.bottom <= window.innerHeight + 0.5, scrolls,
             itemBottom: item.bottom, railBottom: box.bottom, page: window.innerHeight };)JS";

TEST(UiKeyboard, RailKeepsEveryItemWithinReachDownToTheMinimumSize) {
    auto started = start_on_dashboard();
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    // The window's first size on a 1280 x 720 screen, and its minimum size.
    for (auto [width, height] : {std::pair{1162, 656}, std::pair{900, 600}}) {
        auto sized = app.set_window_size(width, height);
        ASSERT_TRUE(sized) << sized.error();
        ASSERT_TRUE(app.run("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;"));
        auto reach = app.run(kRailReach);
        ASSERT_TRUE(reach) << reach.error();
        EXPECT_TRUE((*reach)["fits"] == true || (*reach)["scrolls"] == true)
            << width << "x" << height << ": the settings item is cut and the rail does not scroll " << *reach;
    }
    // Shorter than any window allows, the rail scrolls instead of cutting its items.
    auto squeezed = app.run("document.querySelector('.app-layout').style.height = '360px';"
                            "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                            "const rail = document.querySelector('rail-nav .rail'); rail.scrollTop = rail.scrollHeight;"
                            "const item = document.getElementById('tab-settings').getBoundingClientRect();"
                            "const box = rail.getBoundingClientRect();"
                            "const shown = item.top >= box.top && item.bottom <= box.bottom + 0.5;"
                            "document.querySelector('.app-layout').style.height = ''; return shown;");
    ASSERT_TRUE(squeezed) << squeezed.error();
    EXPECT_EQ(*squeezed, true) << "the rail's last item cannot be scrolled into a 360 px rail";
}

}  // namespace
