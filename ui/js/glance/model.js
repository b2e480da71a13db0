// The glance card's logic without the page: texts, the pill's state, the figures, the age and
// the five-minute charts as SVG markup. Nothing here touches the DOM, so node can test it.

export const RING_SIZE = 300;
export const WINDOW_MS = 300_000;
export const VIEW_WIDTH = 292;

// Built-in English, replaced key by key by the texts the main window hands over.
export const ENGLISH = Object.freeze({
  online: 'Online',
  offline: 'Offline',
  obstructed: 'Obstructed',
  rebooting: 'Rebooting',
  disabled: 'Disabled',
  terminal: 'Starlink dish',
  justNow: 'just now',
  secondsAgo: '{{n}}s ago',
  fiveMinutes: '5 min',
  latency: 'Latency',
  obstruction: 'Obstruction',
  power: 'Power',
  dropRate: 'Drop rate',
  publicIp: 'Public IP',
  session: 'Session',
  clickToCopy: 'Click to copy',
  copied: 'Copied',
  waiting: 'Waiting for the dish',
  open: 'Open Quilm Telemetry',
  quit: 'Quit',
});

export const DASH = '--';

export function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

export function text(strings, key) {
  const given = strings && Object.hasOwn(strings, key) ? strings[key] : undefined;
  if (typeof given === 'string' && given !== '') return given;
  return Object.hasOwn(ENGLISH, key) ? ENGLISH[key] : key;
}

// The pill's state, first match wins.
export function cardState({ collecting, online, dishState }) {
  if (!collecting) return 'waiting';
  if (!online) return 'offline';
  switch (dishState) {
    case 'OBSTRUCTED': return 'obstructed';
    case 'REBOOTING': return 'rebooting';
    case 'DISABLED': return 'disabled';
    default: return 'online';
  }
}

// Cards drawn muted: the dish is not answering or nothing is being collected.
export function isMutedState(state) {
  return state === 'offline' || state === 'waiting';
}

// Appends in place; the oldest point goes once the ring is over its size.
export function pushPoint(ring, point, size = RING_SIZE) {
  ring.push(point);
  while (ring.length > size) ring.shift();
  return ring;
}

export function lastOnlinePoint(points) {
  for (let i = points.length - 1; i >= 0; i -= 1) {
    if (points[i] && points[i].online === true) return points[i];
  }
  return null;
}

export function fixed(value, decimals) {
  if (!isFiniteNumber(value)) return DASH;
  const out = value.toFixed(decimals);
  return /^-0(\.0*)?$/.test(out) ? out.slice(1) : out;
}

export function latencyQuality(latency, online, good = 60, poor = 150) {
  if (!online || !isFiniteNumber(latency) || !(latency > 0)) return 'none';
  if (latency <= good) return 'good';
  if (latency < poor) return 'warn';
  return 'poor';
}

// The figures of the card from the newest online point.
export function figures(points, online, { latencyGood = 60, latencyPoor = 150 } = {}) {
  const last = lastOnlinePoint(points);
  const live = online && last !== null;
  const value = (key) => (live ? last[key] : undefined);
  const latency = value('latency');
  let obstruction = DASH;
  if (last !== null) {
    const o = last.obstruction;
    obstruction = o === null || o === undefined ? '0.0%' : isFiniteNumber(o) ? `${fixed(o, 1)}%` : DASH;
  }
  const power = fixed(value('power'), 0);
  return {
    download: fixed(value('download'), 1),
    upload: fixed(value('upload'), 1),
    latency: isFiniteNumber(latency) && latency > 0 ? fixed(latency, 0) : DASH,
    latencyDot: latencyQuality(latency, live, latencyGood, latencyPoor),
    dropRate: fixed(value('dropRate'), 2),
    power: power === DASH ? DASH : `${power} W`,
    obstruction,
  };
}

// "just now", "{{n}}s ago", or empty without points.
export function ageText(points, now, strings) {
  if (!points.length) return '';
  const newest = points[points.length - 1];
  if (!newest || !isFiniteNumber(newest.t)) return '';
  const seconds = Math.max(0, Math.round((now - newest.t) / 1000));
  if (seconds < 2) return text(strings, 'justNow');
  return text(strings, 'secondsAgo').replaceAll('{{n}}', String(seconds));
}

// ---- charts ----

export const CHARTS = Object.freeze([
  { id: 'chart-download', series: 'download', height: 54, colour: '--chart-download', lineOnly: false,
    peak: (v) => `${fixed(v, v >= 10 ? 0 : 1)} Mbps` },
  { id: 'chart-upload', series: 'upload', height: 34, colour: '--chart-upload', lineOnly: false,
    peak: (v) => `${fixed(v, v >= 10 ? 0 : 1)} Mbps` },
  { id: 'chart-latency', series: 'latency', height: 34, colour: '--chart-latency', lineOnly: true,
    ceiling: (c) => c.latencyPoor,
    marks: (c) => [{ value: c.latencyGood, colour: '--warning' }, { value: c.latencyPoor, colour: '--error' }],
    peak: (v) => `${fixed(v, 0)} ms` },
  { id: 'chart-droprate', series: 'dropRate', height: 34, colour: '--chart-droprate', lineOnly: false,
    ceiling: () => 2, peak: (v) => `${fixed(v, 2)}%` },
]);

// One decimal, without a negative zero.
export function coord(value) {
  const out = (Math.round(value * 10) / 10).toFixed(1);
  return out === '-0.0' ? '0.0' : out;
}

export function scaleTop(max, ceiling) {
  if (isFiniteNumber(ceiling)) return Math.max(ceiling, max * 1.05);
  return max === 0 ? 1 : max * 1.1;
}

export function yFor(value, top, height) {
  return height - (value / top) * (height - 4) - 2;
}

export function xFor(t, now, width = VIEW_WIDTH) {
  return ((t - (now - WINDOW_MS)) / WINDOW_MS) * width;
}

// The chart's geometry: scale, guide lines, the unbroken runs (each a list of [x, y]), the
// newest point's dot and the peak. `context` carries online and the latency bounds.
export function chartModel(points, now, chart, context) {
  const { series, height } = chart;
  const width = VIEW_WIDTH;
  const start = now - WINDOW_MS;
  const inWindow = points.filter((p) => p && isFiniteNumber(p.t) && p.t >= start);
  const has = (p) => p.online === true && isFiniteNumber(p[series]);
  let max = 0;
  let seen = false;
  for (const p of inWindow) {
    if (!has(p)) continue;
    max = seen ? Math.max(max, p[series]) : p[series];
    seen = true;
  }
  const ceiling = chart.ceiling ? chart.ceiling(context) : undefined;
  const top = scaleTop(max, ceiling);
  const guides = chart.marks
    ? chart.marks(context).filter((m) => isFiniteNumber(m.value) && m.value < top)
      .map((m) => ({ y: yFor(m.value, top, height), colour: m.colour, dashed: true }))
    : [{ y: height / 3, colour: '--chart-grid', dashed: false }, { y: (height * 2) / 3, colour: '--chart-grid', dashed: false }];
  const runs = [];
  let run = null;
  for (const p of inWindow) {
    if (!has(p)) {
      run = null;
      continue;
    }
    if (!run) {
      run = [];
      runs.push(run);
    }
    run.push([xFor(p.t, now, width), yFor(p[series], top, height)]);
  }
  const newest = inWindow[inWindow.length - 1];
  const dot = newest && context.online && has(newest)
    ? [xFor(newest.t, now, width), yFor(newest[series], top, height)]
    : null;
  return { width, height, max, top, guides, runs, dot, peak: max > 0 ? chart.peak(max) : null };
}

function linePath(run) {
  const [first, ...rest] = run;
  let d = `M${coord(first[0])} ${coord(first[1])}`;
  // A lone point still shows: a zero-length segment with round caps.
  for (const [x, y] of rest.length ? rest : [first]) d += `L${coord(x)} ${coord(y)}`;
  return d;
}

function areaPath(run, height) {
  const first = run[0];
  const last = run[run.length - 1];
  let d = `M${coord(first[0])} ${coord(height)}`;
  for (const [x, y] of run) d += `L${coord(x)} ${coord(y)}`;
  return `${d}L${coord(last[0])} ${coord(height)}Z`;
}

// The chart's inner markup. Only numbers and the fixed peak texts go in: no outside text.
export function chartMarkup(model, chart) {
  const colour = `var(${chart.colour})`;
  let out = '';
  for (const g of model.guides) {
    const y = coord(g.y);
    out += g.dashed
      ? `<line x1="0" x2="${model.width}" y1="${y}" y2="${y}" stroke="var(${g.colour})" stroke-width="1" stroke-dasharray="3 3" opacity="0.5"/>`
      : `<line x1="0" x2="${model.width}" y1="${y}" y2="${y}" stroke="var(${g.colour})" stroke-width="1"/>`;
  }
  if (!chart.lineOnly) {
    for (const run of model.runs) {
      if (run.length > 1) out += `<path class="area" d="${areaPath(run, model.height)}" fill="${colour}" opacity="0.12"/>`;
    }
  }
  for (const run of model.runs) {
    out += `<path class="line" d="${linePath(run)}" fill="none" stroke="${colour}" stroke-width="1.5" stroke-linejoin="round" stroke-linecap="round"/>`;
  }
  if (model.dot) {
    out += `<circle class="dot" cx="${coord(model.dot[0])}" cy="${coord(model.dot[1])}" r="2.2" fill="${colour}"/>`;
  }
  if (model.peak !== null) {
    out += `<text class="peak" x="${model.width - 2}" y="9" text-anchor="end">${model.peak}</text>`;
  }
  return out;
}

// A snapshot as the backend answers it: an object, or the same as JSON text.
export function readSnapshot(answer) {
  const value = typeof answer === 'string' ? JSON.parse(answer) : answer;
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error('The glance snapshot is not an object');
  return value;
}
