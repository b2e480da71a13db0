// What the page does between samples while a view is shown, in the real program against the
// loopback dish and router. Under software rendering each write to the page is laid out and
// painted again even when it changes nothing, and a CSS loop composes the window at every step
// of it: the strip and the views write only what changed, and no endless animation runs.
#include <gtest/gtest.h>

#include <string>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

// Watches the page over `args[0]` answers of the dish and as many of the router (at most
// 40 s): every write that left things as they were (children replaced by the same markup or
// text, a class, hidden, style or aria-pressed attribute set to what it was), and every running
// animation that never ends. Answers how many answers of each came as well.
const char* kWatch = R"JS(
const serial = (nodes) => [...nodes].map((n) => (n.nodeType === 1 ? n.outerHTML : `\u0000${n.textContent}`)).join('');
const where = (node) => {
  const el = node?.nodeType === 1 ? node : node?.parentElement;
  const id = el?.closest('[id]')?.id ?? '?';
  return `${id} ${el?.tagName?.toLowerCase() ?? ''}.${String(el?.className ?? '').split(' ')[0]}`;
};
const records = [];
const observer = new MutationObserver((list) => records.push(...list));
observer.observe(document.body, { subtree: true, childList: true, characterData: true, characterDataOldValue: true,
  attributes: true, attributeOldValue: true, attributeFilter: ['class', 'hidden', 'style', 'aria-pressed'] });
// Asked to, one idle write of its own first: the watch must see it.
if (args[1]) { const title = document.querySelector('.strip-title'); title.textContent = title.textContent; }
const answers = { dish: 0, router: 0 };
const { listen } = await import('/js/core/bridge.js');
const unlisten = await Promise.all(Object.keys(answers).map((device) => listen(`collector:${device}`, () => { answers[device] += 1; })));
for (const until = Date.now() + 40000; (answers.dish < args[0] || answers.router < args[0]) && Date.now() < until;) {
  await new Promise((resolve) => setTimeout(resolve, 50));
}
unlisten.forEach((stop) => stop());
records.push(...observer.takeRecords());
observer.disconnect();
const idle = [];
records.forEach((r, i) => {
  if (r.type === 'childList') {
    const removed = serial(r.removedNodes);
    if (removed !== '' && removed === serial(r.addedNodes)) idle.push(`${where(r.target)}: children rewritten as they were`);
  } else if (r.type === 'characterData') {
    if (r.oldValue === r.target.data) idle.push(`${where(r.target)}: text rewritten as it was`);
  } else {
    const next = records.slice(i + 1).find((o) => o.type === 'attributes' && o.target === r.target && o.attributeName === r.attributeName);
    const after = next ? next.oldValue : r.target.getAttribute(r.attributeName);
    if (r.oldValue === after) idle.push(`${where(r.target)}: ${r.attributeName} set to what it was`);
  }
});
const endless = document.getAnimations()
  .filter((a) => a.playState === 'running' && a.effect?.getComputedTiming?.().iterations === Infinity)
  .map((a) => `${where(a.effect.target)}: ${a.animationName ?? 'animation'}`);
return { writes: records.length, idle: [...new Set(idle)], endless: [...new Set(endless)], answers };
)JS";

TEST(UiPageCost, ViewsAndStripWriteOnlyChangesAndRunNoEndlessAnimation) {
    auto started = UiApp::start();
    ASSERT_TRUE(started) << started.error();
    UiApp& app = **started;
    auto entered = app.enter_dashboard();
    ASSERT_TRUE(entered) << entered.error();
    auto online = app.wait_for("(async () => { const t = (await import('/js/features/feed/telemetry-feed.js')).getTelemetry();"
                               " return t?.dishOnline === true && t?.routerOnline === true; })()");
    ASSERT_TRUE(online && *online == true) << "the loopback dish and router never answered";

    // The watch itself: an idle write is reported.
    auto alerts = testsupport::show_view(app, "alerts");
    ASSERT_TRUE(alerts) << alerts.error();
    auto own = app.run(kWatch, json::array({1, true}));
    ASSERT_TRUE(own) << own.error();
    ASSERT_EQ((*own)["idle"].size(), 1u) << *own;
    EXPECT_NE((*own)["idle"][0].get<std::string>().find("telemetry-strip h2"), std::string::npos) << *own;

    for (const char* view : {"alerts", "devices", "router", "network", "tools", "settings", "session", "starlink"}) {
        SCOPED_TRACE(view);
        // What is watched is the view once it is up: its settings read, its texts translated,
        // the globe's libraries and scene loaded (slow on a busy machine).
        auto loaded = testsupport::show_view(app, view);
        ASSERT_TRUE(loaded) << loaded.error();
        // A few dish and router samples.
        auto seen = app.run(kWatch, json::array({3, false}));
        ASSERT_TRUE(seen) << seen.error();
        EXPECT_GE((*seen)["answers"]["dish"].get<int>(), 3) << *seen;
        EXPECT_GE((*seen)["answers"]["router"].get<int>(), 3) << *seen;
        EXPECT_TRUE((*seen)["idle"].empty()) << (*seen)["idle"].dump(1);
        EXPECT_TRUE((*seen)["endless"].empty()) << (*seen)["endless"].dump(1);
    }
}

}  // namespace
