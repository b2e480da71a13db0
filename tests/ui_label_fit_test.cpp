// Every label fits its control in the languages whose texts are hardest to fit: the CJK and
// Thai tables (no spaces between words) and the longest table. The real page at 1280 x 720 walks
// every view, every settings section and the sessions panel; no text from the tables may break
// inside a word, spill out of the button, tab or label it names, or be cut by a box that clips.
#include <gtest/gtest.h>

#include <string>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

// Answers {checked, problems} for the shown texts below `args[1]` that come from the language's
// table (an element with data-i18n, or a text the table holds).
const std::string kFit = std::string(testsupport::kReadTables) + R"JS(
  const [lang, scope] = args;
  const RESOURCES = await readTables([lang]);
  const texts = new Set();
  const collect = (table) => {
    for (const v of Object.values(table ?? {})) {
      if (v && typeof v === 'object') collect(v); else texts.add(String(v).trim());
    }
  };
  collect(RESOURCES[lang]);
  const words = new Intl.Segmenter(lang, { granularity: 'word' });
  const CONTROL = 'button, a, [role="tab"], [role="option"], [role="menuitem"], label, th, select, '
    + '[class*="badge"], [class*="pill"], [class*="chip"]';
  const laidOut = (el) => {
    if (!el || el.getClientRects().length === 0) return false;
    const style = getComputedStyle(el);
    return style.visibility !== 'hidden' && style.display !== 'none' && Number(style.opacity) > 0;
  };
  const name = (el) => el.id ? '#' + el.id
    : el.tagName.toLowerCase() + (typeof el.className === 'string' && el.className.trim()
      ? '.' + el.className.trim().split(/\s+/).join('.') : '');
  // Line tops of a range's boxes: one for a word that stays on one line.
  const lines = (rects) => {
    const tops = [];
    for (const r of rects) {
      if (r.width >= 0.5 && !tops.some((top) => Math.abs(top - r.top) < 3)) tops.push(r.top);
    }
    return tops.length;
  };
  const problems = [];
  let checked = 0;
  const root = document.querySelector(scope);
  if (!root) return { checked, problems: ['missing ' + scope] };
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.textContent.trim();
    const el = node.parentElement;
    if (!text || !laidOut(el)) continue;
    // Texts for screen readers only are meant to sit in a one-pixel box.
    if (el.closest('input, textarea, pre, code, script, style, svg, canvas, [data-privacy], .sr-only')) continue;
    if (!el.closest('[data-i18n]') && !texts.has(text)) continue;
    checked += 1;
    const where = scope + ' ' + name(el) + ' "' + text.slice(0, 48) + '"';
    for (const part of words.segment(node.textContent)) {
      if (!part.isWordLike || [...part.segment].length < 2) continue;
      const range = document.createRange();
      range.setStart(node, part.index);
      range.setEnd(node, part.index + part.segment.length);
      if (lines(range.getClientRects()) > 1) {
        problems.push('breaks inside "' + part.segment + '": ' + where);
        break;
      }
    }
    const whole = document.createRange();
    whole.selectNodeContents(node);
    const rects = [...whole.getClientRects()].filter((r) => r.width >= 0.5);
    if (!rects.length) continue;
    // A glyph box is taller than a tight line: vertical room of a quarter line.
    const slack = Math.max(2, rects[0].height / 4);
    const boxes = [];
    const control = el.closest(CONTROL);
    if (control && control.contains(el)) boxes.push(['its control ' + name(control), control.getBoundingClientRect(), true, true]);
    // The boxes that cut the text: up to the first box that scrolls it (what lies beyond that
    // is reached by scrolling), skipping boxes a positioned element escapes.
    let escape = null;
    let scrollX = false;
    let scrollY = false;
    for (let a = el; a && a !== document.body; a = a.parentElement) {
      const style = getComputedStyle(a);
      if (a !== el && escape === 'absolute' && style.position === 'static') continue;
      if (a !== el && escape === 'fixed') break;
      escape = null;
      const x = !scrollX && /hidden|clip/.test(style.overflowX);
      const y = !scrollY && /hidden|clip/.test(style.overflowY);
      if (x || y) boxes.push(['the clipping box ' + name(a), a.getBoundingClientRect(), x, y]);
      scrollX ||= /auto|scroll/.test(style.overflowX);
      scrollY ||= /auto|scroll/.test(style.overflowY);
      if (scrollX && scrollY) break;
      if (style.position === 'absolute' || style.position === 'fixed') escape = style.position;
    }
    for (const [what, box, x, y] of boxes) {
      const out = rects.some((r) => (x && (r.left < box.left - 1 || r.right > box.right + 1))
        || (y && (r.top < box.top - slack || r.bottom > box.bottom + slack)));
      if (out) {
        problems.push('out of ' + what + ': ' + where);
        break;
      }
    }
    if (getComputedStyle(el).textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth + 1) {
      problems.push('cut short with an ellipsis: ' + where);
    }
  }
  return { checked, problems };
)JS";

// Waits until the layout has settled (two frames after the fonts are ready).
constexpr const char* kSettle =
    "await document.fonts.ready;"
    "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
    "await new Promise((r) => setTimeout(r, 150)); return true;";

// Measures one part of the page in its present state: it lets the layout settle, runs kFit and
// appends what it finds to the caller's `problems`. The result is the number of texts looked at,
// as a JSON number the caller adds to its total. The settle step's own result is dropped, since a
// page that cannot run scripts also fails the next call.
json check(UiApp& app, const std::string& lang, const std::string& scope, json& problems) {
    (void)app.run(kSettle);
    // The order matters, as the script unpacks its arguments as [lang, scope]. `lang` picks both
    // the table and the word segmenter; `scope` is a CSS selector, of which the first match alone
    // is walked.
    auto found = app.run(kFit, json::array({lang, scope}));
    // A script that fails becomes one more problem instead of ending the test, so the remaining
    // parts are still measured and the language fails at the end. An ASSERT would not compile
    // here, because it returns void.
    if (!found) {
        problems.push_back(scope + ": " + found.error());
        return 0;
    }
    // Added one by one to keep the list flat, so that it equals an empty array when nothing is
    // wrong. A scope that matches no element arrives here too, as "missing" and the selector, with
    // a count of 0.
    for (const auto& p : (*found)["problems"]) problems.push_back(p);
    // Counts text nodes, not elements: a translated label split in two by a child element can
    // count twice.
    return (*found)["checked"];
}

}  // namespace

// One started program serves all three languages, so each round must leave the page usable for the
// next. Misfits are gathered over a whole language and judged once, which lists them together; a
// step that fails to bring up a view or panel ends the test at once, with the remaining languages.
TEST(UiLabelFit, CjkThaiAndLongestTablesFitEveryViewAt1280x720) {
    auto launched = UiApp::start();
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    ASSERT_TRUE(app.enter_dashboard());
    auto sized = app.set_window_size(1280, 720);
    ASSERT_TRUE(sized) << sized.error();

    // Taken from the page's own list, so a view added there is covered without a change here. Each
    // id needs an element named "view-" plus the id.
    auto views = app.run("return (await import('/js/panels/index.js')).VIEW_IDS;");
    ASSERT_TRUE(views) << views.error();
    // Read once, before the settings view is shown, so the nav items must already be in the
    // document. Each data-target is used below as the id of a section's element.
    auto sections = app.run("return [...document.querySelectorAll('.settings-nav-item')].map((b) => b.dataset.target);");
    ASSERT_TRUE(sections) << sections.error();

    // Japanese and Thai break lines by dictionary; Greek is the longest table.
    for (const std::string lang : {"ja", "th", "el"}) {
        SCOPED_TRACE(lang);
        auto switched = app.run("await (await import('/js/core/i18n.js')).changeLanguage(args[0]);"
                                "return document.documentElement.lang;",
                                json::array({lang}));
        // kFit accepts an element with data-i18n whatever its text says, so without this stop the
        // previous language's labels could be measured and pass for this one.
        ASSERT_TRUE(switched && *switched == lang) << "the page did not switch to " << lang;
        json problems = json::array();
        int checked = 0;
        for (const auto& view : *views) {
            const std::string id = view.get<std::string>();
            // For "live" the condition reads !document.getElementById('view-live').hidden. Texts
            // without boxes are skipped by kFit, so a view still hidden would yield no problems
            // and look fine.
            auto shown = testsupport::show_view(app, id, "!document.getElementById('view-" + id + "').hidden");
            ASSERT_TRUE(shown && *shown == true) << id << " never showed";
            // Sections are opened and measured one at a time, because the texts of a hidden one
            // would be skipped. The nav follows once, with the last section still open, and
            // `continue` leaves out the pass over the whole view.
            if (id == "settings") {
                for (const auto& section : *sections) {
                    const std::string target = section.get<std::string>();
                    ASSERT_TRUE(app.click(".settings-nav-item[data-target=\"" + target + "\"]"));
                    // If no element has this id the condition is true as well, and the check below
                    // then reports the scope as missing.
                    auto open = app.wait_for("!document.getElementById('" + target + "')?.hidden");
                    ASSERT_TRUE(open && *open == true) << target << " never showed";
                    checked += check(app, lang, "#" + target, problems).get<int>();
                }
                checked += check(app, lang, ".settings-nav", problems).get<int>();
                continue;
            }
            checked += check(app, lang, "#view-" + id, problems).get<int>();
            if (id == "session") {
                ASSERT_TRUE(app.click("#btn-session-panel"));
                auto panel = app.wait_for("document.getElementById('session-panel')?.classList.contains('is-open')");
                ASSERT_TRUE(panel && *panel == true) << "the sessions panel never opened";
                (void)app.run("await new Promise((r) => setTimeout(r, 500)); return true;");  // it slides in
                checked += check(app, lang, "#session-panel", problems).get<int>();
                // Closed again so that the later views, the next language and the screenshot do
                // not start with the panel open.
                ASSERT_TRUE(app.click("#btn-session-panel-close"));
            }
        }
        // The rail and the strip are measured once per language, with the last view in the list
        // still showing.
        checked += check(app, lang, "#app-rail", problems).get<int>();
        checked += check(app, lang, "#telemetry-strip", problems).get<int>();
        // An empty problem list proves nothing if hardly any text was examined, so at least 201
        // texts over all parts are required for each language.
        EXPECT_GT(checked, 200) << "too few texts were looked at to judge";
        EXPECT_EQ(problems, json::array()) << problems.dump(1);
        // Reached even when the two expectations above fail, so the pictures exist for a failing
        // language too. The script selects the session view, since the loop may have ended on
        // another.
        app.keep_screenshots("label-fit-" + lang + "-session", testsupport::switch_view_script("session"));
    }
}
