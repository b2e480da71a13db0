// Usage analytics: feature counters, view timing, focused time, dish connection figures and
// uncaught errors, sent to the account server through the backend's `submit_analytics` every
// 30 minutes (first 5 s after start), with two retries and then a breaker for the page's life.
// Loads without a DOM; page listeners are added only where a window exists.
import * as bridge from '../core/bridge.js';
import { eventBus } from '../core/event-bus.js';
import * as config from '../core/config.js';
import { EVENTS } from '../core/events.js';

export const COUNTERS = Object.freeze([
  'speed_test_run',
  'session_started',
  'session_exported_json',
  'session_exported_csv',
  'session_exported_xlsx',
  'session_exported_pdf',
  'ping_custom_added',
  'traceroute_run',
  'iperf_run',
  'dns_run',
  'port_check_run',
  'reboot_triggered',
  'diagnostics_submitted',
  'chart_expanded',
  'weather_modal_opened',
  'obstruction_modal_opened',
  'location_modal_opened',
  'session_markers_added',
  'session_route_toggled',
  'sessions_viewed',
  'theme_changed',
  'language_changed',
  'scale_changed',
  'device_names_set',
  'client_device_names_set',
]);

const BUS_COUNTERS = Object.freeze({
  [EVENTS.SESSION_BAR_RECORD]: 'session_started',
  [EVENTS.SESSION_BAR_MARKER]: 'session_markers_added',
  [EVENTS.SESSION_BAR_ROUTE_TOGGLE]: 'session_route_toggled',
  [EVENTS.SESSION_OPEN_SAVED]: 'sessions_viewed',
});

export const FIRST_FLUSH_MS = 5_000;
export const FLUSH_INTERVAL_MS = 1_800_000;
export const RETRY_DELAYS_MS = Object.freeze([30_000, 120_000]);
export const MAX_FAILURES = 3;
export const MAX_ERRORS = 20;
export const MAX_MESSAGE = 1024;
export const MAX_STACK = 8192;
// The backend refuses larger payloads.
export const MAX_PAYLOAD_BYTES = 65_536;

// How the collector reaches the host; replaced in tests.
const hostBackend = {
  submit: (payloadText) => bridge.submitAnalytics(payloadText),
  version: () => bridge.app.version(),
  osType: () => bridge.os.type(),
  arch: () => bridge.os.arch(),
};
let backend = hostBackend;

export function setAnalyticsBackend(replacement) {
  backend = replacement ? { ...hostBackend, ...replacement } : hostBackend;
}

// ---- pure helpers ----

export function osName(type) {
  const names = { linux: 'Linux', macos: 'macOS', windows: 'Windows' };
  if (typeof type !== 'string' || !type) return 'unknown';
  return names[type] ?? type;
}

// 32-bit text hash (hash × 31 + code), as hex of its absolute value.
export function fallbackHash(text) {
  let hash = 0;
  for (let i = 0; i < text.length; i += 1) hash = (Math.imul(hash, 31) + text.charCodeAt(i)) | 0;
  return `fallback_${Math.abs(hash).toString(16)}`;
}

export async function hashStack(stack) {
  const text = String(stack ?? '');
  if (!text) return 'no_stack';
  try {
    const digest = await globalThis.crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
    return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  } catch {
    return fallbackHash(text);
  }
}

// Name, message and stack of whatever was thrown.
export function describeError(value) {
  if (value && typeof value === 'object') {
    const name = typeof value.name === 'string' && value.name ? value.name : 'Error';
    const message = 'message' in value ? String(value.message ?? '') : String(value);
    const stack = typeof value.stack === 'string' ? value.stack : '';
    return { name, message, stack };
  }
  return { name: 'Error', message: String(value), stack: '' };
}

export function settingsSummary(config, { language, browserLanguage } = {}) {
  const c = config ?? {};
  const count = (list) => (Array.isArray(list) ? list.length : 0);
  return {
    theme: c.appearance?.theme ?? 'dark',
    locale: language || browserLanguage || 'unknown',
    ui_scale: c.uiScale ?? 100,
    polling_telemetry_ms: c.polling?.telemetryMs ?? 1000,
    polling_router_ms: c.polling?.routerMs ?? 10000,
    weather_enabled: c.weather?.enabled ?? false,
    notifications_enabled: c.notifications?.enabled ?? true,
    custom_ping_target_count: count(c.customPingTargets),
    pinned_ping_target_count: count(c.pinnedPingTargets),
    has_custom_iperf_server: Boolean(c.myIperfServer),
    bind_interface_enabled: c.network?.bindInterfaceEnabled ?? false,
    retention_background_days: c.retention?.backgroundDays ?? 30,
    retention_session_days: c.retention?.sessionDays ?? 0,
    known_terminal_count: c.devices && typeof c.devices === 'object' ? Object.keys(c.devices).length : 0,
    translation_mode: c.translationMode ?? false,
  };
}

const utf8Length = (text) => new TextEncoder().encode(text).length;

// The payload as JSON text below the backend's size limit: stacks are cut first, then the
// oldest errors go, so one burst of large errors cannot make every flush fail.
export function payloadText(payload, limit = MAX_PAYLOAD_BYTES) {
  let text = JSON.stringify(payload);
  if (utf8Length(text) <= limit) return text;
  const trimmed = { ...payload, errors: payload.errors.map((e) => ({ ...e })) };
  for (const cut of [2048, 512, 0]) {
    for (const entry of trimmed.errors) entry.stack_trace = entry.stack_trace.slice(0, cut);
    text = JSON.stringify(trimmed);
    if (utf8Length(text) <= limit) return text;
  }
  trimmed.errors.sort((a, b) => String(a.timestamp).localeCompare(String(b.timestamp)));
  while (trimmed.errors.length > 0) {
    trimmed.errors.shift();
    text = JSON.stringify(trimmed);
    if (utf8Length(text) <= limit) return text;
  }
  return text;
}

// ---- the collector ----

let options = null;
let running = false;
let generation = 0;
let sessionId = null;
let appVersion = 'dev';
let os = 'unknown';
let arch = null;
let edition = 'pro';
let figures = null;
let inFlight = false;
let failures = 0;
let breakerOpen = false;
let firstTimer = null;
let periodicTimer = null;
let retryTimer = null;
let cleanups = [];

const now = () => Date.now();
const iso = (ms) => new Date(ms).toISOString();

function freshFigures(at) {
  return {
    counters: Object.fromEntries(COUNTERS.map((name) => [name, 0])),
    viewsOpened: {},
    viewDurations: {},
    currentView: figures?.currentView ?? null,
    viewSince: figures?.viewSince ?? null,
    focusedMs: 0,
    focusSince: figures ? figures.focusSince : at,
    focusEvents: 0,
    polls: 0,
    onlinePolls: 0,
    reconnects: 0,
    routerSeen: false,
    lastOnline: figures?.lastOnline ?? null,
    errors: new Map(),
    periodStart: iso(at),
  };
}

function newSessionId() {
  if (typeof globalThis.crypto?.randomUUID === 'function') return globalThis.crypto.randomUUID();
  const hex = () => Math.floor(Math.random() * 0x10000).toString(16).padStart(4, '0');
  return `${hex()}${hex()}-${hex()}-4${hex().slice(1)}-a${hex().slice(1)}-${hex()}${hex()}${hex()}`;
}

export function isAnalyticsRunning() {
  return running;
}

export function initAnalytics(opts = {}) {
  if (running) return;
  running = true;
  generation += 1;
  const gen = generation;
  options = opts;
  edition = opts.edition ?? 'pro';
  sessionId = newSessionId();
  appVersion = 'dev';
  os = 'unknown';
  arch = null;
  figures = null;
  figures = freshFigures(now());
  failures = 0;
  inFlight = false;

  Promise.resolve()
    .then(() => backend.version())
    .then((v) => {
      if (gen === generation && typeof v === 'string' && v) appVersion = v;
    })
    .catch(() => {});
  Promise.resolve()
    .then(() => backend.osType())
    .then((t) => {
      if (gen === generation && t) os = osName(t);
    })
    .catch(() => {});
  Promise.resolve()
    .then(() => backend.arch())
    .then((a) => {
      if (gen === generation && a) arch = String(a);
    })
    .catch(() => {});

  const bus = opts.eventBus;
  if (bus) {
    cleanups.push(bus.on(EVENTS.VIEW_CHANGE, (payload) => onViewChange(payload?.view)));
    for (const [event, counter] of Object.entries(BUS_COUNTERS)) {
      cleanups.push(bus.on(event, () => trackEvent(counter)));
    }
  }

  const win = typeof window !== 'undefined' && typeof window.addEventListener === 'function' ? window : null;
  if (win) {
    const onError = (event) => void recordError(event?.error ?? event);
    const onRejection = (event) => void recordError(event?.reason ?? event);
    const onFocus = () => onWindowFocus();
    const onBlur = () => onWindowBlur();
    const onUnload = () => void flushAnalytics();
    const pairs = [
      ['error', onError],
      ['unhandledrejection', onRejection],
      ['focus', onFocus],
      ['blur', onBlur],
      ['beforeunload', onUnload],
    ];
    for (const [name, fn] of pairs) win.addEventListener(name, fn);
    cleanups.push(() => {
      for (const [name, fn] of pairs) win.removeEventListener(name, fn);
    });
  }

  firstTimer = setTimeout(() => {
    firstTimer = null;
    void flushAnalytics();
    periodicTimer = setInterval(() => void flushAnalytics(), FLUSH_INTERVAL_MS);
  }, FIRST_FLUSH_MS);
}

// Turning analytics off discards what is pending: nothing more leaves the machine.
export function stopAnalytics() {
  if (!running) return;
  running = false;
  generation += 1;
  for (const timer of [firstTimer, retryTimer]) if (timer !== null) clearTimeout(timer);
  if (periodicTimer !== null) clearInterval(periodicTimer);
  firstTimer = periodicTimer = retryTimer = null;
  for (const off of cleanups.splice(0)) {
    try {
      off();
    } catch {
      // a listener that is already gone
    }
  }
  options = null;
  figures = null;
  sessionId = null;
  appVersion = 'dev';
  os = 'unknown';
  arch = null;
  inFlight = false;
  failures = 0;
}

export function trackEvent(name) {
  if (!running || !figures || !Object.hasOwn(figures.counters, name)) return;
  figures.counters[name] += 1;
}

function onViewChange(view) {
  if (!running || !figures || typeof view !== 'string' || !view) return;
  const at = now();
  closeViewStretch(at);
  figures.currentView = view;
  figures.viewSince = at;
  figures.viewsOpened[view] = (figures.viewsOpened[view] ?? 0) + 1;
}

function closeViewStretch(at) {
  const view = figures.currentView;
  if (!view || figures.viewSince === null) return;
  figures.viewDurations[view] = (figures.viewDurations[view] ?? 0) + Math.round((at - figures.viewSince) / 1000);
  figures.viewSince = at;
}

function onWindowFocus() {
  if (!running || !figures) return;
  const at = now();
  if (figures.focusSince !== null) figures.focusedMs += at - figures.focusSince;
  figures.focusSince = at;
  figures.focusEvents += 1;
}

function onWindowBlur() {
  if (!running || !figures || figures.focusSince === null) return;
  figures.focusedMs += now() - figures.focusSince;
  figures.focusSince = null;
}

export function recordConnectionPoll(dishOnline, routerOnline) {
  if (!running || !figures) return;
  figures.polls += 1;
  if (dishOnline) figures.onlinePolls += 1;
  if (routerOnline) figures.routerSeen = true;
  if (figures.lastOnline === false && dishOnline) figures.reconnects += 1;
  figures.lastOnline = Boolean(dishOnline);
}

export async function recordError(value) {
  try {
    if (!running || !figures || figures.errors.size >= MAX_ERRORS) return;
    const target = figures;
    const { name, message, stack } = describeError(value);
    const hash = await hashStack(stack);
    if (figures !== target) return;
    const known = target.errors.get(hash);
    if (known) {
      known.occurrence_count += 1;
    } else if (target.errors.size < MAX_ERRORS) {
      target.errors.set(hash, {
        error_type: name,
        message: message.slice(0, MAX_MESSAGE),
        stack_hash: hash,
        stack_trace: stack.slice(0, MAX_STACK),
        occurrence_count: 1,
        timestamp: iso(now()),
      });
    }
  } catch {
    // recording never raises errors of its own
  }
}

function summary() {
  try {
    const config = options?.getConfig?.();
    const language = typeof document !== 'undefined' ? document.documentElement?.lang : '';
    const browserLanguage = typeof navigator !== 'undefined' ? navigator.language : '';
    return settingsSummary(config, { language, browserLanguage });
  } catch {
    return null;
  }
}

// The payload of the current period; closes the current view's and focus stretches.
export function buildPayload() {
  if (!figures) return null;
  const at = now();
  closeViewStretch(at);
  let focused = figures.focusedMs;
  if (figures.focusSince !== null) {
    focused += at - figures.focusSince;
    figures.focusedMs = focused;
    figures.focusSince = at;
  }
  const f = figures;
  return {
    session_id: sessionId,
    app_version: appVersion,
    edition,
    os,
    arch,
    errors: [...f.errors.values()].map((e) => ({ ...e })),
    counters: { ...f.counters },
    views_opened: { ...f.viewsOpened },
    view_durations: { ...f.viewDurations },
    engagement: {
      active_duration_seconds: Math.round(focused / 1000),
      window_focus_events: f.focusEvents,
    },
    connection: {
      dish_online_percent: f.polls > 0 ? Math.round((f.onlinePolls / f.polls) * 100) : null,
      dish_reconnects: f.reconnects,
      router_connected: f.routerSeen,
    },
    snapshots: summary(),
    period_start: f.periodStart,
    period_end: iso(at),
  };
}

export function getAnalyticsStatus() {
  return { running, inFlight, failures, breakerOpen, retryPending: retryTimer !== null };
}

export async function flushAnalytics() {
  if (!running || inFlight || breakerOpen || !figures) return;
  inFlight = true;
  const gen = generation;
  try {
    const text = payloadText(buildPayload());
    let answer;
    try {
      answer = await backend.submit(text);
    } catch (error) {
      answer = { success: false, error: bridge.errorText(error) };
    }
    if (gen !== generation) return;
    if (answer?.success === true) {
      figures = freshFigures(now());
      failures = 0;
    } else {
      console.error('[Analytics] Flush failed:', answer?.error ?? answer);
      onFailure();
    }
  } catch (error) {
    if (gen === generation) {
      console.error('[Analytics] Flush failed:', error);
      onFailure();
    }
  } finally {
    if (gen === generation) inFlight = false;
  }
}

function onFailure() {
  failures += 1;
  if (retryTimer !== null) clearTimeout(retryTimer);
  retryTimer = null;
  if (failures >= MAX_FAILURES) {
    breakerOpen = true;
    console.error('[Analytics] Circuit breaker open — stopping retries for this session');
    return;
  }
  retryTimer = setTimeout(() => {
    retryTimer = null;
    void flushAnalytics();
  }, RETRY_DELAYS_MS[failures - 1]);
}

// The page's collector over its own settings and bus.
export function startAnalytics() {
  initAnalytics({ getConfig: () => config.currentConfig, saveConfig: config.saveConfig, eventBus, edition: 'pro' });
}

// Only for tests: a page reload closes the breaker.
export function resetAnalyticsForTests() {
  stopAnalytics();
  breakerOpen = false;
}
