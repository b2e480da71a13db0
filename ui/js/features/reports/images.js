// The report's pictures drawn in the page: three charts on off-screen Chart.js canvases and the
// obstruction field of view over the dish's SNR grid, each a PNG data URI or null. Nothing
// touches the DOM at import time.
import { chartLib } from '../../charts/plugins.js';
import { drawSnrHeatmap } from '../../charts/heatmap.js';
import { formattingLocale, t } from '../../core/i18n.js';
import { niceScale, niceTicks, xTickLabels, xTickValues, yTickLabel } from './payload.js';
import { downsampleSamples, latencyBands, isNumber } from './helpers.js';

export const CHART_WIDTH = 2400;
export const CHART_HEIGHT = 700;
export const FOV_SIZE = 520;
// A hidden window may never run animation frames: the copy goes ahead after this long.
export const FRAME_WAIT_MS = 1000;

const MONO = "'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, monospace";
const SANS = "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, 'Helvetica Neue', Arial, sans-serif";

export const CHART_SERIES = Object.freeze([
  Object.freeze({ key: 'latency', label: 'chart.latency', colour: '#ca8a04', unit: 'ms', bands: true }),
  Object.freeze({ key: 'dropRate', label: 'chart.dropRate', colour: '#dc2626', unit: '%', bands: false }),
  Object.freeze({ key: 'power', label: 'chart.power', colour: '#ea580c', unit: 'W', bands: false }),
]);

// A canvas of the given size, filled white.
function whiteCanvas(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, height);
  return { canvas, context };
}

// One animation frame, or the bounded wait when frames do not come.
function nextFrame() {
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      resolve();
    };
    const timer = setTimeout(finish, FRAME_WAIT_MS);
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(finish);
  });
}

// The chart's datasets: bucket means with their max/min band, or one point per sample.
export function chartDatasets(series, samples) {
  const reduced = downsampleSamples(samples);
  const bands = series.bands ? latencyBands(samples) : null;
  let main;
  const extra = [];
  if (bands && bands.avg.length) {
    main = bands.avg;
    if (bands.max.length) extra.push({ label: '__bandMax', data: bands.max }, { label: '__bandMin', data: bands.min });
  } else {
    main = reduced
      .filter((s) => s && s[series.key] !== null && s[series.key] !== undefined && isNumber(Number(s[series.key])))
      .map((s) => ({ x: Number(s.timestamp), y: Number(s[series.key]) }));
  }
  return { main, extra, start: Number(reduced[0]?.timestamp), end: Number(reduced[reduced.length - 1]?.timestamp) };
}

// One chart as a PNG data URI, or null.
export async function renderChartImage(series, samples, markers = []) {
  const Chart = chartLib();
  if (!Chart || typeof document === 'undefined') {
    console.warn('[PdfChartRenderer] Chart.js not available');
    return null;
  }
  const { main, extra, start, end } = chartDatasets(series, samples);
  if (![main, ...extra.map((d) => d.data)].some((d) => d.length > 0)) return null;
  let largest = 0;
  for (const set of [main, ...extra.map((d) => d.data)]) for (const p of set) if (isNumber(p.y) && p.y > largest) largest = p.y;
  const scale = niceScale(largest);
  const xTicks = xTickValues(start, end);
  const xLabels = new Map(xTickLabels(xTicks, formattingLocale()).map((label, i) => [xTicks[i], label]));

  const container = document.createElement('div');
  container.style.cssText = `position:fixed;left:-9999px;top:-9999px;width:${CHART_WIDTH}px;height:${CHART_HEIGHT}px;pointer-events:none;`;
  container.setAttribute('aria-hidden', 'true');
  const { canvas, context } = whiteCanvas(CHART_WIDTH, CHART_HEIGHT);
  container.append(canvas);
  document.body.append(container);

  let chart = null;
  try {
    const datasets = [{
      label: t(series.label), data: main, borderColor: series.colour, backgroundColor: `${series.colour}40`, fill: true,
      tension: 0.3, pointRadius: 0, borderWidth: 4, spanGaps: false,
    }];
    if (extra.length) {
      datasets.push({ label: '__bandMax', data: extra[0].data, backgroundColor: `${series.colour}30`, borderWidth: 0, fill: '+1', pointRadius: 0, tension: 0.3 });
      datasets.push({ label: '__bandMin', data: extra[1].data, borderWidth: 0, fill: false, pointRadius: 0, tension: 0.3 });
    }
    const annotations = {};
    markers.forEach((m, i) => {
      if (!isNumber(m?.timestamp)) return;
      annotations[`m${i}`] = { type: 'line', xMin: m.timestamp, xMax: m.timestamp, borderColor: '#9ca3af', borderWidth: 2, borderDash: [8, 8] };
    });
    chart = new Chart(context, {
      type: 'line',
      data: { datasets },
      options: {
        animation: false,
        responsive: false,
        devicePixelRatio: 1,
        parsing: false,
        normalized: true,
        layout: { padding: { left: 20, right: 20, top: 10, bottom: 10 } },
        font: { family: SANS },
        plugins: {
          legend: { display: false },
          tooltip: { enabled: false },
          annotation: { annotations },
          streaming: false,
        },
        scales: {
          x: {
            type: 'linear',
            min: start,
            max: end === start ? start + 1 : end,
            grid: { display: false },
            afterBuildTicks: (axis) => { axis.ticks = xTicks.map((value) => ({ value })); },
            ticks: { autoSkip: false, maxRotation: 0, color: '#374151', padding: 8, font: { size: 32, family: SANS }, callback: (v) => xLabels.get(v) ?? '' },
          },
          y: {
            min: 0,
            max: scale.max,
            grid: { color: '#e5e7eb' },
            afterBuildTicks: (axis) => { axis.ticks = niceTicks(scale).map((value) => ({ value })); },
            ticks: { color: '#6b7280', padding: 8, font: { size: 32, family: MONO }, callback: (v) => yTickLabel(v) },
            title: { display: true, text: series.unit, color: '#374151', padding: 12, font: { size: 36, weight: 'bold', family: SANS } },
          },
        },
      },
    });
    chart.update('none');
  } catch (error) {
    console.error('[PdfChartRenderer] Chart creation error:', error);
    chart?.destroy();
    container.remove();
    return null;
  }
  await nextFrame();
  try {
    const copy = whiteCanvas(CHART_WIDTH, CHART_HEIGHT);
    copy.context.drawImage(canvas, 0, 0);
    return copy.canvas.toDataURL('image/png');
  } catch (error) {
    console.error('[PdfChartRenderer] Chart copy error:', error);
    return null;
  } finally {
    chart.destroy();
    container.remove();
  }
}

// The three chart images, in the order latency, drop rate, power.
export function renderChartImages(samples, markers) {
  return Promise.all(CHART_SERIES.map((series) => renderChartImage(series, samples, markers).catch((error) => {
    console.error('[PdfChartRenderer] Chart creation error:', error);
    return null;
  })));
}

// The dish's sky map with elevation rings, a cross and the compass letters, or null.
export function renderFovImage(snapshot) {
  const o = snapshot?.obstruction;
  const grid = o?.snrData;
  if (!Array.isArray(grid) || grid.length === 0 || typeof document === 'undefined') return null;
  const size = FOV_SIZE;
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  const ctx = canvas.getContext('2d');
  drawSnrHeatmap(ctx, canvas, grid.flat(), o.numRows, o.numCols);
  const centre = size / 2;
  const radius = size / 2;
  ctx.save();
  ctx.lineWidth = 1.5;
  ctx.setLineDash([4, 4]);
  for (const [deg, colour] of [[30, '#e2e8f0'], [50, '#e2e8f0'], [70, '#cbd5e1']]) {
    ctx.strokeStyle = colour;
    ctx.beginPath();
    ctx.arc(centre, centre, (radius * deg) / 90, 0, Math.PI * 2);
    ctx.stroke();
  }
  ctx.setLineDash([]);
  if (isNumber(o.minElevationDeg) && o.minElevationDeg > 0) {
    ctx.strokeStyle = '#0e97ad';
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.arc(centre, centre, (radius * o.minElevationDeg) / 90, 0, Math.PI * 2);
    ctx.stroke();
  }
  ctx.strokeStyle = '#e2e8f0';
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.moveTo(centre, 0);
  ctx.lineTo(centre, size);
  ctx.moveTo(0, centre);
  ctx.lineTo(size, centre);
  ctx.stroke();
  ctx.fillStyle = '#64748b';
  ctx.font = `bold ${Math.round(size * 0.038)}px system-ui, sans-serif`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const inset = size * 0.035;
  ctx.fillText('N', centre, inset);
  ctx.fillText('S', centre, size - inset);
  ctx.fillText('E', size - inset, centre);
  ctx.fillText('W', inset, centre);
  ctx.restore();
  // White behind everything: transparent parts of the sky map become white.
  const out = whiteCanvas(size, size);
  out.context.drawImage(canvas, 0, 0);
  return out.canvas.toDataURL('image/png');
}
