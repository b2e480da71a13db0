// The chart dialog: one series enlarged, copied from the live or the session chart every second,
// with current / min / max / average below it.
import { t } from '../core/i18n.js';
import { mountTemplate } from '../core/template-loader.js';
import { eventBus } from '../core/event-bus.js';
import { seriesByKey, formatSeriesValue, pointStats, yMaxFor } from './series.js';
import { createSeriesChart, safeUpdate, SHORT_FORMATS } from './factory.js';
import { isStreaming } from './plugins.js';
import { getLiveCharts, getLiveTimeRange, isLiveStreaming } from './live-charts.js';
import { getSessionCharts, getSessionChartState, colourOfMarker } from './session-charts.js';
import { markerAnnotations } from './series.js';
import { markerLabel } from '../core/format.js';
import { EVENTS } from '../core/events.js';

const dialog = { modal: null, chart: null, timer: null, key: null, source: null, unsub: null };

let recordUsage = null;
export function setChartModalUsage(fn) {
  recordUsage = fn;
}

function hasData(chart) {
  return Boolean(chart?.data?.datasets?.[0]?.data?.some((p) => p.y !== null && p.y !== undefined));
}

function sourceChart(key, source) {
  if (source === 'session') {
    const c = getSessionCharts()[key];
    if (hasData(c)) return { chart: c, session: true };
  }
  const live = getLiveCharts()[key];
  if (hasData(live)) return { chart: live, session: false };
  return null;
}

export function periodText(source) {
  if (source === 'session') return t('chart.sessionRecording');
  const range = getLiveTimeRange();
  if (range === 'archive') return t('chart.archive');
  if (range >= 60) return t('chart.lastHours', { count: Math.round(range / 60) });
  return t('chart.lastMinutes', { count: range });
}

function sessionBounds(points, markers, staticBounds) {
  let lo;
  let hi;
  if (staticBounds) {
    lo = staticBounds.start ?? staticBounds.min;
    hi = staticBounds.end ?? staticBounds.max;
  } else {
    const xs = [...points.map((p) => p.x), ...markers.map((m) => Number(m.timestamp)).filter(Number.isFinite)];
    if (!xs.length) return null;
    lo = Math.min(...xs);
    hi = Math.max(...xs);
  }
  const span = hi - lo || 1000;
  return { min: lo - span * 0.01, max: hi + span * 0.01 };
}

function writeFooter(series, points) {
  const stats = pointStats(points);
  const footer = dialog.modal?.querySelector('.chart-modal-stats');
  if (!footer) return;
  const cells = [
    ['chart.current', stats.current], ['chart.min', stats.min], ['chart.max', stats.max], ['chart.average', stats.avg],
  ];
  footer.replaceChildren(...cells.map(([key, value]) => {
    const cell = document.createElement('div');
    cell.className = 'chart-modal-stat';
    const label = document.createElement('span');
    label.className = 'chart-modal-stat-label';
    label.textContent = t(key);
    const v = document.createElement('span');
    v.className = 'chart-modal-stat-value';
    v.textContent = formatSeriesValue(series, value);
    cell.append(label, v);
    return cell;
  }));
}

function copyFrom(src, series) {
  const points = src.chart.data.datasets[0].data.map((p) => ({ x: p.x, y: p.y }));
  const chart = dialog.chart;
  if (!chart) return;
  chart.data.datasets[0].data = points;
  if (src.session) {
    const st = getSessionChartState();
    const staticShown = st.mode === 'static';
    const bounds = sessionBounds(points, st.markers, staticShown ? st.bounds : null);
    chart.options.plugins.annotation.annotations = markerAnnotations(st.markers, true, bounds,
      { colourOf: colourOfMarker, labelOf: markerLabel });
    if (!isStreaming(chart) && bounds) {
      chart.options.scales.x.min = bounds.min;
      chart.options.scales.x.max = bounds.max;
    }
  }
  if (!isStreaming(chart)) chart.options.scales.y.max = yMaxFor(points, series.suggestedMax, (chart.options.scales.y.ticks?.maxTicksLimit ?? 4) - 1);
  safeUpdate(chart, isStreaming(chart) ? 'quiet' : 'none');
  writeFooter(series, points);
}

export async function openChartModal(key, source = 'live') {
  const series = seriesByKey(key);
  const src = series ? sourceChart(key, source) : null;
  if (!src) return false;
  closeChartModal();
  const modal = await mountTemplate('modals/chart-modal');
  if (!modal) return false;
  await customElements.whenDefined('app-modal');
  for (let i = 0; i < 100 && !modal.mounted; i += 1) await new Promise((r) => requestAnimationFrame(r));
  dialog.modal = modal;
  dialog.key = key;
  dialog.source = src.session ? 'session' : 'live';
  modal.setTitle(`${t(series.labelKey)} (${series.unit}) · ${periodText(dialog.source)}`);
  const content = modal.getContent();
  content.replaceChildren();
  const body = document.createElement('div');
  body.className = 'chart-modal-body';
  const canvas = document.createElement('canvas');
  canvas.id = 'chart-modal-canvas';
  body.appendChild(canvas);
  const stats = document.createElement('div');
  stats.className = 'chart-modal-stats';
  content.append(body, stats);
  modal.open();

  const streaming = isStreaming(src.chart) && isLiveStreaming();
  const rt = src.chart.options.scales.x.realtime ?? {};
  const yLabel = (v) => `${Number(v).toFixed(series.decimals === 0 ? 0 : 1)} ${series.unit}`;
  dialog.chart = createSeriesChart(canvas, key, streaming
    ? { mode: 'stream', durationMs: rt.duration, refreshMs: rt.refresh, delayMs: rt.delay,
      ticks: { display: true, maxTicksLimit: 10, fontSize: 11, muted: false, grid: true }, yTicks: 8, yLabel,
      hoverRadius: 6, tooltip: { padding: 12, titleFont: { size: 12 }, bodyFont: { size: 14, weight: 'bold' } } }
    : { mode: 'time', formats: SHORT_FORMATS,
      ticks: { display: true, maxTicksLimit: 10, fontSize: 11, muted: false, grid: true }, yTicks: 8, yLabel,
      hoverRadius: 6, tooltip: { padding: 12, titleFont: { size: 12 }, bodyFont: { size: 14, weight: 'bold' } } });
  copyFrom(src, series);
  recordUsage?.('chart_expanded', { chart: key });
  dialog.timer = setInterval(() => {
    const again = sourceChart(key, dialog.source);
    if (again) copyFrom(again, series);
  }, 1000);
  dialog.unsub = eventBus.on(EVENTS.APP_MODAL_CLOSE, (payload) => {
    if (payload?.id === 'chart-modal') closeChartModal();
  });
  return true;
}

export function closeChartModal() {
  if (dialog.timer) clearInterval(dialog.timer);
  dialog.timer = null;
  dialog.unsub?.();
  dialog.unsub = null;
  dialog.chart?.destroy();
  dialog.chart = null;
  if (dialog.modal?.isOpen?.()) dialog.modal.close();
}

export function getChartModalChart() {
  return dialog.chart;
}

export function retitleChartModal() {
  if (!dialog.modal?.isOpen?.() || !dialog.key) return;
  const series = seriesByKey(dialog.key);
  dialog.modal.setTitle(`${t(series.labelKey)} (${series.unit}) · ${periodText(dialog.source)}`);
}
