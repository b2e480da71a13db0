// The rules behind the route maps, free of Leaflet and the DOM: segment colours, the split of a
// session's samples into connected runs, the legend's rows, the texts of a segment, the line
// colours of the report image and the plain projection its fallback drawing uses.

export const ROUTE_COLOURS = Object.freeze({
  green: '#22c55e',
  yellow: '#eab308',
  orange: '#f97316',
  red: '#ef4444',
});

export const ROUTE_METRICS = Object.freeze(['performance', 'dropRate', 'latency']);
export const DEFAULT_ROUTE_METRIC = 'performance';

// Samples further apart than this are not joined by a line: the connection was lost between.
export const ROUTE_GAP_MS = 10_000;

const { green, yellow, orange, red } = ROUTE_COLOURS;

// A figure of a sample: missing or non-numeric values count as 0.
export function figure(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export function performanceScore(point) {
  const latency = figure(point?.latency);
  const drop = figure(point?.dropRate);
  let score = 100;
  if (latency > 100) score -= 40;
  else if (latency > 50) score -= 20;
  if (drop > 5) score -= 40;
  else if (drop > 2) score -= 20;
  return Math.max(0, score);
}

export function routeSegmentColour(point, metric) {
  if (metric === 'dropRate') {
    const drop = figure(point?.dropRate);
    if (drop === 0) return green;
    if (drop <= 2) return yellow;
    if (drop <= 5) return orange;
    return red;
  }
  if (metric === 'latency') {
    const latency = figure(point?.latency);
    if (latency <= 30) return green;
    if (latency <= 50) return yellow;
    if (latency <= 100) return orange;
    return red;
  }
  const score = performanceScore(point);
  if (score >= 80) return green;
  if (score >= 60) return yellow;
  if (score >= 40) return orange;
  return red;
}

export function normaliseRouteMetric(metric) {
  return ROUTE_METRICS.includes(metric) ? metric : DEFAULT_ROUTE_METRIC;
}

// A sample's position as {lat, lon}, or null when it has none.
export function samplePosition(point) {
  const gps = point?.gps;
  if (!gps || typeof gps !== 'object') return null;
  const { lat, lon } = gps;
  if (typeof lat !== 'number' || typeof lon !== 'number' || !Number.isFinite(lat) || !Number.isFinite(lon)) return null;
  return { lat, lon };
}

// Live drawing and the report image take a coordinate of exactly 0 as missing (a receiver
// without a fix reports 0, 0).
export function livePosition(point) {
  const position = samplePosition(point);
  return position && position.lat !== 0 && position.lon !== 0 ? position : null;
}

// Splits samples into runs of positioned samples. A sample without a position ends the run
// under way with a gap; a sample more than ROUTE_GAP_MS after the run's last one ends it with a
// gap and starts the next. Answers [{points, gapAfter}], the last run without a gap.
export function splitRouteRuns(points) {
  const runs = [];
  let current = [];
  for (const point of Array.isArray(points) ? points : []) {
    if (!samplePosition(point)) {
      if (current.length) runs.push({ points: current, gapAfter: true });
      current = [];
      continue;
    }
    const previous = current[current.length - 1];
    if (previous && figure(point.timestamp) - figure(previous.timestamp) > ROUTE_GAP_MS) {
      runs.push({ points: current, gapAfter: true });
      current = [];
    }
    current.push(point);
  }
  if (current.length) runs.push({ points: current, gapAfter: false });
  return runs;
}

export function positionedPointCount(runs) {
  return runs.reduce((sum, run) => sum + run.points.length, 0);
}

// ---- texts ----

export const MISSING_VALUE = '—';

function fixed(value, digits) {
  return typeof value === 'number' && Number.isFinite(value) ? value.toFixed(digits) : null;
}

// hh:mm:ss of a timestamp in the given locale.
export function clockTime(timestamp, locale) {
  const ms = Number(timestamp);
  if (!Number.isFinite(ms)) return MISSING_VALUE;
  try {
    return new Date(ms).toLocaleTimeString(locale || undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  } catch {
    return new Date(ms).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  }
}

// The lines of a segment's tooltip; `t` translates the two labels.
export function segmentTooltipLines(point, { locale, t = (key) => key } = {}) {
  const download = fixed(point?.download, 1);
  const upload = fixed(point?.upload, 1);
  const latency = fixed(point?.latency, 0);
  const drop = fixed(point?.dropRate, 1);
  return [
    clockTime(point?.timestamp, locale),
    `↓ ${download === null ? MISSING_VALUE : `${download} Mbps`}`,
    `↑ ${upload === null ? MISSING_VALUE : `${upload} Mbps`}`,
    `${t('location.routeLatency')}: ${latency === null ? MISSING_VALUE : `${latency} ms`}`,
    `${t('location.routeDrop')}: ${drop === null ? MISSING_VALUE : `${drop}%`}`,
  ];
}

// The legend of a metric: [{colour, labelKey, descriptionKey}] from green to red.
export function legendRows(metric) {
  const m = normaliseRouteMetric(metric);
  return ['green', 'yellow', 'orange', 'red'].map((name) => ({
    colour: ROUTE_COLOURS[name],
    labelKey: `location.legend.${m}.${name}.label`,
    descriptionKey: `location.legend.${m}.${name}.description`,
  }));
}

// ---- the report image ----

export const IMAGE_GREY = '#94a3b8';

// Colour of a line of the report image, from the pair's second sample.
export function imageLineColour(point) {
  if (typeof point?.download !== 'number' || !Number.isFinite(point.download)) return IMAGE_GREY;
  const latency = figure(point.latency);
  if (latency < 30) return green;
  if (latency < 60) return yellow;
  if (latency < 150) return orange;
  return red;
}

// The samples the report image draws: those with a non-zero latitude and longitude.
export function imagePoints(points) {
  return (Array.isArray(points) ? points : []).filter((p) => livePosition(p));
}

// The plain projection of the fallback image: a function from latitude and longitude to canvas
// pixels, and the six grid values in each direction.
export function fallbackProjection(points, width, height) {
  const positions = points.map((p) => samplePosition(p) ?? p);
  const lats = positions.map((p) => p.lat);
  const lons = positions.map((p) => p.lon);
  const minLat = Math.min(...lats);
  const maxLat = Math.max(...lats);
  const minLon = Math.min(...lons);
  const maxLon = Math.max(...lons);
  const dLat = maxLat - minLat;
  const dLon = maxLon - minLon;
  const mLat = dLat === 0 ? 0.002 : 0.15 * dLat;
  const mLon = dLon === 0 ? 0.002 : 0.15 * dLon;
  const scale = Math.min((height - 60) / (dLat + 2 * mLat), (width - 60) / (dLon + 2 * mLon));
  const project = (lat, lon) => ({
    x: (width - dLon * scale) / 2 + (lon - minLon + mLon) * scale,
    y: height - (height - dLat * scale) / 2 - (lat - minLat + mLat) * scale,
  });
  const steps = [0, 1, 2, 3, 4, 5].map((i) => i / 5);
  return {
    project,
    scale,
    gridLats: steps.map((f) => minLat - mLat + f * (dLat + 2 * mLat)),
    gridLons: steps.map((f) => minLon - mLon + f * (dLon + 2 * mLon)),
  };
}
