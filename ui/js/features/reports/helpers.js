// Report helpers: sampling, latency bands, report dates, marker texts, speed-test windows and
// peaks, metric, weather and satellite summaries, route length, ping regions and drop runs.
// Pure logic: every function answers from its arguments, in the current interface language.
import { t, formattingLocale } from '../../core/i18n.js';
import { MISSING, formatNumber, toNumber } from '../../core/format.js';

export const MAX_CHART_POINTS = 2500;
export const LATENCY_BUCKETS = 500;
export const SPEED_TEST_REACH_MS = 50_000;
export const EARTH_RADIUS_KM = 6371;

// ---- small shared pieces ----

// A present, finite number (text and null are not).
export function isNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

export function isPositioned(sample) {
  const lat = sample?.gps?.lat;
  const lon = sample?.gps?.lon;
  return isNumber(lat) && isNumber(lon) && lat !== 0 && lon !== 0;
}

export function mean(values) {
  return values.length ? values.reduce((sum, v) => sum + v, 0) / values.length : null;
}

// Loops rather than Math.min(...values): a long session overflows the argument list.
export function minOf(values) {
  let m = Infinity;
  for (const v of values) if (v < m) m = v;
  return values.length ? m : null;
}

export function maxOf(values) {
  let m = -Infinity;
  for (const v of values) if (v > m) m = v;
  return values.length ? m : null;
}

// The rounded mean of the values above 0; 0 when none is.
export function roundedMeanAboveZero(values) {
  const above = values.filter((v) => isNumber(v) && v > 0);
  return above.length ? Math.round(mean(above)) : 0;
}

// A whole number with the web view's default digit grouping.
export function groupedNumber(value) {
  return Math.round(toNumber(value, 0)).toLocaleString();
}

// Seconds as "1 h 5 m" or "12 m".
export function minutesText(seconds) {
  const m = Math.max(0, Math.round(toNumber(seconds, 0) / 60));
  return m >= 60 ? `${Math.floor(m / 60)} h ${m % 60} m` : `${m} m`;
}

// Each space-separated word with its first letter in upper case, the rest lower case.
export function capitaliseWords(text) {
  return String(text ?? '')
    .toLowerCase()
    .replace(/(^|\s)(\S)/g, (_, space, letter) => space + letter.toUpperCase());
}

// Fixed limits of the assessment; not settings. Every card, row and sentence that judges one
// of these figures uses the same limit.
export const REPORT_LIMITS = Object.freeze({
  latencyMaxMs: 40,
  dropRateAvgMaxPct: 1,
  obstructionMaxPct: 1,
  alignmentMaxDeltaDeg: 2,
});

// The obstruction class of a percentage: Excellent, Good (both within the assessment's limit),
// Fair, Poor, or Unknown when absent.
export function obstructionClass(percent) {
  if (!isNumber(percent)) return 'Unknown';
  if (percent < 0.5) return 'Excellent';
  if (percent <= REPORT_LIMITS.obstructionMaxPct) return 'Good';
  if (percent < 5) return 'Fair';
  return 'Poor';
}

// The status a class stands for: within the limit passes, beyond it needs attention.
export function obstructionStatus(cls) {
  if (cls === 'Excellent' || cls === 'Good') return 'pass';
  return cls === 'Unknown' ? 'info' : 'flag';
}

// The session's obstruction figure: the dish's sky map when it was captured, else the mean of
// the samples the store kept; null when nothing measured it (never 0 for "not measured").
export function obstructionFigure(snapshot, summary) {
  const map = snapshot?.obstruction;
  if (map && typeof map === 'object' && isNumber(map.fractionObstructed)) {
    return { source: 'map', percent: map.fractionObstructed, peak: null, validS: map.validS, timeObstructed: map.timeObstructed };
  }
  if (isNumber(summary?.avgObstruction)) {
    return { source: 'samples', percent: summary.avgObstruction, peak: isNumber(summary.peakObstruction) ? summary.peakObstruction : null };
  }
  return null;
}

// The angle between two headings, 0 to 180 degrees; null when either is missing.
export function angularDeviation(a, b) {
  if (!isNumber(a) || !isNumber(b)) return null;
  const d = Math.abs(a - b) % 360;
  return d > 180 ? 360 - d : d;
}

// How far the dish points from where it intends to: azimuth and elevation deviations (null
// where either side is missing) and one status for both: pass when every known deviation is
// within the limit, flag when one is beyond it, info when none is known.
export function alignmentDeviation(alignment) {
  const a = alignment && typeof alignment === 'object' ? alignment : {};
  const az = angularDeviation(a.boresightAzimuthDeg, a.desiredBoresightAzimuthDeg);
  const el = angularDeviation(a.boresightElevationDeg, a.desiredBoresightElevationDeg);
  const known = [az, el].filter((d) => d !== null);
  let status = 'info';
  if (known.length) status = known.every((d) => d <= REPORT_LIMITS.alignmentMaxDeltaDeg) ? 'pass' : 'flag';
  return { az, el, status };
}

// A router's public address with its host part hidden.
export function maskWanIp(address) {
  const text = String(address ?? '');
  if (text.includes(':')) {
    return `${text.split(':').filter((g) => g !== '').slice(0, 4).join(':')}:••••`;
  }
  const parts = text.split('.');
  if (parts.length === 4) return `${parts.slice(0, 3).join('.')}.•••`;
  return text;
}

// The highest hop number that begins a line of traceroute's output; 0 when none.
export function tracerouteHopCount(rawOutput) {
  let hops = 0;
  for (const match of String(rawOutput ?? '').matchAll(/^ *(\d+) /gm)) hops = Math.max(hops, Number(match[1]));
  return hops;
}

// ---- sampling and bands ----

export function downsampleSamples(samples, max = MAX_CHART_POINTS) {
  if (!Array.isArray(samples)) return [];
  const n = samples.length;
  if (n <= max) return samples;
  const out = [samples[0]];
  for (let i = 1; i <= max - 2; i += 1) out.push(samples[Math.round((i * (n - 1)) / (max - 1))]);
  out.push(samples[n - 1]);
  return out;
}

export function latencyBands(samples, buckets = LATENCY_BUCKETS) {
  const kept = (Array.isArray(samples) ? samples : []).filter(
    (s) => isNumber(s?.latency) && s.timestamp !== null && s.timestamp !== undefined,
  );
  if (!kept.length) return { avg: [], min: [], max: [] };
  const first = Number(kept[0].timestamp);
  const last = kept[kept.length - 1];
  const span = Number(last.timestamp) - first;
  if (!(span > 0)) return { avg: [{ x: Number(last.timestamp), y: last.latency }], min: [], max: [] };
  const width = span / buckets;
  const groups = new Map();
  for (const s of kept) {
    const index = Math.max(0, Math.min(buckets - 1, Math.floor((Number(s.timestamp) - first) / width)));
    if (!groups.has(index)) groups.set(index, []);
    groups.get(index).push(s.latency);
  }
  const bands = { avg: [], min: [], max: [] };
  for (const index of [...groups.keys()].sort((a, b) => a - b)) {
    const values = groups.get(index);
    const x = Math.round(first + index * width);
    bands.avg.push({ x, y: mean(values) });
    bands.min.push({ x, y: minOf(values) });
    bands.max.push({ x, y: maxOf(values) });
  }
  return bands;
}

// ---- dates and times ----

function toDate(timestamp) {
  if (timestamp === null || timestamp === undefined || timestamp === '') return null;
  const date = new Date(typeof timestamp === 'string' && /^\d+$/.test(timestamp) ? Number(timestamp) : timestamp);
  return Number.isFinite(date.getTime()) ? date : null;
}

function timeZoneName(date) {
  const parts = new Intl.DateTimeFormat(formattingLocale(), { timeZoneName: 'short' }).formatToParts(date);
  return parts.find((p) => p.type === 'timeZoneName')?.value ?? '';
}

const DATE_PARTS = { day: 'numeric', month: 'short', year: 'numeric' };
const TIME_PARTS = { hour: '2-digit', minute: '2-digit' };

function format(date, options) {
  return new Intl.DateTimeFormat(formattingLocale(), options).format(date);
}

export function formatReportDateTime(timestamp) {
  const d = toDate(timestamp);
  if (!d) return MISSING;
  return `${format(d, { ...DATE_PARTS, ...TIME_PARTS })} ${timeZoneName(d)}`.trim();
}

export function formatReportDateRange(start, end) {
  const a = toDate(start);
  const b = toDate(end) ?? a;
  if (!a) return MISSING;
  const sameDay = a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  if (sameDay) {
    return `${format(a, DATE_PARTS)}, ${format(a, TIME_PARTS)} – ${format(b, TIME_PARTS)} ${timeZoneName(a)}`.trim();
  }
  return `${format(a, DATE_PARTS)} – ${format(b, DATE_PARTS)}`;
}

export function formatReportTime(timestamp) {
  const d = toDate(timestamp);
  if (!d) return MISSING;
  return format(d, { ...TIME_PARTS, second: '2-digit' });
}

// ---- markers ----

const MARKER_TYPE_KEYS = {
  'session-start': 'sessionStart',
  outage: 'outage',
  'speed-test': 'speedTest',
  tunnel: 'tunnel',
  obstruction: 'obstruction',
  weather: 'weatherEvent',
  note: 'note',
};

export function markerTypeLabel(type) {
  const text = String(type ?? '');
  if (Object.hasOwn(MARKER_TYPE_KEYS, text)) return t(`reports.markerTypes.${MARKER_TYPE_KEYS[text]}`);
  return (text.charAt(0).toUpperCase() + text.slice(1)).replaceAll('-', ' ');
}

// The sample nearest in time to `timestamp` (the earliest of equally near ones), or null.
export function nearestSample(samples, timestamp) {
  let best = null;
  let bestGap = Infinity;
  for (const s of Array.isArray(samples) ? samples : []) {
    const gap = Math.abs(toNumber(s?.timestamp, NaN) - toNumber(timestamp, NaN));
    if (gap < bestGap) {
      best = s;
      bestGap = gap;
    }
  }
  return best;
}

export function markerDetails(marker, samples) {
  const sample = nearestSample(samples, marker?.timestamp);
  if (!sample) return MISSING;
  if (marker?.type === 'speed-test') return marker.label ? String(marker.label) : MISSING;
  if (marker?.type === 'outage') return t('reports.connectionLost');
  return `${formatNumber(toNumber(sample.download, 0), 0)} Mbps, ${formatNumber(toNumber(sample.latency, 0), 0)}ms`;
}

// ---- speed tests ----

export function speedTestWindow(end, previous = -Infinity, reach = SPEED_TEST_REACH_MS) {
  return { from: Math.max(end - reach, previous + 1), to: end };
}

export function peakValues(samples) {
  const list = Array.isArray(samples) ? samples : [];
  const downloads = list.map((s) => s?.download).filter(isNumber);
  const uploads = list.map((s) => s?.upload).filter(isNumber);
  if (!downloads.length && !uploads.length) return null;
  const latencies = list.map((s) => s?.latency).filter((v) => isNumber(v) && v > 0);
  return {
    download: Math.max(0, maxOf(downloads) ?? 0),
    upload: Math.max(0, maxOf(uploads) ?? 0),
    latency: minOf(latencies),
  };
}

export function rampUpStart(samples, peaks, fraction = 0.2) {
  if (!peaks) return null;
  for (const s of Array.isArray(samples) ? samples : []) {
    const down = peaks.download > 0 && isNumber(s?.download) && s.download >= fraction * peaks.download;
    const up = peaks.upload > 0 && isNumber(s?.upload) && s.upload >= fraction * peaks.upload;
    if (down || up) return s.timestamp;
  }
  return null;
}

// ---- summaries ----

export function metricStats(samples, key) {
  const list = Array.isArray(samples) ? samples : [];
  if (!list.length) return { min: null, max: null, avg: null };
  const values = list.map((s) => toNumber(s?.[key], 0));
  return { min: minOf(values), max: maxOf(values), avg: mean(values) };
}

export function weatherSummary(samples) {
  const withWeather = (Array.isArray(samples) ? samples : []).filter((s) => s?.weather && typeof s.weather === 'object');
  if (!withWeather.length) return null;
  const temps = withWeather.map((s) => s.weather.temp).filter(isNumber);
  const humidity = withWeather.map((s) => s.weather.humidity).filter(isNumber);
  const wind = withWeather.map((s) => s.weather.wind?.speed).filter(isNumber);
  let rainTotal = 0;
  for (let i = 1; i < withWeather.length; i += 1) {
    const earlier = withWeather[i - 1];
    const hours = (toNumber(withWeather[i].timestamp, 0) - toNumber(earlier.timestamp, 0)) / 3_600_000;
    rainTotal += toNumber(earlier.weather.rain, 0) * hours;
  }
  const conditions = [];
  for (const s of withWeather) {
    const description = s.weather.description;
    if (description && !conditions.includes(description)) conditions.push(description);
  }
  return {
    tempMin: minOf(temps),
    tempMax: maxOf(temps),
    humidityAvg: mean(humidity),
    windAvg: mean(wind),
    rainTotal,
    conditions,
  };
}

export function averageSatellites(samples) {
  const counts = (Array.isArray(samples) ? samples : []).map((s) => s?.satellites).filter((v) => isNumber(v) && v > 0);
  return counts.length ? formatNumber(mean(counts), 0) : MISSING;
}

const radians = (degrees) => (degrees * Math.PI) / 180;

// Kilometres along the positioned samples, by the haversine formula.
export function routeLength(points) {
  const list = Array.isArray(points) ? points : [];
  let km = 0;
  for (let i = 1; i < list.length; i += 1) {
    const a = list[i - 1].gps ?? list[i - 1];
    const b = list[i].gps ?? list[i];
    const dLat = radians(b.lat - a.lat);
    const dLon = radians(b.lon - a.lon);
    const h = Math.sin(dLat / 2) ** 2 + Math.cos(radians(a.lat)) * Math.cos(radians(b.lat)) * Math.sin(dLon / 2) ** 2;
    km += 2 * EARTH_RADIUS_KM * Math.asin(Math.min(1, Math.sqrt(h)));
  }
  return km;
}

// ---- ping regions ----

export const REGION_ORDER = Object.freeze(['europe', 'usEast', 'usWest', 'asiaPacific', 'other']);

const REGION_KEYWORDS = [
  ['usEast', ['virginia', 'ohio', 'new york', 'atlanta', 'miami', 'washington', 'boston', 'chicago', 'montreal']],
  ['usWest', ['oregon', 'california', 'los angeles', 'san francisco', 'seattle', 'phoenix', 'denver']],
  ['europe', [
    'london', 'ireland', 'frankfurt', 'paris', 'stockholm', 'milan', 'amsterdam', 'luxembourg', 'brussels',
    'zurich', 'warsaw', 'madrid', 'helsinki', 'bucharest', 'vienna', 'europe',
  ]],
  ['asiaPacific', [
    'tokyo', 'osaka', 'seoul', 'singapore', 'mumbai', 'sydney', 'melbourne', 'hong kong', 'taipei', 'jakarta',
    'japan', 'korea', 'india', 'australia', 'beijing', 'ningxia',
  ]],
];

// The region key of a ping result: a cloud region code in its address wins over place names.
export function pingRegionKey(result) {
  const code = /\.([a-z]{2}-[a-z]+-\d+)\./.exec(String(result?.address ?? ''));
  if (code) {
    const region = code[1].replace(/-\d+$/, '');
    if (region.startsWith('us-east')) return 'usEast';
    if (region.startsWith('us-west')) return 'usWest';
    if (region.startsWith('eu-')) return 'europe';
    if (region.startsWith('ap-') || region.startsWith('cn-')) return 'asiaPacific';
    return 'other';
  }
  const text = `${result?.location ?? ''} ${result?.service ?? ''}`.toLowerCase();
  for (const [key, words] of REGION_KEYWORDS) if (words.some((w) => text.includes(w))) return key;
  return 'other';
}

export function pingRegion(result) {
  return t(`reports.regions.${pingRegionKey(result)}`);
}

// ---- drop runs ----

// Seconds of the longest run of samples whose drop rate sits within 0.05 of the peak percentage.
export function peakDropDuration(samples, peakPercent) {
  if (!(toNumber(peakPercent, 0) > 0)) return 0;
  const peak = toNumber(peakPercent, 0);
  let longest = 0;
  let run = 0;
  for (const s of Array.isArray(samples) ? samples : []) {
    const raw = toNumber(s?.dropRate, 0);
    const percent = raw <= 1 ? raw * 100 : raw;
    run = Math.abs(percent - peak) <= 0.05 + 1e-9 ? run + 1 : 0;
    longest = Math.max(longest, run);
  }
  return longest;
}
