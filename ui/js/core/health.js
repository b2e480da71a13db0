// Grading of the live view and the obstruction view: the health score with its label and
// colour, the obstruction grades, the health bar's texts and colours, the alert and event
// counts of the alerts banner, the SNR grid's classes, colours and statistics, alignment deltas
// and the boot timings. Pure logic: no DOM, no bridge; texts come from the translation table.
import { t } from './i18n.js';
import {
  MISSING,
  toNumber,
  healthScore,
  formatDurationShort,
  humaniseEnum,
  actuatorLabel,
  isActuatorStuck,
  isActuatorIdle,
  bandwidthRestrictionLabel,
  isBandwidthRestricted,
  disablementLabel,
  displayName,
} from './format.js';

export { healthScore, displayName };

// Levels name the theme's status colours: success, accent, warning, error, muted.

function finite(value) {
  if (value === null || value === undefined || value === '') return null;
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : null;
}

// ---- health score ----

export function healthGrade(score) {
  const s = toNumber(score, 0);
  let key = 'live.health.poor';
  if (s >= 90) key = 'live.health.excellent';
  else if (s >= 75) key = 'live.health.good';
  else if (s >= 50) key = 'live.health.fair';
  const level = s < 50 ? 'error' : s < 75 ? 'warning' : 'success';
  return { score: s, key, label: t(key), level };
}

export function dropRateColour(dropRatePercent) {
  return toNumber(dropRatePercent, 0) < 0.5 ? 'green' : 'red';
}

// ---- obstruction grading ----

const OBSTRUCTION_GRADES = [
  { below: 1, status: 'clear', quality: 'excellent', impact: 'none', level: 'success' },
  { upTo: 5, status: 'minor', quality: 'good', impact: 'minor', level: 'accent' },
  { upTo: 10, status: 'significant', quality: 'moderate', impact: 'frequent', level: 'warning' },
  { status: 'severe', quality: 'poor', impact: 'severe', level: 'error' },
];

export function obstructionGrade(percent) {
  const p = toNumber(percent, 0);
  const grade = OBSTRUCTION_GRADES.find((g) => ('below' in g ? p < g.below : 'upTo' in g ? p <= g.upTo : true));
  return {
    status: t(`obstruction.status.${grade.status}`),
    label: t(`obstruction.quality.${grade.quality}`),
    impact: t(`obstruction.impact.${grade.impact}`),
    level: grade.level,
  };
}

// ---- strip peaks and power texts ----

export function createStripPeaks() {
  return { download: 0, upload: 0, latency: Infinity, dropRate: 0, power: 0, powerSum: 0, powerCount: 0 };
}

export function updateStripPeaks(peaks, telemetry) {
  const download = toNumber(telemetry?.download, 0);
  const upload = toNumber(telemetry?.upload, 0);
  const latency = toNumber(telemetry?.latency, 0);
  const dropRate = toNumber(telemetry?.dropRate, 0);
  const power = toNumber(telemetry?.power, 0);
  if (download > peaks.download) peaks.download = download;
  if (upload > peaks.upload) peaks.upload = upload;
  if (latency > 0 && latency < peaks.latency) peaks.latency = latency;
  if (dropRate > peaks.dropRate) peaks.dropRate = dropRate;
  if (power > peaks.power) peaks.power = power;
  if (power > 0) {
    peaks.powerSum += power;
    peaks.powerCount += 1;
  }
  return peaks;
}

export function powerTexts(peaks, power) {
  const p = toNumber(power, 0);
  return {
    powerDaily: t('live.kwhPerDay', { value: ((p * 24) / 1000).toFixed(2) }),
    powerPeak: peaks.power > 0 ? `${peaks.power.toFixed(0)}W` : MISSING,
    powerAvg: peaks.powerCount > 0 ? `${(peaks.powerSum / peaks.powerCount).toFixed(0)}W` : MISSING,
  };
}

// ---- self-test ----

export function selfTestFailed(selfTest) {
  return Boolean(selfTest) && selfTest.status === 'FAILED';
}

function selfTestCodes(selfTest) {
  return Array.isArray(selfTest?.codes) ? selfTest.codes.map(String) : [];
}

export function selfTestBadgeText(selfTest) {
  const codes = selfTestCodes(selfTest);
  return codes.length ? t('live.selfTestFailedCodes', { codes: codes.join(', ') }) : t('live.selfTestFailed');
}

export function gpsHardwareFault(selfTest) {
  return selfTestFailed(selfTest) && selfTestCodes(selfTest).some((code) => code.toUpperCase().includes('GPS'));
}

// ---- health bar ----

const SUBSYSTEM_NAMES = { cady: 'CADY', scp: 'SCP', l1l2: 'L1L2', xphy: 'XPHY', aap: 'AAP', rf: 'RF' };

export function subsystemPills(subsystems) {
  if (!subsystems || typeof subsystems !== 'object') return [];
  return Object.entries(subsystems).map(([key, ready]) => {
    const known = Object.hasOwn(SUBSYSTEM_NAMES, key);
    return {
      key,
      name: known ? SUBSYSTEM_NAMES[key] : key.toUpperCase(),
      tip: known ? t(`utils.subsystems.${key}`) : '',
      level: ready === true ? 'success' : 'error',
    };
  });
}

// Null when the service is not disabled. UNKNOWN_STATE is what the dish's answer carries when
// the dish reports no code at all: not a disablement.
export function serviceStatus(code) {
  if (code === 'UNKNOWN_STATE') return null;
  const text = disablementLabel(code);
  return text === null ? null : { text, level: 'error' };
}

// NO_LIMIT is the dish's own word for an unrestricted link.
export function bandwidthStatus(code) {
  if (code === 'NO_LIMIT') return { text: t('utils.bandwidth.unrestricted'), level: 'success' };
  return {
    text: bandwidthRestrictionLabel(code),
    level: isBandwidthRestricted(code) ? 'warning' : 'success',
  };
}

export function actuatorStatus(state) {
  let level = 'warning';
  if (isActuatorStuck(state)) level = 'error';
  else if (isActuatorIdle(state)) level = 'success';
  return { text: actuatorLabel(state), level };
}

// Null when the dish reports no snow-melt mode.
export function snowMeltStatus(mode) {
  if (mode === 'AUTO') return { text: t('utils.snowMelt.auto'), level: 'success' };
  if (mode === 'ALWAYS_ON') return { text: t('utils.snowMelt.on'), level: 'success' };
  if (mode === 'ALWAYS_OFF') return { text: t('utils.snowMelt.off'), level: 'muted' };
  return null;
}

export function ethernetText(mbps) {
  const n = toNumber(mbps, 0);
  return n === 0 ? MISSING : `${n} Mbps`;
}

// ---- alerts banner ----

const GPS_EPOCH_NS = 315_964_800n * 1_000_000_000n;
const RECENT_MS = 3_600_000;

function bigNs(value) {
  if (value === null || value === undefined || value === '') return null;
  try {
    if (typeof value === 'bigint') return value;
    if (typeof value === 'number') return Number.isFinite(value) ? BigInt(Math.trunc(value)) : null;
    const text = String(value).trim();
    return /^-?\d+$/.test(text) ? BigInt(text) : null;
  } catch {
    return null;
  }
}

function field(object, camel, snake) {
  if (!object || typeof object !== 'object') return undefined;
  return object[camel] ?? object[snake];
}

// Wall-clock start (ms) of an event-log event: now minus its age on the dish's own clock.
export function eventStartMs(event, currentNs, nowMs) {
  const current = bigNs(currentNs);
  const start = bigNs(field(event, 'startTimestampNs', 'start_timestamp_ns'));
  if (current === null || current === 0n || start === null) return null;
  return nowMs - Number(current - start) / 1_000_000;
}

// Wall-clock start (ms) of an outage, whose start counts from the GPS epoch.
export function outageStartMs(outage) {
  const start = bigNs(field(outage, 'startTimestampNs', 'start_timestamp_ns'));
  if (start === null) return null;
  return Number(start + GPS_EPOCH_NS) / 1_000_000;
}

export function recentEventCount(eventLog, outages, { now = Date.now(), lastViewedAt = 0 } = {}) {
  const starts = [];
  const events = field(eventLog, 'events', 'events');
  const currentNs = field(eventLog, 'currentTimestampNs', 'current_timestamp_ns');
  if (Array.isArray(events)) for (const e of events) starts.push(eventStartMs(e, currentNs, now));
  if (Array.isArray(outages)) for (const o of outages) starts.push(outageStartMs(o));
  const viewed = toNumber(lastViewedAt, 0);
  return starts.filter((s) => s !== null && s >= now - RECENT_MS && s > viewed).length;
}

// Null while there is nothing to show.
export function alertsBannerText(eventCount, alertCount) {
  const parts = [];
  if (eventCount > 0) parts.push(t('live.alertsBanner.event', { count: eventCount }));
  if (alertCount > 0) parts.push(t('live.alertsBanner.alert', { count: alertCount }));
  // Joined as the language joins two counts ("、" in Japanese), as the alerts view does.
  if (parts.length === 2) return t('alerts.count', { events: parts[0], outages: parts[1] });
  return parts[0] ?? null;
}

// ---- speed test ----

export function speedTestSummary(result, liveLatency) {
  const down = toNumber(result?.download, 0);
  const up = toNumber(result?.upload, 0);
  const latency = finite(result?.latency) ?? toNumber(liveLatency, 0);
  return t('live.speedTest.result', { down: down.toFixed(1), up: up.toFixed(1), latency: latency.toFixed(0) });
}

// How old the strip's figures are once the dish has stopped answering (`ageMs`): whole seconds,
// from two minutes on whole minutes.
export function staleAgeText(ageMs) {
  const seconds = Math.max(0, Math.floor(Number(ageMs) / 1000) || 0);
  if (seconds < 120) return t('strip.staleSeconds', { seconds });
  return t('strip.staleMinutes', { minutes: Math.floor(seconds / 60) });
}

// ---- SNR grid ----

export function snrColour(value) {
  const v = Math.min(1, Math.max(0, toNumber(value, 0)));
  const r = Math.round;
  if (v < 0.25) {
    const s = v / 0.25;
    return [239, r(68 + 95 * s), 68];
  }
  if (v < 0.5) {
    const s = (v - 0.25) / 0.25;
    return [r(245 - 11 * s), r(158 + 21 * s), r(11 - 3 * s)];
  }
  if (v < 0.75) {
    const s = (v - 0.5) / 0.25;
    return [r(234 - 200 * s), r(179 + 18 * s), r(8 + 86 * s)];
  }
  const s = (v - 0.75) / 0.25;
  return [r(34 - 34 * s), r(197 + 14 * s), r(94 + 144 * s)];
}

export function cellClass(value) {
  const v = finite(value);
  if (v === null || v < 0) return 'unmapped';
  if (v >= 0.7) return 'clear';
  if (v >= 0.3) return 'partial';
  return 'obstructed';
}

function cellCount(snrData, rows, cols) {
  const r = toNumber(rows, 0);
  const c = toNumber(cols, 0);
  if (r > 0 && c > 0) return r * c;
  return Array.isArray(snrData) ? snrData.length : 0;
}

export function coverageStats(snrData, rows, cols) {
  const stats = { clear: 0, partial: 0, obstructed: 0, unmapped: 0, total: 0, mean: -1, min: -1, max: -1 };
  const total = cellCount(snrData, rows, cols);
  const data = Array.isArray(snrData) ? snrData : [];
  let sum = 0;
  let mapped = 0;
  let min = Infinity;
  let max = -Infinity;
  for (let i = 0; i < total; i += 1) {
    const cls = cellClass(data[i]);
    stats[cls] += 1;
    if (cls === 'unmapped') continue;
    const v = Number(data[i]);
    sum += v;
    mapped += 1;
    if (v < min) min = v;
    if (v > max) max = v;
  }
  stats.total = total;
  if (mapped > 0) {
    stats.mean = sum / mapped;
    stats.min = min;
    stats.max = max;
  }
  return stats;
}

// Widths (percent, one decimal) of the coverage bar's four parts.
export function coverageBarWidths(stats) {
  const share = (n) => (stats.total > 0 ? Math.min(100, Math.max(0, (n / stats.total) * 100)) : 0);
  const out = {};
  for (const cls of ['clear', 'partial', 'obstructed', 'unmapped']) out[cls] = share(stats[cls]).toFixed(1);
  if (stats.total === 0) out.unmapped = '100.0';
  return out;
}

export function snrStatText(value) {
  return value === -1 || finite(value) === null ? MISSING : Number(value).toFixed(3);
}

// ---- alignment ----

export function angularDistance(a, b) {
  const x = finite(a);
  const y = finite(b);
  if (x === null || y === null) return null;
  const d = Math.abs(x - y) % 360;
  return d > 180 ? 360 - d : d;
}

export function deltaBadge(actual, desired) {
  const d = angularDistance(actual, desired);
  if (d === null) return { text: MISSING, level: 'muted' };
  const level = d < 3 ? 'success' : d < 5 ? 'warning' : 'error';
  return { text: `Δ${d.toFixed(1)}°`, level };
}

export function degrees(value, decimals = 1) {
  const n = finite(value);
  return n === null ? MISSING : `${n.toFixed(decimals)}°`;
}

// ---- hardware and position ----

export function selfTestChip(selfTest) {
  if (!selfTest || selfTest.status === null || selfTest.status === undefined) return null;
  if (selfTest.status === 'FAILED') return { text: t('obstruction.fail'), level: 'error', tip: selfTestCodes(selfTest).join(', ') };
  return { text: t('obstruction.pass'), level: 'success', tip: '' };
}

// ---- boot timings ----

const BOOT_STAGES = {
  rf_ready: 'rfReady',
  attitude_initialization: 'attitudeInitialization',
  ekf_converged: 'ekfConverged',
  burst_detected: 'burstDetected',
  gps_valid: 'gpsValid',
  initial_network_entry: 'initialNetworkEntry',
  first_cplane: 'firstCplane',
  network_schedule: 'networkSchedule',
  first_pop_ping: 'firstPopPing',
  stable_connection: 'stableConnection',
};
const BOOT_STAGE_BY_CAMEL = Object.fromEntries(Object.values(BOOT_STAGES).map((c) => [c, c]));

export function bootTileTime(seconds) {
  const s = Math.floor(seconds);
  if (s >= 60) return `${Math.floor(s / 60)}m ${s % 60}s`;
  return `${s}s`;
}

export function bootTiles(initDurations) {
  if (!initDurations || typeof initDurations !== 'object') return [];
  const tiles = [];
  for (const [key, raw] of Object.entries(initDurations)) {
    const seconds = typeof raw === 'number' ? raw : null;
    if (seconds === null || !Number.isFinite(seconds) || seconds <= 0) continue;
    const stage = Object.hasOwn(BOOT_STAGES, key) ? BOOT_STAGES[key] : Object.hasOwn(BOOT_STAGE_BY_CAMEL, key) ? key : null;
    tiles.push({
      key,
      seconds,
      time: bootTileTime(seconds),
      name: stage ? t(`obstruction.stages.${stage}`) : humaniseEnum(key),
      tip: stage ? t(`obstruction.stageTips.${stage}`) : '',
    });
  }
  return tiles.sort((a, b) => a.seconds - b.seconds);
}

export function stableConnectionTime(tiles) {
  if (!tiles.length) return MISSING;
  return formatDurationShort(Math.max(...tiles.map((tile) => tile.seconds)));
}
