// The interface's settings file, config.json in the application data directory: defaults,
// loading with upgrades from older schema versions, atomic saving, and the accessors the views
// use. Pure logic over a storage object; the default storage is the bridge's file system.
import { BUILD_SETTINGS } from './build-settings.js';
import { appDataFs, invoke } from './bridge.js';
import { MAX_CUSTOM_PING_TARGETS, isValidPingAddress } from './ping-address.js';

export const CONFIG_VERSION = 26;
export const CONFIG_FILE = 'config.json';
const CONFIG_TEMP_FILE = 'config.json.tmp';

export const MARKER_COLOURS = Object.freeze({
  emerald: '#10b981',
  amber: '#f59e0b',
  cyan: '#06b6d4',
  red: '#ef4444',
  sky: '#0ea5e9',
  orange: '#f97316',
  green: '#22c55e',
  purple: '#a855f7',
  pink: '#ec4899',
  blue: '#3b82f6',
  yellow: '#eab308',
  indigo: '#6366f1',
  teal: '#14b8a6',
  rose: '#f43f5e',
  gray: '#6b7280',
});

export function markerColourName(name) {
  return Object.hasOwn(MARKER_COLOURS, name) ? name : 'gray';
}
export function markerBgClass(name) {
  return `bg-${markerColourName(name)}-500`;
}
export function markerHex(name) {
  return MARKER_COLOURS[markerColourName(name)];
}
export function markerHexCell(name) {
  return markerHex(name).slice(1).toUpperCase();
}

export const DEFAULT_MARKERS = Object.freeze([
  { id: 'tunnel-in', label: 'Tunnel In', labelKey: 'session.marker.tunnelIn', color: 'amber' },
  { id: 'tunnel-out', label: 'Tunnel Out', labelKey: 'session.marker.tunnelOut', color: 'cyan' },
  { id: 'obstruction', label: 'Obstruction', labelKey: 'session.marker.obstruction', color: 'red' },
  { id: 'weather', label: 'Weather', labelKey: 'session.marker.weather', color: 'sky' },
  { id: 'speed-change', label: 'Speed Change', labelKey: 'session.marker.speedChange', color: 'orange' },
  { id: 'location', label: 'Location', labelKey: 'session.marker.location', color: 'green' },
  { id: 'note', label: 'Note', labelKey: 'session.marker.note', color: 'purple' },
  { id: 'speed-test', label: 'Speed Test', labelKey: 'session.marker.speedTest', color: 'blue' },
  { id: 'outage', label: 'Outage', labelKey: 'session.marker.outage', color: 'red' },
  { id: 'hardware-fault', label: 'Hardware Fault', labelKey: 'session.marker.hardwareFault', color: 'red' },
].map((m) => Object.freeze(m)));

export const SESSION_START_MARKER = Object.freeze({
  id: 'session-start',
  label: 'Session Start',
  labelKey: 'session.marker.sessionStart',
  color: 'emerald',
  system: true,
});

export const DEFAULT_IPERF_SERVERS = Object.freeze(
  BUILD_SETTINGS.defaultIperfServers.map((s) => Object.freeze({ ...s, isDefault: true })),
);

function deepFreeze(value) {
  if (value && typeof value === 'object') {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
}

export const DEFAULT_CONFIG = deepFreeze({
  version: CONFIG_VERSION,
  language: null,
  polling: { telemetryMs: 1000, routerMs: 10000 },
  markers: DEFAULT_MARKERS.map((m) => ({ ...m })),
  customPingTargets: [],
  pinnedPingTargets: [],
  weather: {
    enabled: false,
    locationSource: 'dish',
    manualLat: null,
    manualLon: null,
    lastFetchedAt: null,
    tempUnit: 'C',
    windUnit: 'mph',
  },
  session: { gpsPollingMs: 1000, scheduledSpeedTests: { enabled: false, intervalMinutes: 30 } },
  retention: { backgroundDays: 30, sessionDays: 0 },
  minimiseToTray: false,
  trayTitle: true,
  launchAtLogin: false,
  lastAlertsViewedAt: 0,
  appearance: { theme: 'dark' },
  network: {
    bindInterfaceEnabled: false,
    bindInterface: 'en0',
    dishAddress: '',
    routerAddress: '',
    connectTimeoutSecs: 5,
    requestTimeoutSecs: 10,
    routerAbsent: false,
  },
  notifications: {
    _seeded: true,
    enabled: true,
    onlyWhenInactive: true,
    connectivity: { offline: true, online: true },
    obstruction: { high: true },
    latency: { high: true },
    download: { slow: false },
    weather: { impact: true },
    session: { finished: true },
    thresholds: {
      obstructionPercent: 10,
      obstructionSustainSeconds: 300,
      latencyMs: 150,
      latencySustainSeconds: 120,
      downloadMbps: 10,
      downloadSustainSeconds: 60,
    },
    cooldowns: { obstructionMinutes: 60, latencyMinutes: 30 },
    timing: { onlineConfirmSeconds: 5 },
  },
  iperfServers: DEFAULT_IPERF_SERVERS.map((s) => ({ ...s })),
  myIperfServer: null,
  iperfHistory: [],
  showPublicIperfServers: true,
  devices: {},
  clientDevices: {},
  analytics: {
    enabled: false,
    consent_asked: false,
    consent_at: null,
    consent_version: null,
    lastFlushDate: null,
    install_id: null,
  },
  hardware_insights: {
    enabled: false,
    consent_asked: false,
    consent_at: null,
    consent_version: null,
    lastSubmitDate: null,
  },
  uiScale: 100,
  translationMode: false,
  language_set: false,
  starlinkPerformance: 'balanced',
  privacy: { enabled: false },
  geolocation: { mode: 'single', activeSourceId: null, autoFallback: false, sources: [] },
  location: { lat: null, lon: null, alt: null, source: null, promptDismissed: false },
});

const NOTIFICATION_GROUPS = [
  'connectivity',
  'obstruction',
  'latency',
  'download',
  'weather',
  'session',
  'thresholds',
  'cooldowns',
  'timing',
];

function clone(value) {
  return value === undefined ? undefined : structuredClone(value);
}

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function overlay(defaults, stored) {
  return { ...clone(defaults), ...(isPlainObject(stored) ? clone(stored) : {}) };
}

export function defaultConfig() {
  return clone(DEFAULT_CONFIG);
}

export function mergeNotificationSettings(stored) {
  const merged = overlay(DEFAULT_CONFIG.notifications, stored);
  for (const group of NOTIFICATION_GROUPS) {
    merged[group] = overlay(DEFAULT_CONFIG.notifications[group], stored?.[group]);
  }
  return merged;
}

// Upgrades a settings object of an older schema to the current one.
export function migrateConfig(old) {
  const src = isPlainObject(old) ? old : {};
  const has = (key) => Object.hasOwn(src, key);
  const isBool = (key) => typeof src[key] === 'boolean';
  const out = defaultConfig();

  if (has('markers')) {
    const defaultIds = new Set(DEFAULT_MARKERS.map((m) => m.id));
    const custom = Array.isArray(src.markers)
      ? src.markers.filter((m) => isPlainObject(m) && !defaultIds.has(m.id))
      : [];
    out.markers = [...DEFAULT_MARKERS.map((m) => ({ ...m })), ...clone(custom)];
  }
  if (has('language')) out.language = src.language;
  for (const key of ['customPingTargets', 'pinnedPingTargets']) if (has(key)) out[key] = clone(src[key]);
  out.weather = overlay(DEFAULT_CONFIG.weather, src.weather);
  for (const key of ['minimiseToTray', 'trayTitle', 'launchAtLogin']) if (isBool(key)) out[key] = src[key];
  out.session = overlay(DEFAULT_CONFIG.session, src.session);
  out.session.scheduledSpeedTests = overlay(
    DEFAULT_CONFIG.session.scheduledSpeedTests,
    src.session?.scheduledSpeedTests,
  );
  out.appearance = overlay(DEFAULT_CONFIG.appearance, src.appearance);
  out.network = overlay(DEFAULT_CONFIG.network, src.network);
  out.notifications = mergeNotificationSettings(src.notifications);
  for (const key of ['iperfServers', 'myIperfServer', 'iperfHistory']) if (has(key)) out[key] = clone(src[key]);
  if (isBool('showPublicIperfServers')) out.showPublicIperfServers = src.showPublicIperfServers;
  out.retention = overlay(DEFAULT_CONFIG.retention, src.retention);
  if (isPlainObject(src.retention) && Object.hasOwn(src.retention, 'days')) {
    if (!Object.hasOwn(src.retention, 'backgroundDays')) out.retention.backgroundDays = src.retention.days;
    delete out.retention.days;
  }
  out.polling = overlay(DEFAULT_CONFIG.polling, src.polling);
  for (const key of ['devices', 'clientDevices']) if (has(key)) out[key] = clone(src[key]);
  out.analytics = overlay(DEFAULT_CONFIG.analytics, src.analytics);
  out.hardware_insights = overlay(DEFAULT_CONFIG.hardware_insights, src.hardware_insights);
  if (isBool('translationMode')) out.translationMode = src.translationMode;
  if (typeof src.uiScale === 'number') out.uiScale = src.uiScale;
  if (isBool('language_set')) out.language_set = src.language_set;
  else if (typeof src.onboarding_language_set === 'boolean') out.language_set = src.onboarding_language_set;
  if (has('starlinkPerformance')) out.starlinkPerformance = src.starlinkPerformance;
  out.privacy = overlay(DEFAULT_CONFIG.privacy, src.privacy);
  out.location = overlay(DEFAULT_CONFIG.location, src.location);
  out.geolocation = overlay(DEFAULT_CONFIG.geolocation, src.geolocation);
  const lat = out.weather.manualLat;
  const lon = out.weather.manualLon;
  if ((out.location.lat === null || out.location.lat === undefined) && isSet(lat) && isSet(lon)) {
    out.location.lat = lat;
    out.location.lon = lon;
    out.location.source = 'manual';
  }
  out.version = CONFIG_VERSION;
  return out;
}

function isSet(value) {
  return value !== null && value !== undefined && value !== '';
}

// ---- loading and saving ----

let storage = null;
export let currentConfig = null;
let saveChain = Promise.resolve();

// Replaces the file-system access (the bridge's by default). The storage offers, relative to the
// application data directory: exists(name), readText(name), writeText(name, text),
// rename(from, to), mkdirBase().
export function setConfigStorage(replacement) {
  storage = replacement;
  currentConfig = null;
  saveChain = Promise.resolve();
}

function fs() {
  if (!storage) storage = appDataFs();
  return storage;
}

export async function loadConfig() {
  const files = fs();
  let existed = null;
  try {
    existed = await files.exists(CONFIG_FILE);
    if (existed) {
      const parsed = JSON.parse(await files.readText(CONFIG_FILE));
      if (!isPlainObject(parsed)) throw new Error('The settings file holds no JSON object');
      if (typeof parsed.version === 'number' && parsed.version >= CONFIG_VERSION) {
        currentConfig = parsed;
      } else {
        // Upgraded settings stay in memory even when this save fails: falling back to the
        // defaults here would let a later save write over the user's file.
        currentConfig = migrateConfig(parsed);
        await saveConfig();
      }
      console.log('Config loaded:', currentConfig);
      return currentConfig;
    }
  } catch (error) {
    console.error('[Config] Failed to read config:', error);
  }
  console.log('No config found, using defaults');
  currentConfig = defaultConfig();
  if (existed === false) {
    await saveConfig();
    return currentConfig;
  }
  // A file that exists (or may exist) but cannot be used is set aside before the defaults
  // are written, so that its contents are not lost; when that fails it is left untouched.
  try {
    await files.rename(CONFIG_FILE, `${CONFIG_FILE}.unreadable-${Date.now()}`);
    await saveConfig();
  } catch (error) {
    if (existed === null) await saveConfig();
    else console.error('[Config] Could not set the unreadable settings file aside:', error);
  }
  return currentConfig;
}

// Writes the whole object (temporary file, then rename). Saves run one after another so that
// two overlapping saves never share the temporary file; each writes the object as it is then.
export function saveConfig() {
  const run = saveChain.then(async () => {
    try {
      if (!currentConfig) throw new Error('No settings are loaded');
      const files = fs();
      await files.mkdirBase();
      await files.writeText(CONFIG_TEMP_FILE, JSON.stringify(currentConfig, null, 2));
      await files.rename(CONFIG_TEMP_FILE, CONFIG_FILE);
      console.log('Config saved');
      return true;
    } catch (error) {
      console.error('[Config] Failed to save config:', error);
      return false;
    }
  });
  saveChain = run;
  return run;
}

async function loaded() {
  return currentConfig ?? (await loadConfig());
}

async function change(fn) {
  const config = await loaded();
  const result = fn(config);
  await saveConfig();
  return result;
}

function quoted(text) {
  return `"${text}"`;
}

// ---- marker types ----

export function markerIdFromLabel(label) {
  return String(label ?? '')
    .toLowerCase()
    .replace(/\s+/g, '-')
    .replace(/[^a-z0-9-]/g, '');
}

export async function getMarkerTypes() {
  const config = await loaded();
  return Array.isArray(config.markers) ? config.markers : DEFAULT_MARKERS.map((m) => ({ ...m }));
}

function markerList(config) {
  if (!Array.isArray(config.markers)) config.markers = DEFAULT_MARKERS.map((m) => ({ ...m }));
  return config.markers;
}

export async function addMarkerType(marker) {
  const config = await loaded();
  const list = markerList(config);
  const entry = { ...marker };
  if (!entry.id) entry.id = markerIdFromLabel(entry.label);
  if (list.some((m) => m.id === entry.id)) throw new Error(`Marker with ID ${quoted(entry.id)} already exists`);
  list.push(entry);
  await saveConfig();
  return entry;
}

export async function updateMarkerType(id, changes) {
  const config = await loaded();
  const list = markerList(config);
  const index = list.findIndex((m) => m.id === id);
  if (index < 0) throw new Error(`Marker with ID ${quoted(id)} not found`);
  if (changes?.id !== undefined && changes.id !== id && list.some((m) => m.id === changes.id)) {
    throw new Error(`Marker with ID ${quoted(changes.id)} already exists`);
  }
  const updated = { ...list[index], ...changes };
  if (changes && Object.hasOwn(changes, 'label') && !Object.hasOwn(changes, 'labelKey')) delete updated.labelKey;
  list[index] = updated;
  await saveConfig();
  return updated;
}

export async function deleteMarkerType(id) {
  const config = await loaded();
  const list = markerList(config);
  const index = list.findIndex((m) => m.id === id);
  if (index < 0) throw new Error(`Marker with ID ${quoted(id)} not found`);
  list.splice(index, 1);
  await saveConfig();
}

export async function resetMarkerTypes() {
  await change((config) => {
    config.markers = DEFAULT_MARKERS.map((m) => ({ ...m }));
  });
}

// ---- ping targets ----

function pingTargets(config) {
  if (!Array.isArray(config.customPingTargets)) config.customPingTargets = [];
  return config.customPingTargets;
}

// An address that `ping` would refuse, or take as an option, is refused here.
function checkPingAddress(address) {
  if (!isValidPingAddress(address)) throw new Error(`Invalid address: ${quoted(address)} is not a host name or IP address`);
}

export async function listCustomPingTargets() {
  return pingTargets(await loaded());
}

export async function addCustomPingTarget({ address, label } = {}) {
  const config = await loaded();
  const trimmed = String(address ?? '').trim();
  if (!trimmed) throw new Error('Address is required');
  const list = pingTargets(config);
  if (list.some((t) => t.address === trimmed)) throw new Error(`Target ${quoted(trimmed)} already exists`);
  checkPingAddress(trimmed);
  if (list.length >= MAX_CUSTOM_PING_TARGETS) throw new Error(`At most ${MAX_CUSTOM_PING_TARGETS} custom targets can be added`);
  // Two targets added within one millisecond still get different ids.
  let stamp = Date.now();
  while (list.some((t) => t.id === stamp.toString(36))) stamp += 1;
  const entry = { id: stamp.toString(36), address: trimmed, label: String(label ?? '').trim() };
  list.push(entry);
  await saveConfig();
  return entry;
}

export async function updateCustomPingTarget(id, changes = {}) {
  const config = await loaded();
  const list = pingTargets(config);
  const index = list.findIndex((t) => t.id === id);
  if (index < 0) throw new Error(`Target with ID ${quoted(id)} not found`);
  const updated = { ...list[index], ...changes };
  if (Object.hasOwn(changes, 'address')) {
    updated.address = String(changes.address ?? '').trim();
    if (!updated.address) throw new Error('Address is required');
    if (list.some((t, i) => i !== index && t.address === updated.address)) {
      throw new Error(`Target ${quoted(updated.address)} already exists`);
    }
    checkPingAddress(updated.address);
  }
  if (Object.hasOwn(changes, 'label')) updated.label = String(changes.label ?? '').trim();
  list[index] = updated;
  await saveConfig();
  return updated;
}

export async function deleteCustomPingTarget(id) {
  const config = await loaded();
  const list = pingTargets(config);
  const index = list.findIndex((t) => t.id === id);
  if (index < 0) throw new Error(`Target with ID ${quoted(id)} not found`);
  list.splice(index, 1);
  await saveConfig();
}

function pinned(config) {
  if (!Array.isArray(config.pinnedPingTargets)) config.pinnedPingTargets = [];
  return config.pinnedPingTargets;
}

export async function pinPingTarget(key) {
  await change((config) => {
    const list = pinned(config);
    if (!list.includes(key)) list.push(key);
  });
}

export async function unpinPingTarget(key) {
  await change((config) => {
    config.pinnedPingTargets = pinned(config).filter((k) => k !== key);
  });
}

export async function togglePinnedPingTarget(key) {
  return change((config) => {
    const list = pinned(config);
    if (list.includes(key)) {
      config.pinnedPingTargets = list.filter((k) => k !== key);
      return false;
    }
    list.push(key);
    return true;
  });
}

// ---- simple saved values ----

export const setMinimiseToTray = (enabled) => change((c) => void (c.minimiseToTray = Boolean(enabled)));
export const setTrayTitle = (enabled) => change((c) => void (c.trayTitle = Boolean(enabled)));
export const setLastAlertsViewedAt = (ms) => change((c) => void (c.lastAlertsViewedAt = ms));
export const setTranslationMode = (enabled) => change((c) => void (c.translationMode = Boolean(enabled)));

// Stored only when the settings are loaded already.
export async function setLaunchAtLogin(enabled) {
  if (!currentConfig) return false;
  currentConfig.launchAtLogin = Boolean(enabled);
  return saveConfig();
}

export async function setNetworkSettings(partial) {
  if (!currentConfig) return false;
  currentConfig.network = { ...(currentConfig.network ?? {}), ...partial };
  return saveConfig();
}

// ---- iperf3 servers and runs ----

function iperfServers(config) {
  if (!Array.isArray(config.iperfServers)) config.iperfServers = DEFAULT_IPERF_SERVERS.map((s) => ({ ...s }));
  return config.iperfServers;
}

function parsePort(value) {
  const port = Number.parseInt(String(value), 10);
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new Error('Port must be between 1 and 65535');
  return port;
}

export async function addIperfServer({ name, server, port } = {}) {
  const trimmedName = String(name ?? '').trim();
  const trimmedServer = String(server ?? '').trim();
  if (!trimmedName || !trimmedServer || port === undefined || port === null || String(port).trim() === '') {
    throw new Error('Name, server, and port are required');
  }
  const entry = {
    id: Date.now().toString(36),
    name: trimmedName,
    server: trimmedServer,
    port: parsePort(port),
    isDefault: false,
  };
  await change((config) => iperfServers(config).push(entry));
  return entry;
}

export async function updateIperfServer(id, changes = {}) {
  const config = await loaded();
  const list = iperfServers(config);
  const index = list.findIndex((s) => s.id === id);
  if (index < 0) throw new Error(`Server with ID ${quoted(id)} not found`);
  const updated = { ...list[index], ...changes };
  if (Object.hasOwn(changes, 'port')) updated.port = parsePort(changes.port);
  if (Object.hasOwn(changes, 'name')) updated.name = String(changes.name ?? '').trim();
  if (Object.hasOwn(changes, 'server')) updated.server = String(changes.server ?? '').trim();
  list[index] = updated;
  await saveConfig();
  return updated;
}

export async function deleteIperfServer(id) {
  const config = await loaded();
  const list = iperfServers(config);
  const index = list.findIndex((s) => s.id === id);
  if (index < 0) throw new Error(`Server with ID ${quoted(id)} not found`);
  list.splice(index, 1);
  await saveConfig();
}

export async function addIperfRun(run) {
  await change((config) => {
    const history = Array.isArray(config.iperfHistory) ? config.iperfHistory : [];
    config.iperfHistory = [run, ...history].slice(0, 10);
  });
}

export const clearIperfRuns = () => change((c) => void (c.iperfHistory = []));
export const setShowPublicIperfServers = (show) => change((c) => void (c.showPublicIperfServers = Boolean(show)));

// ---- dishes, router clients, reports ----

function devicesMap(config) {
  if (!isPlainObject(config.devices)) config.devices = {};
  return config.devices;
}

export async function setDishName(id, name, hardware) {
  await change((config) => {
    const devices = devicesMap(config);
    const entry = isPlainObject(devices[id]) ? devices[id] : { name: null, hardware: null };
    entry.name = name;
    if (hardware !== undefined && hardware !== null && hardware !== '') entry.hardware = hardware;
    devices[id] = entry;
  });
}

export async function registerTerminal(id, hardware) {
  if (!id) return;
  await change((config) => {
    const devices = devicesMap(config);
    if (!isPlainObject(devices[id])) devices[id] = { name: null, hardware: hardware ?? null };
    else if (!devices[id].hardware && hardware) devices[id].hardware = hardware;
  });
}

export async function setClientName(key, name) {
  await change((config) => {
    if (!isPlainObject(config.clientDevices)) config.clientDevices = {};
    config.clientDevices[key] = { ...(config.clientDevices[key] ?? {}), name };
  });
}

export async function setReportDefaults(partial) {
  await change((config) => void (config.report = { ...(config.report ?? {}), ...partial }));
}

export async function setReportDetails(sessionId, partial) {
  await change((config) => {
    if (!isPlainObject(config.reportMeta)) config.reportMeta = {};
    config.reportMeta[sessionId] = { ...(config.reportMeta[sessionId] ?? {}), ...partial };
  });
}

// ---- changed without saving (the caller saves) ----

async function edit(fn) {
  const config = await loaded();
  fn(config);
  return config;
}

function mergeInto(config, key, partial) {
  config[key] = { ...(isPlainObject(config[key]) ? config[key] : {}), ...partial };
}

export const setAppearance = (partial) => edit((c) => mergeInto(c, 'appearance', partial));
export const setPolling = (partial) => edit((c) => mergeInto(c, 'polling', partial));
export const setTelemetryMs = (ms) => edit((c) => mergeInto(c, 'polling', { telemetryMs: ms }));
export const setRouterMs = (ms) => edit((c) => mergeInto(c, 'polling', { routerMs: ms }));
export const setWeatherSettings = (partial) => edit((c) => mergeInto(c, 'weather', partial));
export const setTempUnit = (unit) => edit((c) => mergeInto(c, 'weather', { tempUnit: unit }));
export const setWindUnit = (unit) => edit((c) => mergeInto(c, 'weather', { windUnit: unit }));
export const setBackgroundDays = (days) =>
  edit((c) => {
    mergeInto(c, 'retention', { backgroundDays: days });
    delete c.retention.days;
  });
export const setSessionDays = (days) => edit((c) => mergeInto(c, 'retention', { sessionDays: days }));
export const setSessionSettings = (partial) => edit((c) => mergeInto(c, 'session', partial));
export const setScheduledSpeedTests = (partial) =>
  edit((c) => {
    mergeInto(c, 'session', {});
    c.session.scheduledSpeedTests = { ...(c.session.scheduledSpeedTests ?? {}), ...partial };
  });
export const setNotificationSettings = (partial) =>
  edit((c) => {
    const base = isPlainObject(c.notifications) ? c.notifications : {};
    const merged = { ...base, ...partial };
    for (const group of NOTIFICATION_GROUPS) {
      if (isPlainObject(partial?.[group])) merged[group] = { ...(base[group] ?? {}), ...partial[group] };
    }
    c.notifications = merged;
  });
export function clampUiScale(percent) {
  const value = Number(percent);
  if (!Number.isFinite(value)) return 100;
  return Math.min(150, Math.max(80, Math.round(value)));
}
export const setUiScale = (percent) => edit((c) => void (c.uiScale = clampUiScale(percent)));
export const setStarlinkPerformance = (level) => edit((c) => void (c.starlinkPerformance = level));
export const setLanguage = (code) => edit((c) => void (c.language = code ?? null));
export const setAnalytics = (partial) => edit((c) => mergeInto(c, 'analytics', partial));
export const setHardwareInsights = (partial) => edit((c) => mergeInto(c, 'hardware_insights', partial));
export const setPrivacyEnabled = (enabled) => edit((c) => mergeInto(c, 'privacy', { enabled: Boolean(enabled) }));
export const setLocation = ({ lat, lon, alt, source } = {}) =>
  edit((c) => mergeInto(c, 'location', { lat, lon, alt, source }));
export const setGeolocationSources = (sources) => edit((c) => mergeInto(c, 'geolocation', { sources }));
export const setActiveSourceId = (id) => edit((c) => mergeInto(c, 'geolocation', { activeSourceId: id }));
export const setAutoFallback = (on) => edit((c) => mergeInto(c, 'geolocation', { autoFallback: Boolean(on) }));

// ---- readers with their fallbacks ----

function positive(value, fallback) {
  const n = Number(value);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
}

export function getTelemetryMs(config = currentConfig) {
  return positive(config?.polling?.telemetryMs, 1000);
}
export function getRouterMs(config = currentConfig) {
  return positive(config?.polling?.routerMs, 10000);
}
export function getTempUnit(config = currentConfig) {
  return config?.weather?.tempUnit || 'C';
}
export function getWindUnit(config = currentConfig) {
  return config?.weather?.windUnit || 'ms';
}
export function getBackgroundDays(config = currentConfig) {
  const retention = config?.retention ?? {};
  return retention.backgroundDays ?? retention.days ?? 30;
}
export function getUiScale(config = currentConfig) {
  return config?.uiScale ?? 100;
}
export function getActiveSource(config = currentConfig) {
  const geo = config?.geolocation;
  if (!geo || !Array.isArray(geo.sources)) return null;
  return geo.sources.find((s) => s?.id === geo.activeSourceId) ?? null;
}
export function getStoredLocation(config = currentConfig) {
  const loc = config?.location;
  return loc && isSet(loc.lat) && isSet(loc.lon) ? loc : null;
}
export function getMarkerTypesSync(config = currentConfig) {
  return Array.isArray(config?.markers) ? config.markers : DEFAULT_MARKERS.map((m) => ({ ...m }));
}
export function getDishName(id, config = currentConfig) {
  const name = config?.devices?.[id]?.name;
  return typeof name === 'string' && name.trim() ? name : null;
}

// ---- settings pushed to the backend at start ----

// The network settings go before the start-up connection probes so that a custom dish address
// is the one probed; the tray settings go with the rest of the start-up pushes.
export function startupNetworkPushes(config = currentConfig) {
  const network = { ...DEFAULT_CONFIG.network, ...(config?.network ?? {}) };
  const pushes = [];
  // The schema's default interface name is not one of this system's: only a chosen name is sent.
  const bindName = typeof network.bindInterface === 'string' ? network.bindInterface.trim() : '';
  if (network.bindInterfaceEnabled && bindName) pushes.push(['set_bind_interface', { interface: bindName }]);
  const dish = network.dishAddress ? String(network.dishAddress) : '';
  const router = network.routerAddress ? String(network.routerAddress) : '';
  if (dish || router) {
    pushes.push(['set_device_addresses', { dishAddress: dish || null, routerAddress: router || null }]);
  }
  const connect = Number(network.connectTimeoutSecs) || 0;
  const request = Number(network.requestTimeoutSecs) || 0;
  if (connect !== 5 || request !== 10) {
    pushes.push(['set_connection_timeouts', { connectSecs: connect || 5, requestSecs: request || 10 }]);
  }
  return pushes;
}

export function startupTrayPushes(config = currentConfig) {
  return [
    ['set_minimise_to_tray', { enabled: Boolean(config?.minimiseToTray ?? DEFAULT_CONFIG.minimiseToTray) }],
    ['set_tray_title', { enabled: Boolean(config?.trayTitle ?? DEFAULT_CONFIG.trayTitle) }],
  ];
}

// Starts the given pushes together and waits for all; a rejected one is logged and the others
// still run. Answers the list of {command, ok, error}.
export async function sendPushes(pushes, invoke) {
  const results = await Promise.allSettled(pushes.map(([command, args]) => invoke(command, args)));
  return results.map((result, i) => {
    const command = pushes[i][0];
    if (result.status === 'fulfilled') return { command, ok: true };
    const error = result.reason?.message ?? result.reason;
    console.error(`[Config] Settings push ${command} failed:`, error);
    return { command, ok: false, error };
  });
}

// The start-up pushes through the bridge; each group is started together and awaited whole.
export function pushNetworkSettingsAtStart(config = currentConfig) {
  return sendPushes(startupNetworkPushes(config), invoke);
}

export function pushTraySettingsAtStart(config = currentConfig) {
  return sendPushes(startupTrayPushes(config), invoke);
}
