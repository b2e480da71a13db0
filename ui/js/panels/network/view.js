// The ping dashboard (view `network`): the latest result and a bounded history per target, fed
// by the collector's ping cycles (`collector:ping`, about once a minute), by manual cycles of the
// view's own (`native_ping`), and by the store's samples after a start or a gap; drawn as a
// table, a summary bar, a pinned sidebar with a mini chart, and regional and pinned charts.
// Router and user texts reach the page as text only.
import { t, formattingLocale } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import { rowsOf } from '../../core/columns.js';
import {
  invoke,
  listen,
  parseEventPayload,
  errorText,
  nativePing,
  queryPingSamples,
  queryPingSamplesBucketed,
} from '../../core/bridge.js';
import { addLog } from '../../core/activity-log.js';
import { replaceIfChanged, setHidden, setText, make, byId as el } from '../../core/dom.js';
import { togglePinnedPingTarget } from '../../core/config.js';
import { getTelemetry, setTelemetryHooks } from '../../features/feed/telemetry-feed.js';
import { chartColours } from '../../charts/factory.js';
import { withOpacity } from '../../charts/series.js';
import {
  BACKFILL_SPAN_MS,
  REGIONS,
  TIME_RANGES,
  createErrorLimiter,
  pingStore,
  dropRateText,
  pingFailureWords,
  isKnownRange,
  isSnapshotRange,
  latencyGrade,
  latencyTrend,
  liveRegionPoints,
  liveTargetPoints,
  nextSort,
  pinColour,
  pinnedSeriesPlan,
  pingSummary,
  snapshotRegionPoints,
  snapshotTargetPoints,
  tableRows,
  targetLabel,
  LIVE_GAP_MS,
  breakGaps,
} from '../../features/ping/model.js';
import {
  loadPingTargets,
  mergeCustomPingTargets,
  pingTargetList,
  pingTargetsLoaded,
  retranslatePingTargets,
  storedCustomTargetsSync,
  storedPinnedTargets,
} from './targets.js';
import { EVENTS } from '../../core/events.js';

const store = pingStore;
const reportError = createErrorLimiter();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const view = {
  sort: { column: 'latencyMs', direction: 'asc' },
  filter: '',
  error: null,
  lastUpdate: null,
  manualRunning: false,
  range: 15,
  snapshot: false,
  snapshotTimer: null,
  summaryTimer: null,
  listening: false,
  unlisten: [],
  backfilled: false,
  backfilling: null,
  wired: false,
  visible: false,
  firstDisplayDone: false,
  pageListeners: false,
  collator: new Intl.Collator(),
};
const charts = { regional: null, pinned: null, mini: null };

// ---- the dish, the targets ----

function deviceId() {
  return getTelemetry()?.device?.id || null;
}

function dishOnline() {
  const telemetry = getTelemetry();
  return Boolean(telemetry?.dishOnline) && Number(telemetry?.latency) > 0;
}

function currentTargetKeys() {
  return new Set(pingTargetList().map((item) => item.key));
}

// Once the list is loaded, only its targets count: a deleted custom target or one the router
// dropped must not come back through a late cycle or the store.
function targetFilter() {
  if (!pingTargetsLoaded()) return () => true;
  const keys = currentTargetKeys();
  return (key) => keys.has(key);
}

function isCustomResult(result) {
  const listed = pingTargetList().find((item) => item.key === result.key);
  if (listed?.custom) return true;
  return storedCustomTargetsSync().some((c) => c?.address === result.key);
}

function keyOfAddress(address) {
  return pingTargetList().find((item) => item.address === address)?.key ?? null;
}

// ---- cycles ----

function logCycleSummary() {
  const measured = [...store.results.values()].filter((r) => r.latencyMs !== null);
  if (measured.length === 0) return;
  const best = Math.min(...measured.map((r) => r.latencyMs));
  addLog('info', t('ping.log.cycle', { reachable: measured.length, total: store.results.size, best: best.toFixed(0) }));
}

function finishCycle(now) {
  view.lastUpdate = now;
  logCycleSummary();
  store.sampleRegions(now);
  view.error = null;
  renderAll({ charts: !view.snapshot });
}

async function onCollectorPing(event) {
  try {
    const items = parseEventPayload(event?.payload);
    if (!Array.isArray(items)) return;
    await backfillPingHistory();
    const now = Date.now();
    store.applyCollectorCycle(items, now, targetFilter());
    finishCycle(now);
  } catch (error) {
    reportError('Collector ping event error', error);
  }
}

export async function runManualPingCycle() {
  if (view.manualRunning) return false;
  view.manualRunning = true;
  renderSummary();
  try {
    if (!dishOnline()) return false;
    let targets = pingTargetList();
    if (targets.length === 0) targets = await loadPingTargets();
    if (targets.length === 0) return false;
    targets = [...targets];
    const settled = await Promise.allSettled(targets.map((item) => nativePing(item.address)));
    const now = Date.now();
    const accept = targetFilter();
    const answers = [];
    settled.forEach((outcome, i) => {
      if (outcome.status === 'fulfilled' && accept(targets[i].key)) answers.push([targets[i], outcome.value]);
    });
    store.applyManualCycle(answers, now);
    finishCycle(now);
    return true;
  } catch (error) {
    view.error = errorText(error);
    reportError('Ping fetch error', error);
    addLog('error', t('ping.log.failed', { error: pingFailureWords(view.error).cause }));
    renderTable();
    return false;
  } finally {
    view.manualRunning = false;
    renderSummary();
  }
}

// ---- history from the store ----

async function reloadFromStore(id) {
  try {
    await loadPingTargets();
    const now = Date.now();
    const rows = rowsOf(await queryPingSamples(id, now - BACKFILL_SPAN_MS, now));
    if (!Array.isArray(rows) || rows.length === 0) return;
    const count = store.applyBackfill(rows, targetFilter());
    if (count === 0) return;
    renderAll({ charts: !view.snapshot });
    console.log(`[Ping] Backfilled ${count} ping samples from DB`);
  } catch (error) {
    console.error('[Ping] Backfill failed:', errorText(error));
  }
}

export function backfillPingHistory() {
  if (view.backfilled) return Promise.resolve();
  if (view.backfilling) return view.backfilling;
  const id = deviceId();
  // Without a dish yet the back-fill stays due.
  if (!id) return Promise.resolve();
  view.backfilling = (async () => {
    try {
      await invoke('collector_flush_now');
    } catch {
      // Rows still buffered arrive with the next cycle.
    }
    await sleep(300);
    await reloadFromStore(id);
  })().finally(() => {
    view.backfilled = true;
    view.backfilling = null;
  });
  return view.backfilling;
}

export function reloadPingHistory(id) {
  if (!id) return Promise.resolve();
  return reloadFromStore(id);
}

// ---- the feed ----

async function onTargetsChanged() {
  try {
    const { removed } = await mergeCustomPingTargets();
    for (const key of removed) store.remove(key);
    for (const item of pingTargetList()) {
      const result = store.results.get(item.key);
      if (item.custom && result) result.service = item.service;
    }
    renderAll({ charts: !view.snapshot });
  } catch (error) {
    reportError('Target update error', error);
  }
}

export async function startPingFeed() {
  if (view.listening) return;
  view.listening = true;
  try {
    view.unlisten.push(await listen('collector:ping', (event) => onCollectorPing(event)));
  } catch (error) {
    reportError('listen', error);
  }
  view.unlisten.push(eventBus.on(EVENTS.PING_TARGETS_CHANGED, () => onTargetsChanged()));
  const timer = setTimeout(() => loadPingTargets().catch((error) => reportError('Target load error', error)), 1000);
  view.unlisten.push(() => clearTimeout(timer));
}

export function stopPingFeed() {
  for (const stop of view.unlisten.splice(0)) {
    try {
      stop();
    } catch {
      // already gone
    }
  }
  stopSnapshotTimer();
  view.listening = false;
}

// ---- the page ----


const ROLE_CLASS = (role) => `ping-role-${role}`;

const PIN_ICON_FILLED =
  '<svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true"><path d="M9 3h6l-1 6 4 4v2h-5v6l-1 1-1-1v-6H6v-2l4-4z" fill="currentColor"/></svg>';
const PIN_ICON_OUTLINE =
  '<svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true"><path d="M9 3h6l-1 6 4 4v2h-5v6l-1 1-1-1v-6H6v-2l4-4z" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"/></svg>';

function renderError() {
  const banner = el('ping-error');
  if (!banner) return;
  if (!view.error) {
    setHidden(banner, true);
    setText(banner, '');
    return;
  }
  setText(banner, pingFailureWords(view.error).banner);
  setHidden(banner, false);
}

function emptyRow(text) {
  const row = make('tr', 'ping-row-empty');
  const cell = make('td', 'ping-empty', text);
  cell.colSpan = 7;
  row.append(cell);
  return row;
}

async function togglePin(key) {
  try {
    await togglePinnedPingTarget(key);
  } catch (error) {
    reportError('Pin error', error);
  }
  renderTable();
  renderPinned();
}

function tableRow(result, pinned) {
  const custom = isCustomResult(result);
  const isPinned = pinned.includes(result.key);
  const row = make('tr', 'ping-row');
  row.dataset.key = result.key;
  if (custom) row.classList.add('is-custom');
  else if (isPinned) row.classList.add('is-pinned');

  const pinCell = make('td', 'ping-col-pin');
  const pin = make('button', `ping-pin${isPinned ? ' is-pinned' : ''}`);
  pin.type = 'button';
  const pinText = isPinned ? t('ping.unpin') : t('ping.pin');
  pin.title = pinText;
  pin.setAttribute('aria-label', pinText);
  pin.setAttribute('aria-pressed', String(isPinned));
  pin.innerHTML = isPinned ? PIN_ICON_FILLED : PIN_ICON_OUTLINE;
  pin.addEventListener('click', (event) => {
    event.stopPropagation();
    togglePin(result.key);
  });
  pinCell.append(pin);

  const service = make('td', 'ping-col-service');
  service.append(make('span', 'ping-service-name', result.service));
  if (custom) {
    service.dataset.privacy = 'sensitive';
    const mark = make('span', 'ping-custom-mark', '●');
    mark.title = t('ping.customTarget');
    service.append(mark);
  }

  const location = make('td', 'ping-col-location', result.location || '—');
  const grade = latencyGrade(result.latencyMs);
  const hasLatency = result.latencyMs !== null;
  const latency = make('td', `ping-col-latency tabular ${ROLE_CLASS(hasLatency ? grade.role : grade.mutedRole)}`,
    hasLatency ? result.latencyMs.toFixed(1) : '—');
  const drop = make('td', 'ping-col-drop tabular', dropRateText(result.dropRate));
  const status = make('td', `ping-col-status ${ROLE_CLASS(grade.role)}`, grade.symbol);
  status.title = t(grade.labelKey);
  status.setAttribute('aria-label', t(grade.labelKey));
  const trendInfo = latencyTrend(store.histories.get(result.key));
  const trend = make('td', `ping-col-trend ${ROLE_CLASS(trendInfo.role)}`, trendInfo.symbol);
  trend.setAttribute('aria-label', t(trendInfo.labelKey));

  row.append(pinCell, service, location, latency, drop, status, trend);
  row.addEventListener('click', () => togglePin(result.key));
  return row;
}

function renderSortHeaders() {
  for (const header of document.querySelectorAll('#ping-table th[data-sort]')) {
    const column = header.dataset.sort;
    const active = column === view.sort.column;
    header.classList.toggle('is-sorted', active);
    header.setAttribute('aria-sort', active ? (view.sort.direction === 'asc' ? 'ascending' : 'descending') : 'none');
    const indicator = header.querySelector('.ping-sort-indicator');
    setText(indicator, active ? (view.sort.direction === 'asc' ? ' ▲' : ' ▼') : '');
  }
}

function renderTable() {
  const body = el('ping-table-body');
  if (!body) return;
  renderError();
  renderSortHeaders();
  const rows = tableRows(store.results, view.filter, view.sort, view.collator);
  if (rows.length === 0) {
    const text = view.filter ? t('ping.noMatch') : view.error ? t('ping.unableToFetch') : t('ping.emptyState');
    replaceIfChanged(body, [emptyRow(text)]);
    return;
  }
  const pinned = storedPinnedTargets();
  replaceIfChanged(body, rows.map((result) => tableRow(result, pinned)));
}

function renderSummary() {
  const summary = pingSummary(store.results);
  const bestService = el('ping-best-service');
  const best = el('ping-best');
  setText(bestService, summary.best ? summary.best.service : '');
  setText(best, summary.best ? `${summary.best.latencyMs.toFixed(0)}ms` : '—');
  setText(el('ping-avg'), summary.average === null ? '—' : `${summary.average.toFixed(0)}ms`);
  setText(el('ping-reachable'), `${summary.reachable}/${summary.total}`);
  const updated = el('ping-updated');
  if (updated && (view.manualRunning || view.lastUpdate !== null)) {
    // From now on the text is the script's, not the template's.
    if (updated.hasAttribute('data-i18n')) updated.removeAttribute('data-i18n');
    if (view.manualRunning) {
      setText(updated, t('ping.pinging'));
    } else if (view.lastUpdate !== null) {
      const seconds = Math.floor((Date.now() - view.lastUpdate) / 1000);
      setText(updated, seconds < 5 ? t('ping.justNow') : t('ping.secondsAgo', { n: seconds }));
    }
  }
}

function renderRegionLegend() {
  const legend = el('ping-region-legend');
  if (!legend) return;
  replaceIfChanged(legend,
    REGIONS.map((region) => {
      const item = make('span', 'ping-legend-item');
      const dot = make('span', 'ping-dot');
      dot.style.background = region.colour;
      const latest = store.regional.get(region.id).at(-1);
      item.append(dot, make('span', 'ping-legend-label', t(region.legendKey)),
        make('span', 'ping-legend-value tabular', latest ? `${latest.avgLatency.toFixed(0)}ms` : '—'));
      item.title = t(region.labelKey);
      return item;
    }),
  );
}

function renderPinnedList() {
  const list = el('ping-pinned-list');
  const empty = el('ping-pinned-empty');
  if (!list) return;
  const pinned = storedPinnedTargets();
  const entries = pinned.filter((key) => store.results.has(key));
  setHidden(empty, pinned.length > 0);
  replaceIfChanged(list,
    entries.map((key) => {
      const result = store.results.get(key);
      const item = make('li', 'ping-pinned-item');
      const dot = make('span', 'ping-dot');
      dot.style.background = pinColour(pinned, key);
      const label = make('span', 'ping-pinned-label', targetLabel(result));
      if (isCustomResult(result)) label.dataset.privacy = 'sensitive';
      const hasLatency = result.latencyMs !== null;
      const value = make('span', `ping-pinned-value tabular ${ROLE_CLASS(hasLatency ? latencyGrade(result.latencyMs).role : 'muted')}`,
        hasLatency ? `${result.latencyMs.toFixed(0)}ms` : '—');
      if (!hasLatency) item.classList.add('is-dim');
      item.append(dot, label, value);
      return item;
    }),
  );
}

function renderPinned() {
  renderPinnedList();
  if (view.visible) {
    renderMiniChart();
    if (!view.snapshot) renderLiveCharts();
    else refreshSnapshotCharts();
  }
}

function renderAll({ charts: withCharts = true } = {}) {
  renderTable();
  renderSummary();
  renderRegionLegend();
  renderPinnedList();
  if (!view.visible) return;
  renderMiniChart();
  if (withCharts) renderLiveCharts();
}

// ---- charts ----

function timeText(ms, withSeconds) {
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, '0');
  return withSeconds ? `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}` : `${two(d.getHours())}:${two(d.getMinutes())}`;
}

// Both ping charts: lines over time without points, no legend, themed tooltips.
function pingChart(canvas, { pointHover, scales, tooltip }) {
  const Chart = globalThis.Chart;
  if (!Chart || !canvas) return null;
  const colours = chartColours();
  // Drawn on the CPU: without a GPU an accelerated canvas makes every composed frame of the
  // window dearer, even frames in which it did not change.
  return new Chart(canvas.getContext('2d', { willReadFrequently: true }), {
    type: 'line',
    data: { datasets: [] },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      animation: false,
      parsing: false,
      interaction: { mode: 'index', intersect: false },
      elements: { point: { radius: 0, hoverRadius: pointHover } },
      scales: scales(colours),
      plugins: {
        legend: { display: false },
        streaming: false,
        tooltip: {
          backgroundColor: colours.tooltipBg,
          titleColor: colours.tooltipTitle,
          bodyColor: colours.tooltipText,
          borderColor: colours.tooltipBorder,
          borderWidth: 1,
          ...tooltip,
        },
      },
    },
  });
}

function timeAxis(ticks, grid) {
  return {
    type: 'time',
    adapters: { date: { locale: formattingLocale() } },
    time: { minUnit: 'minute', displayFormats: { minute: 'HH:mm', hour: 'HH:mm' } },
    ticks,
    grid,
  };
}

function lineChart(canvas) {
  return pingChart(canvas, {
    pointHover: 4,
    scales: (colours) => ({
      x: timeAxis(
        { maxTicksLimit: 6, maxRotation: 0, autoSkip: true, color: colours.axisMuted, font: { size: 10 } },
        { color: colours.grid, lineWidth: 0.5, drawBorder: false },
      ),
      y: {
        beginAtZero: true,
        min: 0,
        suggestedMax: 200,
        grace: '10%',
        ticks: { maxTicksLimit: 8, color: colours.axis, font: { size: 10 }, callback: (value) => `${value}ms` },
        grid: { color: colours.grid, lineWidth: 0.5, drawBorder: false },
      },
    }),
    tooltip: {
      mode: 'index',
      intersect: false,
      itemSort: (a, b) => (b.parsed?.y ?? -Infinity) - (a.parsed?.y ?? -Infinity),
      callbacks: {
        title: (items) => (items.length ? timeText(items[0].parsed.x, true) : ''),
        label: (item) => `${item.dataset.label}: ${Number(item.parsed.y).toFixed(1)}ms`,
      },
    },
  });
}

function miniChart(canvas) {
  return pingChart(canvas, {
    pointHover: 3,
    scales: (colours) => ({
      x: timeAxis(
        { maxTicksLimit: 3, maxRotation: 0, color: colours.axisMuted, font: { size: 9 } },
        { display: false, drawBorder: false },
      ),
      y: {
        position: 'right',
        beginAtZero: true,
        ticks: { maxTicksLimit: 3, color: colours.axisMuted, font: { size: 9 }, callback: (value) => `${value}ms` },
        grid: { display: false, drawBorder: false },
      },
    }),
    tooltip: {
      callbacks: {
        title: (items) => (items.length ? timeText(items[0].parsed.x, false) : ''),
        label: (item) => ` ${Number(item.parsed.y).toFixed(0)}ms`,
      },
    },
  });
}

function redraw(chart) {
  if (!chart) return;
  try {
    chart.update('none');
  } catch (error) {
    reportError('Chart redraw', error);
  }
}

function ensureCharts() {
  let created = false;
  if (!charts.regional && el('ping-regional-chart')) {
    charts.regional = lineChart(el('ping-regional-chart'));
    created = Boolean(charts.regional);
  }
  if (!charts.pinned && el('ping-pinned-chart')) {
    charts.pinned = lineChart(el('ping-pinned-chart'));
    created = created || Boolean(charts.pinned);
  }
  if (!charts.mini && el('ping-mini-chart')) charts.mini = miniChart(el('ping-mini-chart'));
  if (created) backfillPingHistory();
}

function regionalDataset(region, data) {
  return {
    label: t(region.labelKey),
    data,
    borderColor: region.colour,
    backgroundColor: withOpacity(region.colour, 0x20 / 255),
    borderWidth: 2,
    tension: 0.3,
    fill: false,
    spanGaps: false,
  };
}

function targetDataset(plan, data) {
  return { label: plan.label, data, borderColor: plan.colour, backgroundColor: plan.colour, borderWidth: 1.5, tension: 0.3, fill: false, spanGaps: false };
}

function pinnedPlan() {
  return pinnedSeriesPlan(storedPinnedTargets(), store.results, storedCustomTargetsSync(), keyOfAddress, (name) => t('ping.customLabel', { name }));
}

function renderPinnedLegend(plan, datasets) {
  const legend = el('ping-pinned-legend');
  const empty = el('ping-pinned-chart-empty');
  if (empty) empty.hidden = datasets.length > 0;
  if (!legend) return;
  legend.replaceChildren(
    ...plan.map((entry) => {
      const item = make('span', 'ping-legend-item');
      const dot = make('span', 'ping-dot');
      dot.style.background = entry.colour;
      const latest = store.results.get(entry.key)?.latencyMs;
      const label = make('span', 'ping-legend-label', entry.label);
      if (isCustomResult({ key: entry.key })) label.dataset.privacy = 'sensitive';
      item.append(dot, label, make('span', 'ping-legend-value tabular', typeof latest === 'number' ? `${latest.toFixed(0)}ms` : '—'));
      return item;
    }),
  );
}

function setSpan(chart, from, to) {
  chart.options.scales.x.min = from;
  chart.options.scales.x.max = to;
}

function renderLiveCharts() {
  if (view.snapshot) return;
  const now = Date.now();
  const from = now - view.range * 60_000;
  if (charts.regional) {
    charts.regional.data.datasets = REGIONS.map((region) => regionalDataset(region, liveRegionPoints(store.regional.get(region.id), from)));
    setSpan(charts.regional, from, now);
    redraw(charts.regional);
  }
  const plan = pinnedPlan();
  const datasets = plan.map((entry) => targetDataset(entry, breakGaps(liveTargetPoints(store.histories.get(entry.key), from), LIVE_GAP_MS)));
  if (charts.pinned) {
    charts.pinned.data.datasets = datasets;
    setSpan(charts.pinned, from, now);
    redraw(charts.pinned);
  }
  renderPinnedLegend(plan, datasets);
}

function renderMiniChart() {
  if (!charts.mini) return;
  const pinned = storedPinnedTargets();
  const datasets = pinned
    .filter((key) => store.results.has(key) && (store.histories.get(key)?.length ?? 0) > 0)
    .map((key) => targetDataset(
      { label: targetLabel(store.results.get(key)), colour: pinColour(pinned, key) },
      liveTargetPoints(store.histories.get(key)),
    ));
  // Empty axes say nothing: the chart shows once it has a line.
  const box = el('ping-mini-chart')?.parentElement;
  if (box) box.hidden = datasets.length === 0;
  charts.mini.data.datasets = datasets;
  redraw(charts.mini);
}

async function refreshSnapshotCharts() {
  const range = view.range;
  const setting = TIME_RANGES[range];
  if (!setting) return;
  const id = deviceId();
  if (!id) return;
  try {
    const now = Date.now();
    const from = now - range * 60_000;
    const rows = await queryPingSamplesBucketed(id, from, now, setting.bucketMs);
    // A range chosen while the store answered draws its own rows.
    if (view.range !== range || !view.snapshot) return;
    const buckets = Array.isArray(rows) ? rows : [];
    if (charts.regional) {
      const points = snapshotRegionPoints(buckets, setting.bucketMs);
      charts.regional.data.datasets = REGIONS.map((region) => regionalDataset(region, points.get(region.id)));
      setSpan(charts.regional, from, now);
      redraw(charts.regional);
    }
    const plan = pinnedPlan();
    const datasets = plan.map((entry) => targetDataset(entry, snapshotTargetPoints(buckets, entry.key, setting.bucketMs)));
    if (charts.pinned) {
      charts.pinned.data.datasets = datasets;
      setSpan(charts.pinned, from, now);
      redraw(charts.pinned);
    }
    renderPinnedLegend(plan, datasets);
  } catch (error) {
    reportError('refreshPingSnapshotCharts', error);
  }
}

function stopSnapshotTimer() {
  if (view.snapshotTimer) clearInterval(view.snapshotTimer);
  view.snapshotTimer = null;
}

// The store is asked again only while someone can see the charts.
function startSnapshotTimer() {
  stopSnapshotTimer();
  const setting = TIME_RANGES[view.range];
  if (!setting || !view.visible) return;
  view.snapshotTimer = setInterval(() => refreshSnapshotCharts(), setting.refreshMs);
}

function markRangeButtons() {
  for (const button of document.querySelectorAll('[data-ping-range]')) {
    const active = Number(button.dataset.pingRange) === view.range;
    button.classList.toggle('is-active', active);
    button.setAttribute('aria-pressed', String(active));
  }
}

export function setPingTimeRange(minutes) {
  const range = Number(minutes);
  if (!isKnownRange(range) || range === view.range) return false;
  view.range = range;
  markRangeButtons();
  stopSnapshotTimer();
  if (!isSnapshotRange(range)) {
    view.snapshot = false;
    if (view.visible) renderLiveCharts();
  } else {
    view.snapshot = true;
    if (view.visible) {
      refreshSnapshotCharts();
      startSnapshotTimer();
    }
  }
  return true;
}

function recolourCharts() {
  const colours = chartColours();
  for (const chart of Object.values(charts)) {
    if (!chart) continue;
    const { x, y } = chart.options.scales;
    x.ticks.color = colours.axisMuted;
    y.ticks.color = chart === charts.mini ? colours.axisMuted : colours.axis;
    if (chart !== charts.mini) {
      x.grid.color = colours.grid;
      y.grid.color = colours.grid;
    }
    const tip = chart.options.plugins.tooltip;
    tip.backgroundColor = colours.tooltipBg;
    tip.titleColor = colours.tooltipTitle;
    tip.bodyColor = colours.tooltipText;
    tip.borderColor = colours.tooltipBorder;
    redraw(chart);
  }
}

// ---- summary timer ----

function stopSummaryTimer() {
  if (view.summaryTimer) clearInterval(view.summaryTimer);
  view.summaryTimer = null;
}

function startSummaryTimer() {
  stopSummaryTimer();
  if (!view.visible || document.visibilityState === 'hidden') return;
  view.summaryTimer = setInterval(renderSummary, 1000);
}

// ---- wiring ----

function showTab(name) {
  for (const tab of document.querySelectorAll('[data-ping-view]')) {
    const active = tab.dataset.pingView === name;
    tab.classList.toggle('is-active', active);
    tab.setAttribute('aria-selected', String(active));
  }
  for (const pane of document.querySelectorAll('[data-ping-pane]')) pane.hidden = pane.dataset.pingPane !== name;
  if (name === 'charts') {
    ensureCharts();
    requestAnimationFrame(() => {
      if (view.snapshot) refreshSnapshotCharts();
      else renderLiveCharts();
    });
  }
}

function wire() {
  for (const tab of document.querySelectorAll('[data-ping-view]')) {
    tab.addEventListener('click', () => showTab(tab.dataset.pingView));
  }
  for (const button of document.querySelectorAll('[data-ping-range]')) {
    button.addEventListener('click', () => setPingTimeRange(Number(button.dataset.pingRange)));
  }
  el('ping-filter')?.addEventListener('input', (event) => {
    view.filter = String(event.target.value ?? '').toLowerCase();
    renderTable();
  });
  el('ping-refresh')?.addEventListener('click', () => runManualPingCycle());
  for (const header of document.querySelectorAll('#ping-table th[data-sort]')) {
    const sortBy = () => {
      view.sort = nextSort(view.sort, header.dataset.sort);
      renderTable();
    };
    header.addEventListener('click', sortBy);
    header.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        sortBy();
      }
    });
  }
  markRangeButtons();
}

function installPageListeners() {
  if (view.pageListeners) return;
  view.pageListeners = true;
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    retranslatePingTargets();
    for (const item of pingTargetList()) {
      const result = store.results.get(item.key);
      if (item.fallback && result) {
        result.service = item.service;
        result.location = item.location;
      }
    }
    for (const chart of Object.values(charts)) {
      if (chart) chart.options.scales.x.adapters.date.locale = formattingLocale();
    }
    renderAll({ charts: !view.snapshot });
    if (view.visible && view.snapshot) refreshSnapshotCharts();
  });
  eventBus.on(EVENTS.THEME_CHANGE, () => recolourCharts());
}

// Each time the view is seen: the charts (created on the first time), the timers, a first
// cycle when nothing has been measured yet.
function displayed() {
  startSummaryTimer();
  requestAnimationFrame(() => {
    if (!view.visible) return;
    ensureCharts();
    if (!view.firstDisplayDone) {
      view.firstDisplayDone = true;
      if (store.results.size === 0) {
        // The table keeps "Loading ping data..." while the first cycle runs.
        runManualPingCycle().then((ran) => {
          if (!ran) renderAll();
        });
        return;
      }
    }
    renderAll({ charts: !view.snapshot });
    if (view.snapshot) {
      refreshSnapshotCharts();
      startSnapshotTimer();
    }
  });
}

function init() {
  installPageListeners();
  wire();
  view.wired = true;
  if (view.visible) displayed();
}

function shown() {
  view.visible = true;
  if (view.wired) displayed();
}

function hidden() {
  view.visible = false;
  stopSummaryTimer();
  stopSnapshotTimer();
}

async function start() {
  installPageListeners();
  // The catch-up after a gap or after the window was hidden reloads the histories.
  await setTelemetryHooks({ onPingBackfill: () => reloadPingHistory(deviceId()) });
  await loadPingTargets();
  await startPingFeed();
}

export const networkView = Object.freeze({ id: 'network', init, shown, hidden, start });
