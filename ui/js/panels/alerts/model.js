// The alerts list: the dish's event log and outages (from its history answer) and the entries
// the page adds itself (self-test failures and recoveries), as one list newest first, with the
// status line, the count and the texts of the table. Pure logic.

import { t } from '../../core/i18n.js';
import { eventReasonWords, outageCauseLabel, severityWord } from '../../core/format.js';

// The GPS epoch (1980-01-06) in Unix nanoseconds.
export const GPS_EPOCH_NS = 315_964_800n * 1_000_000_000n;
export const MAX_APP_ENTRIES = 100;
export const RECENT_SECONDS = 300;

function pick(object, camel, snake) {
  if (!object || typeof object !== 'object') return undefined;
  return object[camel] ?? object[snake];
}

// A nanosecond value (text or number) as a big integer; anything unreadable counts as 0.
export function toBigNs(value) {
  try {
    if (typeof value === 'bigint') return value;
    if (typeof value === 'number') return Number.isFinite(value) ? BigInt(Math.trunc(value)) : 0n;
    if (typeof value === 'string' && /^-?\d+$/.test(value.trim())) return BigInt(value.trim());
  } catch {
    // unreadable
  }
  return 0n;
}

// An event-log reason that reports an outage ("EVENT_REASON_OUTAGE_OBSTRUCTED").
const OUTAGE_REASON = /^(EVENT_REASON_)?OUTAGE_/;

// An event's reason in words: an outage reason as its cause, any other in its own words; ''
// for the unknown reason.
export function reasonText(reason) {
  const text = String(reason ?? '');
  if (OUTAGE_REASON.test(text)) return outageCauseLabel(text) ?? t('alerts.outage');
  return eventReasonWords(text) ?? '';
}

// An outage's cause in words; the word "Outage" when the dish did not say why.
export function causeText(cause) {
  return outageCauseLabel(cause) ?? t('alerts.outage');
}

// An event's severity in words (an entry without one is information); null for the unknown one.
export function severityLabel(severity) {
  const s = String(severity ?? '');
  return severityWord(s || 'INFO');
}

// Every entry, in wall-clock time: event-log events placed by the dish's current clock, outages
// shifted from GPS time, app entries at their own time. `nowMs` is the page's clock.
export function buildEntries({ eventLog, outages, appEntries, nowMs }) {
  const entries = [];
  const currentNs = toBigNs(pick(eventLog, 'currentTimestampNs', 'current_timestamp_ns'));
  const events = pick(eventLog, 'events', 'events');
  for (const event of Array.isArray(events) ? events : []) {
    const startNs = toBigNs(pick(event, 'startTimestampNs', 'start_timestamp_ns'));
    const durationNs = toBigNs(pick(event, 'durationNs', 'duration_ns'));
    const wallMs = currentNs === 0n ? null : nowMs - Number(currentNs - startNs) / 1e6;
    entries.push({
      type: 'event',
      source: 'event_log',
      severity: pick(event, 'severity', 'severity') ?? '',
      reason: pick(event, 'reason', 'reason') ?? '',
      message: null,
      cause: null,
      startNs,
      durationNs,
      wallMs,
      didSwitch: null,
    });
  }
  for (const outage of Array.isArray(outages) ? outages : []) {
    const startNs = toBigNs(pick(outage, 'startTimestampNs', 'start_timestamp_ns')) + GPS_EPOCH_NS;
    entries.push({
      type: 'outage',
      source: 'outages',
      severity: null,
      reason: null,
      message: null,
      cause: pick(outage, 'cause', 'cause') ?? null,
      startNs,
      durationNs: toBigNs(pick(outage, 'durationNs', 'duration_ns')),
      wallMs: Number(startNs / 1_000_000n),
      didSwitch: Boolean(pick(outage, 'didSwitch', 'did_switch')),
    });
  }
  for (const app of Array.isArray(appEntries) ? appEntries : []) {
    entries.push({
      type: 'event',
      source: 'app',
      severity: app.severity,
      reason: null,
      message: app.message,
      cause: null,
      startNs: BigInt(Math.trunc(app.time)) * 1_000_000n,
      durationNs: 0n,
      wallMs: app.time,
      didSwitch: null,
    });
  }
  // Newest first by real time; equal times keep their order.
  return entries
    .map((entry, i) => ({ entry, i }))
    .sort((a, b) => (b.entry.wallMs ?? -Infinity) - (a.entry.wallMs ?? -Infinity) || a.i - b.i)
    .map(({ entry }) => entry);
}

export function entryName(entry) {
  if (entry.type === 'outage') return causeText(entry.cause);
  if (entry.source === 'app') return String(entry.message ?? '');
  return reasonText(entry.reason);
}

// Age text of a number of whole seconds: "{{n}}s ago" and the rest, as [key, n].
export function ageParts(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return ['utils.timeAgo.seconds', s];
  if (s < 3600) return ['utils.timeAgo.minutes', Math.floor(s / 60)];
  if (s < 86400) return ['utils.timeAgo.hours', Math.floor(s / 3600)];
  return ['utils.timeAgo.days', Math.floor(s / 86400)];
}

// The status line: {level: 'error' | 'warning' | null, name, ageSeconds, downtimeSeconds}.
// The newest entry counts while it ended less than 300 s ago (by the page's clock).
export function statusLine(entries, nowMs) {
  const downtimeSeconds = entries.reduce((sum, e) => sum + Number(e.durationNs / 1_000_000_000n), 0);
  const newest = entries[0];
  if (newest && newest.wallMs !== null) {
    const endMs = newest.wallMs + Number(newest.durationNs / 1_000_000n);
    const ageSeconds = Math.max(0, Math.floor((nowMs - endMs) / 1000));
    const severity = String(newest.severity ?? '');
    const troubling = newest.type === 'outage' || severity.includes('WARNING') || severity.includes('ERROR');
    if (ageSeconds < RECENT_SECONDS && troubling) {
      return { level: severity.includes('ERROR') ? 'error' : 'warning', name: entryName(newest), ageSeconds, downtimeSeconds };
    }
  }
  return { level: null, name: null, ageSeconds: null, downtimeSeconds };
}

// An outage, or an event-log entry that reports one: both are shown, filtered and counted as
// outages.
export function isOutage(entry) {
  return entry?.type === 'outage' || (entry?.type === 'event' && OUTAGE_REASON.test(String(entry.reason ?? '')));
}

export function counts(entries) {
  const outages = entries.filter(isOutage).length;
  return { events: entries.length - outages, outages };
}

export function filterEntries(entries, filter) {
  if (filter === 'events') return entries.filter((e) => !isOutage(e));
  if (filter === 'outages') return entries.filter(isOutage);
  return entries;
}

// Duration of a nanosecond count as [value, unit] pairs of whole units; "<1s" below a second.
export function durationText(durationNs, units = { s: 's', m: 'm', h: 'h' }) {
  const ns = typeof durationNs === 'bigint' ? durationNs : toBigNs(durationNs);
  if (ns < 1_000_000_000n) return `<1${units.s}`;
  const s = Number(ns / 1_000_000_000n);
  if (s < 60) return `${s}${units.s}`;
  if (s < 3600) return `${Math.floor(s / 60)}${units.m} ${s % 60}${units.s}`;
  return `${Math.floor(s / 3600)}${units.h} ${Math.floor((s % 3600) / 60)}${units.m}`;
}

// dd/mm/yyyy hh:mm:ss in local time, "—" for none.
export function dateTimeText(ms) {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return '—';
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

// Appends an app entry, keeping the newest 100.
export function addAppEntry(list, entry) {
  const next = [...list, entry];
  return next.length > MAX_APP_ENTRIES ? next.slice(next.length - MAX_APP_ENTRIES) : next;
}
