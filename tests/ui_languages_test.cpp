// Switching the interface's language in the real program, as a user does it from the settings
// picker: the rail, the strip, the live view and the settings view follow at once with no English
// leftovers and no raw keys, the setting is stored, and the glance card's texts are pushed again.
// The page starts in the stored language, else in the system's.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "support/ui_app.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

// Visible texts (and placeholder / title / aria-label attributes) of the given parts of the page
// that are still an English text whose key the language translates differently, and texts that
// look like a raw translation key. A text shared by English and the language is not a leftover.
const std::string kLeftovers = std::string(testsupport::kReadTables) + R"JS(
  const [lang, selectors] = args;
  const RESOURCES = await readTables(['en', lang]);
  const flat = (table, prefix = '', out = new Map()) => {
    for (const [k, v] of Object.entries(table ?? {})) {
      const name = prefix ? prefix + '.' + k : k;
      if (v && typeof v === 'object') flat(v, name, out); else out.set(name, String(v).trim());
    }
    return out;
  };
  const english = flat(RESOURCES.en);
  const own = flat(RESOURCES[lang]);
  const ownTexts = new Set(own.values());
  const keysOf = new Map();
  for (const [k, v] of english) { if (!keysOf.has(v)) keysOf.set(v, []); keysOf.get(v).push(k); }
  const namespaces = new Set(Object.keys(RESOURCES.en));
  const found = { leftovers: [], rawKeys: [], checked: 0, translated: own.size };
  const shown = (el) => el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  const look = (where, text) => {
    text = text.trim();
    if (!text) return;
    found.checked += 1;
    const m = /^([a-z][A-Za-z0-9]*)(\.[A-Za-z0-9_]+)+$/.exec(text);
    if (m && namespaces.has(m[1])) found.rawKeys.push(where + ': ' + text);
    const keys = keysOf.get(text);
    if (keys && !ownTexts.has(text) && keys.some((k) => own.has(k) && own.get(k) !== text)) {
      found.leftovers.push(where + ': "' + text + '" (' + keys[0] + ')');
    }
  };
  for (const selector of selectors) {
    const root = document.querySelector(selector);
    if (!root) { found.rawKeys.push('missing ' + selector); continue; }
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (shown(node.parentElement)) look(selector, node.textContent);
    }
    for (const el of root.querySelectorAll('[placeholder], [title], [aria-label]')) {
      if (!shown(el)) continue;
      for (const name of ['placeholder', 'title', 'aria-label']) {
        if (el.hasAttribute(name)) look(selector + ' @' + name, el.getAttribute(name));
      }
    }
  }
  return found;
)JS";

const json kParts = json::array({"#app-rail", "#telemetry-strip", "#view-live", "#view-settings"});

json settings_file(UiApp& app) {
    std::ifstream in(app.data_dir() / "config.json");
    return json::parse(in, nullptr, false);
}

// Chooses `code` in the settings view's language picker the way a user does. The view may still
// re-render the picker as it settles (a click then meets a stale or closed panel): open and
// choose again until the page switches.
void choose_language(UiApp& app, const std::string& code) {
    ASSERT_TRUE(testsupport::show_view(app, "settings"));
    const std::string option = "#setting-language .language-picker-option[data-code=\"" + code + "\"]";
    std::string last_error;
    for (int attempt = 0; attempt < 10; ++attempt) {
        auto ready = app.wait_for("document.querySelector('#setting-language .language-picker-button') !== null");
        ASSERT_TRUE(ready && *ready == true);
        auto opened = app.user_click("#setting-language .language-picker-button");
        auto shown = opened ? app.wait_for("document.querySelector('#setting-language .language-picker-panel')?.hidden === false", 5000)
                            : Result<json>(json(false));
        auto chosen = shown && *shown == true ? app.user_click(option) : Result<void>(fail("the panel did not open"));
        if (chosen) {
            auto switched = app.wait_for("document.documentElement.lang === '" + code + "'");
            ASSERT_TRUE(switched && *switched == true) << "the page did not switch to " << code;
            return;
        }
        last_error = opened ? chosen.error() : opened.error();
        (void)app.run("document.querySelector('#setting-language .language-picker-backdrop:not([hidden])')?.click();");
    }
    FAIL() << "could not choose " << code << ": " << last_error;
}

// The parts of the page in `code`, on the live view and on the settings view.
void expect_translated(UiApp& app, const std::string& code) {
    for (const char* view : {"live", "settings"}) {
        auto shown = testsupport::show_view(app, view);
        ASSERT_TRUE(shown) << shown.error();
        auto found = app.run(kLeftovers, json::array({code, kParts}));
        ASSERT_TRUE(found) << found.error();
        ASSERT_GT((*found)["translated"].get<int>(), 0) << code << " has no table";
        EXPECT_GT((*found)["checked"].get<int>(), 40) << view << ": the page shows too few texts to judge";
        EXPECT_EQ((*found)["leftovers"], json::array()) << code << " on the " << view << " view";
        EXPECT_EQ((*found)["rawKeys"], json::array()) << code << " on the " << view << " view";
    }
}

}  // namespace

TEST(UiLanguages, SwitchingFromTheSettingsPickerTranslatesTheWholePageAtOnce) {
    auto launched = UiApp::start();
    ASSERT_TRUE(launched) << launched.error();
    auto& app = **launched;
    ASSERT_TRUE(app.enter_dashboard());
    ASSERT_TRUE(app.record_commands());
    // The strip's grade texts must follow the switch itself: once they show, the dish falls
    // silent, so no later answer rewrites them.
    auto graded = app.wait_for("!!document.querySelector('#strip-obstruction [data-ref=impact]')?.textContent");
    ASSERT_TRUE(graded && *graded == true) << "the strip shows no obstruction grade";
    app.dish()->set_default_behaviour(fakes::Behaviour::silent());

    for (const std::string code : {"de", "pl"}) {
        SCOPED_TRACE(code);
        choose_language(app, code);
        if (HasFatalFailure()) return;
        expect_translated(app, code);
        if (HasFatalFailure()) return;
        EXPECT_EQ(settings_file(app)["language"], code) << "the choice is stored";

        // The glance card's texts follow, with its own placeholder left for it to fill.
        auto expected = app.run(std::string(testsupport::kReadTables) + R"JS(
          const RESOURCES = await readTables([args[0]]);
          return { online: RESOURCES[args[0]].glance.online, secondsAgo: RESOURCES[args[0]].glance.secondsAgo };
        )JS", json::array({code}));
        ASSERT_TRUE(expected) << expected.error();
        auto pushed = app.sent_args("set_glance_strings");
        ASSERT_FALSE(pushed.empty());
        const json strings = pushed.back()["strings"];
        EXPECT_EQ(strings["online"], (*expected)["online"]);
        EXPECT_NE(strings["secondsAgo"].get<std::string>().find("{{n}}"), std::string::npos);

        app.keep_screenshots("language-" + code + "-live", testsupport::switch_view_script("live"));
        app.keep_screenshots("language-" + code + "-settings", testsupport::switch_view_script("settings"));
    }
}

// The page reads only the language it starts in (and English) at start: the stored choice, else
// the system's locale. The first screens are in it all the same.
TEST(UiLanguages, StartsInTheStoredLanguageElseTheSystemOne) {
    struct Case {
        std::optional<std::string> stored;
        std::string system_language;
        std::string expected;
    };
    for (const Case& c : {Case{"ja", "el_GR:el", "ja"}, Case{std::nullopt, "el_GR:el", "el"}}) {
        SCOPED_TRACE(c.expected);
        testsupport::UiAppOptions options;
        options.config = json{{"analytics", {{"consent_asked", true}}}, {"hardware_insights", {{"consent_asked", true}}}};
        if (c.stored) (*options.config)["language"] = *c.stored;
        options.env["LANGUAGE"] = c.system_language;
        auto launched = UiApp::start(options);
        ASSERT_TRUE(launched) << launched.error();
        auto& app = **launched;
        ASSERT_TRUE(app.enter_dashboard());
        EXPECT_EQ(app.run("return document.documentElement.lang;").value_or(json()), c.expected);
        expect_translated(app, c.expected);
    }
}
