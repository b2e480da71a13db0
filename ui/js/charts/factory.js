// Builds one Chart.js line chart for a telemetry series: streaming (realtime x scale) or a plain
// time scale, with the common look, theme colours and the optional latency band.
import { t } from '../core/i18n.js';
import { seriesByKey, withOpacity, DARK_SERIES_COLOURS, evenTicks } from './series.js';
import { chartLib, cssVar, pageZoom, registerChartPlugins } from './plugins.js';

export const ARCHIVE_FORMATS = Object.freeze({
  millisecond: 'MMM d HH:mm:ss',
  second: 'MMM d HH:mm:ss',
  minute: 'MMM d HH:mm',
  hour: 'MMM d HH:mm',
  day: 'MMM d',
  week: 'MMM d',
  month: 'MMM yyyy',
});

// Every unit in 24-hour form (the adapter's defaults mix in 12-hour ones such as 'ha').
export const SHORT_FORMATS = Object.freeze({
  millisecond: 'HH:mm:ss',
  second: 'HH:mm:ss',
  minute: 'HH:mm',
  hour: 'HH:mm',
  day: 'MMM d',
  week: 'MMM d',
  month: 'MMM yyyy',
});

export function chartPixelRatio() {
  const dpr = typeof window === 'undefined' ? 1 : window.devicePixelRatio || 1;
  return dpr * pageZoom();
}

// After the interface scale changes, every chart redraws at the new pixel ratio.
export function rescaleCharts() {
  const lib = chartLib();
  for (const chart of Object.values(lib?.instances ?? {})) {
    chart.options.devicePixelRatio = chartPixelRatio();
    chart.resize();
  }
}

export function seriesColour(key) {
  const series = seriesByKey(key);
  return cssVar(series?.colorVar ?? '', DARK_SERIES_COLOURS[key] ?? '#22d3ee');
}

export function chartColours() {
  return {
    axis: cssVar('--color-chart-axis', '#9ca3af'),
    axisMuted: cssVar('--color-chart-axis-muted', '#6b7280'),
    grid: cssVar('--color-chart-grid', '#ffffff0f'),
    tooltipBg: cssVar('--color-chart-tooltip-bg', '#111827f2'),
    tooltipText: cssVar('--color-chart-tooltip-text', '#f3f4f6'),
    tooltipTitle: cssVar('--color-chart-tooltip-title', '#9ca3af'),
    tooltipBorder: cssVar('--color-chart-tooltip-border', '#374151'),
  };
}

function lineDataset(series, colour, data, fillAlpha = 0.25) {
  return {
    label: t(series.labelKey),
    data,
    borderColor: colour,
    backgroundColor: withOpacity(colour, fillAlpha),
    fill: true,
    borderWidth: 2,
    tension: 0.2,
    cubicInterpolationMode: 'monotone',
    pointRadius: 0,
    pointHoverRadius: 4,
    spanGaps: false,
    order: 0,
  };
}

export function bandDatasets(colour, maxData = [], minData = []) {
  const common = { borderWidth: 0, pointRadius: 0, pointHoverRadius: 0, tension: 0.4, backgroundColor: withOpacity(colour, 0.18), spanGaps: false, order: 1 };
  return [
    { ...common, label: '__latencyMax', data: maxData, fill: '+1' },
    { ...common, label: '__latencyMin', data: minData, fill: false },
  ];
}

// options: mode 'stream' | 'time'; durationMs, refreshMs, delayMs (stream); min, max,
// ticks {display, maxTicksLimit, fontSize, muted, grid}, formats (time); band; data;
// tooltip (built-in tooltip on); hoverRadius; fillAlpha; lineWidth; tension; hideAxes;
// suggestedMax; annotations.
export function createSeriesChart(canvas, key, options = {}) {
  const Chart = chartLib();
  if (!Chart || !canvas) return null;
  registerChartPlugins();
  const series = seriesByKey(key);
  if (!series) return null;
  const colour = seriesColour(key);
  const colours = chartColours();
  const ticks = options.ticks ?? { display: false };
  const suggestedMax = options.suggestedMax ?? series.suggestedMax;

  const main = lineDataset(series, colour, options.data ?? [], options.fillAlpha ?? 0.25);
  if (options.lineWidth) main.borderWidth = options.lineWidth;
  if (options.tension !== undefined) main.tension = options.tension;
  if (options.hoverRadius) main.pointHoverRadius = options.hoverRadius;
  const datasets = [main];
  if (options.band && key === 'latency') datasets.push(...bandDatasets(colour, options.bandMax, options.bandMin));

  const x = options.mode === 'stream'
    ? {
      type: 'realtime',
      realtime: {
        duration: options.durationMs ?? 900000,
        refresh: options.refreshMs ?? 1000,
        delay: options.delayMs ?? 1500,
        frameRate: 10,
        ttl: undefined,
        pause: Boolean(options.paused),
      },
      time: { displayFormats: options.formats ?? SHORT_FORMATS },
    }
    : {
      type: 'time',
      min: options.min,
      max: options.max,
      time: { displayFormats: options.formats ?? ARCHIVE_FORMATS },
    };
  x.display = !options.hideAxes;
  // A streaming chart lays its time ticks out again at every update, with date library calls,
  // though with neither labels nor grid lines nothing is drawn from them: taken from the (absent)
  // data labels there are none to make, and the hourly unit spares the search for one.
  const noTicks = options.mode === 'stream' && !ticks.display && !ticks.grid;
  if (noTicks) x.time = { ...x.time, unit: 'hour', stepSize: 1 };
  x.grid = { display: Boolean(ticks.grid), color: colours.grid, lineWidth: 0.5, drawBorder: false };
  x.ticks = {
    ...(noTicks ? { source: 'labels' } : {}),
    display: Boolean(ticks.display),
    maxTicksLimit: ticks.maxTicksLimit ?? 7,
    color: ticks.muted === false ? colours.axis : colours.axisMuted,
    font: { size: ticks.fontSize ?? 10 },
    maxRotation: 0,
    autoSkip: true,
  };

  const decimals = series.decimals === 0 ? 0 : 1;
  const y = {
    display: !options.hideAxes,
    beginAtZero: true,
    min: 0,
    suggestedMax,
    grace: '10%',
    grid: { color: colours.grid, lineWidth: 0.5, drawBorder: false },
    ticks: {
      maxTicksLimit: options.yTicks ?? 4,
      color: colours.axis,
      font: { size: options.ticks?.fontSize ?? 10 },
      callback: options.yLabel ?? ((v) => Number(v).toFixed(decimals)),
    },
    // With a fixed top, Chart.js adds the top as a last, closer tick (0 / 200 / 300): space the
    // ticks evenly instead when the top is a whole number of nice steps.
    afterBuildTicks(scale) {
      const ticks = evenTicks(scale.max, (scale.options.ticks?.maxTicksLimit ?? 4) - 1);
      if (ticks && scale.min === 0) scale.ticks = ticks.map((value) => ({ value }));
    },
  };
  if (options.yMax !== undefined) y.max = options.yMax;

  const tooltip = options.tooltip
    ? {
      enabled: true,
      backgroundColor: colours.tooltipBg,
      titleColor: colours.tooltipTitle,
      bodyColor: colours.tooltipText,
      borderColor: colours.tooltipBorder,
      borderWidth: 1,
      displayColors: false,
      filter: (item) => !String(item.dataset.label).startsWith('__'),
      ...options.tooltip,
    }
    : { enabled: false };

  // Drawn on the CPU: without a GPU the web engine's accelerated canvas renders through the
  // software GL, and every canvas drawn that way makes each composed frame of the whole window
  // cost several times more (even frames in which no chart changed).
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const chart = new Chart(context, {
    type: 'line',
    data: { datasets },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      // The interface scale is a CSS zoom, which the window's pixel ratio does not include:
      // without it the canvas is drawn at 100 % and stretched (blurred at 150 %).
      devicePixelRatio: chartPixelRatio(),
      animation: false,
      parsing: false,
      normalized: true,
      interaction: { mode: 'index', intersect: false },
      elements: { point: { radius: 0 } },
      scales: { x, y },
      plugins: {
        legend: { display: false },
        tooltip,
        annotation: { annotations: options.annotations ?? {} },
        streaming: options.mode === 'stream' ? undefined : false,
      },
    },
  });
  chart.$series = { key, suggestedMax };
  chart.$title = t(series.labelKey);
  chart.$fillAlpha = options.fillAlpha ?? 0.25;
  return chart;
}

// New theme colours on an existing chart.
export function recolourChart(chart) {
  if (!chart?.$series) return;
  const colour = seriesColour(chart.$series.key);
  const colours = chartColours();
  chart.data.datasets.forEach((ds) => {
    if (String(ds.label).startsWith('__')) {
      ds.backgroundColor = withOpacity(colour, 0.18);
    } else {
      ds.borderColor = colour;
      ds.backgroundColor = withOpacity(colour, chart.$fillAlpha ?? 0.25);
    }
  });
  const { x, y } = chart.options.scales;
  if (x?.ticks) x.ticks.color = colours.axisMuted;
  if (x?.grid) x.grid.color = colours.grid;
  if (y?.ticks) y.ticks.color = colours.axis;
  if (y?.grid) y.grid.color = colours.grid;
  const tip = chart.options.plugins?.tooltip;
  if (tip?.enabled) {
    tip.backgroundColor = colours.tooltipBg;
    tip.titleColor = colours.tooltipTitle;
    tip.bodyColor = colours.tooltipText;
    tip.borderColor = colours.tooltipBorder;
  }
  safeUpdate(chart);
}

// Redraw without animation; a throwing redraw is tried once more in reset mode.
export function safeUpdate(chart, mode = 'none') {
  if (!chart) return;
  try {
    chart.update(mode);
  } catch (first) {
    try {
      chart.update('reset');
    } catch (second) {
      console.error('[Charts] Chart redraw failed:', second ?? first);
    }
  }
}

export function relabelChart(chart) {
  if (!chart?.$series) return;
  const series = seriesByKey(chart.$series.key);
  chart.$title = t(series.labelKey);
  const main = chart.data.datasets[0];
  if (main) main.label = t(series.labelKey);
  safeUpdate(chart);
}
