// The network tools' logic without the page: input checks, the two ping paths and where a fault
// lies, friendly error texts, the iPerf server list, duration locks, progress and history
// texts. Loads without a DOM so node can test it.
import { t } from '../../core/i18n.js';
import { MISSING } from '../../core/format.js';
import { causeText } from '../../core/error-words.js';

export const TOOLS = Object.freeze(['ping', 'trace', 'iperf', 'dns', 'port']);
export const DEFAULT_PING_COUNT = 10;
export const PORT_CHECK_TIMEOUT_MS = 5000;

export const IPERF_DEFAULT_PORT = 5201;
export const IPERF_DURATIONS = Object.freeze([
  Object.freeze({ seconds: 10, label: '10s' }),
  Object.freeze({ seconds: 30, label: '30s' }),
  Object.freeze({ seconds: 60, label: '1m' }),
  Object.freeze({ seconds: 300, label: '5m' }),
  Object.freeze({ seconds: 600, label: '10m' }),
]);
export const IPERF_DEFAULT_DURATION = 30;
// Public servers cut tests off after a minute.
export const PUBLIC_DURATION_LIMIT_S = 60;
export const IPERF_DIRECTIONS = Object.freeze([
  Object.freeze({ value: 'download', labelKey: 'tools.iperf.down' }),
  Object.freeze({ value: 'upload', labelKey: 'tools.iperf.up' }),
  Object.freeze({ value: 'bidirectional', labelKey: 'tools.iperf.both' }),
]);
export const IPERF_DEFAULT_DIRECTION = 'upload';
export const CUSTOM_PREFIX = 'custom:';

// ---- inputs ----

// A target as typed: trimmed, and one pair of enclosing square brackets (an IPv6 literal in
// URL form) removed.
export function cleanTarget(text) {
  const trimmed = String(text ?? '').trim();
  if (trimmed.length >= 2 && trimmed.startsWith('[') && trimmed.endsWith(']')) return trimmed.slice(1, -1);
  return trimmed;
}

// A port field: a whole number from 1 to 65535, else null.
export function parsePort(text) {
  const s = String(text ?? '').trim();
  if (!/^\d+$/.test(s)) return null;
  const port = Number(s);
  return port >= 1 && port <= 65535 ? port : null;
}

// ---- the two ping paths ----

const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const finiteOrNull = (v) => (finite(v) ? v : null);

// Whether the device-side ping ran at all: a failed command, or a failure without any program
// output (the program could not start, or the target was refused), measured nothing.
export function devicePingRan(answer) {
  if (!answer || typeof answer !== 'object') return false;
  if (answer.success === true) return true;
  return typeof answer.output === 'string' && answer.output.trim() !== '';
}

// The device path from a `native_ping_multi` answer; null answer for a failed command.
export function devicePathStats(answer, packets) {
  if (!answer || typeof answer !== 'object') {
    return { minMs: null, avgMs: null, maxMs: null, lossPct: 100, samples: packets };
  }
  return {
    minMs: finiteOrNull(answer.min),
    avgMs: finiteOrNull(answer.avg),
    maxMs: finiteOrNull(answer.max),
    lossPct: finite(answer.packetLoss) ? answer.packetLoss : 100,
    samples: finite(answer.sent) ? answer.sent : packets,
  };
}

// The router path from a `router_ping_multi` answer, or null when the router could not ping.
export function routerPathStats(answer) {
  if (!answer || answer.reachable !== true || !Array.isArray(answer.samples) || answer.samples.length === 0) return null;
  const samples = answer.samples.length;
  const latencies = answer.samples.map((s) => s?.latencyMs).filter(finite);
  const lossPct = samples > 0 ? ((samples - latencies.length) / samples) * 100 : 0;
  if (latencies.length === 0) return { minMs: null, avgMs: null, maxMs: null, lossPct, samples };
  return {
    minMs: Math.min(...latencies),
    avgMs: latencies.reduce((a, b) => a + b, 0) / latencies.length,
    maxMs: Math.max(...latencies),
    lossPct,
    samples,
  };
}

// Where a fault lies, from the two paths. A device ping that could not run measured nothing, so
// it never points at the local network.
export function pathComparisonVerdict(device, router, deviceRan = true) {
  if (!router) return 'router-unavailable';
  if (!deviceRan) return 'inconclusive';
  const diff = (device.avgMs ?? 0) - (router.avgMs ?? 0);
  if (device.lossPct <= 1 && router.lossPct <= 1 && diff < 40) return 'healthy';
  if (router.lossPct <= 1 && (device.lossPct - router.lossPct >= 3 || diff >= 60)) return 'local-network';
  if (router.lossPct >= 3) return 'upstream';
  return 'inconclusive';
}

export const VERDICTS = Object.freeze({
  healthy: Object.freeze({ mark: '✓', tone: 'good', key: 'tools.verdict.healthy' }),
  'local-network': Object.freeze({ mark: '▲', tone: 'warn', key: 'tools.verdict.localNetwork' }),
  upstream: Object.freeze({ mark: '▲', tone: 'warn', key: 'tools.verdict.upstream' }),
  inconclusive: Object.freeze({ mark: '○', tone: 'neutral', key: 'tools.verdict.inconclusive' }),
  'router-unavailable': Object.freeze({ mark: '○', tone: 'neutral', key: 'tools.verdict.routerUnavailable' }),
});

export function verdictInfo(verdict) {
  return VERDICTS[verdict] ?? VERDICTS.inconclusive;
}

// "+12.3" / "-4.0"; "—" when either side is missing.
export function signedDifference(a, b) {
  if (!finite(a) || !finite(b)) return MISSING;
  const d = a - b;
  return `${d >= 0 ? '+' : ''}${d.toFixed(1)}`;
}

export const avgDiffTone = (diff) => (Math.abs(diff) < 40 ? 'good' : Math.abs(diff) < 60 ? 'warn' : 'bad');
export const lossDiffTone = (diff) => (Math.abs(diff) < 3 ? 'good' : Math.abs(diff) < 6 ? 'warn' : 'bad');
export const lossTone = (loss) => (loss <= 3 ? 'good' : 'bad');

export function formatMs(value) {
  return finite(value) ? value.toFixed(1) : MISSING;
}

// ---- texts ----

// The sentence shown for a tool's failure: a known cause in the reader's words, any other as it
// came (as text) under the card's own translated title.
export function friendlyToolError(error) {
  const text = error === null || error === undefined ? '' : String(error);
  if (!text) return t('tools.error.unknown');
  return causeText(text);
}

// Whole milliseconds below a second, else seconds with one decimal; "-" when missing.
export function formatToolDuration(ms) {
  if (!finite(ms)) return '-';
  if (ms < 1000) return `${Math.round(ms)}ms`;
  return `${(ms / 1000).toFixed(1)}s`;
}

const BYTE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export function formatBytes(bytes) {
  if (!finite(bytes) || bytes < 0) return MISSING;
  if (bytes === 0) return '0 B';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < BYTE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(2)} ${BYTE_UNITS[unit]}`;
}

// "Just now", "5 min ago", "3h ago", "Yesterday", "4 days ago".
export function historyAge(timestamp, now = Date.now()) {
  const diff = Math.max(0, now - Number(timestamp));
  const minutes = Math.floor(diff / 60_000);
  if (!Number.isFinite(minutes) || minutes < 1) return t('tools.iperf.age.justNow');
  if (minutes < 60) return t('tools.iperf.age.minutes', { count: minutes });
  const hours = Math.floor(diff / 3_600_000);
  if (hours < 24) return t('tools.iperf.age.hours', { count: hours });
  const days = Math.floor(diff / 86_400_000);
  if (days === 1) return t('tools.iperf.age.yesterday');
  return t('tools.iperf.age.days', { count: days });
}

// ---- iPerf servers ----

const serverValue = (server) => `${server.server}:${server.port}`;

// The options of the server list: custom servers first, then the public ones when shown.
export function iperfServerOptions(servers, showPublic) {
  const list = Array.isArray(servers) ? servers.filter((s) => s && typeof s === 'object' && s.server) : [];
  return {
    custom: list.filter((s) => !s.isDefault).map((s) => ({ value: CUSTOM_PREFIX + serverValue(s), label: String(s.name ?? s.server), server: s })),
    public: showPublic ? list.filter((s) => s.isDefault).map((s) => ({ value: serverValue(s), label: String(s.name ?? s.server), server: s })) : [],
  };
}

// The choice after the list is rebuilt: the previous one while it still exists, else the first
// custom server, else the first public one.
export function chooseIperfServer(options, previous) {
  const all = [...options.custom, ...options.public];
  if (previous && all.some((o) => o.value === previous)) return { value: previous, changed: false };
  if (options.custom.length) return { value: options.custom[0].value, changed: true };
  if (options.public.length) return { value: options.public[0].value, changed: true };
  return { value: '', changed: previous !== '' && previous !== undefined && previous !== null };
}

// Host, port and whether it is a custom server, from a list value; the port is 5201 when the
// value's is not a number.
export function parseServerValue(value) {
  let text = String(value ?? '');
  if (!text) return null;
  const isCustom = text.startsWith(CUSTOM_PREFIX);
  if (isCustom) text = text.slice(CUSTOM_PREFIX.length);
  const colon = text.lastIndexOf(':');
  const host = colon >= 0 ? text.slice(0, colon) : text;
  const portText = colon >= 0 ? text.slice(colon + 1) : '';
  const port = /^\d+$/.test(portText) && Number(portText) >= 1 && Number(portText) <= 65535 ? Number(portText) : IPERF_DEFAULT_PORT;
  return { host, port, isCustom };
}

export const isDurationLocked = (seconds, isCustom) => Number(seconds) > PUBLIC_DURATION_LIMIT_S && !isCustom;

// The test to run, or the warning key that stops it.
export function iperfTestRequest({ serverValue: value, portField, duration, direction }) {
  const parsed = parseServerValue(value);
  if (!parsed || !parsed.host) return { warningKey: 'tools.iperf.selectServerWarning' };
  const fieldPort = parsePort(portField);
  const port = fieldPort ?? parsed.port;
  if (isDurationLocked(duration, parsed.isCustom)) return { warningKey: 'tools.iperf.extendedNeedsCustom' };
  return { host: parsed.host, port, duration: Number(duration), direction, isCustom: parsed.isCustom };
}

// ---- iPerf progress and results ----

// The live figure that shows the test has begun moving data.
export function iperfTrafficStarted(direction, download, upload) {
  const down = Number(download) || 0;
  const up = Number(upload) || 0;
  if (direction === 'download') return down > 1;
  if (direction === 'bidirectional') return down > 1 || up > 1;
  return up > 1;
}

// The bar's percentage and text while a test runs.
export function iperfProgress({ started, elapsedMs, duration, direction }) {
  if (!started) return { percent: 0, text: t('tools.iperf.connecting') };
  const running = elapsedMs - 2000;
  const percent = Math.min(95, Math.max(0, (running / (duration * 1000)) * 100));
  const n = Math.round(percent);
  const downloadPhase = direction === 'download' || (direction === 'bidirectional' && running < duration * 500);
  return { percent, text: t(downloadPhase ? 'tools.iperf.testingDownload' : 'tools.iperf.testingUpload', { n }) };
}

export function iperfTransferred(result, direction) {
  if (direction === 'download') return formatBytes(result?.receivedBytes);
  if (direction === 'upload') return formatBytes(result?.sentBytes);
  return `${formatBytes(result?.sentBytes)} / ${formatBytes(result?.receivedBytes)}`;
}

export function iperfHistoryEntry(result, { host, port, duration, direction }, now = Date.now()) {
  const entry = {
    id: now.toString(36),
    timestamp: now,
    server: host,
    port,
    download: null,
    upload: null,
    duration,
  };
  if (result?.success) {
    entry.download = direction === 'upload' ? null : finiteOrNull(result.receiverMbps);
    entry.upload = direction === 'download' ? null : finiteOrNull(result.senderMbps);
  } else {
    entry.status = 'error';
    entry.success = false;
    entry.error = result?.error ? String(result.error) : t('tools.error.unknown');
  }
  return entry;
}

// "Install iperf3" guidance for a missing program; the friendly error otherwise.
export function iperfFailure(errorText) {
  const text = errorText ? String(errorText) : t('tools.error.unknown');
  if (text.includes('not installed') || text.includes('not found')) {
    return { titleKey: 'tools.iperf.notInstalled', message: t('tools.iperf.installHint'), row: friendlyToolError(text) };
  }
  const friendly = friendlyToolError(text);
  return { titleKey: 'tools.iperf.connectionFailed', message: friendly, row: friendly };
}

// "12.34" or "—".
export const formatMbps = (value) => (finite(value) ? value.toFixed(2) : MISSING);
