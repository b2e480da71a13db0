// The main window's start-up: templates, settings, language, theme, the splash with its
// connection probes, the settings pushed to the backend, the modules and the first view. Also
// the page-wide handlers: view switching, blur mode, the screenshot action and the catch-up
// when the window becomes visible again.
//
// Modules built elsewhere are reached through `optional(...)`: a module that is not there yet
// leaves its step out, so the page still starts. The call sites are marked "plug-in:".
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
import { PRELOAD_TEMPLATES, VIEW_PANELS, getCurrentView, navigationState, onViewSwitch, switchView } from './navigation.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

// ---- modules of other areas, loaded when present ----

const optionalModules = new Map();

function optional(path) {
  if (!optionalModules.has(path)) {
    optionalModules.set(
      path,
      import(path).catch((error) => {
        console.warn('[Index] Module not available:', path, String(error?.message ?? error));
        return null;
      }),
    );
  }
  return optionalModules.get(path);
}

// Calls module[name](...args) when the module and the function exist; failures are logged.
async function callOptional(path, name, ...args) {
  const mod = await optional(path);
  const fn = mod?.[name];
  if (typeof fn !== 'function') return undefined;
  try {
    return await fn(...args);
  } catch (error) {
    console.error(`[Index] ${name} failed:`, error);
    return undefined;
  }
}

// Registers every element class a module exports (classes with a static `register`).
async function registerElements(path) {
  const mod = await optional(path);
  for (const value of Object.values(mod ?? {})) {
    if (typeof value === 'function' && value.prototype instanceof HTMLElement && typeof value.register === 'function') {
      try {
        value.register();
      } catch (error) {
        console.error('[Index] Could not register element from', path, error);
      }
    }
  }
}

// plug-in: the shared strip elements (metric, power, obstruction and location cards, strip
// footer, session bar) and the weather card.
const ELEMENT_MODULES = ['./components/shared-elements.js', './components/weather-card.js'];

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
    callOptional('./components/shared-elements.js', 'registerSharedElements'),
    ...ELEMENT_MODULES.map((path) => registerElements(path)),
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
      // plug-in: the live view's speed-test button follows the router.
      callOptional('./views/live-view.js', 'setSpeedTestAvailable', online);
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

function watchSelfTest() {
  eventBus.on('self-test:transition', (payload) => {
    const edge = payload?.edge;
    if (edge === 'fault') {
      const codes = Array.isArray(payload?.state?.codes) ? payload.state.codes : [];
      const text = codes.length ? t('log.selfTestFailedCodes', { codes: codes.join(', ') }) : t('log.selfTestFailed');
      // plug-in: the alerts list and the session markers.
      callOptional('./alerts.js', 'addAlertEvent', { type: 'warning', message: text });
      if (appState.get('session.recording')) {
        callOptional('./session.js', 'addMarker', { type: 'hardware-fault', label: text });
      }
      addLog('warn', text);
    } else if (edge === 'recovery') {
      const text = t('log.selfTestRecovered');
      callOptional('./alerts.js', 'addAlertEvent', { type: 'info', message: text });
      addLog('info', text);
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
  try {
    if (!wasBlurred) {
      applyPrivacyClass(true);
      await sleep(100);
    }
    const filename = await bridge.captureScreenshot();
    showActionBanner(t('screenshot.saved', { filename }), { type: 'success' });
  } catch (error) {
    console.error('[Index] Screenshot failed:', bridge.errorText(error));
    showActionBanner(t('screenshot.failed'), { type: 'error' });
  } finally {
    if (!wasBlurred) applyPrivacyClass(appState.get('ui.privacyMode', false));
    rail?.setCapturing?.(false);
    capturing = false;
  }
}

// ---- views ----

const initialisedViews = new Set();

// plug-in: each view's one-time wiring, run when its template is in the page.
const viewContext = () => ({ registry, addLog, switchView });
const VIEW_INITS = {
  live: async () => {
    const charts = await optional('./charts/index.js');
    if (typeof charts?.initLiveChartsView === 'function') {
      try {
        charts.initLiveChartsView(document.getElementById('charts-container'));
      } catch (error) {
        console.error('[Index] initLiveChartsView failed:', error);
      }
    }
    await callOptional('./views/live-view.js', 'wireLiveView');
  },
  session: () => callOptional('./views/session-view.js', 'initSessionView', viewContext()),
  network: () => callOptional('./views/ping-view.js', 'initPingView', viewContext()),
  tools: () => callOptional('./views/tools-view.js', 'initToolsView', viewContext()),
  devices: () => callOptional('./views/devices-view.js', 'initDevicesView', viewContext()),
  router: () => callOptional('./views/router-view.js', 'initRouterView', { ...viewContext(), diagnose: openDiagnostics }),
  starlink: () => callOptional('./views/starlink-view.js', 'initStarlinkView', viewContext()),
  alerts: () => callOptional('./views/alerts-view.js', 'initAlertsView', viewContext()),
  debug: () => callOptional('./views/debug-view.js', 'initDebugView', viewContext()),
  export: () => callOptional('./views/export-view.js', 'initExportView', viewContext()),
  settings: () => callOptional('./views/settings-view.js', 'initSettingsView', viewContext()),
};

async function initView(view) {
  if (initialisedViews.has(view)) return;
  initialisedViews.add(view);
  await VIEW_INITS[view]?.();
  const panel = document.getElementById(`view-${view}`);
  if (panel) translatePage(panel);
}

// Work that starts and stops with the views.
function installViewWork() {
  onViewSwitch((view, previous) => {
    if (previous === 'router' && view !== 'router') callOptional('./views/router-view.js', 'stopRouterPolling');
    if (previous === 'starlink' && view !== 'starlink') callOptional('./views/starlink-view.js', 'pauseViewer');
    if (view !== 'network') callOptional('./views/ping-view.js', 'stopPingTableRefresh');
    switch (view) {
      case 'session':
        requestAnimationFrame(() => callOptional('./views/session-view.js', 'resizeSessionCharts'));
        break;
      case 'network':
        requestAnimationFrame(() => callOptional('./views/ping-view.js', 'setupPingCharts'));
        callOptional('./views/ping-view.js', 'startPingTableRefresh');
        break;
      case 'devices':
        callOptional('./views/devices-view.js', 'refreshDevices');
        break;
      case 'router':
        callOptional('./views/router-view.js', 'startRouterPolling');
        break;
      case 'starlink':
        callOptional('./views/starlink-view.js', 'resumeViewer');
        break;
      case 'alerts':
        setLastAlertsViewedAt(Date.now())
          .then(() => saveConfig())
          .catch((error) => console.error('[Index] Could not store lastAlertsViewedAt:', error));
        callOptional('./views/alerts-view.js', 'refreshAlertsBanner');
        break;
      case 'debug':
        callOptional('./views/debug-view.js', 'refreshDebugTab', navigationState().debugTab);
        break;
      default:
        break;
    }
    document.body.classList.toggle('settings-overlay-active', view === 'settings');
    if (view === 'settings') {
      const nav = navigationState();
      callOptional('./views/settings-view.js', 'refreshSettingsView', {
        section: nav.pendingSettingsSection,
        showUpdate: nav.showUpdatePanel,
      });
      nav.pendingSettingsSection = null;
      nav.showUpdatePanel = false;
      const panel = document.getElementById('view-settings');
      if (panel) translatePage(panel);
    }
  });
}

function openDiagnostics() {
  navigationState().debugTab = 'network';
  switchView('debug');
  callOptional('./views/debug-view.js', 'runNetworkDiagnostics');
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
  eventBus.on('session:open-saved', async (payload) => {
    switchView('session');
    await callOptional('./session.js', 'openSavedSession', payload?.sessionId ?? payload?.id ?? payload);
  });
  for (const name of ['session-bar:record', 'session-bar:stop', 'session-bar:route-toggle', 'session-bar:marker']) {
    eventBus.on(name, (payload) => callOptional('./session.js', 'handleSessionBarEvent', name, payload));
  }
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') callOptional('./views/debug-view.js', 'closeDebugLogDialog');
  });
  eventBus.on('i18n:languageChanged', () => stripLabels());
  eventBus.on('view-panel:ready', (payload) => {
    if (payload?.viewId) initView(payload.viewId);
  });
  // The feed pauses the charts, switches the collector's events and catches up when the page
  // becomes visible again; the ping table's refresh follows here.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') callOptional('./views/ping-view.js', 'stopPingTableRefresh');
    else if (getCurrentView() === 'network') callOptional('./views/ping-view.js', 'startPingTableRefresh');
  });
  installViewWork();
}

async function startFeeds(feed, liveView) {
  const feedStart = (async () => {
    if (!feed) return;
    await callOptional('./telemetry-feed.js', 'resetDeviceChannels');
    await callOptional('./telemetry-feed.js', 'startTelemetryFeed', {});
  })();
  const ping = callOptional('./views/ping-view.js', 'startPingFeed');
  const backfill = (async () => {
    if (typeof feed?.backfillLiveChartsAtStart !== 'function') return;
    try {
      const result = await feed.backfillLiveChartsAtStart();
      if (result?.success) {
        addLog('success', t('log.chartsBackfilled'));
        liveView?.liveViewHooks?.onBackfill?.(result);
        callOptional('./views/alerts-view.js', 'updateAlerts', result.eventLog, result.outages);
      } else {
        addLog('warn', t('log.backfillFailed'));
      }
    } catch {
      addLog('warn', t('log.backfillFailed'));
    }
  })();
  await Promise.allSettled([feedStart, ping, backfill]);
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
  await callOptional('./theme.js', 'initTheme', theme);

  // 6. Scale (plug-in: the scale shortcuts live with the theme).
  const scale = Number(config.uiScale ?? 100);
  if (Number.isFinite(scale) && scale !== 100) document.documentElement.style.zoom = String(scale / 100);
  await callOptional('./theme.js', 'installScaleShortcuts');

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
  let splash = null;
  phase = 'splash';
  if (!autostart && settingsAvailable) {
    const result = await runSplash(config);
    splash = result.splash;
    splashConnection = result.connection;
  } else {
    splashConnection = { dish: false, router: false, failedAt: null };
  }

  // 11, 12.
  callOptional('./views/live-view.js', 'setSpeedTestAvailable', Boolean(splashConnection.router));
  watchRouterPresence();
  watchSelfTest();

  // 13. The settings pushes went out with the settings (step 3).
  phase = 'modules';

  // 14. Modules (plug-ins), then the page itself.
  await callOptional('./notification-settings.js', 'syncNotificationSettings');
  const feed = await optional('./telemetry-feed.js');
  const liveView = await optional('./views/live-view.js');
  const charts = await optional('./charts/index.js');
  const liveCharts = await optional('./charts/live-charts.js');
  const reboot = await callOptional('./components/reboot-dialog.js', 'createRebootDialog', {
    onConfirm: () => bridge.rebootDish(),
    onCancel: () => {},
  });
  await callOptional('./views/live-view.js', 'initLiveView', {
    getTelemetry: () => feed?.getTelemetry?.() ?? null,
    getPublicIp: () => feed?.getPublicIpText?.() ?? null,
    addLog,
    switchView,
    setLiveTimeRange: liveCharts?.setLiveTimeRange,
    openRebootDialog: reboot ? () => reboot.open() : undefined,
  });
  await callOptional('./telemetry-feed.js', 'setTelemetryHooks', { ...(liveView?.liveViewHooks ?? {}) });
  await callOptional('./charts/index.js', 'initCharts');
  if (!charts) console.warn('[Index] No charts module');
  translatePage(document.body);
  stripLabels();
  installPageHandlers();
  for (const { view, elementId } of VIEW_PANELS) {
    const panel = document.getElementById(elementId);
    if (panel?.isLoaded?.()) initView(view);
  }

  // 15. Consent (plug-in).
  if (settingsAvailable) await callOptional('./consent.js', 'runConsentScreens');

  // 16. The first view.
  if (splash) await splash.dismiss();
  backdrop.remove();
  switchView('live');
  addLog('info', t('log.connectedToDish'));
  addLog('info', t('log.fetchingHistory'));

  // 17. Feed, ping targets and chart backfill, together (each reaches the devices).
  if (settingsAvailable) await startFeeds(feed, liveView);

  // 18. Background features.
  callOptional('./weather.js', 'initWeather');
  callOptional('./consent.js', 'startAnalyticsIfEnabled');
  if (config.hardware_insights?.enabled) callOptional('./firmware-snapshots.js', 'initFirmwareSnapshots');
  if (settingsAvailable) callOptional('./consent.js', 'scheduleLateConsentPrompts');
  initTranslationMode(config.translationMode && getCurrentLanguage() !== 'en' ? config : { ...config, translationMode: false });

  // 19. Update checks: 10 s from now, then hourly.
  callOptional('./updates.js', 'startUpdateChecks', { addLog });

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
