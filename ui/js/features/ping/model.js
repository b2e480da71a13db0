// The ping dashboard's figures, without the page: regions, latency grades and trends, gap
// breaking, the summary, the table's filter and order, and the in-memory results and histories
// that collector cycles, manual cycles and the store's back-fill feed.
import { t } from '../../core/i18n.js';
import { causeText, failureText } from '../../core/error-words.js';

export const HISTORY_LIMIT = 600;
export const LIVE_GAP_MS = 90_000;
export const BACKFILL_SPAN_MS = 36_000_000;

export const REGIONS = Object.freeze([
  Object.freeze({ id: 'EU', labelKey: 'ping.region.eu', colour: '#3b82f6', legendKey: 'ping.regionLegend.eu' }),
  Object.freeze({ id: 'US-East', labelKey: 'ping.region.usEast', colour: '#22c55e', legendKey: 'ping.regionLegend.usEast' }),
  Object.freeze({ id: 'US-West', labelKey: 'ping.region.usWest', colour: '#f97316', legendKey: 'ping.regionLegend.usWest' }),
  Object.freeze({ id: 'Asia-Pacific', labelKey: 'ping.region.asiaPacific', colour: '#a855f7', legendKey: 'ping.regionLegend.asiaPacific' }),
  Object.freeze({ id: 'Other', labelKey: 'ping.region.other', colour: '#6b7280', legendKey: 'ping.regionOther' }),
]);

export const PIN_PALETTE = Object.freeze(['#06b6d4', '#10b981', '#f59e0b', '#ec4899', '#8b5cf6', '#14b8a6']);
export const CUSTOM_COLOUR = '#22d3ee';

// Live ranges are drawn from memory; snapshot ranges from the store's buckets.
export const TIME_RANGES = Object.freeze({
  15: null,
  30: null,
  60: null,
  360: Object.freeze({ bucketMs: 60_000, refreshMs: 30_000 }),
  1440: Object.freeze({ bucketMs: 300_000, refreshMs: 120_000 }),
});

export const isSnapshotRange = (minutes) => Boolean(TIME_RANGES[minutes]);
export const isKnownRange = (minutes) => Object.hasOwn(TIME_RANGES, minutes);

// ---- regions ----

const CLOUD_REGIONS = Object.freeze({
  'us-east': 'US-East',
  'us-west': 'US-West',
  'eu-west': 'EU',
  'eu-central': 'EU',
  'eu-north': 'EU',
  'eu-south': 'EU',
  'ap-south': 'Asia-Pacific',
  'ap-southeast': 'Asia-Pacific',
  'ap-northeast': 'Asia-Pacific',
  'ap-east': 'Asia-Pacific',
  'cn-north': 'Asia-Pacific',
  'cn-northwest': 'Asia-Pacific',
  'ca-central': 'Other',
  'sa-east': 'Other',
  'me-south': 'Other',
  'me-central': 'Other',
  'af-south': 'Other',
  'il-central': 'Other',
});

const REGION_WORDS = Object.freeze([
  ['US-East', ['virginia', 'ohio', 'new york', 'atlanta', 'miami', 'washington', 'boston', 'chicago', 'montreal']],
  ['US-West', ['oregon', 'california', 'los angeles', 'san francisco', 'seattle', 'phoenix', 'denver']],
  ['EU', ['london', 'ireland', 'frankfurt', 'paris', 'stockholm', 'milan', 'amsterdam', 'luxembourg', 'brussels',
    'zurich', 'warsaw', 'madrid', 'helsinki', 'bucharest', 'vienna', 'europe']],
  ['Asia-Pacific', ['tokyo', 'osaka', 'seoul', 'singapore', 'mumbai', 'sydney', 'melbourne', 'hong kong', 'taipei',
    'jakarta', 'japan', 'korea', 'india', 'australia', 'beijing', 'ningxia']],
]);

const str = (value) => (value === null || value === undefined ? '' : String(value));

export function classifyPingRegion({ address, location, service } = {}) {
  const cloud = /\.([a-z]{2}-[a-z]+-\d+)\./.exec(str(address));
  if (cloud) {
    const name = cloud[1].replace(/-\d+$/, '');
    if (Object.hasOwn(CLOUD_REGIONS, name)) return CLOUD_REGIONS[name];
  }
  const words = `${str(location)} ${str(service)}`.toLowerCase();
  for (const [region, list] of REGION_WORDS) {
    if (list.some((word) => words.includes(word))) return region;
  }
  return 'Other';
}

// ---- grades and trends ----

const hasLatency = (value) => typeof value === 'number' && Number.isFinite(value);

// role: the colour role; for a failed ping the latency column uses `mutedRole`.
export function latencyGrade(latencyMs) {
  if (!hasLatency(latencyMs)) return { role: 'error', mutedRole: 'muted', symbol: '✕', labelKey: 'ping.grade.unreachable' };
  if (latencyMs < 50) return { role: 'success', symbol: '●', labelKey: 'ping.grade.good' };
  if (latencyMs < 100) return { role: 'warning', symbol: '▬', labelKey: 'ping.grade.fair' };
  if (latencyMs < 200) return { role: 'orange', symbol: '▲', labelKey: 'ping.grade.slow' };
  return { role: 'error', symbol: '◆', labelKey: 'ping.grade.poor' };
}

export function latencyTrend(history) {
  const values = (history ?? []).filter((e) => hasLatency(e?.latencyMs)).map((e) => e.latencyMs);
  if (values.length < 2) return { symbol: '━', role: 'muted', labelKey: 'ping.trend.stable' };
  const change = values[values.length - 1] - values[values.length - 2];
  if (change > 5) return { symbol: '↑', role: 'error', labelKey: 'ping.trend.rising' };
  if (change < -5) return { symbol: '↓', role: 'success', labelKey: 'ping.trend.falling' };
  return { symbol: '━', role: 'muted', labelKey: 'ping.trend.stable' };
}

// ---- series ----

export function appendCapped(list, entry, limit = HISTORY_LIMIT) {
  list.push(entry);
  if (list.length > limit) list.splice(0, list.length - limit);
  return list;
}

// Inserts a null point after every step wider than `thresholdMs`, so the line breaks there.
export function breakGaps(points, thresholdMs) {
  if (!Array.isArray(points) || points.length < 2) return points ?? [];
  const out = [points[0]];
  for (let i = 1; i < points.length; i += 1) {
    const previous = points[i - 1];
    if (points[i].x - previous.x > thresholdMs) out.push({ x: previous.x + 1, y: null });
    out.push(points[i]);
  }
  return out;
}

const mean = (values) => values.reduce((sum, v) => sum + v, 0) / values.length;

// ---- summary and table ----

const isOwnEquipment = (service) => {
  const text = str(service).toLowerCase();
  return text.includes('your starlink') || text.includes('starlink router');
};

export function pingSummary(results) {
  const all = [...(results?.values?.() ?? [])];
  const measured = all.filter((r) => hasLatency(r.latencyMs));
  let best = null;
  for (const r of measured) {
    if (isOwnEquipment(r.service)) continue;
    if (!best || r.latencyMs < best.latencyMs) best = r;
  }
  return {
    best: best ? { service: best.service, latencyMs: best.latencyMs } : null,
    average: measured.length ? mean(measured.map((r) => r.latencyMs)) : null,
    reachable: measured.length,
    total: all.length,
  };
}

export const SORT_COLUMNS = Object.freeze(['service', 'location', 'latencyMs', 'dropRate']);
const TEXT_COLUMNS = new Set(['service', 'location']);

export function compareResults(a, b, { column, direction }, collator) {
  const sign = direction === 'desc' ? -1 : 1;
  if (column === 'latencyMs') {
    const aMissing = !hasLatency(a.latencyMs);
    const bMissing = !hasLatency(b.latencyMs);
    // Unreachable targets stay at the bottom whichever way the column runs.
    if (aMissing || bMissing) return aMissing === bMissing ? 0 : aMissing ? 1 : -1;
    return sign * (a.latencyMs - b.latencyMs);
  }
  if (TEXT_COLUMNS.has(column)) return sign * collator.compare(str(a[column]), str(b[column]));
  const n = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  return sign * (n(a[column]) - n(b[column]));
}

export function tableRows(results, filterText, sort, collator = new Intl.Collator()) {
  const filter = str(filterText).toLowerCase();
  const rows = [...(results?.values?.() ?? [])].filter(
    (r) => !filter || `${str(r.service)} ${str(r.location)} ${str(r.address)}`.toLowerCase().includes(filter),
  );
  return rows.sort((a, b) => compareResults(a, b, sort, collator));
}

// Clicking a header: a new column sorts ascending, the current one flips.
export function nextSort(sort, column) {
  if (sort.column === column) return { column, direction: sort.direction === 'asc' ? 'desc' : 'asc' };
  return { column, direction: 'asc' };
}

export function dropRateText(dropRate) {
  const n = Number(dropRate);
  return `${(Number.isFinite(n) ? n * 100 : 0).toFixed(1)}%`;
}

function errorBannerKind(errorText) {
  const text = str(errorText);
  if (text.includes('Connection failed')) return 'connectionFailed';
  if (text.includes('timed out')) return 'timedOut';
  return null;
}

// A failed manual cycle in words: `banner` stands on its own, `cause` follows the log line's own
// lead-in; both name the same cause in the interface language.
export function pingFailureWords(errorText) {
  const kind = errorBannerKind(errorText);
  if (kind === 'connectionFailed') return { banner: t('ping.error.connectionFailed'), cause: t('ping.error.routerUnreachable') };
  if (kind === 'timedOut') return { banner: t('ping.error.timedOut'), cause: t('ping.error.timedOut') };
  return { banner: failureText(errorText), cause: causeText(errorText) };
}

// ---- the results and histories ----

function resultFrom(fields, latencyMs, success, timestamp) {
  return {
    key: fields.key,
    service: str(fields.service) || 'Unknown',
    location: str(fields.location),
    address: str(fields.address),
    latencyMs: success && hasLatency(latencyMs) ? latencyMs : null,
    dropRate: success ? 0 : 1,
    timestamp,
  };
}

export function createPingStore() {
  const results = new Map();
  const histories = new Map();
  const regional = new Map(REGIONS.map((r) => [r.id, []]));

  function record(result) {
    results.set(result.key, result);
    let history = histories.get(result.key);
    if (!history) {
      history = [];
      histories.set(result.key, history);
    }
    const entry = { latencyMs: result.latencyMs, timestamp: result.timestamp };
    // A cycle already read back from the store is not counted twice.
    if (history.length > 0 && history[history.length - 1].timestamp === entry.timestamp) history[history.length - 1] = entry;
    else appendCapped(history, entry);
  }

  // One collector cycle's elements; `accept(key)` says whether a key is still a target.
  function applyCollectorCycle(items, now, accept = () => true) {
    for (const item of items) {
      if (!item || typeof item !== 'object' || item.key === undefined || item.key === null) continue;
      const key = str(item.key);
      if (!accept(key)) continue;
      const timestamp = Number.isFinite(Number(item.timestamp)) && item.timestamp !== null ? Number(item.timestamp) : now;
      record(resultFrom({ ...item, key }, item.latencyMs, item.success === true, timestamp));
    }
  }

  // One manual cycle: `answers` are [target, PingResult] pairs of the pings that settled.
  function applyManualCycle(answers, now) {
    for (const [target, answer] of answers) {
      const success = answer?.success === true;
      record(resultFrom(target, Number(answer?.latencyMs), success, now));
    }
  }

  // The regional averages of the current results, as one history entry per region.
  function sampleRegions(now) {
    const groups = new Map();
    for (const r of results.values()) {
      if (!hasLatency(r.latencyMs)) continue;
      const region = classifyPingRegion(r);
      if (!groups.has(region)) groups.set(region, []);
      groups.get(region).push(r.latencyMs);
    }
    for (const [region, values] of groups) {
      appendCapped(regional.get(region), { timestamp: now, avgLatency: mean(values), count: values.length });
    }
  }

  // Stored rows (oldest first) replace the histories; `accept(key)` filters the targets.
  function applyBackfill(rows, accept = () => true) {
    const kept = (rows ?? []).filter((row) => row && row.targetKey !== undefined && accept(str(row.targetKey)));
    if (kept.length === 0) return 0;
    histories.clear();
    for (const list of regional.values()) list.length = 0;
    const cycles = new Map();
    for (const row of kept) {
      const key = str(row.targetKey);
      const timestamp = Number(row.timestamp);
      const success = row.success === true || row.success === 1;
      const latencyMs = success && hasLatency(row.latencyMs) ? row.latencyMs : null;
      let history = histories.get(key);
      if (!history) {
        history = [];
        histories.set(key, history);
      }
      history.push({ latencyMs, timestamp });
      const current = results.get(key);
      if (!current || timestamp > current.timestamp) {
        results.set(key, resultFrom({ key, service: row.service, location: row.location, address: row.address }, latencyMs, success, timestamp));
      }
      if (latencyMs !== null) {
        if (!cycles.has(timestamp)) cycles.set(timestamp, new Map());
        const region = classifyPingRegion({ address: str(row.address) || key, location: row.location, service: row.service });
        const byRegion = cycles.get(timestamp);
        if (!byRegion.has(region)) byRegion.set(region, []);
        byRegion.get(region).push(latencyMs);
      }
    }
    for (const history of histories.values()) {
      if (history.length > HISTORY_LIMIT) history.splice(0, history.length - HISTORY_LIMIT);
    }
    for (const timestamp of [...cycles.keys()].sort((a, b) => a - b)) {
      for (const region of REGIONS) {
        const values = cycles.get(timestamp).get(region.id);
        if (values) regional.get(region.id).push({ timestamp, avgLatency: mean(values), count: values.length });
      }
    }
    for (const list of regional.values()) {
      if (list.length > HISTORY_LIMIT) list.splice(0, list.length - HISTORY_LIMIT);
    }
    return kept.length;
  }

  function remove(key) {
    results.delete(key);
    histories.delete(key);
  }

  return { results, histories, regional, record, applyCollectorCycle, applyManualCycle, sampleRegions, applyBackfill, remove };
}

// ---- chart series ----

// Live regional points of one region since `from`.
export function liveRegionPoints(regionHistory, from) {
  return breakGaps(
    (regionHistory ?? []).filter((e) => e.timestamp >= from).map((e) => ({ x: e.timestamp, y: e.avgLatency })),
    LIVE_GAP_MS,
  );
}

export function liveTargetPoints(history, from = -Infinity) {
  return (history ?? []).filter((e) => hasLatency(e.latencyMs) && e.timestamp >= from).map((e) => ({ x: e.timestamp, y: e.latencyMs }));
}

// The bucketed rows of the store as regional points: per bucket and region, the mean of the
// rows' averages.
export function snapshotRegionPoints(buckets, bucketMs) {
  const byRegion = new Map(REGIONS.map((r) => [r.id, new Map()]));
  for (const row of buckets ?? []) {
    if (!hasLatency(row?.avgLatencyMs)) continue;
    const region = classifyPingRegion({ address: row.targetKey, location: row.location, service: row.service });
    const perBucket = byRegion.get(region);
    if (!perBucket.has(row.bucketTs)) perBucket.set(row.bucketTs, []);
    perBucket.get(row.bucketTs).push(row.avgLatencyMs);
  }
  const out = new Map();
  for (const [region, perBucket] of byRegion) {
    const points = [...perBucket.entries()].sort((a, b) => a[0] - b[0]).map(([x, values]) => ({ x, y: mean(values) }));
    out.set(region, breakGaps(points, 2.5 * bucketMs));
  }
  return out;
}

export function snapshotTargetPoints(buckets, key, bucketMs) {
  const points = (buckets ?? [])
    .filter((row) => str(row?.targetKey) === key && hasLatency(row.avgLatencyMs))
    .map((row) => ({ x: row.bucketTs, y: row.avgLatencyMs }))
    .sort((a, b) => a.x - b.x);
  return breakGaps(points, 2.5 * bucketMs);
}

export function pinColour(pinned, key) {
  const index = pinned.indexOf(key);
  return PIN_PALETTE[(index < 0 ? 0 : index) % PIN_PALETTE.length];
}

export function targetLabel(result) {
  const service = str(result?.service);
  const location = str(result?.location);
  return location ? `${service} (${location})` : service;
}

// The pinned chart's lines: each pinned key with a current result, then each custom target not
// drawn already; custom targets are always drawn in their own colour. `customs` are the stored
// custom targets; `keyOfAddress` finds a listed target's key by address.
export function pinnedSeriesPlan(pinned, results, customs, keyOfAddress, customLabel) {
  const plan = [];
  const drawn = new Set();
  const customKeys = new Set((customs ?? []).map((c) => str(c?.address)).filter(Boolean).map((a) => keyOfAddress(a) ?? a));
  for (const key of pinned) {
    const result = results.get(key);
    if (!result) continue;
    plan.push({ key, label: targetLabel(result), colour: customKeys.has(key) ? CUSTOM_COLOUR : pinColour(pinned, key) });
    drawn.add(key);
  }
  for (const custom of customs ?? []) {
    const address = str(custom?.address);
    if (!address) continue;
    const key = keyOfAddress(address) ?? address;
    if (drawn.has(key)) continue;
    drawn.add(key);
    plan.push({ key, label: customLabel(str(custom.label).trim() || address), colour: CUSTOM_COLOUR });
  }
  return plan;
}

// The console's error lines, at most one per label and message head every 30 s.
export function createErrorLimiter(now = () => Date.now(), print = (line, error) => console.error(line, error)) {
  const printed = new Map();
  return (label, error) => {
    const message = error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
    const key = `${label}:${message.slice(0, 50)}`;
    const at = now();
    if (printed.has(key) && at - printed.get(key) < 30_000) return false;
    printed.set(key, at);
    print(`[Ping] ${label}:`, message);
    return true;
  };
}

// The page's results, shared by the network view that fills them and the report that reads them.
export const pingStore = createPingStore();

// The current results, target key to latest result (a copy).
export function getPingResults() {
  return new Map([...pingStore.results].map(([key, result]) => [key, { ...result }]));
}
