// Session charts (streaming while recording, static for a stored session, brush to zoom) and the
// route tab's mini charts.
import { t } from '../core/i18n.js';
import { eventBus } from '../core/event-bus.js';
import { markerHex } from '../core/config.js';
import { markerLabel } from '../core/format.js';
import { SERIES, SERIES_KEYS, telemetryValue, formatSeriesValue, markerAnnotations, yMaxFor, streamTiming, pointCap } from './series.js';
import { createSeriesChart, safeUpdate, recolourChart, relabelChart, SHORT_FORMATS } from './factory.js';
import { buildChartCards, armBrush, clearBrush, registerStreamingCharts } from './live-charts.js';
import { wireHover } from './hover.js';
import { currentConfig, getTelemetryMs } from '../core/config.js';
import { EVENTS } from '../core/events.js';

const session = {
  container: null,
  charts: {},
  mode: 'none', // 'recording' | 'static' | 'empty' | 'none'
  markers: [],
  bounds: null,
  hover: null,
  brush: null,
  brushHandlers: null,
  data: null,
};

const mini = { charts: {} };

// Which streaming group is on screen (the session view shown with its tab). One nobody sees is
// paused: the streaming plugin's frame loop runs whether or not its canvas shows, and its samples
// are only kept until the group is seen again.
const seen = { session: false, mini: false };

const hooks = { openChartModal: null, positionHint: null };

export function setSessionChartHooks(partial) {
  Object.assign(hooks, partial);
}

export function getSessionCharts() {
  return { ...session.charts };
}

export function getSessionChartState() {
  return { mode: session.mode, markers: session.markers.slice(), bounds: session.bounds, data: session.data };
}

// Only the groups on screen follow the page being hidden and shown (and the poll interval): the
// others stay paused and take the timing when they show again.
registerStreamingCharts(() => [
  ...(seen.session ? Object.values(session.charts) : []),
  ...(seen.mini ? Object.values(mini.charts) : []),
]);

function pollTiming() {
  const ms = currentConfig ? getTelemetryMs() : 1000;
  return streamTiming(ms);
}

export function colourOfMarker(marker) {
  return markerHex(marker?.colorName) ?? '#9ca3af';
}

function annotationsFor(markers, withLabels, bounds) {
  return markerAnnotations(markers, withLabels, bounds, { colourOf: colourOfMarker, labelOf: markerLabel });
}

function containerOf(container) {
  return container ?? session.container ?? document.getElementById('session-charts-container');
}

function destroySessionCharts() {
  session.hover?.();
  session.hover = null;
  disableSessionBrush();
  for (const chart of Object.values(session.charts)) chart.destroy();
  session.charts = {};
}

function buildCards(container) {
  session.container = container;
  buildChartCards(container, 'session', (key) => hooks.openChartModal?.(key, 'session'));
}

export function initSessionCharts(container) {
  const host = containerOf(container);
  if (!host) return false;
  destroySessionCharts();
  buildCards(host);
  session.mode = 'recording';
  session.markers = [];
  session.bounds = null;
  session.data = null;
  const { refresh, delay } = pollTiming();
  for (const s of SERIES) {
    const footer = document.getElementById(`session-${s.id}-footer`);
    if (footer) {
      const now = Object.assign(document.createElement('span'), { className: 'chart-footer-now', textContent: t('chart.now') });
      now.dataset.i18n = 'chart.now';
      footer.replaceChildren(now);
    }
    session.charts[s.key] = createSeriesChart(document.getElementById(`session-${s.id}`), s.key, {
      mode: 'stream', durationMs: 300000, refreshMs: refresh, delayMs: delay, paused: !seen.session,
      ticks: { display: true, maxTicksLimit: 5, fontSize: 9, muted: true },
      formats: SHORT_FORMATS,
      tooltip: tooltipFor(s),
      annotations: annotationsFor(session.markers, false, null),
    });
  }
  return true;
}

function tooltipFor(series) {
  return {
    callbacks: {
      title: (items) => (items[0] ? clock(items[0].parsed.x) : ''),
      label: (item) => formatSeriesValue(series, item.parsed.y),
    },
  };
}

function clock(ms) {
  const d = new Date(ms);
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}

export function pushSessionChartSample(telemetry) {
  if (session.mode !== 'recording') return;
  const now = Date.now();
  // The five-minute window's worth: a recording of hours while the view is hidden (no frame
  // loop to drop what scrolled off) must not grow the charts without end.
  const cap = pointCap(5, pollTiming().delay);
  for (const key of SERIES_KEYS) {
    const chart = session.charts[key];
    if (!chart) continue;
    const data = chart.data.datasets[0].data;
    data.push({ x: now, y: telemetry ? telemetryValue(telemetry, key) : null });
    if (data.length > cap) data.splice(0, data.length - cap);
    if (seen.session) chart.update('quiet');
  }
}

export function addSessionChartMarker(marker) {
  session.markers.push(marker);
  const annotations = annotationsFor(session.markers, false, null);
  for (const chart of Object.values(session.charts)) {
    chart.options.plugins.annotation.annotations = annotations;
    safeUpdate(chart, 'quiet');
  }
}

function pointsFor(data, key) {
  return (data ?? []).map((row) => {
    const x = Number(row?.timestamp);
    const raw = key === 'droprate' ? row?.dropRate : row?.[key];
    const y = raw === null || raw === undefined || !Number.isFinite(Number(raw)) ? null : Number(raw);
    return { x, y };
  }).filter((p) => Number.isFinite(p.x));
}

function staticOptions(s, points, markers, timeBounds) {
  return {
    mode: 'time', data: points,
    min: timeBounds?.start ?? timeBounds?.min, max: timeBounds?.end ?? timeBounds?.max,
    ticks: { display: true, maxTicksLimit: 5, fontSize: 9, muted: true },
    formats: SHORT_FORMATS,
    yMax: yMaxFor(points, s.suggestedMax),
    annotations: annotationsFor(markers, false, null),
  };
}

// A stored session: five time-scale charts with its points and markers.
export function loadSessionCharts({ data, markers = [], timeBounds = null } = {}, container) {
  if (!Array.isArray(data) || data.length === 0) {
    console.warn('[Charts] No session data to chart');
    return false;
  }
  const host = containerOf(container);
  if (!host) return false;
  destroySessionCharts();
  buildCards(host);
  session.mode = 'static';
  session.markers = markers.slice();
  session.bounds = timeBounds;
  session.data = data;
  for (const s of SERIES) {
    const footer = document.getElementById(`session-${s.id}-footer`);
    footer?.replaceChildren();
    session.charts[s.key] = createSeriesChart(document.getElementById(`session-${s.id}`), s.key,
      staticOptions(s, pointsFor(data, s.key), markers, timeBounds));
  }
  session.hover = wireHover(() => Object.values(session.charts), { fromNewest: false, reachMs: 60000 });
  return true;
}

export function updateSessionCharts({ data, markers = [], timeBounds = null } = {}) {
  if (!Object.keys(session.charts).length || !Array.isArray(data) || data.length === 0) return false;
  session.markers = markers.slice();
  session.bounds = timeBounds;
  session.data = data;
  for (const s of SERIES) {
    const chart = session.charts[s.key];
    if (!chart) continue;
    const points = pointsFor(data, s.key);
    chart.data.datasets[0].data = points;
    if (chart.options.scales.x.type === 'time') {
      chart.options.scales.x.min = timeBounds?.start ?? timeBounds?.min;
      chart.options.scales.x.max = timeBounds?.end ?? timeBounds?.max;
      chart.options.scales.y.max = yMaxFor(points, s.suggestedMax);
    }
    chart.options.plugins.annotation.annotations = annotationsFor(markers, false, null);
    safeUpdate(chart);
  }
  return true;
}

export function showSessionChartsEmpty(container) {
  const host = containerOf(container);
  if (!host) return;
  destroySessionCharts();
  session.mode = 'empty';
  session.container = host;
  const box = document.createElement('div');
  box.className = 'session-charts-empty';
  const line = document.createElement('p');
  const start = document.createElement('span');
  start.setAttribute('data-i18n', 'chart.startRecording');
  start.textContent = t('chart.startRecording');
  const link = document.createElement('button');
  link.type = 'button';
  link.className = 'link-button';
  link.setAttribute('data-i18n', 'chart.orLoadSession');
  link.textContent = t('chart.orLoadSession');
  link.addEventListener('click', () => eventBus.emit(EVENTS.SESSION_OPEN_SAVED));
  const tail = document.createElement('span');
  tail.setAttribute('data-i18n', 'chart.toSeeData');
  tail.textContent = t('chart.toSeeData');
  line.append(start, ' ', link, ' ', tail);
  box.appendChild(line);
  const hint = hooks.positionHint?.();
  if (hint?.message) {
    const p = document.createElement('p');
    p.className = 'session-charts-hint';
    p.textContent = hint.message;
    if (hint.linkText && hint.onClick) {
      const a = document.createElement('button');
      a.type = 'button';
      a.className = 'link-button';
      a.textContent = hint.linkText;
      a.addEventListener('click', hint.onClick);
      p.append(' ', a);
    }
    box.appendChild(p);
  }
  host.replaceChildren(box);
}

export function enableSessionBrush(onZoom, onReset) {
  disableSessionBrush();
  session.brushHandlers = { onZoom, onReset };
  session.brush = armBrush(() => Object.values(session.charts), (from, to) => onZoom?.(from, to));
}

export function disableSessionBrush() {
  session.brush?.();
  session.brush = null;
}

export function resetSessionBrush() {
  clearBrush(Object.values(session.charts));
  session.brushHandlers?.onReset?.();
}

// ---- mini charts ----

const MINI_MAX = { download: 300, upload: 40, latency: 100, droprate: 5, power: 150 };

export function initMiniCharts() {
  if (Object.keys(mini.charts).length) return true;
  const { refresh, delay } = pollTiming();
  for (const s of SERIES) {
    const canvas = document.getElementById(`mini-${s.id}`);
    if (!canvas) continue;
    mini.charts[s.key] = createSeriesChart(canvas, s.key, {
      mode: 'stream', durationMs: 120000, refreshMs: refresh, delayMs: delay, hideAxes: true, paused: !seen.mini,
      lineWidth: 1.5, tension: 0.3, fillAlpha: 0.18, suggestedMax: MINI_MAX[s.key],
    });
  }
  return Object.keys(mini.charts).length > 0;
}

export function pushMiniChartSample(telemetry) {
  const now = Date.now();
  for (const s of SERIES) {
    const chart = mini.charts[s.key];
    const value = telemetry ? telemetryValue(telemetry, s.key) : null;
    if (chart) {
      chart.data.datasets[0].data.push({ x: now, y: value });
      const data = chart.data.datasets[0].data;
      const cap = pointCap(2, pollTiming().delay);
      if (data.length > cap) data.splice(0, data.length - cap);
      if (seen.mini) chart.update('quiet');
    }
    if (value !== null) {
      const label = document.getElementById(`mini-${s.id}-value`);
      if (label) label.textContent = formatSeriesValue(s, value);
    }
  }
}

// The session view tells which group is on screen: `session` (the charts tab) and `mini` (the
// route tab's strip). A group coming into sight resumes at the present with the samples it missed.
export function setSessionChartsSeen({ session: sessionSeen = seen.session, mini: miniSeen = seen.mini } = {}) {
  const pageHidden = typeof document !== 'undefined' && document.visibilityState === 'hidden';
  const groups = [
    [session.charts, Boolean(sessionSeen), seen.session],
    [mini.charts, Boolean(miniSeen), seen.mini],
  ];
  seen.session = Boolean(sessionSeen);
  seen.mini = Boolean(miniSeen);
  const { refresh, delay } = pollTiming();
  for (const [charts, now, before] of groups) {
    if (now === before) continue;
    for (const chart of Object.values(charts)) {
      const rt = chart.options.scales.x.realtime;
      if (!rt) continue;
      rt.pause = !now || pageHidden;
      if (now) Object.assign(rt, { refresh, delay });
      safeUpdate(chart, 'quiet');
    }
  }
}

export function clearMiniCharts() {
  for (const chart of Object.values(mini.charts)) {
    chart.data.datasets[0].data = [];
    safeUpdate(chart, 'quiet');
  }
}

export function getMiniCharts() {
  return { ...mini.charts };
}

export function recolourSessionCharts() {
  Object.values(session.charts).forEach(recolourChart);
  Object.values(mini.charts).forEach(recolourChart);
}

export function relabelSessionCharts() {
  Object.values(session.charts).forEach(relabelChart);
  Object.values(mini.charts).forEach(relabelChart);
}
