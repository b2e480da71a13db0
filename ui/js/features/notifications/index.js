// Alert notifications: the Notifications section of the settings, the alert settings handed to
// the collector (which raises connectivity, obstruction, latency and slow-download notifications
// itself), and
// the notifications the page raises: a finished session, a change of the weather's impact and
// an available update.
import { eventBus } from '../../core/event-bus.js';
import { loadTemplateFragment } from '../../core/template-loader.js';
import { t, translatePage } from '../../core/i18n.js';
import { errorText, invoke } from '../../core/bridge.js';
import { currentConfig, DEFAULT_CONFIG, saveConfig, setNotificationSettings } from '../../core/config.js';
import { registerSettingsSection } from '../../core/settings-sections.js';
import {
  THRESHOLD_DEFAULTS,
  buildNotifyConfig,
  createWeatherImpactTracker,
  holdTimeParams,
  notifyTexts,
  sessionFinishedBody,
  thresholdValue,
} from './model.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';


const SWITCHES = Object.freeze([
  ['notifications-enabled', (n) => n.enabled, (v) => ({ enabled: v })],
  ['notifications-only-inactive', (n) => n.onlyWhenInactive, (v) => ({ onlyWhenInactive: v })],
  ['notifications-offline', (n) => n.connectivity?.offline, (v) => ({ connectivity: { offline: v } })],
  ['notifications-online', (n) => n.connectivity?.online, (v) => ({ connectivity: { online: v } })],
  ['notifications-latency', (n) => n.latency?.high, (v) => ({ latency: { high: v } })],
  ['notifications-obstruction', (n) => n.obstruction?.high, (v) => ({ obstruction: { high: v } })],
  ['notifications-slow-download', (n) => n.download?.slow, (v) => ({ download: { slow: v } })],
  ['notifications-weather', (n) => n.weather?.impact, (v) => ({ weather: { impact: v } })],
  ['notifications-session-finished', (n) => n.session?.finished, (v) => ({ session: { finished: v } })],
]);

const NUMBERS = Object.freeze([
  ['threshold-latency-ms', 'latencyMs'],
  ['threshold-obstruction-percent', 'obstructionPercent'],
  ['threshold-download-mbps', 'downloadMbps'],
]);

function settings() {
  const n = currentConfig?.notifications;
  return n && typeof n === 'object' ? n : DEFAULT_CONFIG.notifications;
}

function windowActive() {
  return document.visibilityState === 'visible' && document.hasFocus();
}

// Sends the collector the alert settings as they are now.
export async function pushNotifySettings() {
  const config = buildNotifyConfig(settings(), { windowActive: windowActive(), texts: notifyTexts(t) });
  try {
    await invoke('set_collector_notifications', { configJson: JSON.stringify(config) });
  } catch (error) {
    console.warn('[Notifications] Could not register with the collector:', errorText(error));
  }
}

// ---- the page's own notifications ----

const permission = { checked: false, granted: false };

async function permitted() {
  if (!permission.checked) {
    permission.checked = true;
    try {
      const state = globalThis.Notification?.permission;
      permission.granted = state && state !== 'default'
        ? state === 'granted'
        : (await invoke('plugin:notification|is_permission_granted', {})) === true;
    } catch {
      permission.granted = false;
    }
  }
  if (!permission.granted) {
    try {
      permission.granted = (await invoke('plugin:notification|request_permission', {})) === 'granted';
    } catch {
      permission.granted = false;
    }
  }
  return permission.granted;
}

// Shows a desktop notification while notifications are on and, when asked for, only while the
// window is hidden or not focused.
export async function raiseNotification(key, title, body) {
  const n = settings();
  if (n.enabled !== true) return false;
  if (n.onlyWhenInactive !== false && windowActive()) return false;
  if (!(await permitted())) return false;
  try {
    await invoke('plugin:notification|notify', { options: { title, body } });
    return true;
  } catch (error) {
    console.warn(`[Notifications] Could not show ${key}:`, errorText(error));
    return false;
  }
}

export function notifySessionFinished({ name, durationSeconds, points, autoStopped } = {}) {
  const n = settings();
  if (n.enabled !== true || n.session?.finished !== true) return Promise.resolve(false);
  return raiseNotification('session_finished', t('notifications.sessionFinished'), sessionFinishedBody({ name, durationSeconds, points, autoStopped }, t));
}

export function notifyUpdateAvailable(version) {
  return raiseNotification('update_available', t('notifications.updateAvailable'), t('notifications.updateReady', { version }));
}

// The update check's hook.
export function updateNotifier(key, details) {
  if (key === 'update_available') return notifyUpdateAvailable(details?.version ?? '');
  return Promise.resolve(false);
}

const weatherImpact = { track: createWeatherImpactTracker() };

function onWeatherRisk(payload) {
  const n = settings();
  const notice = weatherImpact.track(payload, { enabled: n.enabled === true, impact: n.weather?.impact !== false }, t);
  if (notice) raiseNotification(notice.key, notice.title, notice.body);
}

// ---- the settings section ----

function describeHoldTimes() {
  const thresholds = settings().thresholds ?? {};
  const latency = holdTimeParams(thresholds.latencySustainSeconds ?? 120);
  const obstruction = holdTimeParams(thresholds.obstructionSustainSeconds ?? 300);
  const latencyText = byId('notifications-latency-description');
  if (latencyText) latencyText.textContent = t(`notifications.settings.latencyDescription_${latency.key}`, { count: latency.count });
  const obstructionText = byId('notifications-obstruction-description');
  if (obstructionText) obstructionText.textContent = t(`notifications.settings.obstructionDescription_${obstruction.key}`, { count: obstruction.count });
  const download = holdTimeParams(thresholds.downloadSustainSeconds ?? 60);
  const downloadText = byId('notifications-slow-download-description');
  if (downloadText) downloadText.textContent = t(`notifications.settings.slowDownloadDescription_${download.key}`, { count: download.count });
}

async function loadSection() {
  const n = settings();
  if (currentConfig?.notifications && currentConfig.notifications.weather?.impact === undefined) {
    await setNotificationSettings({ weather: { impact: true } });
    await saveConfig();
  }
  const defaults = DEFAULT_CONFIG.notifications;
  for (const [id, read] of SWITCHES) {
    const box = byId(id);
    if (box) box.checked = Boolean(read(n) ?? read(defaults));
  }
  for (const [id, key] of NUMBERS) {
    const field = byId(id);
    if (field) field.value = String(n.thresholds?.[key] ?? THRESHOLD_DEFAULTS[key]);
  }
  describeHoldTimes();
}

async function saveSection() {
  const partial = { _seeded: true };
  const merge = (part) => {
    for (const [key, value] of Object.entries(part)) {
      partial[key] = value && typeof value === 'object' ? { ...(partial[key] ?? {}), ...value } : value;
    }
  };
  for (const [id, , write] of SWITCHES) merge(write(Boolean(byId(id)?.checked)));
  const thresholds = {};
  for (const [id, key] of NUMBERS) {
    const field = byId(id);
    thresholds[key] = thresholdValue(field?.value, THRESHOLD_DEFAULTS[key]);
    if (field) field.value = String(thresholds[key]);
  }
  merge({ thresholds });
  try {
    await setNotificationSettings(partial);
    if ((await saveConfig()) === false) throw new Error('the settings file could not be written');
  } catch (error) {
    console.error('[Index] Failed to save notification settings:', error);
  }
  await pushNotifySettings();
}

const notificationSection = Object.freeze({
  async mount(container) {
    container.replaceChildren(await loadTemplateFragment('components/notification-settings'));
    translatePage(container);
    container.addEventListener('change', (event) => {
      if (event.target.matches?.('input')) saveSection();
    });
  },
  load: () => loadSection(),
});

let started = false;

// Start-up, once: the section, the first push, the push after the permission check, and the
// pushes that follow the language and the window's visibility and focus.
export function initNotifications() {
  if (started) return;
  started = true;
  registerSettingsSection('settings-notifications', notificationSection);
  weatherImpact.track = createWeatherImpactTracker();
  permission.checked = false;
  permission.granted = false;
  pushNotifySettings();
  permitted().finally(() => pushNotifySettings());
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    pushNotifySettings();
    describeHoldTimes();
  });
  document.addEventListener('visibilitychange', () => pushNotifySettings());
  window.addEventListener('focus', () => pushNotifySettings());
  window.addEventListener('blur', () => pushNotifySettings());
  eventBus.on(EVENTS.WEATHER_RISK, onWeatherRisk);
}

export const notificationsFeature = Object.freeze({ id: 'notifications', modules: () => initNotifications() });
