// Chart.js plugins shared by every chart, registered once: pointer zoom correction, crosshair,
// brush shading, the streaming y range and the accessible description. Also keeps the streaming
// plugin's annotation hooks from leaking onto plain time scales.
import { describeChart, maxValue, niceAxis } from './series.js';

let registered = false;

export function chartLib() {
  return globalThis.Chart ?? null;
}

// The page's zoom factor (the interface scale).
export function pageZoom() {
  if (typeof document === 'undefined') return 1;
  const z = parseFloat(document.documentElement.style.zoom || getComputedStyle(document.documentElement).zoom);
  return Number.isFinite(z) && z > 0 ? z : 1;
}

export function cssVar(name, fallback) {
  if (typeof document === 'undefined') return fallback;
  const v = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return v || fallback;
}

export function isStreaming(chart) {
  return chart?.options?.scales?.x?.type === 'realtime';
}

function timeText(ms) {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

const zoomCorrection = {
  id: 'zoomCorrection',
  beforeEvent(chart, args) {
    const event = args.event;
    if (!event || event.$zoomCorrected) return;
    const zoom = pageZoom();
    if (zoom !== 1) {
      if (typeof event.x === 'number') event.x /= zoom;
      if (typeof event.y === 'number') event.y /= zoom;
    }
    event.$zoomCorrected = true;
  },
};

const crosshair = {
  id: 'crosshair',
  afterDatasetsDraw(chart) {
    const state = chart.$crosshair;
    if (!state || !chart.chartArea || !chart.scales.x) return;
    const { ctx, chartArea } = chart;
    const px = chart.scales.x.getPixelForValue(state.x);
    if (!Number.isFinite(px) || px < chartArea.left || px > chartArea.right) return;
    ctx.save();
    ctx.strokeStyle = cssVar('--color-chart-crosshair', '#6b7280');
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(Math.round(px) + 0.5, chartArea.top);
    ctx.lineTo(Math.round(px) + 0.5, chartArea.bottom);
    ctx.stroke();
    if (state.value !== null && state.value !== undefined && chart.scales.y) {
      const py = chart.scales.y.getPixelForValue(state.value);
      if (Number.isFinite(py)) {
        ctx.beginPath();
        ctx.arc(px, py, 3.5, 0, Math.PI * 2);
        ctx.fillStyle = chart.data.datasets[0]?.borderColor ?? '#fff';
        ctx.fill();
        ctx.lineWidth = 1.5;
        ctx.strokeStyle = cssVar('--color-chart-tooltip-bg', '#111827f2');
        ctx.stroke();
      }
    }
    ctx.restore();
  },
};

const brush = {
  id: 'brush',
  afterDraw(chart) {
    const sel = chart.$brush;
    if (!sel || !chart.chartArea) return;
    const { ctx, chartArea: a } = chart;
    const left = Math.max(a.left, Math.min(sel.start, sel.end));
    const right = Math.min(a.right, Math.max(sel.start, sel.end));
    ctx.save();
    ctx.fillStyle = 'rgba(0, 0, 0, 0.3)';
    ctx.fillRect(a.left, a.top, left - a.left, a.bottom - a.top);
    ctx.fillRect(right, a.top, a.right - right, a.bottom - a.top);
    ctx.fillStyle = 'rgba(34, 211, 238, 0.08)';
    ctx.fillRect(left, a.top, right - left, a.bottom - a.top);
    ctx.strokeStyle = '#22d3ee';
    ctx.lineWidth = 1;
    ctx.strokeRect(left + 0.5, a.top + 0.5, right - left - 1, a.bottom - a.top - 1);
    ctx.restore();
  },
};

// The top of a streaming chart's y axis for the window that ends at `hi` (ms): a nice step
// above the largest value in view, never below the series' usual top.
export function streamingAxisTop(chart, hi) {
  const duration = chart.options.scales.x.realtime?.duration ?? 60000;
  const lo = hi - duration;
  let max = null;
  for (const ds of chart.data.datasets) {
    if (String(ds.label ?? '').startsWith('__')) continue;
    const m = maxValue((ds.data ?? []).filter((p) => p.x >= lo && p.x <= hi));
    if (m !== null && (max === null || m > max)) max = m;
  }
  const suggested = chart.$series?.suggestedMax ?? chart.options.scales.y.suggestedMax ?? 0;
  const intervals = (chart.options.scales.y.ticks?.maxTicksLimit ?? 4) - 1;
  return niceAxis(max === null ? suggested : Math.max(max * 1.1, suggested), intervals).max;
}

const visibleRange = {
  id: 'visibleRange',
  beforeUpdate(chart) {
    if (!isStreaming(chart)) return;
    const delay = chart.options.scales.x.realtime?.delay ?? 0;
    chart.options.scales.y.max = streamingAxisTop(chart, Date.now() - delay);
  },
};

// The streaming plugin's data timer redraws a chart every `refresh` even while it is paused, and
// every update starts it again: a paused chart has it stopped after each update. So has a chart
// its owner feeds sample by sample (`$pushFed`): the push redraws it, and five charts' timers
// would otherwise repaint the page five times a second, each on its own.
export function stopDataTimer(chart) {
  const rt = chart?.scales?.x?.$realtime;
  if (!rt?.refreshTimerID) return false;
  clearInterval(rt.refreshTimerID);
  delete rt.refreshTimerID;
  delete rt.refreshInterval;
  return true;
}

const pausedTimers = {
  id: 'pausedTimers',
  afterUpdate(chart) {
    if (isStreaming(chart) && (chart.$pushFed || chart.options.scales.x.realtime?.pause)) stopDataTimer(chart);
  },
};

// A streaming chart scrolls by one device pixel every duration / width ms: drawing more often
// than that (a 15-minute window moves a pixel every second or two) repaints the same picture.
// The frame rate is the chart's own cap (10 a second) or the scroll's pixel rate if slower.
export const MAX_STREAM_FPS = 10;

export function scrollFrameRate(widthPx, pixelRatio, durationMs, cap = MAX_STREAM_FPS) {
  const pixels = widthPx * (pixelRatio || 1);
  if (!(pixels > 0) || !(durationMs > 0)) return cap;
  return Math.min(cap, Math.max(0.2, (pixels * 1000) / durationMs));
}

const scrollPace = {
  id: 'scrollPace',
  afterLayout(chart) {
    if (!isStreaming(chart) || !chart.chartArea) return;
    const rt = chart.options.scales.x.realtime;
    if (!rt) return;
    rt.$maxFrameRate ??= rt.frameRate ?? MAX_STREAM_FPS;
    const width = chart.chartArea.right - chart.chartArea.left;
    rt.frameRate = scrollFrameRate(width, chart.currentDevicePixelRatio, rt.duration ?? 60000, rt.$maxFrameRate);
  },
};

// The canvas's text for screen readers: what the chart shows, from its data. Written only when
// it changed (a streaming chart asks at every sample; each write tells the accessibility tree).
export function describeCanvas(chart) {
  const canvas = chart.canvas;
  if (!canvas) return;
  const title = chart.$title ?? chart.options.plugins?.title?.text ?? '';
  const text = describeChart(title, chart.data.datasets, timeText);
  if (canvas.getAttribute('role') !== 'img') canvas.setAttribute('role', 'img');
  if (canvas.getAttribute('aria-label') !== text) canvas.setAttribute('aria-label', text);
}

const a11yDescription = {
  id: 'a11yDescription',
  afterUpdate: describeCanvas,
};

// The streaming plugin patches the annotation elements' property resolution for every chart,
// once per chart it meets (so the wrappers pile up), and with the annotation plugin of this
// version its line patch hides line labels. Plain time-scale charts get the untouched
// resolution; streaming charts keep the streaming bookkeeping but the full-area geometry; and
// every chart after the first skips the re-patching.
let annotationGuarded = false;
let originals = null;

function captureOriginals(lib) {
  if (originals || !lib) return;
  try {
    const get = (name) => lib.registry.getElement(name).prototype;
    originals = {
      box: get('boxAnnotation').resolveElementProperties,
      line: get('lineAnnotation').resolveElementProperties,
      point: get('pointAnnotation').resolveElementProperties,
    };
  } catch {
    originals = null;
  }
}

function guardAnnotations(lib) {
  if (annotationGuarded || !originals) return;
  const protos = {
    box: lib.registry.getElement('boxAnnotation').prototype,
    line: lib.registry.getElement('lineAnnotation').prototype,
    point: lib.registry.getElement('pointAnnotation').prototype,
  };
  for (const [kind, proto] of Object.entries(protos)) {
    const patched = proto.resolveElementProperties;
    const original = originals[kind];
    if (patched === original) continue;
    proto.resolveElementProperties = function resolve(chart, options) {
      if (!isStreaming(chart)) return original.call(this, chart, options);
      const area = chart.chartArea;
      patched.call(this, chart, options);
      const bookkeeping = this.$streaming;
      chart.chartArea = area;
      const result = original.call(this, chart, options);
      this.$streaming = bookkeeping;
      return result;
    };
  }
  annotationGuarded = true;
}

const annotationGuard = {
  id: 'annotationGuard',
  afterInit(chart) {
    const lib = chartLib();
    if (annotationGuarded && chart.$streaming) {
      try {
        chart.$streaming.annotationPlugin = lib.registry.getPlugin('annotation');
      } catch {
        // no annotation plugin: nothing to guard
      }
    }
  },
  beforeUpdate() {
    guardAnnotations(chartLib());
  },
};

// Taken as soon as this module loads (the library scripts run before any module), so charts
// that other modules make before ours still leave the untouched resolution to fall back on.
captureOriginals(chartLib());

export function registerChartPlugins() {
  const lib = chartLib();
  if (registered || !lib) return Boolean(lib);
  captureOriginals(lib);
  lib.register(zoomCorrection, crosshair, brush, visibleRange, pausedTimers, scrollPace, a11yDescription, annotationGuard);
  registered = true;
  return true;
}
