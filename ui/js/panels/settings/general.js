// Settings, General: language and translation mode, tray and login behaviour, the two consent
// switches and the polling intervals.
import * as config from '../../core/config.js';
import * as bridge from '../../core/bridge.js';
import {
  LANGUAGE_NAMES,
  changeLanguage,
  chooseStartLanguage,
  getCurrentLanguage,
  getSupportedLanguages,
  t,
} from '../../core/i18n.js';
import { enableTranslationMode, disableTranslationMode, markTranslatable, isTranslationModeOn } from '../../features/translation-mode.js';
import { isAnswered, setAnalyticsEnabled, setHardwareInsightsEnabled } from '../../features/consent.js';
import { trackEvent } from '../../features/analytics.js';
import { restartPolling } from '../../features/feed/telemetry-feed.js';
import { selectInteger } from './model.js';
import { byId } from '../../core/dom.js';


function showTranslationSection() {
  const english = getCurrentLanguage() === 'en';
  const section = byId('settings-translation-section');
  if (section) section.hidden = english;
  const on = Boolean(config.currentConfig?.translationMode);
  const box = byId('setting-translation-mode');
  if (box) box.checked = on;
  const info = byId('settings-translation-info');
  if (info) info.hidden = !on;
}

async function onLanguageChosen(code) {
  await config.setLanguage(code || null);
  const saved = config.saveConfig();
  const language = code
    ? code
    : await chooseStartLanguage(null, {
        systemLocale: () => bridge.getSystemLocale(),
        browserLanguage: globalThis.navigator?.language,
      });
  await changeLanguage(language);
  trackEvent('language_changed');
  await saved;
  if (getCurrentLanguage() === 'en') {
    if (config.currentConfig?.translationMode || isTranslationModeOn()) await disableTranslationMode();
  } else if (isTranslationModeOn()) {
    markTranslatable(document.body);
  }
  configurePicker();
  showTranslationSection();
}

function configurePicker() {
  const picker = byId('setting-language');
  if (!picker?.configure) return;
  picker.configure({
    i18n: { t, getSupportedLanguages, getCurrentLanguage, LANGUAGE_NAMES },
    config: config.currentConfig,
    autoLabel: t('settings.general.language.auto'),
    auto: !config.currentConfig?.language,
  });
}

function toggleDetails(buttonId, panelId) {
  const button = byId(buttonId);
  const panel = byId(panelId);
  button?.addEventListener('click', () => {
    if (!panel) return;
    panel.hidden = !panel.hidden;
    button.setAttribute('aria-expanded', String(!panel.hidden));
  });
}

async function onPollingChange(key, select) {
  const fallback = key === 'telemetryMs' ? 1000 : 10000;
  const value = selectInteger(select.value, fallback);
  try {
    if (key === 'telemetryMs') await config.setTelemetryMs(value);
    else await config.setRouterMs(value);
    await config.saveConfig();
    await restartPolling();
  } catch (error) {
    console.error('[Index] Failed to save polling settings:', error);
  }
}

export function wireGeneral() {
  byId('settings-general')?.addEventListener('language-picker:change', (event) => {
    onLanguageChosen(event.detail?.code ?? null).catch((error) => console.error('[Settings] Language change failed:', error));
  });

  byId('setting-translation-mode')?.addEventListener('change', async (event) => {
    const on = event.target.checked;
    const info = byId('settings-translation-info');
    if (info) info.hidden = !on;
    if (on) {
      await config.setTranslationMode(true);
      enableTranslationMode();
    } else {
      await disableTranslationMode();
    }
  });
  // The translation bar's "Disable" turns the mode off from outside the view.
  document.addEventListener('translation-mode:change', () => showTranslationSection());

  byId('setting-minimise-to-tray')?.addEventListener('change', async (event) => {
    const on = event.target.checked;
    try {
      await config.setMinimiseToTray(on);
      await bridge.minimiseToTray(on);
    } catch (error) {
      console.error('[Index] Failed to save tray settings:', error);
    }
  });

  byId('setting-tray-title')?.addEventListener('change', async (event) => {
    const on = event.target.checked;
    try {
      await config.setTrayTitle(on);
      await bridge.trayTitle(on);
    } catch (error) {
      console.error('[Index] Failed to save tray title setting:', error);
    }
  });

  byId('setting-launch-at-login')?.addEventListener('change', async (event) => {
    const on = event.target.checked;
    try {
      await config.setLaunchAtLogin(on);
      if (on) await bridge.autostart.enable();
      else await bridge.autostart.disable();
    } catch (error) {
      console.error('[Index] Failed to save launch-at-login settings:', error);
    }
  });

  byId('setting-analytics-enabled')?.addEventListener('change', (event) => {
    setAnalyticsEnabled(event.target.checked).catch((error) => console.error('[Settings] Analytics switch failed:', error));
  });
  byId('setting-hardware-insights-enabled')?.addEventListener('change', (event) => {
    setHardwareInsightsEnabled(event.target.checked).catch((error) =>
      console.error('[Settings] Hardware insights switch failed:', error),
    );
  });
  toggleDetails('analytics-details-toggle', 'analytics-details-panel');
  toggleDetails('hardware-insights-details-toggle', 'hardware-insights-details-panel');

  const telemetry = byId('polling-telemetry');
  telemetry?.addEventListener('change', () => onPollingChange('telemetryMs', telemetry));
  const router = byId('polling-router');
  router?.addEventListener('change', () => onPollingChange('routerMs', router));
}

// ---- loading on every show ----

export function loadLanguage() {
  configurePicker();
  showTranslationSection();
}

function loadConsentSwitch(id, key) {
  const box = byId(id);
  if (!box) return;
  const settings = config.currentConfig;
  box.checked = Boolean(settings?.[key]?.enabled);
  box.disabled = !isAnswered(settings, key);
}

export function loadConsentSwitches() {
  loadConsentSwitch('setting-analytics-enabled', 'analytics');
  loadConsentSwitch('setting-hardware-insights-enabled', 'hardware_insights');
}

export async function loadTraySwitches() {
  const settings = config.currentConfig ?? {};
  const minimise = byId('setting-minimise-to-tray');
  if (minimise) minimise.checked = Boolean(settings.minimiseToTray);
  const title = byId('setting-tray-title');
  if (title) title.checked = settings.trayTitle !== false;
  try {
    const supported = (await bridge.isTrayTitleSupported()) === true;
    const row = byId('setting-tray-title-row');
    if (row && supported) row.hidden = false;
  } catch {
    // the row stays hidden
  }
}

export async function loadLaunchAtLogin() {
  const box = byId('setting-launch-at-login');
  try {
    const enabled = (await bridge.autostart.isEnabled()) === true;
    if (Boolean(config.currentConfig?.launchAtLogin) !== enabled) await config.setLaunchAtLogin(enabled);
    if (box) box.checked = enabled;
  } catch (error) {
    console.error('[Index] Failed to load launch-at-login settings:', error);
    if (box) box.checked = Boolean(config.currentConfig?.launchAtLogin);
  }
}

export function loadPolling() {
  const telemetry = byId('polling-telemetry');
  if (telemetry) telemetry.value = String(config.currentConfig?.polling?.telemetryMs ?? 1000);
  const router = byId('polling-router');
  if (router) router.value = String(config.currentConfig?.polling?.routerMs ?? 10000);
}
