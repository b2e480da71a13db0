// The five live charts: streaming (2, 5, 15 min) fed sample by sample with a ring per series,
// bucketed snapshots (1, 6, 24 h) refreshed on a timer, and the 60-day archive with drag-zoom
// and a dish selector. Also the streaming backfill from the store and the dish's history ring.
import { t } from '../core/i18n.js';
import * as bridge from '../core/bridge.js';
import { currentConfig, getTelemetryMs } from '../core/config.js';
import {
  SERIES, SERIES_KEYS, FOOTERS, offsetText, SNAPSHOT, RING_SIZE, ARCHIVE_SPAN_MS, BACKFILL_SPAN_MS, STREAM_GAP_MS,
  modeForRange, streamTiming, pointCap, chartBucketMs, insertGapBreaks, historyToPoints, storeRowsToPoints,
  mergeStoreAndDish, bucketedToSeries, overviewRefinement, telemetryValue, formatSeriesValue, brushRange,
} from './series.js';
import { createSeriesChart, safeUpdate, recolourChart, relabelChart, ARCHIVE_FORMATS } from './factory.js';
import { isStreaming, stopDataTimer, streamingAxisTop, describeCanvas } from './plugins.js';
import { wireHover } from './hover.js';
import { createStreamClock } from './stream-clock.js';

const state = {
  range: 15,
  mode: 'stream',
  charts: {}, // key -> Chart
  rings: Object.fromEntries(SERIES_KEYS.map((k) => [k, []])),
  backfilled: false,
  snapshotTimer: null,
  // Live charts draw only while their view is shown and the page can be seen; in between the
  // rings keep every sample and the charts take them up again when shown.
  viewShown: true,
  pageHidden: false,
  container: null,
  hover: null,
  archive: { deviceId: null, overview: null, zoomArmed: null, from: 0, to: 0 },
  deviceId: null,
};

const hooks = { openChartModal: null };

// The five streaming charts scroll on one shared clock, never on the streaming plugin's own
// frame loops (their scales stay paused as far as the plugin knows). They are drawn when a
// sample arrives, once each, one per frame after the frame with the sample's other changes; the
// clock wakes by itself only when a sample is late, so the charts keep moving through a gap.
// A chart on the clock is one that can be seen.
// A chart with points it has not laid out yet (`$stale`: another range, a backfill, shown
// again) or whose y axis needs another top gets a full update. Otherwise the step is cheap:
// the x scale moves by the whole device pixels the time has moved, the points are placed
// again on it (the samples appended since the last step included), and the picture is moved
// by those pixels with only the strips that changed drawn again (see scrollPicture).
export function advanceLiveChart(chart, at) {
  const realtime = chart.scales?.x?.$realtime;
  if (!realtime) return;
  const appended = chart.$appended ?? 0;
  const dropped = chart.$dropped ?? 0;
  chart.$appended = 0;
  chart.$dropped = 0;
  if (chart.$stale || !Number.isFinite(realtime.head) || !chart.chartArea || chart._resizeBeforeDraw) {
    fullUpdate(chart, at);
    return;
  }
  const scale = chart.scales.x;
  const { duration = 60000, delay = 0 } = chart.options.scales.x.realtime ?? {};
  const ratio = chart.currentDevicePixelRatio || 1;
  const pixels = Math.max(0, Math.floor((scale.width * ratio * (at - realtime.head)) / duration));
  if (pixels < 1 && !appended && !dropped) return;
  const offset = pixels / ratio;
  const head = realtime.head + (offset * duration) / scale.width;
  if (streamingAxisTop(chart, head - delay) !== chart.options.scales.y.max) {
    fullUpdate(chart, at);
    return;
  }
  realtime.head = head;
  scale.max = head - delay;
  scale.min = scale.max - duration;
  const strips = { left: chart.chartArea.left, right: chart.chartArea.right };
  for (let i = 0; i < chart.data.datasets.length; i += 1) {
    const meta = chart.getDatasetMeta(i);
    const points = meta.data ?? [];
    meta.controller.updateElements(points, 0, points.length, 'none');
    meta.controller._drawStart = 0;
    meta.controller._drawCount = points.length;
    // The curve's control points are worked out again at the draw.
    if (meta.dataset) meta.dataset.points = points;
    // A point's place in the curve reaches three segments back (the monotone tangents and
    // their adjustment), at either end.
    if (dropped) strips.left = Math.max(strips.left, points[Math.min(3, points.length - 1)]?.x ?? strips.left);
    if (appended) strips.right = Math.min(strips.right, points[Math.max(0, points.length - appended - 3)]?.x ?? strips.right);
    // Chart.js pulls the control points of a point inside the plot area (with half a pixel to
    // spare) into it, so the curve beside a point that crosses an edge changes shape: the
    // strips reach as far from the outermost points inside.
    const inside = (p) => p.x > chart.chartArea.left - 0.5 && p.x < chart.chartArea.right + 0.5;
    const first = points.findIndex(inside);
    const last = points.findLastIndex(inside);
    if (first >= 0) strips.left = Math.max(strips.left, points[Math.min(first + 3, points.length - 1)].x);
    if (last >= 0) strips.right = Math.min(strips.right, points[Math.max(0, last - 3)].x);
  }
  // Chart.js keeps a list of data changes for its next update; these are laid out already.
  if (Array.isArray(chart._dataChanges)) chart._dataChanges.length = 0;
  if (appended || dropped) describeCanvas(chart);
  if (!scrollPicture(chart, pixels, strips)) chart.render();
}

function fullUpdate(chart, at) {
  chart.$stale = false;
  chart.scales.x.$realtime.head = at;
  safeUpdate(chart, 'quiet');
}

// The picture is moved left by `pixels` device pixels and only what is not a shifted copy is
// drawn again, clipped to whole pixels: the left edge up to `strips.left` and from
// `strips.right` to the right edge (CSS pixels, widened by how far the line's stroke spills
// past the plot area). Not with a crosshair or brush on it (drawn at a fixed place).
function scrollPicture(chart, pixels, strips) {
  const { canvas, ctx, chartArea: area } = chart;
  if (!canvas || !ctx || !area || chart.$crosshair || chart.$brush) return false;
  let spillLeft = 0;
  let spillRight = 0;
  for (let i = 0; i < chart.data.datasets.length; i += 1) {
    const clip = chart.getDatasetMeta(i)._clip;
    if (!clip || clip.disabled) continue;
    if (clip.left === false || clip.right === false) return false;
    spillLeft = Math.max(spillLeft, clip.left);
    spillRight = Math.max(spillRight, clip.right);
  }
  const ratio = chart.currentDevicePixelRatio || 1;
  const { width, height } = canvas;
  const from = Math.max(0, Math.floor((area.left - spillLeft) * ratio) - 1);
  const kept = width - from - pixels;
  if (kept <= 0) return false;
  const leftEnd = Math.min(width, Math.ceil((Math.max(area.left, strips.left) + spillLeft) * ratio) + 1);
  const rightEdge = Math.floor((area.right + spillRight) * ratio) - pixels - 1;
  const rightStart = Math.max(from, Math.min(rightEdge, Math.floor((strips.right - spillRight) * ratio) - 1));
  const transform = ctx.getTransform();
  if (pixels > 0) {
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(from, 0, kept, height);
    ctx.clip();
    ctx.globalCompositeOperation = 'copy';
    ctx.drawImage(canvas, from + pixels, 0, kept, height, from, 0, kept, height);
    ctx.restore();
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  ctx.rect(from, 0, leftEnd - from, height);
  ctx.rect(rightStart, 0, width - rightStart, height);
  ctx.clip();
  ctx.setTransform(transform);
  chart.draw();
  ctx.restore();
  return true;
}

// Drawn at once, laid out afresh (new data, another range).
function drawNow(chart) {
  chart.$stale = true;
  advanceLiveChart(chart, Date.now());
}

// Once a sample period: the samples' own draws come first, and the clock's wake only follows
// when a sample is late.
const clock = createStreamClock({
  draw: advanceLiveChart,
  rate: () => 1000 / pollMs(),
  period: () => pollMs(),
  frame: typeof requestAnimationFrame === 'function' ? (fn) => requestAnimationFrame(fn) : null,
});

// How many live charts are on the clock and whether it is waiting to wake.
export function liveStreamClock() {
  return { charts: clock.size, ticking: clock.ticking };
}

export function setLiveChartHooks(partial) {
  Object.assign(hooks, partial);
}

export function getLiveTimeRange() {
  return state.range;
}

export function getLiveChartMode() {
  return state.mode;
}

export function getLiveCharts() {
  return { ...state.charts };
}

export function getLiveRing(key) {
  return state.rings[key]?.slice() ?? [];
}

export function isLiveBackfilled() {
  return state.backfilled;
}

export function isLiveStreaming() {
  return state.mode === 'stream';
}

// The dish whose data the charts show (the feed sets it as soon as it knows).
export function setChartDeviceId(id) {
  state.deviceId = id || null;
}

function pollMs() {
  const ms = currentConfig ? getTelemetryMs() : 1000;
  return Number.isFinite(ms) && ms > 0 ? ms : 1000;
}

// ---- cards ----

function el(tag, props = {}, children = []) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'class') node.className = v;
    else if (k === 'text') node.textContent = v;
    else node.setAttribute(k, v);
  }
  for (const c of children) node.appendChild(c);
  return node;
}

// One card per series: heading, value label, expand button, canvas and footer.
export function buildChartCards(container, prefix, onExpand) {
  container.replaceChildren();
  for (const s of SERIES) {
    const value = el('span', { class: 'chart-card-value', id: `${prefix}-${s.id}-value`, text: '0' });
    const expand = el('button', {
      class: 'chart-expand-btn', type: 'button', title: t('chart.expand'), 'aria-label': t('chart.expand'),
      'data-i18n-title': 'chart.expand', 'data-i18n-aria-label': 'chart.expand', 'data-series': s.key, text: '⤢',
    });
    expand.addEventListener('click', () => onExpand?.(s.key));
    const header = el('div', { class: 'chart-card-header' }, [
      el('span', { class: 'chart-card-title', 'data-i18n': s.labelKey, text: t(s.labelKey) }), value, expand,
    ]);
    const body = el('div', { class: 'chart-card-body' }, [el('canvas', { id: `${prefix}-${s.id}` })]);
    const footer = el('div', { class: 'chart-card-footer', id: `${prefix}-${s.id}-footer` });
    container.appendChild(el('div', { class: 'chart-card', id: `${prefix}-${s.id}-container`, 'data-series': s.key }, [header, body, footer]));
  }
}

function setFooters(range) {
  const marks = FOOTERS[range] ?? null;
  const units = { h: t('utils.time.h'), m: t('utils.time.m'), s: t('utils.time.s') };
  for (const s of SERIES) {
    const footer = document.getElementById(`live-${s.id}-footer`);
    if (!footer) continue;
    footer.hidden = !marks;
    // The right end is a word; the others are offsets in the language's units.
    footer.replaceChildren(...(marks ?? []).map((seconds) => el('span', seconds === 0
      ? { text: t('chart.now'), 'data-i18n': 'chart.now' }
      : { text: offsetText(seconds, units) })));
  }
}

// ---- chart building ----

function destroyCharts() {
  clock.clear();
  state.hover?.();
  state.hover = null;
  for (const chart of Object.values(state.charts)) chart.destroy();
  state.charts = {};
}

function buildCharts(mode) {
  destroyCharts();
  const { refresh, delay } = streamTiming(pollMs());
  for (const s of SERIES) {
    const canvas = document.getElementById(`live-${s.id}`);
    if (!canvas) continue;
    const opts = mode === 'stream'
      ? {
        mode: 'stream', durationMs: state.range * 60000, refreshMs: refresh, delayMs: delay, paused: true,
        data: state.rings[s.key].slice(-pointCap(state.range, delay)),
      }
      : {
        mode: 'time', band: true,
        ticks: mode === 'archive' ? { display: true, maxTicksLimit: 7, fontSize: 10, muted: true } : { display: false },
        formats: ARCHIVE_FORMATS,
      };
    const chart = createSeriesChart(canvas, s.key, opts);
    // Fed sample by sample and moved by the shared clock: no data timer, no frame loop.
    if (chart && mode === 'stream') {
      chart.$pushFed = true;
      stopDataTimer(chart);
      if (liveRunning()) clock.add(chart);
      else drawNow(chart);
    }
    state.charts[s.key] = chart;
  }
  state.hover = wireHover(() => Object.values(state.charts), { fromNewest: true, reachMs: 2000 });
}

export function initLiveCharts(container = document.getElementById('charts-container')) {
  if (!container) return false;
  if (state.container === container && Object.keys(state.charts).length) return true;
  state.container = container;
  buildChartCards(container, 'live', (key) => hooks.openChartModal?.(key, 'live'));
  setFooters(state.range);
  buildCharts(state.mode);
  return true;
}

// ---- streaming ----

export function pushLiveChartSample(telemetry) {
  if (state.mode !== 'stream') return;
  const now = Date.now();
  const { delay } = streamTiming(pollMs());
  const cap = pointCap(state.range, delay);
  for (const key of SERIES_KEYS) {
    const point = { x: now, y: telemetry ? telemetryValue(telemetry, key) : null };
    const ring = state.rings[key];
    ring.push(point);
    if (ring.length > RING_SIZE) ring.splice(0, ring.length - RING_SIZE);
    const chart = state.charts[key];
    if (!chart || !liveRunning()) continue;
    // The chart lays the pushed point out at its next step (Chart.js follows the array).
    const data = chart.data.datasets[0].data;
    data.push(point);
    chart.$appended = (chart.$appended ?? 0) + 1;
    if (data.length > cap) {
      chart.$dropped = (chart.$dropped ?? 0) + data.length - cap;
      data.splice(0, data.length - cap);
    }
  }
  // A step starts now (each chart in a frame of its own); the clock's next wakes keep step from here.
  if (liveRunning()) clock.sync();
}

export function updateChartValueLabels(telemetry) {
  if (typeof document === 'undefined' || !telemetry) return;
  for (const s of SERIES) {
    const text = formatSeriesValue(s, telemetryValue(telemetry, s.key));
    for (const prefix of ['live', 'session']) {
      const node = document.getElementById(`${prefix}-${s.id}-value`);
      if (node && node.textContent !== text) node.textContent = text;
    }
  }
}

export function resetLiveCharts() {
  state.backfilled = false;
  stopSnapshotTimer();
  for (const key of SERIES_KEYS) state.rings[key] = [];
  for (const chart of Object.values(state.charts)) {
    chart.data.datasets.forEach((ds) => (ds.data = []));
    safeUpdate(chart);
  }
}

// Backfill of the streaming charts: the store's last 15 minutes merged with the dish's ring.
export async function backfillLiveCharts(deviceId, deps = {}) {
  const invokeStore = deps.queryChartBackfill ?? bridge.queryChartBackfill;
  const dishRequest = deps.dishRequest ?? bridge.dishRequest;
  if (state.mode !== 'stream') return { success: false, power: 0 };
  const now = Date.now();
  let store = null;
  if (deviceId) {
    try {
      store = storeRowsToPoints(await invokeStore(deviceId, now - BACKFILL_SPAN_MS, now));
    } catch (error) {
      console.warn('[Charts] Store backfill failed:', bridge.errorText(error));
    }
  }
  let dish = null;
  try {
    dish = historyToPoints(await dishRequest('get_history'), Date.now());
  } catch (error) {
    console.warn('[Charts] Dish history backfill failed:', bridge.errorText(error));
  }
  if (!store?.download?.length && !dish?.points?.download?.length) return { success: false, power: 0 };
  if (state.mode !== 'stream') return { success: false, power: 0 };

  const { delay } = streamTiming(pollMs());
  const cap = pointCap(state.range, delay);
  for (const key of SERIES_KEYS) {
    const merged = mergeStoreAndDish(store?.[key] ?? [], dish?.points?.[key] ?? []);
    // Samples that arrived after everything the answers hold stay (the store writes in batches).
    const newest = merged.at(-1)?.x ?? -Infinity;
    merged.push(...state.rings[key].filter((p) => p.x > newest && p.y !== null));
    const ring = insertGapBreaks(merged, STREAM_GAP_MS).slice(-RING_SIZE);
    state.rings[key] = ring;
    const chart = state.charts[key];
    if (!chart || !liveRunning()) continue;
    chart.data.datasets[0].data = ring.slice(-cap);
    for (const ds of chart.data.datasets.slice(1)) ds.data = [];
    drawNow(chart);
  }
  state.backfilled = true;
  return { success: true, power: dish?.power ?? 0, eventLog: dish?.eventLog ?? null, outages: dish?.outages ?? [] };
}

// ---- range switching ----

function stopSnapshotTimer() {
  if (state.snapshotTimer) clearInterval(state.snapshotTimer);
  state.snapshotTimer = null;
}

function startSnapshotTimer() {
  stopSnapshotTimer();
  if (state.mode !== 'snapshot' || !liveRunning()) return;
  refreshSnapshotCharts();
  state.snapshotTimer = setInterval(refreshSnapshotCharts, SNAPSHOT[state.range].refreshMs);
}

export function setLiveTimeRange(range) {
  const mode = modeForRange(range);
  if (!mode || range === state.range) return false;
  const previousMode = state.mode;
  if (previousMode === 'archive') leaveArchive();
  stopSnapshotTimer();
  state.range = range;
  state.mode = mode;
  if (mode === 'archive') {
    if (previousMode !== 'archive') buildCharts('archive');
    setFooters(null);
    enterArchive(state.deviceId);
    return true;
  }
  if (mode !== previousMode) {
    buildCharts(mode);
  } else if (mode === 'stream') {
    const { delay } = streamTiming(pollMs());
    const cap = pointCap(range, delay);
    for (const key of SERIES_KEYS) {
      const chart = state.charts[key];
      if (!chart) continue;
      chart.options.scales.x.realtime.duration = range * 60000;
      chart.data.datasets[0].data = state.rings[key].slice(-cap);
      drawNow(chart);
    }
    clock.retime();  // another window, another scroll pace
  }
  setFooters(range);
  if (mode === 'snapshot') {
    startSnapshotTimer();
  } else if (previousMode !== 'stream' && state.deviceId) {
    backfillLiveCharts(state.deviceId).catch(() => {});
  }
  return true;
}

function pageVisible() {
  return typeof document === 'undefined' || document.visibilityState !== 'hidden';
}

export async function refreshSnapshotCharts(deps = {}) {
  if (state.mode !== 'snapshot' || !pageVisible() || !state.deviceId) return false;
  const query = deps.queryChartBackfillBucketed ?? bridge.queryChartBackfillBucketed;
  const range = state.range;
  const { bucketMs } = SNAPSHOT[range];
  const now = Date.now();
  const from = now - range * 60000;
  let rows;
  try {
    rows = await query(state.deviceId, from, now, bucketMs);
  } catch (error) {
    console.warn('[Charts] Snapshot refresh failed:', bridge.errorText(error));
    return false;
  }
  if (state.mode !== 'snapshot' || state.range !== range) return false;
  drawBucketed(bucketedToSeries(rows, 2 * bucketMs), { min: from, max: now });
  return true;
}

function drawBucketed(split, limits) {
  for (const key of SERIES_KEYS) {
    const chart = state.charts[key];
    if (!chart) continue;
    chart.data.datasets[0].data = split.series[key];
    if (key === 'latency' && chart.data.datasets.length >= 3) {
      chart.data.datasets[1].data = split.latencyMax;
      chart.data.datasets[2].data = split.latencyMin;
    }
    if (limits) {
      chart.options.scales.x.min = limits.min;
      chart.options.scales.x.max = limits.max;
    }
    safeUpdate(chart);
  }
}

// ---- visibility and poll interval ----

function liveRunning() {
  return state.viewShown && !state.pageHidden;
}

// Pausing stops the chart's frame loop and (see the pausedTimers plugin) its data timer;
// resuming starts both again. For the charts of other groups; the live ones go on and off the clock.
function setStreamingPaused(chart, paused) {
  const rt = chart.options.scales.x.realtime;
  rt.pause = paused;
  safeUpdate(chart, 'quiet');
}

// The live charts follow the view and the page: the samples that arrived while they were
// paused are in the rings and drawn on resuming; snapshot charts refresh at once.
function applyLiveRunning() {
  const running = liveRunning();
  if (!running) stopSnapshotTimer();
  if (state.mode === 'stream') {
    const { delay } = streamTiming(pollMs());
    const cap = pointCap(state.range, delay);
    for (const key of SERIES_KEYS) {
      const chart = state.charts[key];
      if (!chart || !isStreaming(chart)) continue;
      if (running) {
        chart.data.datasets[0].data = state.rings[key].slice(-cap);
        for (const ds of chart.data.datasets.slice(1)) ds.data = [];
        chart.$stale = true;
        clock.add(chart);
      } else {
        clock.delete(chart);
      }
    }
  } else if (running && state.mode === 'snapshot' && !state.snapshotTimer) {
    startSnapshotTimer();
  }
}

// The live view tells the charts when it is shown and hidden.
export function setLiveChartsShown(shown) {
  const value = Boolean(shown);
  if (value === state.viewShown) return;
  state.viewShown = value;
  applyLiveRunning();
}

export function isLiveChartsRunning() {
  return liveRunning();
}

// The page hidden (tray) or shown again: every streaming chart pauses or resumes.
export function pauseRealtimeCharts(hidden) {
  const value = Boolean(hidden);
  const changed = value !== state.pageHidden;
  state.pageHidden = value;
  if (changed) applyLiveRunning();
  for (const getter of extraStreamingSources) {
    for (const chart of getter().filter(isStreaming)) setStreamingPaused(chart, value);
  }
}

const extraStreamingSources = new Set();

// Other chart groups (session, mini, dialog) register a getter of their streaming charts.
export function registerStreamingCharts(getter) {
  extraStreamingSources.add(getter);
  return () => extraStreamingSources.delete(getter);
}

function allStreamingCharts() {
  const list = Object.values(state.charts).filter(isStreaming);
  for (const getter of extraStreamingSources) list.push(...getter().filter(isStreaming));
  return list;
}

export function updateChartRefresh() {
  const { refresh, delay } = streamTiming(pollMs());
  for (const chart of allStreamingCharts()) {
    const rt = chart.options.scales.x.realtime;
    rt.refresh = refresh;
    rt.delay = delay;
    safeUpdate(chart, 'quiet');
  }
}

// ---- archive ----

function archiveEls() {
  return {
    select: document.getElementById('archive-terminal-select'),
    reset: document.getElementById('archive-reset-btn'),
    live: document.getElementById('live-indicator'),
  };
}

function setHidden(node, hidden) {
  if (node) node.hidden = hidden;
}

function nextFrames(n = 2) {
  return new Promise((resolve) => {
    const step = (left) => (left <= 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(n);
  });
}

export async function queryArchive(deviceId, from, to, bucket, deps = {}) {
  const query = deps.queryChartArchive ?? bridge.queryChartArchive;
  const rows = await query(deviceId, Math.round(from), Math.round(to), bucket);
  return bucketedToSeries(rows, bucket ? 2 * bucket : STREAM_GAP_MS);
}

export async function loadArchiveOverview(deviceId, from, to, deps = {}) {
  const bucket = chartBucketMs(from, to);
  const result = await queryArchive(deviceId, from, to, bucket, deps);
  const finer = overviewRefinement(result.series.download, from, to, bucket);
  if (finer === null) return { ...result, bucket };
  return { ...(await queryArchive(deviceId, from, to, finer, deps)), bucket: finer };
}

function fillDishSelector(deviceId) {
  const { select } = archiveEls();
  if (!select) return;
  const devices = currentConfig?.devices && typeof currentConfig.devices === 'object' ? currentConfig.devices : {};
  const ids = Object.keys(devices);
  if (ids.length <= 1) {
    select.hidden = true;
    return;
  }
  select.replaceChildren(...ids.map((id) => {
    const entry = devices[id] ?? {};
    const option = el('option', { value: id, text: entry.name || entry.hardware || id });
    if (id === deviceId) option.selected = true;
    return option;
  }));
  select.hidden = false;
  if (!select.$wired) {
    select.$wired = true;
    select.addEventListener('change', () => {
      if (state.mode !== 'archive') return;
      const id = select.value;
      leaveArchive();
      enterArchive(id);
    });
  }
}

function showCover(show) {
  const host = state.container?.parentElement ?? state.container;
  if (!host) return;
  let cover = host.querySelector('.archive-loading-cover');
  if (show) {
    if (!cover) {
      cover = el('div', { class: 'archive-loading-cover', role: 'status' }, [
        el('div', { class: 'archive-spinner', 'aria-hidden': 'true' }),
        el('span', { 'data-i18n': 'history.loading', text: t('history.loading') }),
      ]);
      host.appendChild(cover);
    }
    cover.classList.remove('fading');
    return;
  }
  if (!cover) return;
  cover.classList.add('fading');
  const remove = () => cover.remove();
  cover.addEventListener('transitionend', remove, { once: true });
  setTimeout(remove, 500);
}

function drawArchive(result) {
  for (const key of SERIES_KEYS) {
    const chart = state.charts[key];
    if (!chart) continue;
    chart.options.scales.x.min = state.archive.from;
    chart.options.scales.x.max = state.archive.to;
    chart.options.scales.x.ticks.display = true;
  }
  drawBucketed(result, null);
}

export async function enterArchive(deviceId, deps = {}) {
  if (!deviceId) {
    console.warn('[Charts] Archive needs a dish id');
    return false;
  }
  const { live } = archiveEls();
  setHidden(live, true);
  fillDishSelector(deviceId);
  const to = Date.now();
  const from = to - ARCHIVE_SPAN_MS;
  state.archive = { ...state.archive, deviceId, from, to, overview: null };
  showCover(true);
  await nextFrames(2);
  let result;
  try {
    [result] = await Promise.all([
      loadArchiveOverview(deviceId, from, to, deps),
      new Promise((resolve) => setTimeout(resolve, deps.minCoverMs ?? 2000)),
    ]);
  } catch (error) {
    showCover(false);
    console.error('[Charts] Archive load failed:', bridge.errorText(error));
    return false;
  }
  if (state.mode !== 'archive' || state.archive.deviceId !== deviceId) return false;
  state.archive.overview = result;
  drawArchive(result);
  showCover(false);
  setFooters(null);
  armArchiveZoom();
  return true;
}

export function leaveArchive() {
  state.archive.zoomArmed?.();
  state.archive = { deviceId: null, overview: null, zoomArmed: null, from: 0, to: 0 };
  const { select, reset, live } = archiveEls();
  setHidden(reset, true);
  setHidden(select, true);
  setHidden(live, false);
  showCover(false);
  for (const s of SERIES) {
    const footer = document.getElementById(`live-${s.id}-footer`);
    if (footer) footer.hidden = false;
  }
}

export function resetArchiveZoom() {
  if (!state.archive.overview) return;
  clearBrush(Object.values(state.charts));
  drawArchive(state.archive.overview);
  setHidden(archiveEls().reset, true);
}

async function zoomArchive(from, to) {
  const deviceId = state.archive.deviceId;
  if (!deviceId) return;
  const charts = Object.values(state.charts);
  charts.forEach((c) => (c.canvas.style.opacity = '0.4'));
  await nextFrames(2);
  try {
    const detail = await queryArchive(deviceId, from, to, chartBucketMs(from, to));
    if (state.archive.deviceId !== deviceId) return;
    for (const key of SERIES_KEYS) {
      const chart = state.charts[key];
      if (!chart) continue;
      chart.options.scales.x.min = from;
      chart.options.scales.x.max = to;
    }
    drawBucketed(detail, null);
    setHidden(archiveEls().reset, false);
  } catch (error) {
    console.error('[Charts] Archive zoom failed:', bridge.errorText(error));
  } finally {
    clearBrush(charts);
    charts.forEach((c) => (c.canvas.style.opacity = ''));
  }
}

function armArchiveZoom() {
  state.archive.zoomArmed?.();
  state.archive.zoomArmed = armBrush(() => Object.values(state.charts), (from, to) => zoomArchive(from, to));
}

export function wireArchiveControls() {
  const { reset } = archiveEls();
  if (reset && !reset.$wired) {
    reset.$wired = true;
    reset.addEventListener('click', () => resetArchiveZoom());
  }
}

// ---- brush (archive and session charts) ----

export function clearBrush(charts) {
  for (const chart of charts) {
    if (chart.$brush) {
      chart.$brush = null;
      chart.draw();
    }
  }
}

// Press, drag and release on any of the charts selects a time span shaded on all of them.
export function armBrush(getCharts, onZoom) {
  const controller = new AbortController();
  const { signal } = controller;
  let drag = null;
  const area = (chart) => chart.chartArea;
  const clamp = (chart, px) => Math.min(area(chart).right, Math.max(area(chart).left, px));
  const localX = (chart, event) => {
    const rect = chart.canvas.getBoundingClientRect();
    const zoom = parseFloat(document.documentElement.style.zoom) || 1;
    return (event.clientX - rect.left * zoom) / zoom;
  };
  for (const chart of getCharts()) {
    const canvas = chart.canvas;
    canvas.style.cursor = 'crosshair';
    canvas.addEventListener('pointerdown', (event) => {
      if (!area(chart)) return;
      const x = clamp(chart, localX(chart, event));
      drag = { chart, start: x, end: x };
      canvas.setPointerCapture?.(event.pointerId);
    }, { signal });
    canvas.addEventListener('pointermove', (event) => {
      if (!drag || drag.chart !== chart) return;
      drag.end = clamp(chart, localX(chart, event));
      for (const c of getCharts()) {
        c.$brush = { start: drag.start, end: drag.end };
        c.draw();
      }
    }, { signal });
    const finish = () => {
      if (!drag || drag.chart !== chart) return;
      const { start, end } = drag;
      drag = null;
      const range = brushRange(start, end, (px) => chart.scales.x.getValueForPixel(px));
      if (!range) {
        clearBrush(getCharts());
        return;
      }
      onZoom(range.from, range.to);
    };
    canvas.addEventListener('pointerup', finish, { signal });
    canvas.addEventListener('pointercancel', () => {
      drag = null;
      clearBrush(getCharts());
    }, { signal });
  }
  return () => {
    controller.abort();
    for (const chart of getCharts()) chart.canvas.style.cursor = '';
  };
}

// ---- theme and language ----

export function recolourLiveCharts() {
  Object.values(state.charts).forEach(recolourChart);
}

export function relabelLiveCharts() {
  Object.values(state.charts).forEach(relabelChart);
  if (FOOTERS[state.range]) setFooters(state.range);
}
