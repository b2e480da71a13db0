// The firmware snapshot: while the user shares hardware information, at most one anonymised
// picture per dish and UTC day of what the dish and the router answer goes to the account
// server: a full one when the dish's firmware changed since the last accepted one, else a small
// heartbeat. Attempts per dish are at most hourly within a run; accepted days and versions are
// kept in the settings file, so a restart the same day sends nothing more.
//
// The rules live in createFirmwareSnapshots(deps), which takes everything from outside as
// functions so that node can run them; the page's instance is built at the end.
import { sanitiseBundle, anonymiseReportPart } from './anonymise.js';
import * as bridge from '../core/bridge.js';
import { BUILD_SETTINGS } from '../core/build-settings.js';
import { currentConfig, saveConfig, setHardwareInsights } from '../core/config.js';
import { setFirmwareSnapshotHooks } from './consent.js';
import { pick, dishStatusRoot } from './feed/live-telemetry.js';
import { getTelemetry, setTelemetryHooks } from './feed/telemetry-feed.js';

export const ATTEMPT_INTERVAL_MS = 3_600_000;
const DAY_MS = 86_400_000;
const UNKNOWN = 'unknown';

// SHA-256 over the label and the trimmed id, as lower-case hex; null for a missing or blank id.
export async function hashTerminalId(id, label) {
  if (typeof id !== 'string' || id.trim() === '') return null;
  const bytes = new TextEncoder().encode(`${label}${id.trim()}`);
  const digest = await globalThis.crypto.subtle.digest('SHA-256', bytes);
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// "YYYY-MM-DD" of the UTC day `ms` falls in.
export function utcDate(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

// Whether a snapshot for a dish last accepted on `lastDate` (UTC "YYYY-MM-DD") may go out at
// `nowMs`: once 24 hours have passed since that day's midnight UTC, i.e. the next UTC day.
export function snapshotDue(lastDate, nowMs) {
  if (typeof lastDate !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(lastDate)) return true;
  const midnight = Date.parse(`${lastDate}T00:00:00Z`);
  if (!Number.isFinite(midnight)) return true;
  return nowMs - midnight >= DAY_MS;
}

// 'full' when no version was accepted for the key or a different one, else 'heartbeat'.
export function snapshotKind(settings, key, fwVersion) {
  const versions = settings?.lastFirmwareVersions;
  const last = versions && typeof versions === 'object' ? versions[key] : undefined;
  return last === undefined || last === null || last !== fwVersion ? 'full' : 'heartbeat';
}

export function osLabel(type) {
  if (typeof type !== 'string' || type === '') return UNKNOWN;
  const names = { macos: 'macOS', windows: 'Windows', linux: 'Linux' };
  return names[type.toLowerCase()] ?? type;
}

// The dish's device info inside the firmware report's answers gets the hash in place of the id.
function putHashedIds(dishPart, hash) {
  if (!dishPart || typeof dishPart !== 'object') return dishPart;
  for (const [command, member] of [
    ['get_status', 'dishGetStatus'],
    ['get_device_info', 'getDeviceInfo'],
  ]) {
    const info = dishPart[command]?.[member]?.deviceInfo;
    if (info && typeof info === 'object' && !Array.isArray(info) && 'id' in info) info.id = hash;
  }
  return dishPart;
}

// deps: settings() -> the `hardware_insights` object (or null), saveSettings(partial) -> Promise,
// now() -> ms, collectReport(dish, router) -> Promise<report>, submit(text) -> Promise<answer>,
// appVersion() -> Promise<text>, osType() -> Promise<text>, osArch() -> Promise<text>,
// idLabel (text), log(...args) for console lines.
export function createFirmwareSnapshots(deps) {
  const state = {
    armed: false,
    inProgress: false,
    attempts: new Map(),
    edition: 'pro',
    dishOnline: () => undefined,
    routerOnline: () => undefined,
  };

  function init({ edition = 'pro', isDishOnline, isRouterOnline } = {}) {
    state.armed = true;
    state.edition = edition;
    if (typeof isDishOnline === 'function') state.dishOnline = isDishOnline;
    if (typeof isRouterOnline === 'function') state.routerOnline = isRouterOnline;
  }

  function reset() {
    state.armed = false;
    state.attempts.clear();
  }

  async function quietly(fn, fallback) {
    try {
      const value = await fn();
      return value === undefined || value === null || value === '' ? fallback : value;
    } catch {
      return fallback;
    }
  }

  async function buildFull(identity, hash) {
    const dish = state.dishOnline();
    const router = state.routerOnline();
    let report = await deps.collectReport(dish === undefined ? true : Boolean(dish), router === undefined ? false : Boolean(router));
    if (typeof report === 'string') report = JSON.parse(report);
    if (!report || typeof report !== 'object') throw new Error('The firmware report is empty');
    const parts = anonymiseReportPart(sanitiseBundle({ dish: report.dish ?? null, router: report.router ?? null }));
    const [version, type, arch] = await Promise.all([
      quietly(deps.appVersion, 'dev'),
      quietly(deps.osType, UNKNOWN),
      quietly(deps.osArch, null),
    ]);
    return {
      hw_revision: identity.hwRevision,
      fw_version: identity.fwVersion,
      country_code: identity.countryCode,
      app_version: version,
      edition: state.edition,
      os: osLabel(type),
      arch,
      snapshot_type: 'full',
      timestamp: new Date(deps.now()).toISOString(),
      schema: report.schema ?? null,
      commands: report.commands ?? null,
      dish: putHashedIds(parts.dish, hash),
      router: parts.router ?? null,
    };
  }

  async function buildHeartbeat(identity, hash) {
    const snapshot = {
      hw_revision: identity.hwRevision,
      fw_version: identity.fwVersion,
      app_version: await quietly(deps.appVersion, 'dev'),
      snapshot_type: 'heartbeat',
      timestamp: new Date(deps.now()).toISOString(),
    };
    if (hash) snapshot.dish = { get_status: { dishGetStatus: { deviceInfo: { id: hash } } } };
    return snapshot;
  }

  const text = (v) => (typeof v === 'string' && v !== '' ? v : UNKNOWN);

  // Answers 'skipped', 'failed', 'rejected' or 'accepted' (for tests; the page ignores it).
  async function maybeSubmit({ terminalId = null, hwRevision, fwVersion, countryCode } = {}) {
    if (!state.armed || state.inProgress) return 'skipped';
    const id = typeof terminalId === 'string' && terminalId.trim() !== '' ? terminalId : null;
    const key = id ?? UNKNOWN;
    const now = deps.now();
    const last = state.attempts.get(key);
    if (last !== undefined && now - last < ATTEMPT_INTERVAL_MS) return 'skipped';
    const settings = deps.settings();
    if (settings?.enabled !== true) return 'skipped';
    if (!snapshotDue(settings?.lastSnapshotDates?.[key], now)) return 'skipped';
    const identity = { hwRevision: text(hwRevision), fwVersion: text(fwVersion), countryCode: text(countryCode) };
    const kind = snapshotKind(settings, key, identity.fwVersion);

    state.inProgress = true;
    state.attempts.set(key, now);
    try {
      const hash = await hashTerminalId(id, deps.idLabel);
      let snapshot;
      try {
        snapshot = kind === 'full' ? await buildFull(identity, hash) : await buildHeartbeat(identity, hash);
      } catch (error) {
        deps.log?.('[FirmwareSnapshots] Failed to collect snapshot:', error);
        return 'failed';
      }
      let answer;
      try {
        answer = await deps.submit(JSON.stringify(snapshot));
        if (typeof answer === 'string') answer = JSON.parse(answer);
      } catch {
        return 'rejected';
      }
      if (answer?.success !== true) return 'rejected';
      // Re-read: the settings may have been replaced while the snapshot was on its way.
      const current = deps.settings() ?? {};
      await deps.saveSettings({
        lastSnapshotDates: { ...(current.lastSnapshotDates ?? {}), [key]: utcDate(deps.now()) },
        lastFirmwareVersions: { ...(current.lastFirmwareVersions ?? {}), [key]: identity.fwVersion },
      });
      return 'accepted';
    } catch (error) {
      deps.log?.('[FirmwareSnapshots] Failed to store the snapshot date:', error);
      return 'failed';
    } finally {
      state.inProgress = false;
    }
  }

  return { init, reset, maybeSubmit, isArmed: () => state.armed };
}


// ---- the page's instance ----

const pageSnapshots = createFirmwareSnapshots({
  settings: () => currentConfig?.hardware_insights ?? null,
  saveSettings: async (partial) => {
    await setHardwareInsights(partial);
    if ((await saveConfig()) === false) throw new Error('The settings could not be saved');
  },
  now: () => Date.now(),
  collectReport: (dish, router) => bridge.collectFirmwareReport(dish, router),
  submit: (text) => bridge.submitFirmwareSnapshot(text),
  appVersion: () => bridge.app.version(),
  osType: () => bridge.os.type(),
  osArch: () => bridge.os.arch(),
  idLabel: BUILD_SETTINGS.firmwareSnapshotIdLabel,
  log: (...args) => console.error(...args),
});

export function initFirmwareSnapshots() {
  pageSnapshots.init({
    edition: 'pro',
    isDishOnline: () => getTelemetry()?.dishOnline,
    isRouterOnline: () => getTelemetry()?.routerOnline,
  });
}

export function resetFirmwareSnapshots() {
  pageSnapshots.reset();
}

export function maybeSubmitFirmwareSnapshot(identity) {
  return pageSnapshots.maybeSubmit(identity);
}

// The feed hands over every dish status it processes; only one that carries the dish's device
// info is looked at. The full firmware version is read from the answer itself (the feed keeps
// a shortened one for display).
function onIdentity(identity) {
  const root = dishStatusRoot(getTelemetry()?.rawDishData);
  const info = pick(root, 'deviceInfo');
  if (!info || typeof info !== 'object') return;
  const field = (name, fallback) => {
    const value = pick(info, name);
    return typeof value === 'string' && value !== '' ? value : fallback;
  };
  maybeSubmitFirmwareSnapshot({
    terminalId: field('id', null),
    hwRevision: field('hardwareVersion', identity?.hardware ?? 'unknown'),
    fwVersion: field('softwareVersion', identity?.firmware ?? 'unknown'),
    countryCode: field('countryCode', identity?.country ?? 'unknown'),
  }).catch((error) => console.error('[FirmwareSnapshots] Snapshot failed:', error));
}

export const firmwareSnapshotsFeature = Object.freeze({
  id: 'firmware-snapshots',
  // The consent screens and the settings switch arm and disarm it from the start.
  modules() {
    setFirmwareSnapshotHooks({ init: initFirmwareSnapshots, reset: resetFirmwareSnapshots });
    return setTelemetryHooks({ onIdentity });
  },
  background(ctx, config) {
    if (config?.hardware_insights?.enabled) initFirmwareSnapshots();
  },
});
