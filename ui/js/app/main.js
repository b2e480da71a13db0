// The main window's composition root: every module the page runs is imported here, statically,
// or through the panel list (panels/index.js) and the feature list (app/features.js). Start-up
// builds each module's dependencies and runs them in order: templates, settings, language,
// theme, the splash with its connection probes, the modules, the first view, the feeds, then
// the background work. It names no view's functions: views get the view context below.
import { eventBus } from '../core/event-bus.js';
import { loadTemplate } from '../core/template-loader.js';
import { initFoundation } from './foundation.js';
import * as bridge from '../core/bridge.js';
import {
  DEFAULT_CONFIG,
  currentConfig,
  loadConfig,
  mergeNotificationSettings,
  pushNetworkSettingsAtStart,
  pushTraySettingsAtStart,
  saveConfig,
} from '../core/config.js';
import {
  LANGUAGE_NAMES,
  changeLanguage,
  chooseStartLanguage,
  getCurrentLanguage,
  getSupportedLanguages,
  initI18n,
  t,
  translatePage,
} from '../core/i18n.js';
import { initTranslationMode, disableTranslationMode } from '../features/translation-mode.js';
import { RailNav } from '../components/rail-nav.js';
import { ViewPanel } from '../components/view-panel.js';
import { registerSharedElements } from '../components/shared-elements.js';
import { AppSplash } from './splash.js';
import { displayAddress, DEFAULT_DISH_ADDRESS, DEFAULT_ROUTER_ADDRESS } from '../core/splash-model.js';
import { addLog } from '../core/activity-log.js';
import { elementRegistry } from '../core/element-registry.js';
import { configureNavigation, navigationState, switchView, viewInAddress } from '../core/navigation.js';
import { initTheme, installScaleShortcuts, onScaleChange } from '../features/theme.js';
import { runConsentScreens, scheduleLateConsentPrompts, startAnalyticsIfEnabled } from '../features/consent.js';
import { trackEvent } from '../features/analytics.js';
import { startUpdateChecks } from '../features/updates.js';
import * as charts from '../charts/index.js';
import { setChartModalUsage } from '../charts/index.js';
import * as feed from '../features/feed/telemetry-feed.js';
import { currentHint, shownPosition } from '../features/position/index.js';
import { updateNotifier } from '../features/notifications/index.js';
import { installBlur, restoreBlur } from '../features/blur.js';
import { installScreenshot } from '../features/screenshot.js';
import { setRouterAbsentSetting, watchRouterPresence } from '../features/router-presence.js';
import { logSelfTest } from '../features/self-test-log.js';
import { PRELOAD_TEMPLATES, RAIL_NAV_ITEMS, VIEWS, VIEW_IDS, VIEW_PANELS, viewById } from '../panels/index.js';
import { FEATURES } from './features.js';
import { createViewWork } from './view-work.js';
import { telemetryFeedDeps } from './feed-deps.js';
import { EVENTS } from '../core/events.js';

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

// ---- what the modules are given ----

configureNavigation({ railItems: RAIL_NAV_ITEMS, viewIds: VIEW_IDS });

const registry = elementRegistry();

// Every view's init, shown and hidden get this; features' modules and background hooks too.
const viewContext = Object.freeze({
  registry,
  addLog,
  switchView,
  navigation: navigationState,
  position: Object.freeze({ shownPosition, currentHint }),
});

const views = createViewWork({ viewById, guarded, ctx: viewContext });

// ---- start-up ----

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

// While the backdrop is up the layout under it stays hidden: it is still laid out, so views
// measure as usual, but it is not painted, frame after frame under the splash, for nobody to
// see. Without a GPU that painting delayed the splash's first frame by a few hundred ms.
function putBackdrop() {
  let backdrop = document.getElementById('startup-backdrop');
  if (!backdrop) {
    backdrop = document.createElement('div');
    backdrop.id = 'startup-backdrop';
    document.body.prepend(backdrop);
  }
  document.documentElement.classList.add('covered');
}

function removeBackdrop() {
  document.getElementById('startup-backdrop')?.remove();
  document.documentElement.classList.remove('covered');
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

async function runSplash(config) {
  const splash = document.createElement('app-splash');
  document.body.appendChild(splash);
  await customElements.whenDefined('app-splash');
  await nextFrame();
  const completed = new Promise((resolve) => eventBus.once(EVENTS.SPLASH_COMPLETE, resolve));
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
    pauses: bridge.testingSettings().splashPauses !== false,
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

// The router view's "Diagnose" and the offline banner: the debug view's network checks.
function openDiagnostics() {
  navigationState().debugTab = 'network';
  switchView('debug');
  eventBus.emit(EVENTS.DIAGNOSTICS_RUN);
}

// ---- page-wide handlers ----

function installPageHandlers() {
  eventBus.on(EVENTS.RAIL_NAV_CHANGE, (payload) => {
    if (payload?.view) switchView(payload.view);
  });
  installBlur();
  installScreenshot();
  document.getElementById('offline-banner-diagnose')?.addEventListener('click', openDiagnostics);
  document.getElementById('translation-bar-disable')?.addEventListener('click', () => disableTranslationMode());
  eventBus.on(EVENTS.SETTINGS_OPEN_GEOLOCATION, () => {
    navigationState().pendingSettingsSection = 'geolocation';
    switchView('settings');
  });
  document.getElementById('update-banner')?.addEventListener('click', () => {
    const nav = navigationState();
    nav.pendingSettingsSection = 'about';
    nav.showUpdatePanel = true;
    switchView('settings');
  });
  // The session view opens the saved session itself.
  eventBus.on(EVENTS.SESSION_OPEN_SAVED, () => switchView('session'));
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => stripLabels());
  eventBus.on(EVENTS.VIEW_PANEL_READY, (payload) => {
    if (payload?.viewId) views.initView(payload.viewId);
  });
  views.install();
}

async function startFeeds() {
  const feedStart = (async () => {
    await guarded('resetDeviceChannels', feed.resetDeviceChannels);
    await guarded('startTelemetryFeed', feed.startTelemetryFeed, {});
  })();
  const viewStarts = VIEWS.filter((v) => typeof v.start === 'function').map((v) => guarded(`${v.id} start`, v.start.bind(v), viewContext));
  // The feed hands a successful back-fill to the views' hooks itself.
  const backfill = (async () => {
    try {
      const result = await feed.backfillLiveChartsAtStart();
      addLog(result?.success ? 'success' : 'warn', t(result?.success ? 'log.chartsBackfilled' : 'log.backfillFailed'));
    } catch {
      addLog('warn', t('log.backfillFailed'));
    }
  })();
  await Promise.allSettled([feedStart, ...viewStarts, backfill]);
}

// ---- bootstrap ----

async function bootstrap() {
  feed.installTelemetryFeed(telemetryFeedDeps());
  setChartModalUsage((name) => trackEvent(name));

  // The backdrop covers the page until the first view shows.
  putBackdrop();
  registerOwnElements();
  initFoundation();
  await markReady();
  await preloadTemplates();

  // The stored settings go to the backend at once: the splash then probes the configured
  // addresses rather than the built-in ones, and closing the window during the splash already
  // follows the tray setting.
  phase = 'settings';
  const config = await loadConfig();
  await Promise.all([pushNetworkSettingsAtStart(config), pushTraySettingsAtStart(config)]);
  const settingsAvailable = await settingsFacilityPresent();
  if (!settingsAvailable) console.warn('[Index] No settings facility: no device is contacted and no consent asked');

  const language = await chooseStartLanguage(config.language, {
    systemLocale: () => bridge.getSystemLocale(),
    browserLanguage: navigator.language,
  });
  await initI18n(language);

  const theme = config.appearance?.theme ?? 'dark';
  try {
    localStorage.setItem('quilm-theme', theme);
  } catch (error) {
    console.warn('[Theme] Could not persist preference:', error);
  }
  await guarded('initTheme', initTheme, theme);

  // The scale shortcuts live with the theme.
  const scale = Number(config.uiScale ?? 100);
  if (Number.isFinite(scale) && scale !== 100) document.documentElement.style.zoom = String(scale / 100);
  await guarded('installScaleShortcuts', installScaleShortcuts);

  restoreBlur(Boolean(config.privacy?.enabled));
  await seedNotificationSettings(config);

  // The splash, unless started at login. A page loaded again after its web process ended
  // returns to its view without it.
  let autostart = false;
  try {
    autostart = (await bridge.isAutostartLaunch()) === true;
  } catch {
    autostart = false;
  }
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

  watchRouterPresence(Boolean(splashConnection.router));
  logSelfTest();

  // The modules, then the page itself and the views whose templates are in.
  phase = 'modules';
  for (const [label, fn] of featureHooks('modules')) await guarded(label, fn, viewContext);
  await guarded('initCharts', charts.initCharts, { onScaleChange });
  translatePage(document.body);
  stripLabels();
  installPageHandlers();
  for (const { view, elementId } of VIEW_PANELS) {
    const panel = document.getElementById(elementId);
    if (panel?.isLoaded?.()) views.initView(view);
  }

  if (settingsAvailable) await guarded('runConsentScreens', runConsentScreens);

  if (splash) await splash.dismiss();
  removeBackdrop();
  switchView(resumedView ?? 'live');
  addLog('info', t('log.connectedToDish'));
  addLog('info', t('log.fetchingHistory'));

  // Feed, ping targets and chart backfill, together (each reaches the devices).
  if (settingsAvailable) await startFeeds();

  for (const [label, fn] of featureHooks('background')) guarded(label, fn, viewContext, config);
  guarded('startAnalyticsIfEnabled', startAnalyticsIfEnabled);
  if (settingsAvailable) guarded('scheduleLateConsentPrompts', scheduleLateConsentPrompts);
  initTranslationMode(config.translationMode && getCurrentLanguage() !== 'en' ? config : { ...config, translationMode: false });

  // Update checks: 10 s from now, then hourly.
  guarded('startUpdateChecks', startUpdateChecks, { addLog, notify: updateNotifier });

  phase = 'running';
  document.documentElement.dataset.started = 'true';
}

bootstrap().catch((error) => {
  console.error('[Index] Start-up failed:', error);
  phase = 'failed';
  document.documentElement.classList.add('ready');
  removeBackdrop();
  document.querySelector('app-splash')?.remove();
});
