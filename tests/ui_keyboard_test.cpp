// The window for a keyboard user and at its smallest sizes, in the real program: the rail keeps
// every item within reach down to the window's minimum size, every focusable control of every
// view shows the theme's focus ring in both themes, and a confirmation and the obstruction
// dialog keep Tab inside themselves and hand focus back to the control that opened them.
#include <gtest/gtest.h>

#include <string>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;
using testsupport::show_view;

const char* kTab = "\uE004";
const char* kEscape = "\uE00C";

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

void rail_keeps_every_item_within_reach_down_to_the_minimum_size(UiApp& app) {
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

// Every control a keyboard user can reach, in every view, focused after a key press: those whose
// focus does not show in the theme's ring colour (outline, border or shadow), per view.
const char* kFocusRings = R"JS(
    const nav = await import('/js/core/navigation.js');
    const colour = (value) => {
      const probe = document.createElement('span');
      probe.style.color = value;
      document.body.appendChild(probe);
      const rgb = getComputedStyle(probe).color;
      probe.remove();
      return rgb;
    };
    const ring = colour(getComputedStyle(document.documentElement).getPropertyValue('--color-border-focus').trim());
    const views = ['live', 'session', 'network', 'tools', 'devices', 'router', 'starlink', 'alerts', 'debug', 'settings'];
    const selector = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';
    const wrong = [];
    let checked = 0;
    for (const view of views) {
      nav.switchView(view);
      await document.getElementById(`view-${view}`)?.load?.();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const controls = [...document.querySelectorAll(selector)]
        .filter((el) => el.getClientRects().length && getComputedStyle(el).visibility !== 'hidden' && !el.closest('[inert]'));
      for (const el of controls) {
        el.focus({ preventScroll: true });
        if (document.activeElement !== el || !el.matches(':focus-visible')) continue;
        checked += 1;
        const style = getComputedStyle(el);
        const outlined = !['none', 'auto'].includes(style.outlineStyle) && parseFloat(style.outlineWidth) >= 1 && style.outlineColor === ring;
        const bordered = style.borderTopColor === ring || style.boxShadow.includes(ring);
        if (!outlined && !bordered) {
          const name = el.id ? `#${el.id}` : `${el.tagName.toLowerCase()}.${[...el.classList].join('.')}`;
          wrong.push(`${view}: ${name} (${style.outlineStyle} ${style.outlineColor})`);
        }
      }
    }
    document.activeElement?.blur?.();
    return { checked, wrong: [...new Set(wrong)] };)JS";

void every_focusable_control_shows_the_themes_focus_ring(UiApp& app) {
    // A key press first: focus given by a script then counts as keyboard focus (:focus-visible).
    ASSERT_TRUE(app.driver().press_key(kTab));
    for (const char* theme : {"dark", "light"}) {
        ASSERT_TRUE(app.run("(await import('/js/features/theme.js')).applyTheme(args[0], { withTransition: false }); return true;",
                            json::array({theme})));
        auto rings = app.run(kFocusRings);
        ASSERT_TRUE(rings) << rings.error();
        EXPECT_GT((*rings)["checked"].get<int>(), 50) << theme << ": too few controls took keyboard focus to judge";
        EXPECT_EQ((*rings)["wrong"], json::array()) << theme << " theme: controls without the theme's focus ring";
    }
}

// Where focus is: the element's id or class, and whether it is inside `container`.
std::string focus_in(UiApp& app, const std::string& container) {
    auto where = app.run("const a = document.activeElement;"
                         "return (a.closest(args[0]) ? 'inside ' : 'outside ') + (a.id || a.className || a.tagName);",
                         json::array({container}));
    return where ? where->get<std::string>() : where.error();
}

void dialogs_keep_tab_inside_and_give_focus_back(UiApp& app) {
    // The stop-recording confirmation, opened with the pointer from the Stop button.
    auto shown = show_view(app, "session");
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_TRUE(app.run("await (await import('/js/features/session/index.js')).session.startRecording(0); return true;"));
    ASSERT_TRUE(app.user_click("#btn-session-record"));
    auto dialog = app.wait_for("document.querySelector('.dialog-panel') !== null");
    ASSERT_TRUE(dialog && *dialog == true) << "no confirmation";
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(app.driver().press_key(kTab));
        const std::string where = focus_in(app, ".dialog-panel");
        EXPECT_TRUE(where.starts_with("inside ")) << "Tab " << i + 1 << " left the confirmation: " << where;
    }
    ASSERT_TRUE(app.driver().press_key(kEscape));
    ASSERT_TRUE(app.wait_for("document.querySelector('.dialog-panel') === null").value_or(json(nullptr)) == true);
    auto back = app.wait_for("document.activeElement?.id === 'btn-session-record'", 5000);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, true) << "focus did not come back to the Stop button: " << focus_in(app, "body");
    auto recording = app.run("return (await import('/js/features/session/index.js')).session.isRecording();");
    ASSERT_TRUE(recording) << recording.error();
    EXPECT_EQ(*recording, true) << "Escape stopped the recording";

    // The obstruction dialog, opened from its card in the strip: Tab stays inside, Escape gives
    // focus back to the card, and it opens again at its top.
    ASSERT_TRUE(app.user_click("#strip-obstruction .is-clickable"));
    auto open = app.wait_for("(await import('/js/panels/live/obstruction.js')).isObstructionViewOpen()");
    ASSERT_TRUE(open && *open == true) << "the obstruction dialog did not open";
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(app.driver().press_key(kTab));
        const std::string where = focus_in(app, ".obs-modal-panel");
        EXPECT_TRUE(where.starts_with("inside ")) << "Tab " << i + 1 << " left the obstruction dialog: " << where;
    }
    auto scrolled = app.run("const body = document.querySelector('.obs-modal-body'); body.scrollTop = 300; return body.scrollTop;");
    ASSERT_TRUE(scrolled) << scrolled.error();
    ASSERT_GT(scrolled->get<double>(), 0) << "the dialog's body does not scroll at this size";
    ASSERT_TRUE(app.driver().press_key(kEscape));
    auto card = app.wait_for("document.activeElement?.closest('#strip-obstruction') !== null", 5000);
    ASSERT_TRUE(card) << card.error();
    EXPECT_EQ(*card, true) << "focus did not come back to the card: " << focus_in(app, "body");
    ASSERT_TRUE(app.user_click("#strip-obstruction .is-clickable"));
    auto top = app.wait_for("document.querySelector('.obs-modal:not([hidden]) .obs-modal-body')?.scrollTop === 0", 5000);
    ASSERT_TRUE(top) << top.error();
    EXPECT_EQ(*top, true) << "the obstruction dialog opened again where it was left";
}

// One started program for all three, in this order: the focus rings on an untouched page, the
// dialogs at the window's first size, then the window made smaller.
TEST(UiKeyboard, FocusRingsDialogsAndTheRailDownToTheMinimumSize) {
    auto started = start_on_dashboard();
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    testsupport::run_checks(app, {
        {"focus rings", every_focusable_control_shows_the_themes_focus_ring},
        {"dialogs", dialogs_keep_tab_inside_and_give_focus_back},
        {"rail at small sizes", rail_keeps_every_item_within_reach_down_to_the_minimum_size},
    });
}

}  // namespace
