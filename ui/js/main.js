// The main window's start-up: templates, settings, language, theme, the splash with its
// connection probes, the settings pushed to the backend, the modules and the first view. Also
// the page-wide handlers: view switching, blur mode, the screenshot action and the catch-up
// when the window becomes visible again.
//
// This is the composition root: every module the page runs is imported here, statically, or
// through the view registry (views/index.js) and the feature list (app/features.js).
import { appState } from './core/state-store.js';
import { eventBus } from './core/event-bus.js';
import { loadTemplate } from './core/template-loader.js';
import { showActionBanner } from './core/action-banner.js';
import { initFoundation } from './foundation.js';
import * as bridge from './bridge.js';
import {
  currentConfig,
  loadConfig,
  saveConfig,
  setNetworkSettings,
  setPrivacyEnabled,
  setLastAlertsViewedAt,
  mergeNotificationSettings,
  DEFAULT_CONFIG,
  pushNetworkSettingsAtStart,
  pushTraySettingsAtStart,
} from './config.js';
import {
  LANGUAGE_NAMES,
  changeLanguage,
  chooseStartLanguage,
  getCurrentLanguage,
  getSupportedLanguages,
  initI18n,
  t,
  translatePage,
} from './i18n.js';
import { initTranslationMode, disableTranslationMode } from './translation-mode.js';
import { RailNav } from './components/rail-nav.js';
import { ViewPanel } from './components/view-panel.js';
import { AppSplash } from './splash.js';
import { displayAddress, DEFAULT_DISH_ADDRESS, DEFAULT_ROUTER_ADDRESS } from './splash-model.js';
import { addLog } from './activity-log.js';
import { elementRegistry } from './element-registry.js';
import {
  PRELOAD_TEMPLATES,
  VIEW_PANELS,
  getCurrentView,
  navigationState,
  onViewSwitch,
  switchView,
  viewInAddress,
} from './navigation.js';
import { registerSharedElements } from './components/shared-elements.js';
import { createRebootDialog } from './components/reboot-dialog.js';
import { initTheme, installScaleShortcuts } from './theme.js';
import { runConsentScreens, scheduleLateConsentPrompts, startAnalyticsIfEnabled } from './consent.js';
import { startUpdateChecks } from './updates.js';
import * as feed from './telemetry-feed.js';
import * as liveView from './views/live-view.js';
import { initCharts } from './charts/index.js';
import { setLiveTimeRange } from './charts/live-charts.js';
import { VIEWS, viewById } from './views/index.js';
import { FEATURES } from './app/features.js';
import { updateNotifier } from './notifications/index.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

// Runs `fn` and logs a failure instead of letting it end start-up: one view or feature that
// fails must not keep the others from starting.
async function guarded(label, fn, ...args) {
  if (typeof fn !== 'function') return undefined;
  try {
    return await fn(...args);
  } catch (error) {
    console.error(`[Index] ${label} failed:`, error);
    return undefined;
  }
}

// Features' hooks of one kind, in list order.
function featureHooks(kind) {
  return FEATURES.filter((f) => typeof f[kind] === 'function').map((f) => [`${f.id} ${kind}`, f[kind].bind(f)]);
}

// ---- start-up ----

const registry = elementRegistry();

// How far start-up has come: loading, settings (read and being pushed), splash, modules,
// running. Anything that changes backend settings from outside the page waits for `splash`.
let phase = 'loading';
export function startupPhase() {
  return phase;
}
let splashConnection = { dish: false, router: false, failedAt: null };

function registerOwnElements() {
  RailNav.register();
  ViewPanel.register();
  AppSplash.register();
}

async function markReady() {
  await Promise.allSettled([
    guarded('registerSharedElements', registerSharedElements),
    ...featureHooks('elements').map(([label, fn]) => guarded(label, fn)),
  ]);
  document.documentElement.classList.add('ready');
}

function putBackdrop() {
  let backdrop = document.getElementById('startup-backdrop');
  if (!backdrop) {
    backdrop = document.createElement('div');
    backdrop.id = 'startup-backdrop';
    document.body.prepend(backdrop);
  }
  return backdrop;
}

async function preloadTemplates() {
  await Promise.allSettled(PRELOAD_TEMPLATES.map((name) => loadTemplate(name)));
  await sleep(50);
}

function stripLabels() {
  const labels = [
    ['strip-download', 'sidebar.download'],
    ['strip-upload', 'sidebar.upload'],
    ['strip-latency', 'sidebar.latency'],
    ['strip-droprate', 'sidebar.dropRate'],
    ['strip-power', 'sidebar.power'],
    ['strip-satellites', 'sidebar.satellites'],
    ['strip-obstruction', 'sidebar.obstruction'],
    ['strip-location', 'sidebar.location'],
    ['weather-widget', 'sidebar.weather'],
  ];
  for (const [id, key] of labels) {
    const card = document.getElementById(id);
    if (!card) continue;
    card.setAttribute('label', t(key));
    // The element showing the label carries the key for translation mode.
    const labelEl = card.querySelector('[data-bind="label"]');
    if (labelEl) labelEl.setAttribute('data-i18n-js', key);
  }
}

// Stored notification settings: written whole when missing, completed once when not seeded.
async function seedNotificationSettings(config) {
  if (!config.notifications || typeof config.notifications !== 'object') {
    config.notifications = structuredClone(DEFAULT_CONFIG.notifications);
    await saveConfig();
  } else if (config.notifications._seeded !== true) {
    config.notifications = { ...mergeNotificationSettings(config.notifications), _seeded: true };
    await saveConfig();
  }
}

async function setRouterAbsentSetting(absent) {
  const saved = await setNetworkSettings({ routerAbsent: Boolean(absent) });
  if (saved === false) throw new Error('The settings could not be saved');
  await bridge.setRouterAbsent(Boolean(absent));
}

async function runSplash(config) {
  const splash = document.createElement('app-splash');
  document.body.appendChild(splash);
  await customElements.whenDefined('app-splash');
  await nextFrame();
  const completed = new Promise((resolve) => eventBus.once('splash:complete', resolve));
  splash.init({
    i18n: { t, changeLanguage, translatePage, getSupportedLanguages, getCurrentLanguage, LANGUAGE_NAMES },
    config: {
      set: (key, value) => {
        currentConfig[key] = value;
      },
      save: () => saveConfig(),
      getRouterAbsent: () => Boolean(currentConfig?.network?.routerAbsent),
      setRouterAbsent: (absent) => setRouterAbsentSetting(absent),
    },
    probe: {
      isDishReachable: () => bridge.isDishReachable(),
      isRouterReachable: () => bridge.isRouterReachable(),
      getDishStatus: () => bridge.dishRequest('get_status'),
      getDishHistory: () => bridge.dishRequest('get_history'),
    },
    addresses: {
      dish: displayAddress(config.network?.dishAddress, DEFAULT_DISH_ADDRESS),
      router: displayAddress(config.network?.routerAddress, DEFAULT_ROUTER_ADDRESS),
    },
  });
  const { connection } = (await completed) ?? {};
  return { splash, connection: connection ?? { dish: false, router: false, failedAt: 'dish' } };
}

// Whether the build has the file system facility the settings come from. Without it the
// configured device addresses are unknown, so no device is contacted in their place, and
// consent answers could not be kept, so nobody is asked.
async function settingsFacilityPresent() {
  try {
    await bridge.fs.exists('config.json');
    return true;
  } catch (error) {
    return !/^Command \S+ not found$/.test(bridge.errorText(error));
  }
}

// ---- router presence, self-test ----

let lastRouterOnline = null;
let clearingRouterAbsent = false;

function watchRouterPresence() {
  eventBus.on('telemetry:update', async (payload) => {
    const online = Boolean(payload?.routerOnline ?? appState.get('telemetry.routerOnline'));
    if (online !== lastRouterOnline) {
      lastRouterOnline = online;
      // The live view's speed-test button follows the router.
      liveView.setSpeedTestAvailable(online);
    }
    if (online && currentConfig?.network?.routerAbsent && !clearingRouterAbsent) {
      clearingRouterAbsent = true;
      try {
        await setRouterAbsentSetting(false);
      } catch (error) {
        console.error('[Index] Could not clear routerAbsent:', error);
      } finally {
        clearingRouterAbsent = false;
      }
      const box = document.getElementById('setting-router-absent');
      if (box) box.checked = false;
      addLog('info', t('log.routerDetected'));
    }
  });
}

// The alerts list and the session markers follow 'self-test:transition' themselves.
function watchSelfTest() {
  eventBus.on('self-test:transition', (payload) => {
    const edge = payload?.edge;
    if (edge === 'fault') {
      const codes = Array.isArray(payload?.state?.codes) ? payload.state.codes : [];
      addLog('warn', codes.length ? t('log.selfTestFailedCodes', { codes: codes.join(', ') }) : t('log.selfTestFailed'));
    } else if (edge === 'recovery') {
      addLog('info', t('log.selfTestRecovered'));
    }
  });
}

// ---- blur mode ----

function applyPrivacyClass(enabled) {
  document.documentElement.classList.toggle('privacy-mode', Boolean(enabled));
}

function setPrivacy(enabled) {
  const on = Boolean(enabled);
  applyPrivacyClass(on);
  appState.set('ui.privacyMode', on);
  document.querySelector('rail-nav')?.setPrivacyActive?.(on);
  setPrivacyEnabled(on)
    .then(() => saveConfig())
    .catch((error) => console.error('[Index] Could not store blur mode:', error));
  showActionBanner(on ? t('blur.enabled') : t('blur.disabled'), { type: 'info', duration: 2000 });
}

// ---- screenshot ----

let capturing = false;

export async function takeScreenshot() {
  if (capturing) return;
  capturing = true;
  const rail = document.querySelector('rail-nav');
  rail?.setCapturing?.(true);
  const wasBlurred = document.documentElement.classList.contains('privacy-mode');
  const root = document.documentElement;
  try {
    // Blur at once, also a blur still easing in (switched on just before): no transition
    // while capturing, then let two frames paint it before the capture.
    root.classList.add('screenshot-capture');
    applyPrivacyClass(true);
    await Promise.race([nextFrame().then(nextFrame), sleep(500)]);
    await sleep(50);
    const filename = await bridge.captureScreenshot();
    showActionBanner(t('screenshot.saved', { filename }), { type: 'success' });
  } catch (error) {
    console.error('[Index] Screenshot failed:', bridge.errorText(error));
    showActionBanner(t('screenshot.failed'), { type: 'error' });
  } finally {
    if (!wasBlurred) applyPrivacyClass(appState.get('ui.privacyMode', false));
    root.classList.remove('screenshot-capture');
    rail?.setCapturing?.(false);
    capturing = false;
  }
}

// ---- views ----

const viewInits = new Map();
const viewContext = Object.freeze({ registry, addLog, switchView, navigation: navigationState });

// Once per view; later calls share the first one's outcome.
function initView(id) {
  if (!viewInits.has(id)) {
    viewInits.set(id, (async () => {
      const view = viewById(id);
      await guarded(`${id} init`, view?.init?.bind(view), viewContext);
      const panel = document.getElementById(`view-${id}`);
      if (panel) translatePage(panel);
    })());
  }
  return viewInits.get(id);
}

// Whether the user can see the page at all (minimised to the tray, it cannot).
const pageVisible = () => document.visibilityState !== 'hidden';

function viewShown(id, previous) {
  const view = viewById(id);
  return guarded(`${id} shown`, view?.shown?.bind(view), viewContext, previous);
}

// The shown view's panel carries data-ready once its loading has ended: the template in, the
// view's init and shown work done (settings read, page translated) and a frame drawn. Whatever
// must see the view as the user does (the tests) waits for it; a later switch takes it away.
let viewLoadTurn = 0;

async function markViewLoaded(id, shownWork) {
  const turn = ++viewLoadTurn;
  const panel = document.getElementById(`view-${id}`);
  if (!panel) return;
  await panel.load?.();
  if (panel.isLoaded?.() !== false) await initView(id);
  await shownWork;
  await Promise.race([nextFrame().then(nextFrame), sleep(500)]);
  if (turn === viewLoadTurn && getCurrentView() === id) panel.dataset.ready = 'true';
}

function viewHidden(id, next) {
  const view = viewById(id);
  guarded(`${id} hidden`, view?.hidden?.bind(view), viewContext, next);
}

// A view is told when it starts and stops being seen: by switching views, and by the window
// being hidden or shown again with the view current.
function installViewWork() {
  onViewSwitch((id, previous) => {
    for (const panel of document.querySelectorAll('view-panel[data-ready]')) delete panel.dataset.ready;
    if (previous && previous !== id) viewHidden(previous, id);
    document.body.classList.toggle('settings-overlay-active', id === 'settings');
    markViewLoaded(id, pageVisible() ? viewShown(id, previous) : undefined).catch((error) => {
      console.error(`[Index] ${id} loaded mark failed:`, error);
    });
  });
  document.addEventListener('visibilitychange', () => {
    const id = getCurrentView();
    if (pageVisible()) viewShown(id, id);
    else viewHidden(id, id);
  });
}

// The router view's "Diagnose" and the offline banner: the debug view's network checks.
function openDiagnostics() {
  navigationState().debugTab = 'network';
  switchView('debug');
  eventBus.emit('diagnostics:run');
}

// ---- page-wide handlers (step 14) ----

function installPageHandlers() {
  eventBus.on('rail-nav:change', (payload) => {
    if (payload?.view) switchView(payload.view);
  });
  eventBus.on('privacy:toggle', (payload) => setPrivacy(Boolean(payload?.enabled)));
  eventBus.on('screenshot:capture', () => takeScreenshot());
  document.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.shiftKey && String(event.key).toLowerCase() === 'c') {
      event.preventDefault();
      eventBus.emit('screenshot:capture');
    }
  });
  document.getElementById('offline-banner-diagnose')?.addEventListener('click', openDiagnostics);
  document.getElementById('translation-bar-disable')?.addEventListener('click', () => disableTranslationMode());
  eventBus.on('settings:open-geolocation', () => {
    navigationState().pendingSettingsSection = 'geolocation';
    switchView('settings');
  });
  document.getElementById('update-banner')?.addEventListener('click', () => {
    const nav = navigationState();
    nav.pendingSettingsSection = 'about';
    nav.showUpdatePanel = true;
    switchView('settings');
  });
  // The session view opens the saved session itself; the session bar's events go to the
  // session recording module, which listens for them.
  eventBus.on('session:open-saved', () => switchView('session'));
  eventBus.on('i18n:languageChanged', () => stripLabels());
  eventBus.on('view-panel:ready', (payload) => {
    if (payload?.viewId) initView(payload.viewId);
  });
  // The feed pauses the charts, switches the collector's events and catches up when the page
  // becomes visible again.
  installViewWork();
}

async function startFeeds() {
  const feedStart = (async () => {
    await guarded('resetDeviceChannels', feed.resetDeviceChannels);
    await guarded('startTelemetryFeed', feed.startTelemetryFeed, {});
  })();
  const viewStarts = VIEWS.filter((v) => typeof v.start === 'function').map((v) => guarded(`${v.id} start`, v.start.bind(v), viewContext));
  const backfill = (async () => {
    try {
      const result = await feed.backfillLiveChartsAtStart();
      if (result?.success) {
        addLog('success', t('log.chartsBackfilled'));
        liveView.liveViewHooks.onBackfill?.(result);
      } else {
        addLog('warn', t('log.backfillFailed'));
      }
    } catch {
      addLog('warn', t('log.backfillFailed'));
    }
  })();
  await Promise.allSettled([feedStart, ...viewStarts, backfill]);
}

// ---- bootstrap ----

async function bootstrap() {
  // 1. The backdrop covers the page until the first view shows.
  const backdrop = putBackdrop();
  registerOwnElements();
  initFoundation();
  await markReady();

  // 2. Templates.
  await preloadTemplates();

  // 3. Settings. The stored settings go to the backend at once: the splash then probes the
  // configured addresses rather than the built-in ones, and closing the window during the
  // splash already follows the tray setting.
  phase = 'settings';
  const config = await loadConfig();
  await Promise.all([pushNetworkSettingsAtStart(config), pushTraySettingsAtStart(config)]);
  const settingsAvailable = await settingsFacilityPresent();
  if (!settingsAvailable) console.warn('[Index] No settings facility: no device is contacted and no consent asked');

  // 4. Language.
  const language = await chooseStartLanguage(config.language, {
    systemLocale: () => bridge.getSystemLocale(),
    browserLanguage: navigator.language,
  });
  await initI18n(language);

  // 5. Theme (plug-in: theme module).
  const theme = config.appearance?.theme ?? 'dark';
  try {
    localStorage.setItem('quilm-theme', theme);
  } catch (error) {
    console.warn('[Theme] Could not persist preference:', error);
  }
  await guarded('initTheme', initTheme, theme);

  // 6. Scale (the scale shortcuts live with the theme).
  const scale = Number(config.uiScale ?? 100);
  if (Number.isFinite(scale) && scale !== 100) document.documentElement.style.zoom = String(scale / 100);
  await guarded('installScaleShortcuts', installScaleShortcuts);

  // 7. Blur mode.
  if (config.privacy?.enabled) {
    applyPrivacyClass(true);
    appState.set('ui.privacyMode', true);
    document.querySelector('rail-nav')?.setPrivacyActive?.(true);
  }

  // 8. Notification settings.
  await seedNotificationSettings(config);

  // 9, 10. The splash, unless started at login.
  let autostart = false;
  try {
    autostart = (await bridge.isAutostartLaunch()) === true;
  } catch {
    autostart = false;
  }
  // A page loaded again after its web process ended returns to its view without the splash.
  const resumedView = viewInAddress(location.search);
  let splash = null;
  phase = 'splash';
  if (!autostart && !resumedView && settingsAvailable) {
    const result = await runSplash(config);
    splash = result.splash;
    splashConnection = result.connection;
  } else {
    splashConnection = { dish: false, router: false, failedAt: null };
  }

  // 11, 12.
  liveView.setSpeedTestAvailable(Boolean(splashConnection.router));
  watchRouterPresence();
  watchSelfTest();

  // 13. The settings pushes went out with the settings (step 3).
  phase = 'modules';

  // 14. Modules, then the page itself.
  for (const [label, fn] of featureHooks('modules')) await guarded(label, fn, viewContext);
  const reboot = await guarded('createRebootDialog', createRebootDialog, {
    onConfirm: () => bridge.rebootDish(),
    onCancel: () => {},
  });
  await guarded('initLiveView', liveView.initLiveView, {
    getTelemetry: () => feed.getTelemetry() ?? null,
    getPublicIp: () => feed.getPublicIpText() ?? null,
    addLog,
    switchView,
    setLiveTimeRange,
    openRebootDialog: reboot ? () => reboot.open() : undefined,
  });
  await guarded('setTelemetryHooks', feed.setTelemetryHooks, { ...liveView.liveViewHooks });
  await guarded('initCharts', initCharts);
  translatePage(document.body);
  stripLabels();
  installPageHandlers();
  for (const { view, elementId } of VIEW_PANELS) {
    const panel = document.getElementById(elementId);
    if (panel?.isLoaded?.()) initView(view);
  }

  // 15. Consent.
  if (settingsAvailable) await guarded('runConsentScreens', runConsentScreens);

  // 16. The first view.
  if (splash) await splash.dismiss();
  backdrop.remove();
  switchView(resumedView ?? 'live');
  addLog('info', t('log.connectedToDish'));
  addLog('info', t('log.fetchingHistory'));

  // 17. Feed, ping targets and chart backfill, together (each reaches the devices).
  if (settingsAvailable) await startFeeds();

  // 18. Background features.
  for (const [label, fn] of featureHooks('background')) guarded(label, fn, viewContext, config);
  guarded('startAnalyticsIfEnabled', startAnalyticsIfEnabled);
  if (settingsAvailable) guarded('scheduleLateConsentPrompts', scheduleLateConsentPrompts);
  initTranslationMode(config.translationMode && getCurrentLanguage() !== 'en' ? config : { ...config, translationMode: false });

  // 19. Update checks: 10 s from now, then hourly.
  guarded('startUpdateChecks', startUpdateChecks, { addLog, notify: updateNotifier });

  phase = 'running';
  document.documentElement.dataset.started = 'true';
  eventBus.emit('app:started', { connection: splashConnection });
}

export function startupConnection() {
  return splashConnection;
}

bootstrap().catch((error) => {
  console.error('[Index] Start-up failed:', error);
  phase = 'failed';
  document.documentElement.classList.add('ready');
  document.getElementById('startup-backdrop')?.remove();
  document.querySelector('app-splash')?.remove();
});
