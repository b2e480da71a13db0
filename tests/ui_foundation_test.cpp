// The interface foundation in a real web view of this process: the page imports the real
// modules from the embedded ui/ table, calls commands and hears events through the real bridge,
// and reports what it saw through one last command.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "platform/app.hpp"
#include "platform/assets.hpp"
#include "platform/bridge.hpp"
#include "platform/events.hpp"
#include "platform/runtime.hpp"
#include "platform/windows.hpp"
#include "support/test_support.hpp"

namespace {

// Thread numbers must stay single digits, because the check on the burst reads the sender from the
// first character of the text. They must also stay below 9, the number that the sends after
// unlisten use to stand apart.
constexpr int kThreads = 4;
// With 4 threads of 250 the page waits for 1000 burst events. The same product is spliced into the
// script and checked again at the end.
constexpr int kPerThread = 250;

// Text that breaks naive splicing into script or markup, and text that is not ASCII.
const std::string kTricky = "</script><b>\"'\\ \xE2\x80\xA8 \xC3\xA9";

// Builds the JSON text of one string, since emit_to is handed JSON text rather than a plain value.
// Thread 2 with sequence 7 gives a quoted "2:7:" followed by the escaped tricky text. The sender
// and the final comparison both call this, so the expected text cannot drift from what was sent.
std::string burst_payload(int thread, int seq) {
    return nlohmann::json(std::to_string(thread) + ":" + std::to_string(seq) + ":" + kTricky).dump();
}

// The banner elements must be present because the script looks them up by id. Each span or input
// in i18n-area covers one way of translating: t3 carries parameters that are not valid JSON, and
// t4 carries markup as a parameter that must end up as text inside translated HTML.
constexpr const char* kPage = R"HTML(<!doctype html><html lang="en"><head><meta charset="utf-8">
<link rel="stylesheet" href="/css/foundation.css">
<script type="module" src="/foundation-test.js"></script></head>
<body>
<div id="action-banner" hidden><span id="action-banner-text"></span><button id="action-banner-dismiss">x</button></div>
<div id="i18n-area">
  <span id="t1" data-i18n="nav.live">x</span>
  <input id="t2" data-i18n-placeholder="languagePicker.search">
  <span id="t3" data-i18n="utils.timeAgo.seconds" data-i18n-params="{not json">x</span>
  <span id="t4" data-i18n-html="utils.timeAgo.seconds" data-i18n-params='{"n":"<img src=x>"}'>x</span>
  <span id="t5" data-i18n-title="a11y.closeEsc">x</span>
</div>
</body></html>)HTML";

// Each check stores plain values in r, and settle turns a rejection into a value so that one
// expected failure does not end the run. The final catch records an unexpected throw as crash, and
// finally sends the report either way. Order matters: componentChecks tries a component without a
// store before initFoundation supplies one, and French comes last because earlier checks expect
// English. The banner check sleeps 400 ms so that the 150 ms timer of the first banner has run out
// while the second should still be showing.
constexpr const char* kScript = R"JS(
import * as bridge from '/js/core/bridge.js';
import * as templates from '/js/core/template-loader.js';
import { BaseComponent } from '/js/core/base-component.js';
import { eventBus } from '/js/core/event-bus.js';
import { appState } from '/js/core/state-store.js';
import { initFoundation } from '/js/app/foundation.js';
import { confirmDialog, alertDialog, escapeHtml } from '/js/core/dialogs.js';
import { showActionBanner } from '/js/core/action-banner.js';
import { setInlineStatus, clearInlineStatus, setButtonBusy } from '/js/core/inline-status.js';
import { initI18n, translatePage } from '/js/core/i18n.js';

const r = {};
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function settle(promise) {
  try { return { ok: await promise }; } catch (e) { return { errType: typeof e, err: e instanceof Error ? e.message : e }; }
}
const key = (k) => document.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true }));
async function until(check) {
  for (let i = 0; i < 500 && !check(); i += 1) await frame();
  return check();
}

async function bridgeChecks() {
  r.parsed = await settle(bridge.getDbStats());
  r.asIs = await settle(bridge.getDeviceId());
  r.failure = await settle(bridge.vacuumDb());
  r.failureText = bridge.errorText(r.failure.err);
  r.badJson = await settle(bridge.runRetentionCleanup());
  r.identity = await settle(bridge.setGlanceIdentity(''));
  r.fsExists = await settle(bridge.fs.exists('config.json'));
  r.textPayload = null;
  r.objectPayload = null;
  const offParse = await bridge.listen('test:collector', (e) => {
    const value = bridge.parseEventPayload(e.payload);
    if (typeof e.payload === 'string') r.textPayload = value; else r.objectPayload = value;
  });

  const got = [];
  const lateOnes = [];
  let unlisten;
  const allArrived = new Promise((resolve) => {
    bridge.listen('test:burst', (e) => {
      got.push(e.payload);
      if (got.length === %TOTAL%) resolve();
    }).then((off) => { unlisten = off; });
  });
  while (!unlisten) await frame();
  const offLate = await bridge.listen('test:burst', (e) => lateOnes.push(e.payload));
  offLate();
  const sentinel = new Promise((resolve) => bridge.listen('test:sentinel', () => resolve()));
  await bridge.invoke('start_burst');
  await allArrived;
  unlisten();
  await bridge.invoke('after_unlisten');
  await sentinel;
  offParse();
  r.burst = got;
  r.afterUnlisten = got.length;
  r.lateOnes = lateOnes.length;
}

async function templateChecks() {
  let fetches = 0;
  const realFetch = window.fetch.bind(window);
  window.fetch = (...args) => { fetches += 1; return realFetch(...args); };
  r.missing1 = await settle(templates.loadTemplate('nope'));
  r.missing2 = await settle(templates.loadTemplate('nope'));
  r.missingFetches = fetches;
  r.missingCached = templates.isTemplateCached('nope');
  const text = await templates.loadTemplate('components/app-modal');
  await templates.loadTemplate('components/app-modal');
  r.modalFetches = fetches - r.missingFetches;
  r.modalText = text.includes('app-modal-wrapper');
  r.cachedSame = templates.getCachedTemplate('components/app-modal') === text;
  try { templates.getCachedTemplate('views/none'); } catch (e) { r.notCached = e.message; }
  window.fetch = realFetch;
  const box = document.createElement('div');
  document.body.appendChild(box);
  const first = await templates.mountTemplate('components/app-modal', box);
  const second = await templates.mountTemplate('components/app-modal', box);
  r.mountOnce = box.querySelectorAll('.app-modal-wrapper').length;
  r.mountSame = first === second;
  r.mounted = templates.isTemplateMounted('components/app-modal');
  box.remove();
}

class TestCard extends BaseComponent {
  static tagName = 'test-card';
  static observedAttributes = ['label'];
  clicks = 0;
  mountedCalls = 0;
  unmountedCalls = 0;
  changes = [];
  onMount() { this.mountedCalls += 1; this.on('test:ping', () => { this.pings = (this.pings ?? 0) + 1; }); this.subscribe('ui.privacyMode', () => {}); }
  onUnmount() { this.unmountedCalls += 1; }
  onAttributeChanged(name, oldValue, newValue) { this.changes.push([name, oldValue, newValue]); }
  handleClick() { this.clicks += 1; }
}

async function componentChecks() {
  BaseComponent.state = null;
  const lonely = document.createElement('div');
  const errors = [];
  const realError = console.error;
  console.error = (...args) => errors.push(args.join(' '));
  class Stateless extends BaseComponent { static tagName = 'stateless-card'; }
  Stateless.register();
  const s = document.createElement('stateless-card');
  lonely.appendChild(s);
  document.body.appendChild(lonely);
  await until(() => s.mounted);
  r.noStoreFallback = s.getState('ui', 'fb');
  s.subscribe('x', () => {})();
  console.error = realError;
  r.noStoreErrors = errors;
  lonely.remove();

  initFoundation();
  TestCard.register();
  TestCard.register();
  const card = document.createElement('test-card');
  card.setAttribute('label', 'First');
  card.innerHTML = '<span data-bind="label"></span><button data-ref="btn" data-action="click:handleClick; click:noSuchMethod ;mouseover:handleClick"></button><i data-ref="btn"></i>';
  document.body.appendChild(card);
  await until(() => card.mounted);
  r.boundText = card.querySelector('[data-bind]').textContent;
  r.refIsLaterDuplicate = card.ref('btn').tagName;
  card.querySelector('button').click();
  card.setAttribute('label', 'Second');
  card.removeAttribute('label');
  r.rebound = card.querySelector('[data-bind]').textContent;
  r.changes = card.changes;
  eventBus.emit('test:ping');
  const busBefore = eventBus.listenerCount('test:ping');
  card.remove();
  card.querySelector('button').click();
  eventBus.emit('test:ping');
  r.card = {
    clicks: card.clicks, pings: card.pings, mounted: card.mounted, mountedCalls: card.mountedCalls,
    unmountedCalls: card.unmountedCalls, busBefore, busAfter: eventBus.listenerCount('test:ping'),
    refAfter: card.ref('btn'),
  };
  r.stateIsApp = BaseComponent.state === appState;
}

async function modalChecks() {
  const events = [];
  eventBus.on('app-modal:open', (p) => events.push(['open', p.id]));
  eventBus.on('app-modal:close', (p) => events.push(['close', p.id]));
  const make = async (id, attrs) => {
    const m = document.createElement('app-modal');
    m.id = id;
    for (const [k, v] of Object.entries(attrs)) m.setAttribute(k, v);
    document.body.appendChild(m);
    await until(() => m.mounted);
    return m;
  };
  const plain = await make('plain-modal', { title: 'Hello', width: '20rem' });
  r.modalTitle = plain.querySelector('.app-modal-title').textContent;
  r.modalWidth = plain.querySelector('.app-modal-panel').style.maxWidth;
  r.closeTip = plain.querySelector('.app-modal-close').getAttribute('title');
  plain.open();
  plain.open();
  r.openAfterOpen = plain.isOpen();
  key('Escape');
  r.closedByEscape = !plain.isOpen();
  plain.open();
  plain.querySelector('.app-modal-backdrop').click();
  r.closedByBackdrop = !plain.isOpen();
  plain.setTitle('Renamed');
  r.renamed = plain.querySelector('.app-modal-title').textContent;
  const sticky = await make('sticky-modal', { 'no-escape-close': '', 'no-backdrop-close': '' });
  sticky.open();
  key('Escape');
  sticky.querySelector('.app-modal-backdrop').click();
  r.stickyStillOpen = sticky.isOpen();
  sticky.close();
  r.modalEvents = events;
}

async function dialogChecks() {
  const escaped = confirmDialog('Line one\nLine <two>', { danger: true, title: 'Sure?' });
  await frame();
  const overlay = document.querySelector('.dialog-overlay');
  r.dialogZ = getComputedStyle(overlay).zIndex;
  r.dialogTexts = [...overlay.querySelectorAll('button')].map((b) => [b.textContent, b.className]);
  r.dialogMessage = overlay.querySelector('.dialog-message').textContent;
  r.dialogFocus = document.activeElement.textContent;
  key('Escape');
  r.confirmEscape = await escaped;
  r.overlayGone = document.querySelector('.dialog-overlay') === null;
  const yes = confirmDialog('Go?');
  await frame();
  document.querySelector('.dialog-confirm').click();
  r.confirmYes = await yes;
  const info = alertDialog('Done', { okLabel: 'Fine' });
  await frame();
  r.alertButton = document.querySelector('.dialog-overlay button').textContent;
  document.querySelector('.dialog-overlay').click();
  r.alertResolved = (await info) === undefined;
  r.escapeHtml = [escapeHtml(`<a href="x">'&'</a>`), escapeHtml(null)];
}

async function bannerAndStatusChecks() {
  showActionBanner('first', { type: 'error', duration: 150 });
  showActionBanner('second', { type: 'success', duration: 0 });
  await sleep(400);
  const banner = document.getElementById('action-banner');
  r.banner = { hidden: banner.hidden, text: document.getElementById('action-banner-text').textContent, cls: banner.className };
  eventBus.emit('action:banner', { text: 'from bus', type: 'info', duration: 0 });
  r.bannerBus = [document.getElementById('action-banner-text').textContent, banner.className];
  document.getElementById('action-banner-dismiss').click();
  r.bannerDismissed = banner.hidden;

  const box = document.createElement('div');
  document.body.appendChild(box);
  setInlineStatus(box, { type: 'error', message: 'Bad <input>' });
  const status = box.querySelector('[data-ref="inline-action-status"]');
  r.status = [status.textContent, status.dataset.statusType, status.hidden, status.getAttribute('role')];
  setInlineStatus(box, { messageKey: 'nav.live' });
  r.statusKey = [status.textContent, status.dataset.statusType];
  clearInlineStatus(box);
  r.statusCleared = [status.textContent, status.hidden, status.dataset.statusType ?? null];
  const button = document.createElement('button');
  button.textContent = 'Run';
  box.appendChild(button);
  setButtonBusy(button, { busy: true, busyLabelKey: 'translationMode.sending' });
  r.busy = [button.textContent, button.disabled, button.classList.contains('is-busy'), button.getAttribute('aria-busy')];
  setButtonBusy(button, { busy: false });
  r.notBusy = [button.textContent, button.disabled, button.classList.contains('is-busy'), button.getAttribute('aria-busy')];
}

async function i18nChecks() {
  await initI18n('fr_FR');
  r.lang = document.documentElement.lang;
  translatePage();
  const text = (id) => document.getElementById(id).textContent;
  r.translated = [text('t1'), document.getElementById('t2').placeholder, text('t3'), document.getElementById('t4').innerHTML,
    document.getElementById('t5').title];
  const fr = await (await fetch('/i18n/fr.json')).json();
  r.frenchTexts = [fr.nav.live, fr.languagePicker.search, fr.utils.timeAgo.seconds,
    fr.utils.timeAgo.seconds.replace('{{n}}', '&lt;img src=x&gt;'), fr.a11y.closeEsc];
  r.frenchGlanceSecondsAgo = fr.glance.secondsAgo;
}

async function main() {
  await initI18n('en');
  await bridgeChecks();
  await templateChecks();
  await componentChecks();
  await modalChecks();
  await dialogChecks();
  await bannerAndStatusChecks();
  await i18nChecks();
}
main().catch((e) => { r.crash = String(e && e.stack || e); }).finally(() => bridge.invoke('report', { results: r }));
)JS";

// Filled by the command handler while the main loop runs, and read by the assertions after the
// loop has returned.
struct Observed {
    std::mutex lock;
    // Keyed by command name, so a repeated command keeps just its latest payload.
    std::map<std::string, nlohmann::json> payloads;
    // Keeps every call in order as serialised text, because the language is set twice, first
    // English and then French, and the last entry is the one of interest.
    std::vector<std::string> glance_strings_calls;
    // Stays null until the report command arrives.
    nlohmann::json results;
};

// Puts the event count into the script, so the page and the C++ side share one source for the
// number.
std::string page_script() {
    std::string script = kScript;
    auto at = script.find("%TOTAL%");
    // The 7 is the length of %TOTAL%, which becomes 1000 here. If the marker were gone from the
    // script, find would return npos and replace would throw std::out_of_range.
    script.replace(at, 7, std::to_string(kThreads * kPerThread));
    return script;
}

}  // namespace

TEST(InterfaceFoundation, BridgeTemplatesComponentsDialogsAndTexts) {
    testsupport::TempDir tmp;
    testsupport::isolate_home(tmp.path());
    platform::AppOptions options;
    options.product_name = "Interface test";
    options.version = "1.0.14";
    options.invoke_key = "interface-test-key..";
    options.data_dir = tmp.path() / "data";
    const std::string script = page_script();
    // The two test files are answered first and other paths fall through to the embedded table,
    // which is how the page gets the real modules and templates. The script is captured by value,
    // so the resolver owns its own copy.
    options.assets = [script](std::string_view path) -> std::optional<std::string> {
        if (path == "/index.html") return std::string(kPage);
        if (path == "/foundation-test.js") return script;
        return platform::find_asset(path);
    };
    // The options are moved away here, so they must be complete before this call and not be read
    // after it.
    ASSERT_TRUE(platform::init_app(std::move(options)));

    // The handler holds a reference to this object, so it has to outlive the main loop below.
    Observed seen;
    // Answers each command the page sends and returns whether the command was known. The responder
    // is copied out of the request so that an answer can also be given after the handler has
    // returned.
    platform::set_invoke_handler([&seen](platform::InvokeRequest&& request) -> bool {
        auto responder = request.responder;
        {
            // The inner block releases the lock before the branches run. The set_glance_strings
            // branch locks the same non-recursive mutex, so holding it any longer would deadlock.
            std::lock_guard guard(seen.lock);
            seen.payloads[request.command] = request.payload;
        }
        const std::string& cmd = request.command;
        if (cmd == "get_db_stats_cmd") {
            // The answer is a JSON string that itself contains JSON text. The page's getDbStats
            // has to parse it into an object, with the accent and the closing script tag intact.
            responder->resolve(nlohmann::json(R"({"tables":3,"note":"é</script>"})"));
        } else if (cmd == "get_device_id") {
            // This has the same form as the previous answer, but getDeviceId must return it as a
            // string even though it would parse.
            responder->resolve(nlohmann::json(R"({"looks":"like json"})"));
        } else if (cmd == "vacuum_db_cmd") {
            // The rejection comes from spawned work instead of the handler itself, which covers a
            // late answer. The captured responder keeps it usable until then.
            platform::spawn([responder] { responder->reject("Vacuum failed: database is locked"); });
        } else if (cmd == "run_retention_cleanup_cmd") {
            // The command itself succeeds, but its text cannot be parsed, so the failure has to be
            // raised on the page's side of the bridge.
            responder->resolve(nlohmann::json("{not json"));
        } else if (cmd == "set_glance_identity") {
            // The answer is of no interest here. What is checked later is the recorded payload,
            // where the empty name must have become null.
            responder->resolve(nlohmann::json(nullptr));
        } else if (cmd == "set_glance_strings") {
            // Taking the lock again works because the guard above has already gone out of scope.
            std::lock_guard guard(seen.lock);
            seen.glance_strings_calls.push_back(request.payload.dump());
            responder->resolve(nullptr);
        } else if (cmd == "start_burst") {
            // Answered before anything is emitted, so the page's await on the command does not
            // depend on the events. It waits for those separately by counting.
            responder->resolve(nullptr);
            // Encoded twice on purpose: the dump makes the payload a string holding {"a":1}, while
            // the next line sends {"b":2} as an object. The listener sorts them by type and must
            // get an object from both.
            platform::emit_to("main", "test:collector", nlohmann::json(R"({"a":1})").dump());
            platform::emit_to("main", "test:collector", R"({"b":2})");
            for (int t = 0; t < kThreads; ++t) {
                // The threads emit concurrently, so their events may interleave freely, and only
                // the order within one thread can be checked. The thread number is captured by
                // value because the loop variable changes and ends before the thread does.
                std::thread([t] {
                    for (int i = 0; i < kPerThread; ++i) platform::emit_to("main", "test:burst", burst_payload(t, i));
                }).detach();
            }
        } else if (cmd == "after_unlisten") {
            // The page sends this command only after it has removed its burst listener.
            responder->resolve(nullptr);
            // The 20 events and the sentinel come from one thread, so they keep their order. Once
            // the sentinel arrives, the page knows that the earlier events have had their chance
            // to reach a handler. Thread number 9 lies outside 0 to 3, so a leaked event could not
            // pass as part of the burst.
            std::thread([] {
                for (int i = 0; i < 20; ++i) platform::emit_to("main", "test:burst", burst_payload(9, i));
                platform::emit_to("main", "test:sentinel", "null");
            }).detach();
        } else if (cmd == "report") {
            // Stored before exit_app, because the assertions read it as soon as the loop ends.
            seen.results = request.payload["results"];
            responder->resolve(nullptr);
            platform::exit_app(0);
        } else {
            // Tells the caller that this handler does not know the command, and leaves the
            // responder unused.
            return false;
        }
        return true;
    });

    platform::WindowConfig window;
    // Must match the "main" that the emit_to calls above use as their target.
    window.label = "main";
    window.title = "Interface test";
    window.width = 900;
    window.height = 700;
    ASSERT_TRUE(platform::create_window(window));
    // A stuck page must end the test rather than hang it.
    g_timeout_add_seconds(120, [](gpointer) -> gboolean { platform::exit_app(3); return G_SOURCE_REMOVE; }, nullptr);
    // Blocks until exit_app is called. The report command ends it with 0 and the timeout with 3,
    // so a page that never finishes fails here.
    ASSERT_EQ(platform::run_main_loop([] { return Result<void>{}; }), 0) << "the page did not report";

    // Being const, this reference cannot insert missing keys, and reading an absent key through it
    // is not allowed in nlohmann::json.
    const nlohmann::json& r = seen.results;
    // This has to come first and stop the test, because a throw in the script skips the checks
    // after it and leaves their keys out of the report.
    ASSERT_FALSE(r.contains("crash")) << r["crash"];

    // Bridge: parsed and as-is answers, failures as the backend's sentence, argument shapes.
    EXPECT_EQ(r["parsed"], (nlohmann::json{{"ok", {{"tables", 3}, {"note", "é</script>"}}}}));
    EXPECT_EQ(r["asIs"], (nlohmann::json{{"ok", R"({"looks":"like json"})"}}));
    // The rejection reaches the page as a plain string, not as an Error object.
    EXPECT_EQ(r["failure"], (nlohmann::json{{"errType", "string"}, {"err", "Vacuum failed: database is locked"}}));
    EXPECT_EQ(r["failureText"], "Vacuum failed: database is locked");
    EXPECT_EQ(r["badJson"]["errType"], "string");
    // Looks for a fragment that names the command, so the rest of the message is free to vary.
    EXPECT_NE(r["badJson"]["err"].get<std::string>().find("run_retention_cleanup_cmd answered text that is not JSON"),
              std::string::npos) << r["badJson"];
    EXPECT_EQ(seen.payloads["set_glance_identity"], (nlohmann::json{{"terminalName", nullptr}}));
    // Plugin calls go to the real file-system plugin, not the command handler.
    EXPECT_EQ(r["fsExists"], (nlohmann::json{{"ok", false}}));
    // The handler records each command before it looks at the name, so an absent key proves that
    // this call never arrived there.
    EXPECT_FALSE(seen.payloads.contains("plugin:fs|exists"));
    EXPECT_EQ(r["textPayload"], (nlohmann::json{{"a", 1}}));
    EXPECT_EQ(r["objectPayload"], (nlohmann::json{{"b", 2}}));

    // Events: every one arrives, in order per sending thread, with its text unchanged;
    // none reach a handler after unlisten.
    ASSERT_TRUE(r["burst"].is_array());
    // A fatal check, since the loop below compares what arrived entry by entry.
    ASSERT_EQ(r["burst"].size(), std::size_t(kThreads * kPerThread));
    // Holds the next sequence number expected from each thread. If 0:0, 2:0 and 0:1 arrive in that
    // order, all three match and the counters become 2, 0, 1, 0.
    std::vector<int> next(kThreads, 0);
    for (const auto& payload : r["burst"]) {
        const std::string text = payload.get<std::string>();
        // Reads one character as the thread number. The range check below must precede its use as
        // an index into next.
        int t = text[0] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << text;
        // Encoding the received text again and comparing it with the expected payload checks order
        // and content together. A lost, repeated or swapped event breaks the match, and so does
        // one altered character of the tricky text.
        EXPECT_EQ(nlohmann::json(text).dump(), burst_payload(t, next[t])) << "thread " << t;
        ++next[t];
    }
    // Counted after the sentinel, so if the 20 late events had leaked through this would be 1020.
    EXPECT_EQ(r["afterUnlisten"], kThreads * kPerThread);
    // This listener was removed before the burst was started, so even the first event must miss
    // it.
    EXPECT_EQ(r["lateOnes"], 0);

    // Template loader.
    const nlohmann::json missing = {{"errType", "object"}, {"err", "Template not found: ./templates/nope.html (404)"}};
    // The type is object because the loader throws an Error, unlike the bridge failures above,
    // which are strings.
    EXPECT_EQ(r["missing1"], missing);
    EXPECT_EQ(r["missing2"], missing);
    EXPECT_EQ(r["missingFetches"], 2) << "a failed template is fetched again";
    EXPECT_EQ(r["missingCached"], false);
    // The page subtracts the two failed fetches from its running count, which leaves one fetch for
    // two loads of the modal template.
    EXPECT_EQ(r["modalFetches"], 1) << "a loaded template is served from the cache";
    EXPECT_EQ(r["modalText"], true);
    EXPECT_EQ(r["cachedSame"], true);
    EXPECT_EQ(r["notCached"], "Template \"views/none\" not in cache. Call loadTemplate() first.");
    // The template was mounted twice into the same box. One wrapper and an identical return value
    // show that the second call reused the first.
    EXPECT_EQ(r["mountOnce"], 1);
    EXPECT_EQ(r["mountSame"], true);
    EXPECT_EQ(r["mounted"], true);

    // Components.
    EXPECT_EQ(r["noStoreFallback"], "fb");
    // The first message comes from getState and the second from subscribe. The script also calls
    // what subscribe returns, so even without a store it must hand back a function.
    EXPECT_EQ(r["noStoreErrors"], (nlohmann::json::array({
        "[BaseComponent] State not initialised.",
        "[BaseComponent] State not initialised. Set BaseComponent.state before mounting components."})));
    EXPECT_EQ(r["boundText"], "First");
    // A button and a later i element share the reference name btn, and the later one wins.
    EXPECT_EQ(r["refIsLaterDuplicate"], "I");
    // Removing the attribute empties the bound text instead of leaving the last value in place.
    EXPECT_EQ(r["rebound"], "");
    // The first entry comes from setting the label before the card was attached to the page. A
    // missing attribute is reported as null, both as old and as new value.
    EXPECT_EQ(r["changes"], (nlohmann::json::array({{"label", nullptr, "First"}, {"label", "First", "Second"},
                                                    {"label", "Second", nullptr}})));
    // The script clicks and pings once while the card is attached and once after its removal, so
    // counts of 1 show that both kinds of listener were taken off. Registering the class twice and
    // naming an unknown method in data-action must do no harm either.
    EXPECT_EQ(r["card"], (nlohmann::json{{"clicks", 1}, {"pings", 1}, {"mounted", false}, {"mountedCalls", 1},
                                         {"unmountedCalls", 1}, {"busBefore", 1}, {"busAfter", 0}, {"refAfter", nullptr}}));
    EXPECT_EQ(r["stateIsApp"], true);

    // app-modal.
    EXPECT_EQ(r["modalTitle"], "Hello");
    EXPECT_EQ(r["modalWidth"], "20rem");
    // English text, since the page does not switch to French until its last check.
    EXPECT_EQ(r["closeTip"], "Close (Esc)");
    EXPECT_EQ(r["openAfterOpen"], true);
    EXPECT_EQ(r["closedByEscape"], true);
    EXPECT_EQ(r["closedByBackdrop"], true);
    EXPECT_EQ(r["renamed"], "Renamed");
    EXPECT_EQ(r["stickyStillOpen"], true);
    // The second open call on a modal that is already open adds no event. For the sticky modal,
    // Escape and the backdrop click add none, and its close event comes from the explicit close
    // call.
    EXPECT_EQ(r["modalEvents"], (nlohmann::json::array({{"open", "plain-modal"}, {"close", "plain-modal"},
                                                         {"open", "plain-modal"}, {"close", "plain-modal"},
                                                         {"open", "sticky-modal"}, {"close", "sticky-modal"}})));

    // Dialogs.
    EXPECT_EQ(r["dialogZ"], "2000");
    // Cancel comes first, and the danger option marks just the confirming button.
    EXPECT_EQ(r["dialogTexts"], (nlohmann::json::array({{"Cancel", "dialog-button dialog-cancel"},
                                                        {"OK", "dialog-button dialog-confirm dialog-danger"}})));
    // The angle brackets survive in textContent, so the message was inserted as text and not
    // parsed as markup.
    EXPECT_EQ(r["dialogMessage"], "Line one\nLine <two>");
    // Focus starts on the button that changes nothing, so a stray Enter does not confirm.
    EXPECT_EQ(r["dialogFocus"], "Cancel");
    EXPECT_EQ(r["confirmEscape"], false);
    EXPECT_EQ(r["overlayGone"], true);
    EXPECT_EQ(r["confirmYes"], true);
    EXPECT_EQ(r["alertButton"], "Fine");
    // Closed by a click on the overlay. The page compares with undefined itself because JSON
    // cannot carry that value.
    EXPECT_EQ(r["alertResolved"], true);
    // Null becomes an empty string instead of the word null.
    EXPECT_EQ(r["escapeHtml"], (nlohmann::json::array({"&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;", ""})));

    // Banner, inline status, busy buttons.
    EXPECT_EQ(r["banner"], (nlohmann::json{{"hidden", false}, {"text", "second"}, {"cls", "banner-success"}}));
    // The bus event reaches the same banner, and its class replaces banner-success instead of
    // being added to it.
    EXPECT_EQ(r["bannerBus"], (nlohmann::json::array({"from bus", "banner-info"})));
    EXPECT_EQ(r["bannerDismissed"], true);
    EXPECT_EQ(r["status"], (nlohmann::json::array({"Bad <input>", "error", false, "status"})));
    // Only a key was given, so the text comes from the English table and the type falls back to
    // info.
    EXPECT_EQ(r["statusKey"], (nlohmann::json::array({"Live Telemetry", "info"})));
    // The element stays in place but is emptied and hidden. The null is the script's substitute
    // for a missing type attribute.
    EXPECT_EQ(r["statusCleared"], (nlohmann::json::array({"", true, nullptr})));
    EXPECT_EQ(r["busy"], (nlohmann::json::array({"Sending…", true, true, "true"})));
    // The original label comes back, and aria-busy is removed altogether, not set to "false".
    EXPECT_EQ(r["notBusy"], (nlohmann::json::array({"Run", false, false, nullptr})));

    // Texts: the language's own table; inserted values stay text.
    EXPECT_EQ(r["lang"], "fr");
    // The third text keeps its {{n}} because its parameters could not be parsed. The fourth shows
    // the inserted image tag with escaped brackets, so it never became an element.
    EXPECT_EQ(r["translated"], r["frenchTexts"]);
    // Both lists above would also agree if the French file held English text, so this confirms
    // that the language really differs.
    EXPECT_NE(r["translated"][0], "Live Telemetry");
    std::lock_guard guard(seen.lock);
    // Must be fatal, because calling back() on an empty vector is undefined behaviour.
    ASSERT_FALSE(seen.glance_strings_calls.empty());
    // Rebuilds the fragment as a compact dump writes it, with no space after the colon, so that it
    // can be searched for in the stored text.
    const std::string pushed = "\"secondsAgo\":" + r["frenchGlanceSecondsAgo"].dump();
    // The placeholder has to be passed on unfilled.
    EXPECT_NE(pushed.find("{{n}}"), std::string::npos);
    // Looks at the last call, which belongs to the switch to French.
    EXPECT_NE(seen.glance_strings_calls.back().find(pushed), std::string::npos) << seen.glance_strings_calls.back();
}
