// The router's own history: every router status becomes a sample (one per ten seconds kept),
// stored per router in router-history/<id>.json, holes filled from the store after the window
// comes back, a five-minute rolling window for the latency chain, and the trend charts of the
// router view with their enlarged dialog.
import { t } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import { invoke, routerRequest, errorText } from '../../core/bridge.js';
import { getTelemetry } from '../../features/feed/telemetry-feed.js';
import { chartColours } from '../../charts/factory.js';
import { cssVar } from '../../charts/plugins.js';
import { mountTemplate } from '../../core/template-loader.js';
import { byId as el, make, setAttr, setHidden, setText } from '../../core/dom.js';
import {
  HISTORY_SPAN_MS,
  TREND_RANGES,
  buildRouterSample,
  chartSeries,
  createHistoryBuffer,
  createRollingWindow,
  historyHoles,
  parseHistory,
  routerHistoryId,
  routerStatusRoot,
  samplesFromMetrics,
  sampleFromSnapshotRow,
  lineFigures,
} from '../../features/router/model.js';
import { EVENTS } from '../../core/events.js';

export const PERSIST_MS = 60_000;
export const SELF_TEST_MS = 60_000;

const state = {
  id: null,
  buffer: null,
  loading: false,
  persistedT: null,
  persisting: false,
  selfTest: null,
  selfTestAt: null,
  lastStatus: null,
  rangeHours: 1,
  hidden: { latency: new Set(), drop: new Set(), temp: new Set() },
  lastIncremental: 0,
  shown: false,
  started: false,
  timer: null,
  onIdChange: null,
  onChange: null,
};
const rolling = createRollingWindow();
const charts = { latency: null, drop: null, temp: null };
const dialog = { modal: null, chart: null, timer: null, kind: null, unsub: null };

// ---- recording ----

export function latestRouterSample() {
  return state.buffer?.samples.at(-1) ?? null;
}

export function rollingAverage(field) {
  return rolling.average(field);
}

export function routerHistoryState() {
  return { id: state.id, loaded: Boolean(state.buffer), size: state.buffer?.samples.length ?? 0, selfTest: state.selfTest };
}

export function currentSelfTest() {
  return state.selfTest;
}

export function setSelfTest(selfTest) {
  state.selfTest = selfTest;
}

// The router view is told when the router changes (its detail polls become due) and when the
// history changed enough to redraw.
export function setRouterHistoryListeners({ onIdChange, onChange } = {}) {
  state.onIdChange = onIdChange ?? null;
  state.onChange = onChange ?? null;
}

async function pollSelfTest(now) {
  state.selfTestAt = now;
  try {
    const answer = await routerRequest('wifi_self_test');
    const selfTest = answer?.wifiSelfTest ?? answer?.wifi_self_test;
    if (selfTest && typeof selfTest === 'object') state.selfTest = selfTest;
  } catch (error) {
    console.error('[Router] wifi_self_test failed:', errorText(error));
  }
}

// Marks the self-test poll as done now (the router view polls it with its details).
export function noteSelfTestPoll(now) {
  state.selfTestAt = now;
}

export function selfTestDue(now) {
  return state.selfTestAt === null || now - state.selfTestAt >= SELF_TEST_MS;
}

export function recordRouterSample(telemetry = getTelemetry(), now = Date.now()) {
  if (!telemetry?.routerOnline || !telemetry.rawRouterData) return false;
  // The feed raises an update for each dish sample too: only a new router answer counts.
  if (telemetry.rawRouterData === state.lastStatus) return false;
  state.lastStatus = telemetry.rawRouterData;
  const status = routerStatusRoot(telemetry.rawRouterData);
  const id = routerHistoryId(status);
  if (!id) return false;
  if (id !== state.id) {
    state.id = id;
    state.buffer = null;
    state.persistedT = null;
    rolling.clear();
    state.selfTest = null;
    state.selfTestAt = null;
    state.onIdChange?.();
    if (!state.loading) loadRouterHistoryBuffer(id);
    return false;
  }
  if (!state.buffer || state.loading) return false;
  if (selfTestDue(now)) pollSelfTest(now);
  const sample = buildRouterSample(status, state.selfTest, now);
  state.buffer.push(sample);
  rolling.push(sample);
  if (state.shown) updateTrendCharts(now);
  return true;
}

export async function loadRouterHistoryBuffer(id) {
  state.loading = true;
  let buffer;
  try {
    const text = await invoke('load_router_history', { routerId: id });
    buffer = parseHistory(typeof text === 'string' ? text : JSON.stringify(text ?? []));
    buffer.prune(HISTORY_SPAN_MS, Date.now());
  } catch (error) {
    console.error('[Router] Failed to load history buffer:', errorText(error));
    buffer = createHistoryBuffer();
  }
  if (state.id !== id) {
    loadRouterHistoryBuffer(state.id);
    return;
  }
  state.loading = false;
  state.buffer = buffer;
  state.persistedT = buffer.samples.at(-1)?.t ?? null;
  rolling.refill(buffer.samples.slice(-300));
  if (state.shown) buildTrendCharts();
  state.onChange?.();
}

export async function persistRouterHistory() {
  const { buffer, id } = state;
  if (!buffer || !id || state.persisting) return false;
  const newest = buffer.samples.at(-1)?.t ?? null;
  if (newest === null || newest === state.persistedT) return false;
  state.persisting = true;
  try {
    await invoke('save_router_history', { routerId: id, data: JSON.stringify(buffer) });
    if (state.id === id) state.persistedT = newest;
    return true;
  } catch (error) {
    console.error('[Router] Failed to persist history buffer:', errorText(error));
    return false;
  } finally {
    state.persisting = false;
  }
}

export async function backfillRouterTrends(now = Date.now()) {
  const deviceId = getTelemetry()?.device?.id;
  const buffer = state.buffer;
  if (!buffer || !deviceId) return 0;
  try {
    const holes = historyHoles(buffer.samples, now);
    const found = [];
    for (const [fromTs, toTs] of holes) {
      const metrics = await invoke('query_router_metrics_cmd', { deviceId, fromTs, toTs, columns: true });
      const samples = samplesFromMetrics(typeof metrics === 'string' ? JSON.parse(metrics) : metrics);
      if (samples.length) {
        for (const sample of samples) found.push(sample);
        continue;
      }
      const snaps = await invoke('query_router_snapshots_cmd', { deviceId, fromTs, toTs });
      const snapRows = typeof snaps === 'string' ? JSON.parse(snaps) : snaps;
      for (const row of Array.isArray(snapRows) ? snapRows : []) {
        const sample = sampleFromSnapshotRow(row);
        if (sample) found.push(sample);
      }
    }
    if (!found.length || state.buffer !== buffer) return 0;
    const merged = buffer.merge(found);
    console.log(`[Router] Trends backfill: merged ${merged} sample(s) across ${holes.length} hole(s), buffer now ${buffer.samples.length}`);
    if (state.shown) buildTrendCharts();
    state.onChange?.();
    return merged;
  } catch (error) {
    console.warn('[Router] Trends backfill failed:', errorText(error));
    return 0;
  }
}

export function startRouterRecording() {
  if (state.started) return;
  state.started = true;
  eventBus.on(EVENTS.TELEMETRY_UPDATE, (telemetry) => recordRouterSample(telemetry));
  state.timer = setInterval(() => persistRouterHistory(), PERSIST_MS);
}

// ---- the trend section ----


const CHARTS = {
  latency: {
    titleKey: 'router.trends.latency', unit: 'ms', decimals: 1,
    sets: [['dish_latency', 'router.trends.dish', '--color-chart-router-dish'], ['pop_latency', 'router.trends.pop', '--color-chart-router-pop'],
      ['pop_ipv6_latency', 'router.trends.popIpv6', '--color-chart-router-pop-ipv6'], ['internet_latency', 'router.trends.internet', '--color-chart-router-internet']],
  },
  drop: {
    titleKey: 'router.trends.drop', unit: '%', decimals: 2, scale: 100,
    sets: [['dish_drop', 'router.trends.dish', '--color-chart-router-dish'], ['pop_drop', 'router.trends.pop', '--color-chart-router-pop'],
      ['pop_ipv6_drop', 'router.trends.popIpv6', '--color-chart-router-pop-ipv6'], ['internet_drop', 'router.trends.internet', '--color-chart-router-internet']],
  },
  temp: {
    titleKey: 'router.trends.temp', unit: '°C', decimals: 1,
    sets: [['radio_2ghz_temp', 'router.trends.ghz24', '--color-chart-router-2ghz'], ['radio_5ghz_temp', 'router.trends.ghz5', '--color-chart-router-5ghz']],
  },
};

function rangeFrom(now) {
  return now - state.rangeHours * 3_600_000;
}

function hasTemperatures(from) {
  return Boolean(state.buffer?.samples.some((s) => s.t >= from && (s.radio_2ghz_temp !== null && s.radio_2ghz_temp !== undefined
    || s.radio_5ghz_temp !== null && s.radio_5ghz_temp !== undefined)));
}

function timeText(ms, seconds) {
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getHours())}:${two(d.getMinutes())}${seconds ? `:${two(d.getSeconds())}` : ''}`;
}

// Temperature zones drawn behind the lines.
const tempZones = {
  id: 'routerTempZones',
  beforeDatasetsDraw(chart) {
    if (!chart.options.plugins?.routerTempZones?.enabled) return;
    const { ctx, chartArea, scales } = chart;
    const zones = [[0, 55, '--color-temp-zone-good', '#10b98126'], [55, 70, '--color-temp-zone-warn', '#f59e0b2e'],
      [70, 100, '--color-temp-zone-bad', '#ef44442e']];
    ctx.save();
    for (const [lo, hi, name, fallback] of zones) {
      const top = Math.max(chartArea.top, scales.y.getPixelForValue(hi));
      const bottom = Math.min(chartArea.bottom, scales.y.getPixelForValue(lo));
      if (bottom <= top) continue;
      ctx.fillStyle = cssVar(name, fallback);
      ctx.fillRect(chartArea.left, top, chartArea.right - chartArea.left, bottom - top);
    }
    ctx.restore();
  },
};

function datasetsFor(kind, from) {
  const spec = CHARTS[kind];
  const samples = state.buffer?.samples ?? [];
  return spec.sets.map(([field, labelKey, colourVar], index) => {
    const colour = cssVar(colourVar, '#9ca3af');
    return {
      label: t(labelKey),
      data: chartSeries(samples, field, from, spec.scale ?? 1),
      borderColor: colour,
      backgroundColor: colour,
      borderWidth: 2,
      tension: 0.3,
      pointRadius: 0,
      pointHoverRadius: 3,
      spanGaps: false,
      fill: false,
      hidden: state.hidden[kind].has(index),
    };
  });
}

function chartOptions(kind, from, now, big = false) {
  const spec = CHARTS[kind];
  const colours = chartColours();
  const font = { family: "'JetBrains Mono', monospace", size: big ? 11 : 10 };
  const y = { beginAtZero: true, min: 0, title: { display: true, text: spec.unit, color: colours.axis, font },
    ticks: { color: colours.axis, font, maxTicksLimit: 6 }, grid: { color: colours.grid, lineWidth: 0.5 } };
  if (kind === 'drop') y.suggestedMax = 5;
  if (kind === 'temp') {
    y.beginAtZero = false;
    y.min = 30;
    y.max = 80;
    y.ticks = { ...y.ticks, stepSize: 10, maxTicksLimit: 6 };
  }
  return {
    responsive: true,
    maintainAspectRatio: false,
    animation: false,
    parsing: false,
    normalized: true,
    interaction: { mode: 'index', intersect: false },
    scales: {
      x: {
        type: 'time',
        min: from,
        max: now,
        time: { unit: state.rangeHours >= 6 ? 'hour' : 'minute', displayFormats: { second: 'HH:mm:ss', minute: 'HH:mm', hour: 'HH:mm' }, tooltipFormat: 'HH:mm:ss' },
        ticks: { maxTicksLimit: 8, maxRotation: 0, autoSkip: true, color: colours.axisMuted, font },
        grid: { color: colours.grid, lineWidth: 0.5 },
      },
      y,
    },
    plugins: {
      legend: big ? { display: true, position: 'top', labels: { color: colours.axis, font, boxWidth: 12 } } : { display: false },
      streaming: false,
      routerTempZones: { enabled: kind === 'temp' },
      tooltip: {
        mode: 'index',
        intersect: false,
        titleFont: font,
        bodyFont: font,
        backgroundColor: colours.tooltipBg,
        titleColor: colours.tooltipTitle,
        bodyColor: colours.tooltipText,
        borderColor: colours.tooltipBorder,
        borderWidth: 1,
        callbacks: {
          title: (items) => (items.length ? timeText(items[0].parsed.x, true) : ''),
          label: (item) => `${item.dataset.label}: ${Number(item.parsed.y).toFixed(spec.decimals)} ${spec.unit}`,
        },
      },
    },
  };
}

function makeChart(canvas, kind, from, now, big = false) {
  const Chart = globalThis.Chart;
  if (!Chart || !canvas) return null;
  // Drawn on the CPU: without a GPU an accelerated canvas makes every composed frame of the
  // window dearer, even frames in which it did not change.
  return new Chart(canvas.getContext('2d', { willReadFrequently: true }), {
    type: 'line',
    data: { datasets: datasetsFor(kind, from) },
    options: chartOptions(kind, from, now, big),
    plugins: [tempZones],
  });
}

export function destroyTrendCharts() {
  for (const kind of Object.keys(charts)) {
    charts[kind]?.destroy();
    charts[kind] = null;
  }
}

function renderLegends() {
  for (const kind of Object.keys(CHARTS)) {
    for (const item of document.querySelectorAll(`[data-router-legend="${kind}"] [data-dataset]`)) {
      const off = state.hidden[kind].has(Number(item.dataset.dataset));
      item.classList.toggle('is-off', off);
      item.setAttribute('aria-pressed', String(!off));
    }
  }
}

// The empty text, the pills and the recording note, from the buffer's size and span.
export function renderTrendState(now = Date.now()) {
  const samples = state.buffer?.samples ?? [];
  const enough = samples.length >= 2;
  const empty = el('router-trends-empty');
  const body = el('router-trends-body');
  const pills = el('router-trends-pills');
  const note = el('router-trends-note');
  setHidden(empty, enough);
  setHidden(body, !enough);
  setHidden(pills, !enough);
  if (note) {
    const span = enough ? samples.at(-1).t - samples[0].t : 0;
    setHidden(note, !enough || span >= 3_600_000);
    setText(note, t('router.trends.recording', { n: Math.floor(span / 60_000) }));
  }
  for (const pill of document.querySelectorAll('[data-router-range]')) {
    const on = Number(pill.dataset.routerRange) === state.rangeHours;
    pill.classList.toggle('is-active', on);
    setAttr(pill, 'aria-pressed', on);
  }
  const from = rangeFrom(now);
  const temps = hasTemperatures(from);
  setHidden(el('router-trend-temp-box'), !temps);
  setHidden(el('router-trend-temp-note'), temps || !enough);
}

export function buildTrendCharts(now = Date.now()) {
  destroyTrendCharts();
  state.lastIncremental = now;
  renderTrendState(now);
  if (!state.buffer || state.buffer.samples.length < 2) return;
  const from = rangeFrom(now);
  charts.latency = makeChart(el('router-trend-latency'), 'latency', from, now);
  charts.drop = makeChart(el('router-trend-drop'), 'drop', from, now);
  if (hasTemperatures(from)) charts.temp = makeChart(el('router-trend-temp'), 'temp', from, now);
  renderLegends();
}

export function updateTrendCharts(now = Date.now()) {
  const every = state.rangeHours === 1 ? 10_000 : 30_000;
  if (now - state.lastIncremental < every) return;
  if (!charts.latency) {
    buildTrendCharts(now);
    return;
  }
  state.lastIncremental = now;
  const from = rangeFrom(now);
  if (!charts.temp && hasTemperatures(from)) {
    buildTrendCharts(now);
    return;
  }
  renderTrendState(now);
  for (const kind of Object.keys(charts)) {
    const chart = charts[kind];
    if (!chart) continue;
    const fresh = datasetsFor(kind, from);
    chart.data.datasets.forEach((d, i) => {
      d.data = fresh[i].data;
    });
    chart.options.scales.x.min = from;
    chart.options.scales.x.max = now;
    chart.update('none');
  }
}

export function setTrendRange(hours) {
  if (!TREND_RANGES.includes(hours)) return;
  state.rangeHours = hours;
  if (state.shown) buildTrendCharts();
}

function toggleDataset(kind, index) {
  const set = state.hidden[kind];
  if (set.has(index)) set.delete(index);
  else set.add(index);
  const chart = charts[kind];
  if (chart?.data.datasets[index]) {
    chart.data.datasets[index].hidden = set.has(index);
    chart.update('none');
  }
  renderLegends();
}

export function wireTrendSection() {
  for (const pill of document.querySelectorAll('[data-router-range]')) {
    pill.addEventListener('click', () => setTrendRange(Number(pill.dataset.routerRange)));
  }
  for (const legend of document.querySelectorAll('[data-router-legend]')) {
    for (const item of legend.querySelectorAll('[data-dataset]')) {
      item.addEventListener('click', () => toggleDataset(legend.dataset.routerLegend, Number(item.dataset.dataset)));
    }
  }
  for (const button of document.querySelectorAll('[data-router-expand]')) {
    button.addEventListener('click', () => openTrendModal(button.dataset.routerExpand));
  }
  eventBus.on(EVENTS.THEME_CHANGE, () => {
    if (state.shown) buildTrendCharts();
  });
}

export function setTrendsShown(shown) {
  state.shown = shown;
  if (shown && state.buffer) buildTrendCharts();
  if (!shown) {
    closeTrendModal();
    destroyTrendCharts();
  }
}

// ---- the enlarged chart ----

// One row of figures per visible line, named as on the card.
function writeFigures(kind) {
  const box = dialog.modal?.querySelector('.chart-modal-stats');
  if (!box || !dialog.chart) return;
  const spec = CHARTS[kind];
  const visible = dialog.chart.data.datasets.filter((d, i) => dialog.chart.isDatasetVisible(i));
  const cells = [['chart.current', 'current'], ['chart.min', 'min'], ['chart.max', 'max'], ['chart.average', 'avg']];
  const span = (className, text) => make('span', className, text);
  box.classList.add('is-per-line');
  const header = [span('chart-modal-stat-line', ''), ...cells.map(([key]) => span('chart-modal-stat-label', t(key)))];
  const rows = lineFigures(visible).flatMap(({ label, figures }) => [
    span('chart-modal-stat-line', label),
    ...cells.map(([, field]) => span('chart-modal-stat-value', figures ? `${figures[field].toFixed(spec.decimals)} ${spec.unit}` : '—')),
  ]);
  box.replaceChildren(...header, ...rows);
}

function copyIntoDialog(kind) {
  const src = charts[kind];
  if (!src || !dialog.chart) return;
  src.data.datasets.forEach((d, i) => {
    if (dialog.chart.data.datasets[i]) dialog.chart.data.datasets[i].data = d.data.map((p) => ({ x: p.x, y: p.y }));
  });
  dialog.chart.options.scales.x.min = src.options.scales.x.min;
  dialog.chart.options.scales.x.max = src.options.scales.x.max;
  dialog.chart.update('none');
  writeFigures(kind);
}

export async function openTrendModal(kind) {
  if (!CHARTS[kind] || !charts[kind]) return false;
  closeTrendModal();
  const modal = await mountTemplate('modals/chart-modal');
  if (!modal) return false;
  await customElements.whenDefined('app-modal');
  for (let i = 0; i < 100 && !modal.mounted; i += 1) await new Promise((r) => requestAnimationFrame(r));
  const spec = CHARTS[kind];
  dialog.modal = modal;
  dialog.kind = kind;
  modal.setTitle(`${t(spec.titleKey)} (${spec.unit}) · ${t('router.trends.window', { hours: state.rangeHours })}`);
  const content = modal.getContent();
  const body = document.createElement('div');
  body.className = 'chart-modal-body';
  const canvas = document.createElement('canvas');
  canvas.id = 'router-trend-modal-canvas';
  body.append(canvas);
  const stats = document.createElement('div');
  stats.className = 'chart-modal-stats';
  content.replaceChildren(body, stats);
  modal.open();
  const src = charts[kind];
  dialog.chart = makeChart(canvas, kind, src.options.scales.x.min, src.options.scales.x.max, true);
  if (dialog.chart) {
    dialog.chart.data.datasets.forEach((d, i) => {
      d.hidden = !src.isDatasetVisible(i);
    });
    copyIntoDialog(kind);
  }
  dialog.timer = setInterval(() => copyIntoDialog(kind), 2000);
  dialog.unsub = eventBus.on(EVENTS.APP_MODAL_CLOSE, (payload) => {
    if (payload?.id === 'chart-modal') closeTrendModal();
  });
  return true;
}

export function closeTrendModal() {
  if (dialog.timer) clearInterval(dialog.timer);
  dialog.timer = null;
  const unsub = dialog.unsub;
  dialog.unsub = null;
  unsub?.();
  dialog.chart?.destroy();
  dialog.chart = null;
  const modal = dialog.modal;
  dialog.modal = null;
  if (modal?.isOpen?.()) modal.close();
}
