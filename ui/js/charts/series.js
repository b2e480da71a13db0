// The five telemetry series and the pure rules behind every chart: bucket sizes, gap breaks,
// the dish history ring, the store/dish merge, point caps and footers. No DOM, no Chart.js.

export const SERIES = Object.freeze([
  { id: 'chart-download', key: 'download', labelKey: 'chart.download', colorVar: '--color-chart-download', suggestedMax: 300, unit: 'Mbps', decimals: 1, sep: ' ' },
  { id: 'chart-upload', key: 'upload', labelKey: 'chart.upload', colorVar: '--color-chart-upload', suggestedMax: 40, unit: 'Mbps', decimals: 1, sep: ' ' },
  { id: 'chart-latency', key: 'latency', labelKey: 'chart.latency', colorVar: '--color-chart-latency', suggestedMax: 100, unit: 'ms', decimals: 0, sep: ' ' },
  { id: 'chart-droprate', key: 'droprate', labelKey: 'chart.dropRate', colorVar: '--color-chart-droprate', suggestedMax: 2, unit: '%', decimals: 2, sep: '' },
  { id: 'chart-power', key: 'power', labelKey: 'chart.power', colorVar: '--color-chart-power', suggestedMax: 150, unit: 'W', decimals: 0, sep: ' ' },
].map((s) => Object.freeze(s)));

export const SERIES_KEYS = Object.freeze(SERIES.map((s) => s.key));

export function seriesByKey(key) {
  return SERIES.find((s) => s.key === key) ?? null;
}

// Fallback colours when the theme variables are not readable (dark theme).
export const DARK_SERIES_COLOURS = Object.freeze({
  download: '#22d3ee', upload: '#60a5fa', latency: '#facc15', droprate: '#f87171', power: '#f59e0b',
});

// The value of a series in a LiveTelemetry or a SessionSample (drop rate is `dropRate` there).
export function telemetryValue(telemetry, key) {
  if (!telemetry || typeof telemetry !== 'object') return null;
  const raw = key === 'droprate' ? telemetry.dropRate : telemetry[key];
  if (key === 'power' && (raw === null || raw === undefined)) return 0;
  const n = typeof raw === 'number' ? raw : raw === null || raw === undefined ? NaN : Number(raw);
  return Number.isFinite(n) ? n : null;
}

// "12.3 Mbps", "0.25%", "—"
export function formatSeriesValue(series, value) {
  if (value === null || value === undefined || !Number.isFinite(Number(value))) return '—';
  return `${Number(value).toFixed(series.decimals)}${series.sep}${series.unit}`;
}

export const LIVE_RANGES = Object.freeze([2, 5, 15, 60, 360, 1440, 'archive']);

export function modeForRange(range) {
  if (range === 'archive') return 'archive';
  if (range === 60 || range === 360 || range === 1440) return 'snapshot';
  if (range === 2 || range === 5 || range === 15) return 'stream';
  return null;
}

export const SNAPSHOT = Object.freeze({
  60: Object.freeze({ bucketMs: 4800, refreshMs: 15000 }),
  360: Object.freeze({ bucketMs: 28800, refreshMs: 30000 }),
  1440: Object.freeze({ bucketMs: 115200, refreshMs: 120000 }),
});

// The footer marks under a live chart: seconds before now, oldest first; 0 is now.
export const FOOTERS = Object.freeze({
  2: [-120, -90, -60, -30, 0],
  5: [-300, -225, -150, -75, 0],
  15: [-900, -675, -450, -225, 0],
  60: [-3600, -2700, -1800, -900, 0],
  360: [-21600, -16200, -10800, -5400, 0],
  1440: [-86400, -64800, -43200, -21600, 0],
});

// "-11m 15s" for -675 with the language's unit words `units` {h, m, s}; the parts are held
// together so that a mark never breaks over two lines.
export function offsetText(seconds, units) {
  const total = Math.abs(Math.round(Number(seconds) || 0));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const parts = [];
  if (h) parts.push(`${h}${units.h}`);
  if (m) parts.push(`${m}${units.m}`);
  if (s || !parts.length) parts.push(`${s}${units.s}`);
  return `${seconds < 0 ? '-' : ''}${parts.join('\u00a0')}`;
}

export const RING_SIZE = 900;
export const ARCHIVE_SPAN_MS = 5_184_000_000;
export const BACKFILL_SPAN_MS = 900_000;
export const STREAM_GAP_MS = 5000;

// Streaming window geometry from the poll interval.
export function streamTiming(pollMs) {
  const refresh = Number.isFinite(pollMs) && pollMs > 0 ? pollMs : 1000;
  return { refresh, delay: refresh + 500 };
}

// The most points a streaming chart keeps for a window of `rangeMinutes`.
export function pointCap(rangeMinutes, delayMs) {
  return rangeMinutes * 60 + Math.ceil(delayMs / 1000) + 1;
}

// The bucket for an archive span.
export function chartBucketMs(from, to) {
  const minutes = (to - from) / 60000;
  if (minutes <= 15) return 0;
  if (minutes <= 60) return 10_000;
  if (minutes <= 360) return 30_000;
  if (minutes <= 1440) return 120_000;
  if (minutes <= 10_080) return 720_000;
  if (minutes <= 20_160) return 1_440_000;
  if (minutes <= 43_200) return 2_880_000;
  return 5_760_000;
}

// A null point after every pair further apart than the threshold, so lines never span gaps.
export function insertGapBreaks(points, threshold) {
  if (!Array.isArray(points) || points.length < 2) return Array.isArray(points) ? points.slice() : [];
  const out = [points[0]];
  for (let i = 1; i < points.length; i += 1) {
    const prev = points[i - 1];
    if (points[i].x - prev.x > threshold) out.push({ x: prev.x + 1, y: null });
    out.push(points[i]);
  }
  return out;
}

// Rotates a ring left by `current` so the oldest value comes first. `current` may be text.
export function rotateRing(values, current) {
  if (!Array.isArray(values) || values.length === 0) return [];
  const n = values.length;
  const c = Number(current);
  const shift = Number.isFinite(c) ? ((Math.trunc(c) % n) + n) % n : 0;
  return values.slice(shift).concat(values.slice(0, shift));
}

function pickMember(object, camel, snake) {
  if (!object || typeof object !== 'object') return undefined;
  return object[camel] !== undefined ? object[camel] : object[snake];
}

function toNum(value) {
  if (value === null || value === undefined || typeof value === 'boolean') return null;
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : null;
}

// The dish's one-second history ring as chart points per series, newest at `now`.
export function historyToPoints(answer, now) {
  const root = pickMember(answer, 'dishGetHistory', 'dish_get_history') ?? answer ?? {};
  const current = pickMember(root, 'current', 'current') ?? 0;
  const arrays = {
    download: rotateRing(pickMember(root, 'downlinkThroughputBps', 'downlink_throughput_bps'), current),
    upload: rotateRing(pickMember(root, 'uplinkThroughputBps', 'uplink_throughput_bps'), current),
    latency: rotateRing(pickMember(root, 'popPingLatencyMs', 'pop_ping_latency_ms'), current),
    droprate: rotateRing(pickMember(root, 'popPingDropRate', 'pop_ping_drop_rate'), current),
    power: rotateRing(pickMember(root, 'powerIn', 'power_in'), current),
  };
  const scale = { download: 1e-6, upload: 1e-6, latency: 1, droprate: 100, power: 1 };
  const n = arrays.download.length;
  const points = {};
  for (const key of SERIES_KEYS) {
    points[key] = [];
    arrays[key].forEach((raw, i) => {
      const v = toNum(raw);
      if (v === null) return;
      points[key].push({ x: now - (n - i - 1) * 1000, y: v * scale[key] });
    });
  }
  const powers = arrays.power.map(toNum).filter((v) => v !== null);
  const eventLog = pickMember(root, 'eventLog', 'event_log') ?? null;
  const outages = pickMember(root, 'outages', 'outages');
  return {
    points,
    power: powers.length ? powers[powers.length - 1] : 0,
    eventLog,
    outages: Array.isArray(outages) ? outages : [],
  };
}

// Store rows (ChartPoint) as points per series; null values are skipped.
export function storeRowsToPoints(rows) {
  const points = Object.fromEntries(SERIES_KEYS.map((k) => [k, []]));
  for (const row of Array.isArray(rows) ? rows : []) {
    const x = toNum(row?.timestamp);
    if (x === null) continue;
    for (const key of SERIES_KEYS) {
      const v = toNum(key === 'droprate' ? row.dropRate : row[key]);
      if (v !== null) points[key].push({ x, y: v });
    }
  }
  return points;
}

// Joins store and dish points: a store point whose whole second matches a dish point's is
// dropped (the dish's own ring wins), the rest is sorted by time.
export function mergeStoreAndDish(store, dish) {
  if (!store?.length) return dish ? dish.slice() : [];
  if (!dish?.length) return store.slice();
  const seconds = new Set(dish.map((p) => Math.round(p.x / 1000)));
  return store.filter((p) => !seconds.has(Math.round(p.x / 1000))).concat(dish).sort((a, b) => a.x - b.x);
}

// Bucketed rows (snapshot or archive) split into series points plus the latency band, gaps
// broken at the given threshold.
export function bucketedToSeries(rows, gapMs) {
  const series = Object.fromEntries(SERIES_KEYS.map((k) => [k, []]));
  const latencyMin = [];
  const latencyMax = [];
  for (const row of Array.isArray(rows) ? rows : []) {
    const x = toNum(row?.timestamp);
    if (x === null) continue;
    for (const key of SERIES_KEYS) {
      const v = toNum(key === 'droprate' ? row.dropRate : row[key]);
      if (v !== null) series[key].push({ x, y: v });
    }
    const lo = toNum(row.latencyMin);
    const hi = toNum(row.latencyMax);
    if (lo !== null) latencyMin.push({ x, y: lo });
    if (hi !== null) latencyMax.push({ x, y: hi });
  }
  for (const key of SERIES_KEYS) series[key] = insertGapBreaks(series[key], gapMs);
  return { series, latencyMin: insertGapBreaks(latencyMin, gapMs), latencyMax: insertGapBreaks(latencyMax, gapMs) };
}

// For an archive overview: whether to load again with a finer bucket, and which.
export function overviewRefinement(downloadPoints, from, to, bucket) {
  const valued = (downloadPoints ?? []).filter((p) => p.y !== null && p.y !== undefined);
  if (!valued.length) return null;
  const first = valued[0].x;
  const last = valued[valued.length - 1].x;
  const b2 = chartBucketMs(Math.max(first - 2 * bucket, from), Math.min(last + 2 * bucket, to));
  return b2 >= bucket ? null : b2;
}

// The largest value of a list of points (nulls skipped), or null.
export function maxValue(points) {
  let max = null;
  for (const p of points ?? []) if (p && p.y !== null && Number.isFinite(p.y) && (max === null || p.y > max)) max = p.y;
  return max;
}

// A y-axis top and tick step giving round, evenly spaced ticks from zero: the smallest step of
// 1, 2, 2.5 or 5 × 10^k that reaches `value` in at most `intervals` steps, and the first
// multiple of it at or above `value`.
export function niceAxis(value, intervals = 3) {
  const v = Number.isFinite(value) && value > 0 ? value : 1;
  const n = Math.max(1, Math.floor(intervals));
  const magnitude = 10 ** Math.floor(Math.log10(v / n));
  const round = (x) => Number(x.toPrecision(12));
  for (const factor of [1, 2, 2.5, 5, 10]) {
    const step = round(factor * magnitude);
    if (step * n >= v * (1 - 1e-12)) return { max: round(Math.ceil(v / step - 1e-9) * step), step };
  }
  return { max: round(10 * magnitude * n), step: round(10 * magnitude) };
}

// Evenly spaced ticks from zero to `max` when it is a whole number of nice steps, else null.
export function evenTicks(max, intervals = 3) {
  if (!(Number.isFinite(max) && max > 0)) return null;
  const { max: top, step } = niceAxis(max, intervals);
  if (Math.abs(top - max) > step * 1e-9) return null;
  const count = Math.round(top / step);
  return Array.from({ length: count + 1 }, (_, i) => Number((i * step).toPrecision(12)));
}

// Y maximum: 1.1 × the largest value, never below the suggested maximum, rounded up to a nice
// axis top for `intervals` tick steps.
export function yMaxFor(points, suggestedMax, intervals = 3) {
  const max = maxValue(points);
  return niceAxis(max === null ? suggestedMax : Math.max(max * 1.1, suggestedMax), intervals).max;
}

// Current / min / max / average of the non-null values.
export function pointStats(points) {
  const values = (points ?? []).map((p) => p?.y).filter((v) => v !== null && v !== undefined && Number.isFinite(v));
  if (!values.length) return { current: null, min: null, max: null, avg: null };
  return {
    current: values[values.length - 1],
    min: Math.min(...values),
    max: Math.max(...values),
    avg: values.reduce((a, b) => a + b, 0) / values.length,
  };
}

// "#22d3ee" / "rgb(…)" / "rgba(…)" with a new opacity.
export function withOpacity(colour, alpha) {
  const c = String(colour ?? '').trim();
  let m = /^#([0-9a-f]{6})$/i.exec(c);
  if (m) {
    const n = parseInt(m[1], 16);
    return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
  }
  m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*[\d.]+\s*)?\)$/i.exec(c);
  if (m) return `rgba(${m[1]}, ${m[2]}, ${m[3]}, ${alpha})`;
  return c;
}

// Index of the point nearest to x, searching from the newest (or oldest) and stopping as soon as
// the distance grows.
export function nearestIndex(points, x, fromNewest = true) {
  if (!points?.length) return -1;
  let best = -1;
  let bestDist = Infinity;
  const n = points.length;
  for (let k = 0; k < n; k += 1) {
    const i = fromNewest ? n - 1 - k : k;
    const d = Math.abs(points[i].x - x);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    } else if (d > bestDist) {
      break;
    }
  }
  return best;
}

// The accessible description of a chart: title, time span, and average/peak per dataset.
export function describeChart(title, datasets, formatTime) {
  const parts = [];
  let first = Infinity;
  let last = -Infinity;
  for (const ds of datasets ?? []) {
    for (const p of ds.data ?? []) {
      if (p && Number.isFinite(p.x)) {
        first = Math.min(first, p.x);
        last = Math.max(last, p.x);
      }
    }
  }
  let head = title || 'Chart';
  if (Number.isFinite(first) && Number.isFinite(last)) head += ` from ${formatTime(first)} to ${formatTime(last)}`;
  parts.push(`${head}.`);
  for (const ds of datasets ?? []) {
    if (String(ds.label ?? '').startsWith('__')) continue;
    const values = (ds.data ?? []).map((p) => p?.y).filter((v) => v !== null && v !== undefined && Number.isFinite(v));
    if (!values.length) continue;
    const avg = values.reduce((a, b) => a + b, 0) / values.length;
    parts.push(`${ds.label}: average ${avg.toFixed(1)}, peak ${Math.max(...values).toFixed(1)}.`);
  }
  return parts.join(' ');
}

// Marker annotations: one vertical line per marker; labels only on request.
export function markerAnnotations(markers, withLabels = false, bounds = null, options = {}) {
  const colourOf = options.colourOf ?? (() => 'gray');
  const labelOf = options.labelOf ?? ((m) => m.label ?? '');
  const out = {};
  (markers ?? []).forEach((marker, i) => {
    const x = Number(marker?.timestamp);
    if (!Number.isFinite(x)) return;
    const colour = colourOf(marker);
    const line = { type: 'line', scaleID: 'x', value: x, borderColor: colour, borderWidth: 2 };
    if (withLabels) {
      let xAdjust = 0;
      if (bounds && bounds.max > bounds.min) {
        const pos = (x - bounds.min) / (bounds.max - bounds.min);
        if (pos > 0.85) xAdjust = -30;
        else if (pos < 0.15) xAdjust = 30;
      }
      line.label = {
        display: true,
        content: labelOf(marker),
        position: 'start',
        backgroundColor: colour,
        color: '#ffffff',
        font: { size: 9, weight: 'bold' },
        padding: { x: 4, y: 2 },
        borderRadius: 3,
        xAdjust,
      };
    }
    out[`marker${i}`] = line;
  });
  return out;
}

// Brush: pixel ends to times, or null when narrower than 5 px.
export function brushRange(startPx, endPx, pixelToValue) {
  if (Math.abs(endPx - startPx) < 5) return null;
  const a = Math.round(pixelToValue(Math.min(startPx, endPx)));
  const b = Math.round(pixelToValue(Math.max(startPx, endPx)));
  return { from: a, to: b };
}
