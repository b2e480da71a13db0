// The session recording's pure rules: ids, samples, summaries, the snapshot kept at the stop,
// route statistics, speed-test results and marker colours. No DOM; every function answers from
// its arguments.
import { formatElapsed, toNumber } from '../../core/format.js';
import { clientCount } from '../devices/model.js';
import { isNumber, mean, minOf, maxOf, peakValues, rampUpStart, weatherSummary } from '../reports/helpers.js';

export const SUMMARY_FLUSH_MS = 300_000;
export const SPEED_TEST_WINDOW_MS = 45_000;
export const SPEED_TEST_BUSY_MS = 60_000;
export const EARTH_RADIUS_M = 6_371_000;
export const DEFAULT_SPEED_TEST_MINUTES = 30;
export const DURATION_CHOICES = Object.freeze([30, 60, 120, 180, 240, 360, 0]);
export const SPEED_TEST_INTERVALS = Object.freeze([15, 30, 45, 60]);
export const GPS_INTERVALS = Object.freeze([500, 1000, 2000, 5000]);

// "sess_", the time, "_" and six base-36 characters of a random number.
export function makeSessionId(now, random = Math.random()) {
  return `sess_${now}_${random.toString(36).slice(2, 8)}`;
}

export function sessionNameOrUntitled(name, untitled = 'Untitled Session') {
  const text = typeof name === 'string' ? name : '';
  return text ? text : untitled;
}

// "00:12:05", and " / 00:30:00" when there is a limit.
export function timerText(elapsedMs, limitMs = 0) {
  const base = formatElapsed(elapsedMs);
  return limitMs > 0 ? `${base} / ${formatElapsed(limitMs)}` : base;
}

// ---- samples ----

// The weather part of a recorded sample from the weather service's current answer.
export function weatherOfAnswer(answer) {
  if (!answer || typeof answer !== 'object') return null;
  const main = answer.main && typeof answer.main === 'object' ? answer.main : {};
  const wind = answer.wind && typeof answer.wind === 'object' ? { speed: answer.wind.speed ?? null, deg: answer.wind.deg ?? null } : null;
  const rain = answer.rain && typeof answer.rain === 'object' ? (answer.rain['1h'] ?? answer.rain['3h'] ?? null) : null;
  const first = Array.isArray(answer.weather) ? answer.weather[0] : null;
  return {
    temp: main.temp ?? null,
    humidity: main.humidity ?? null,
    wind,
    clouds: answer.clouds && typeof answer.clouds === 'object' ? (answer.clouds.all ?? null) : null,
    rain,
    description: first && typeof first === 'object' ? (first.description ?? null) : null,
  };
}

// A recorded sample: the live values (a missing one as 0), the position and the weather.
export function buildSample(telemetry, { now, position = null, weather = null } = {}) {
  const value = (key) => toNumber(telemetry?.[key], 0);
  return {
    timestamp: now,
    download: value('download'),
    upload: value('upload'),
    latency: value('latency'),
    dropRate: value('dropRate'),
    power: value('power'),
    satellites: value('satellites'),
    gps: position && isNumber(position.lat) && isNumber(position.lon)
      ? { lat: position.lat, lon: position.lon, alt: isNumber(position.alt) ? position.alt : null, source: position.source ?? 'manual' }
      : null,
    weather: weather ?? null,
  };
}

// The sample of a moment the dish was lost.
export function lostSample(now) {
  return { timestamp: now, download: null, upload: null, latency: null, dropRate: null, power: null, satellites: null, gps: null, weather: null };
}

// ---- summaries ----

export function runningSummary(samples) {
  const list = Array.isArray(samples) ? samples : [];
  if (!list.length) return { dataPoints: 0, avgDown: 0, avgUp: 0, avgLatency: 0, peakDown: 0, peakUp: 0 };
  const down = list.map((s) => toNumber(s?.download, 0));
  const up = list.map((s) => toNumber(s?.upload, 0));
  return {
    dataPoints: list.length,
    avgDown: mean(down),
    avgUp: mean(up),
    avgLatency: mean(list.map((s) => toNumber(s?.latency, 0))),
    peakDown: maxOf(down),
    peakUp: maxOf(up),
  };
}

// A SessionSummary computed from the samples; null for none.
export function computeSummary(samples) {
  const list = Array.isArray(samples) ? samples : [];
  if (!list.length) return null;
  const values = (key) => list.map((s) => toNumber(s?.[key], 0));
  const latencies = values('latency');
  const positive = latencies.filter((v) => v > 0);
  // Obstruction stays null unless a sample measured it.
  const obstruction = list.map((s) => s?.obstruction).filter(isNumber);
  return {
    duration: toNumber(list[list.length - 1]?.timestamp, 0) - toNumber(list[0]?.timestamp, 0),
    dataPoints: list.length,
    avgDownload: mean(values('download')),
    peakDownload: maxOf(values('download')),
    avgUpload: mean(values('upload')),
    peakUpload: maxOf(values('upload')),
    avgLatency: mean(latencies),
    bestLatency: positive.length ? minOf(positive) : 0,
    avgDropRate: mean(values('dropRate')),
    peakDropRate: maxOf(values('dropRate')),
    avgPower: mean(values('power')),
    peakPower: maxOf(values('power')),
    avgObstruction: obstruction.length ? mean(obstruction) : null,
    peakObstruction: obstruction.length ? maxOf(obstruction) : null,
  };
}

// ---- snapshot ----

function deviceText(value) {
  if (value === null || value === undefined) return null;
  const text = String(value);
  return text === '' || text === '—' || text === 'UNKNOWN' ? null : text;
}

const nonZero = (value) => (isNumber(Number(value)) && Number(value) !== 0 ? Number(value) : null);

// What the dish and router look like at the stop, for the report.
export function buildSnapshot(telemetry, samples, now) {
  const tm = telemetry ?? {};
  const o = tm.obstruction ?? {};
  const a = tm.alignment ?? {};
  const dish = tm.device ?? {};
  const router = tm.router ?? {};
  return {
    capturedAt: now,
    obstruction: {
      snrData: Array.from(o.snrData ?? []),
      numRows: o.numRows ?? 0,
      numCols: o.numCols ?? 0,
      fractionObstructed: o.fractionObstructed ?? 0,
      minElevationDeg: o.minElevationDeg ?? 0,
      maxThetaDeg: o.maxThetaDeg ?? 0,
      validS: o.validS ?? 0,
      timeObstructed: o.timeObstructed ?? 0,
      patchesValid: o.patchesValid ?? 0,
      avgProlongedValid: o.avgProlongedValid ?? false,
      avgProlongedDurationS: o.avgProlongedDurationS ?? 0,
    },
    alignment: {
      boresightAzimuthDeg: a.boresightAzimuthDeg ?? 0,
      desiredBoresightAzimuthDeg: a.desiredBoresightAzimuthDeg ?? 0,
      boresightElevationDeg: a.boresightElevationDeg ?? 0,
      desiredBoresightElevationDeg: a.desiredBoresightElevationDeg ?? 0,
      tiltAngleDeg: a.tiltAngleDeg ?? 0,
      attitudeEstimationState: a.attitudeEstimationState ?? null,
      attitudeUncertaintyDeg: a.attitudeUncertaintyDeg ?? 0,
    },
    gps: { valid: tm.gpsValid ?? false, satellites: tm.satellites ?? 0 },
    snrAboveNoiseFloor: tm.isSnrAboveNoiseFloor ?? null,
    device: {
      dish: {
        id: deviceText(dish.id),
        hardwareVersion: deviceText(dish.hardwareVersion),
        softwareVersion: deviceText(dish.softwareVersion),
        uptime: deviceText(dish.uptime),
        bootcount: nonZero(tm.bootcount),
        country: deviceText(tm.countryCode),
        classOfService: deviceText(tm.classOfService),
        mobilityClass: deviceText(tm.mobilityClass),
        ethSpeedMbps: nonZero(tm.ethSpeedMbps),
      },
      router: {
        id: deviceText(router.id),
        hardwareVersion: deviceText(router.hardwareVersion),
        softwareVersion: deviceText(router.softwareVersion),
        networkName: deviceText(router.networkName),
        wanIp: deviceText(router.wanIp),
        uptime: deviceText(router.uptime),
        clients: nonZero(Array.isArray(router.clients) ? clientCount(router.clients) : router.clients),
      },
    },
    weather: weatherSummary(samples),
  };
}

export function hasObstructionGrid(telemetry) {
  const grid = telemetry?.obstruction?.snrData;
  return Boolean(grid && typeof grid.length === 'number' && grid.length > 0);
}

// ---- route statistics ----

const radians = (degrees) => (degrees * Math.PI) / 180;

function pointPosition(point) {
  const gps = point?.gps && typeof point.gps === 'object' ? point.gps : point;
  const lat = Number(gps?.lat);
  const lon = Number(gps?.lon);
  return Number.isFinite(lat) && Number.isFinite(lon) && lat !== 0 && lon !== 0 ? { lat, lon } : null;
}

export function haversineMeters(a, b) {
  const dLat = radians(b.lat - a.lat);
  const dLon = radians(b.lon - a.lon);
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(radians(a.lat)) * Math.cos(radians(b.lat)) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_RADIUS_M * Math.asin(Math.min(1, Math.sqrt(h)));
}

// Distance over consecutive positioned points, duration over the timed ones.
export function routeStatistics(points, markerCount = 0) {
  const list = Array.isArray(points) ? points : [];
  let metres = 0;
  let previous = null;
  for (const point of list) {
    const position = pointPosition(point);
    if (!position) continue;
    if (previous) metres += haversineMeters(previous, position);
    previous = position;
  }
  const times = list.map((p) => Number(p?.timestamp)).filter(Number.isFinite);
  const durationMs = times.length >= 2 ? times[times.length - 1] - times[0] : 0;
  return {
    distanceM: metres,
    distanceText: metres >= 1000 ? `${(metres / 1000).toFixed(1)} km` : `${Math.round(metres)} m`,
    durationMs,
    durationText: formatElapsed(durationMs),
    markers: markerCount,
  };
}

// ---- speed tests ----

function parsedNumber(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

// What a finished speed test adds: null when it belongs to another recording, else the marker
// time, the figures and the marker label.
export function speedTestOutcome(payload, { samples = [], recordingId = null, now, liveLatency = null } = {}) {
  const result = payload && typeof payload === 'object' ? payload : {};
  if (result.sessionId && recordingId && result.sessionId !== recordingId) return null;
  const end = parsedNumber(result.timestamp) ?? now;
  const start = parsedNumber(result.startTimestamp) ?? end - SPEED_TEST_WINDOW_MS;
  const inside = (Array.isArray(samples) ? samples : []).filter((s) => s && s.timestamp >= start && s.timestamp <= end);
  const peaks = peakValues(inside);
  const markerTime = rampUpStart(inside, peaks, 0.2) ?? start;
  const download = peaks ? peaks.download : (parsedNumber(result.download) ?? 0);
  const upload = peaks ? peaks.upload : (parsedNumber(result.upload) ?? 0);
  const latency = peaks?.latency ?? parsedNumber(liveLatency) ?? 0;
  return {
    markerTime,
    download,
    upload,
    latency,
    label: `↓${download.toFixed(0)} ↑${upload.toFixed(0)} Mbps ${latency.toFixed(0)}ms`,
  };
}

// ---- markers ----

export const DOT_COLOURS = Object.freeze({
  cyan: '#22d3ee',
  blue: '#60a5fa',
  green: '#10b981',
  yellow: '#fbbf24',
  amber: '#f59e0b',
  orange: '#f97316',
  red: '#ef4444',
  pink: '#ec4899',
  purple: '#a855f7',
  gray: '#9ca3af',
});

// The palette and timeline dot of a colour name (names outside the palette are gray).
export function dotColour(name) {
  return Object.hasOwn(DOT_COLOURS, name) ? DOT_COLOURS[name] : DOT_COLOURS.gray;
}

export function clockText(timestamp) {
  const d = new Date(timestamp);
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}

// A recorded marker from its definition.
export function recordedMarker(definition, { label = null, timestamp, gps = null, displayLabel }) {
  return {
    time: clockText(timestamp),
    label: label || displayLabel || definition.label || definition.id,
    type: definition.id,
    color: `bg-${definition.color}-500`,
    colorName: definition.color,
    icon: definition.icon ?? null,
    timestamp,
    gps: gps && isNumber(gps.lat) && isNumber(gps.lon) ? { lat: gps.lat, lon: gps.lon, alt: isNumber(gps.alt) ? gps.alt : null } : null,
  };
}

// The label a marker shows in lists (recorded or loaded from the store).
export function markerText(marker) {
  return String(marker?.label ?? marker?.type ?? '');
}

export function markerTimeText(marker) {
  return marker?.time ? String(marker.time) : clockText(Number(marker?.timestamp));
}
