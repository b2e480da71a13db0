// The weather dialog opened from the strip's card: current conditions, atmosphere, wind with a
// compass, the link risk per factor and four 24-hour history charts. It refills from the cache
// every two seconds while open and asks the service for nothing.
import { eventBus } from '../../core/event-bus.js';
import { mountTemplate } from '../../core/template-loader.js';
import { createFocusTrap } from '../../core/a11y.js';
import { t, translatePage } from '../../core/i18n.js';
import { trackEvent } from '../analytics.js';
import { chartLib, cssVar } from '../../charts/plugins.js';
import { withOpacity } from '../../charts/series.js';
import { getTempUnit, getWindUnit } from '../../core/config.js';
import {
  MISSING,
  assessWeatherRisk,
  compassKey,
  conditionIcon,
  conditionText,
  convertWindSpeed,
  dewPoint,
  finite,
  firstCondition,
  historySpanText,
  hoursMinutes,
  riskBars,
  temperatureText,
  temperatureValue,
  visibilityText,
  windUnitOf,
  windValue,
} from './model.js';
import { currentWeather, unitLabel, weatherHistory } from './index.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';

const REFILL_MS = 2000;

let root = null;
let trap = null;
let refill = null;
let charts = {};
let escapeHandler = null;

function setText(id, text) {
  const el = byId(id);
  if (el) el.textContent = text;
}

const objectOr = (v) => (v && typeof v === 'object' ? v : {});

// ---- tooltips: one floating box for every element with a tip ----

function showTip(target) {
  const box = byId('weather-modal-tooltip');
  if (!box) return;
  box.textContent = target.dataset.tip ?? '';
  box.hidden = false;
  const r = target.getBoundingClientRect();
  const w = box.offsetWidth;
  const h = box.offsetHeight;
  let top = r.top - h - 6;
  if (top < 4) top = r.bottom + 6;
  let left = r.left + r.width / 2 - w / 2;
  left = Math.min(Math.max(left, 8), window.innerWidth - w - 8);
  top = Math.min(Math.max(top, 8), window.innerHeight - h - 8);
  box.style.left = `${left}px`;
  box.style.top = `${top}px`;
}

function hideTip() {
  const box = byId('weather-modal-tooltip');
  if (box) box.hidden = true;
}

// ---- compass ----

function drawCompass(degrees) {
  const canvas = byId('weather-modal-wind-compass');
  const ctx = canvas?.getContext?.('2d');
  if (!ctx) return;
  const size = 180;
  const ratio = window.devicePixelRatio || 1;
  if (canvas.width !== size * ratio) {
    canvas.width = size * ratio;
    canvas.height = size * ratio;
  }
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, size, size);
  const c = size / 2;
  const border = cssVar('--color-border-default', '#cbd5e1');
  const secondary = cssVar('--color-text-secondary', '#64748b');
  const primary = cssVar('--color-text-primary', '#1e293b');
  const accent = cssVar('--color-accent', '#2ba4a4');

  ctx.strokeStyle = secondary;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  ctx.arc(c, c, 65, 0, Math.PI * 2);
  ctx.stroke();
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.arc(c, c, 39, 0, Math.PI * 2);
  ctx.stroke();

  ctx.strokeStyle = border;
  ctx.lineWidth = 2;
  ctx.font = '500 16px Inter, system-ui, sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const points = [['n', 0], ['e', 90], ['s', 180], ['w', 270]];
  for (const [key, bearing] of points) {
    const a = ((bearing - 90) * Math.PI) / 180;
    ctx.beginPath();
    ctx.moveTo(c + Math.cos(a) * 61, c + Math.sin(a) * 61);
    ctx.lineTo(c + Math.cos(a) * 67, c + Math.sin(a) * 67);
    ctx.stroke();
    ctx.fillStyle = key === 'n' ? primary : secondary;
    ctx.fillText(t(`weather.compass.${key}`), c + Math.cos(a) * 79, c + Math.sin(a) * 79);
  }

  ctx.strokeStyle = accent;
  ctx.fillStyle = accent;
  if (finite(degrees)) {
    // The arrow points where the wind blows from, as the bearing reads on the compass.
    const a = ((degrees - 90) * Math.PI) / 180;
    const tipX = c + Math.cos(a) * 48.75;
    const tipY = c + Math.sin(a) * 48.75;
    ctx.lineWidth = 2.5;
    ctx.lineCap = 'round';
    ctx.beginPath();
    ctx.moveTo(c, c);
    ctx.lineTo(tipX, tipY);
    for (const side of [-0.4, 0.4]) {
      ctx.moveTo(tipX, tipY);
      ctx.lineTo(tipX - Math.cos(a + side) * 10, tipY - Math.sin(a + side) * 10);
    }
    ctx.stroke();
  }
  ctx.beginPath();
  ctx.arc(c, c, 4, 0, Math.PI * 2);
  ctx.fill();
}

// ---- risk bars ----

const FACTOR_KEYS = Object.freeze({ rain: 'weatherModal.factor.rain', snow: 'weatherModal.factor.snow', wind: 'weatherModal.factor.wind', cloud: 'weatherModal.factor.cloud' });
const LEVEL_KEYS = Object.freeze({ normal: 'weatherModal.level.normal', warning: 'weatherModal.level.warning', danger: 'weatherModal.level.danger' });

function markerTip(type, level, threshold, windUnit) {
  const name = level === 'danger' ? 'Critical' : 'Warning';
  if (type === 'wind') {
    return t(`weatherModal.marker.wind${name}`, { value: convertWindSpeed(threshold, windUnit), unit: unitLabel(windUnit) });
  }
  return t(`weatherModal.marker.${type}${name}`, { value: threshold });
}

function valueLabel(bar, windUnit) {
  if (bar.type === 'wind') return `${convertWindSpeed(bar.value, windUnit)} ${unitLabel(windUnit)}`;
  if (bar.type === 'cloud') return `${Math.round(bar.value)}%`;
  return `${bar.value.toFixed(1)} mm/h`;
}

function buildBars(container, windUnit) {
  container.replaceChildren();
  for (const bar of riskBars({})) {
    const row = document.createElement('div');
    row.className = 'wx-bar';
    row.dataset.type = bar.type;
    const head = document.createElement('div');
    head.className = 'wx-bar-head';
    const name = document.createElement('span');
    name.className = 'wx-bar-name';
    name.textContent = t(FACTOR_KEYS[bar.type]);
    const value = document.createElement('span');
    value.className = 'wx-bar-value';
    value.dataset.ref = 'value';
    head.append(name, value);
    const track = document.createElement('div');
    track.className = 'wx-bar-track';
    const fill = document.createElement('div');
    fill.className = 'wx-bar-fill';
    fill.dataset.ref = 'fill';
    track.append(fill);
    for (const marker of bar.markers) {
      const m = document.createElement('span');
      m.className = `wx-bar-marker is-${marker.level}`;
      m.style.left = `${marker.share}%`;
      m.dataset.tip = markerTip(bar.type, marker.level, marker.threshold, windUnit);
      m.tabIndex = 0;
      track.append(m);
    }
    const impact = document.createElement('p');
    impact.className = 'wx-bar-impact';
    impact.dataset.ref = 'impact';
    impact.hidden = true;
    row.append(head, track, impact);
    container.append(row);
  }
}

function fillBars(answer, windUnit) {
  const container = byId('weather-modal-risk-bars');
  if (!container) return;
  if (container.dataset.unit !== windUnit || !container.children.length) {
    buildBars(container, windUnit);
    container.dataset.unit = windUnit;
  }
  for (const bar of riskBars(answer)) {
    const row = container.querySelector(`.wx-bar[data-type="${bar.type}"]`);
    if (!row) continue;
    row.querySelector('[data-ref="value"]').textContent = valueLabel(bar, windUnit);
    const fill = row.querySelector('[data-ref="fill"]');
    fill.style.width = `${bar.width}%`;
    const state = bar.type === 'cloud' ? 'normal' : bar.state;
    fill.className = `wx-bar-fill is-${state}`;
    const impact = row.querySelector('[data-ref="impact"]');
    impact.hidden = state === 'normal';
    impact.className = `wx-bar-impact is-${state}`;
    impact.textContent = state === 'normal' ? '' : t(`weatherModal.impact.${bar.type}.${state}`);
  }
}

// ---- history charts ----

const CHARTS = Object.freeze([
  { id: 'temp', colour: ['--color-chart-weather-temp', '#f97316'] },
  { id: 'humidity', colour: ['--color-chart-weather-humidity', '#60a5fa'] },
  { id: 'wind', colour: ['--color-chart-weather-wind', '#22d3ee'] },
  { id: 'pressure', colour: ['--color-chart-weather-pressure', '#a78bfa'] },
]);

function chartFormat(id, tempUnit, windUnit) {
  if (id === 'temp') return (v) => `${v.toFixed(1)}°`;
  if (id === 'humidity') return (v) => `${Math.round(v)}%`;
  if (id === 'wind') return (v) => `${v.toFixed(1)} ${unitLabel(windUnit)}`;
  return (v) => `${Math.round(v)} hPa`;
}

function chartPoints(id, history, tempUnit, windUnit) {
  const value = (e) => {
    if (id === 'temp') return temperatureValue(e.temp, tempUnit);
    if (id === 'humidity') return finite(e.humidity) ? e.humidity : null;
    if (id === 'wind') return windValue(e.windSpeed, windUnit);
    return finite(e.pressure) ? e.pressure : null;
  };
  return history.map((e) => ({ x: e.ts, y: value(e) })).filter((p) => finite(p.y));
}

function axisColours() {
  return { ticks: cssVar('--color-text-tertiary', '#64748b'), grid: cssVar('--color-chart-grid', 'rgba(148, 163, 184, 0.12)') };
}

function buildChart(spec, canvas, tempUnit, windUnit) {
  const Chart = chartLib();
  if (!Chart || !canvas) return null;
  const colour = cssVar(...spec.colour);
  const format = chartFormat(spec.id, tempUnit, windUnit);
  const { ticks, grid } = axisColours();
  const y = { ticks: { maxTicksLimit: 4, color: ticks, font: { size: 10 }, callback: (v) => format(Number(v)) }, grid: { color: grid } };
  if (spec.id === 'temp') y.ticks.callback = (v) => `${Number(v).toFixed(1)}°`;
  if (spec.id === 'humidity') Object.assign(y, { min: 0, max: 100 });
  if (spec.id === 'wind') {
    y.ticks.callback = (v) => Number(v).toFixed(1);
    y.min = 0;
  }
  return new Chart(canvas, {
    type: 'line',
    data: {
      datasets: [
        {
          data: [],
          borderColor: colour,
          backgroundColor: withOpacity(colour, 0.1),
          fill: true,
          pointRadius: 0,
          pointHoverRadius: 3,
          borderWidth: 1.5,
          tension: 0.3,
        },
      ],
    },
    options: {
      animation: false,
      responsive: true,
      maintainAspectRatio: false,
      interaction: { mode: 'index', intersect: false },
      plugins: {
        legend: { display: false },
        tooltip: {
          callbacks: {
            title: (items) => (items.length ? hoursMinutes(items[0].parsed.x) : ''),
            label: (item) => format(item.parsed.y),
          },
        },
      },
      scales: {
        x: {
          type: 'time',
          time: { unit: 'hour', displayFormats: { hour: 'HH:mm', minute: 'HH:mm' }, tooltipFormat: 'HH:mm' },
          ticks: { maxTicksLimit: 6, color: ticks, font: { size: 10 }, maxRotation: 0 },
          grid: { color: grid },
        },
        y,
      },
    },
  });
}

function buildCharts() {
  destroyCharts();
  const tempUnit = getTempUnit();
  const windUnit = windUnitOf(getWindUnit());
  for (const spec of CHARTS) {
    const canvas = root?.querySelector(`.wx-chart[data-chart="${spec.id}"] canvas`);
    const chart = buildChart(spec, canvas, tempUnit, windUnit);
    if (chart) charts[spec.id] = { chart, tempUnit, windUnit };
  }
}

function destroyCharts() {
  for (const { chart } of Object.values(charts)) chart.destroy();
  charts = {};
}

function fillCharts(history) {
  const empty = history.length === 0;
  const emptyText = byId('weather-modal-history-empty');
  if (emptyText) emptyText.hidden = !empty;
  const box = byId('weather-modal-charts');
  if (box) box.hidden = empty;
  if (empty) return;
  const tempUnit = getTempUnit();
  const windUnit = windUnitOf(getWindUnit());
  if (Object.values(charts).some((c) => c.tempUnit !== tempUnit || c.windUnit !== windUnit)) buildCharts();
  for (const spec of CHARTS) {
    const entry = charts[spec.id];
    if (!entry) continue;
    const points = chartPoints(spec.id, history, tempUnit, windUnit);
    entry.chart.data.datasets[0].data = points;
    // A lone reading draws no line: it shows as a dot.
    entry.chart.data.datasets[0].pointRadius = points.length === 1 ? 2.5 : 0;
    if (spec.id === 'wind') {
      const largest = points.reduce((m, p) => Math.max(m, p.y), 0);
      entry.chart.options.scales.y.suggestedMax = largest > 0 ? Math.ceil(largest * 1.15) : 10;
    }
    entry.chart.update('none');
    const value = root.querySelector(`.wx-chart[data-chart="${spec.id}"] [data-ref="value"]`);
    if (value) value.textContent = points.length ? chartFormat(spec.id, tempUnit, windUnit)(points.at(-1).y) : MISSING;
  }
}

function recolourCharts() {
  if (!root || root.hidden) return;
  buildCharts();
  fillCharts(weatherHistory());
}

// ---- fields ----

function fill() {
  const answer = currentWeather();
  if (!root || !answer) return;
  const tempUnit = getTempUnit();
  const windUnit = windUnitOf(getWindUnit());
  const main = objectOr(answer.main);
  const wind = objectOr(answer.wind);
  const sys = objectOr(answer.sys);

  setText('weather-modal-subtitle', typeof answer.name === 'string' && answer.name ? answer.name : t('weatherModal.currentConditions'));
  setText('weather-modal-icon', conditionIcon(firstCondition(answer).icon));
  setText('weather-modal-temp', temperatureText(main.temp, tempUnit));
  setText('weather-modal-feels-like', temperatureText(main.feels_like, tempUnit));
  setText('weather-modal-desc', conditionText(answer, t));
  if (finite(sys.sunrise)) setText('weather-modal-sunrise', hoursMinutes(sys.sunrise * 1000));
  if (finite(sys.sunset)) setText('weather-modal-sunset', hoursMinutes(sys.sunset * 1000));
  const ranged = finite(main.temp_min) && finite(main.temp_max);
  const rangeRow = byId('weather-modal-range-row');
  if (rangeRow) rangeRow.hidden = !ranged;
  if (ranged) setText('weather-modal-range', `${temperatureText(main.temp_min, tempUnit)} – ${temperatureText(main.temp_max, tempUnit)}`);

  setText('weather-modal-humidity', finite(main.humidity) ? `${Math.round(main.humidity)}%` : MISSING);
  setText('weather-modal-pressure', finite(main.pressure) ? `${Math.round(main.pressure)} hPa` : MISSING);
  setText('weather-modal-visibility', visibilityText(answer.visibility));
  const clouds = objectOr(answer.clouds).all;
  setText('weather-modal-clouds', finite(clouds) ? `${Math.round(clouds)}%` : MISSING);
  const dew = dewPoint(main.temp, main.humidity);
  setText('weather-modal-dew-point', dew === null ? MISSING : temperatureText(dew, tempUnit));

  const label = unitLabel(windUnit);
  setText('weather-modal-wind-speed', `${convertWindSpeed(wind.speed, windUnit)} ${label}`);
  const point = compassKey(wind.deg);
  setText('weather-modal-wind-direction', point ? `${t(`weather.compass.${point}`)} (${Math.round(wind.deg)}°)` : MISSING);
  setText('weather-modal-wind-gusts', finite(wind.gust) ? `${convertWindSpeed(wind.gust, windUnit)} ${label}` : MISSING);
  drawCompass(wind.deg);

  const risk = assessWeatherRisk(answer, { windUnit, unitLabel });
  const badge = byId('weather-modal-risk-badge');
  if (badge) {
    badge.textContent = t(LEVEL_KEYS[risk.level]);
    badge.className = `wx-badge is-${risk.level}`;
  }
  fillBars(answer, windUnit);

  const history = weatherHistory();
  fillCharts(history);
  setText('weather-modal-updated', t('weatherModal.lastUpdated', { time: hoursMinutes(Date.now()) }));
  const span = historySpanText(history, t);
  const readings = t('weatherModal.readings', { count: history.length });
  setText('weather-modal-readings', span ? `${readings} ${span}` : readings);
}

async function ensureDialog() {
  if (root) return root;
  const mounted = await mountTemplate('modals/weather-modal', document.body);
  root = mounted ?? byId('weather-modal');
  if (!root) throw new Error('weather dialog template has no root');
  translatePage(root);
  byId('weather-modal-backdrop')?.addEventListener('click', closeWeatherDialog);
  byId('weather-modal-close')?.addEventListener('click', closeWeatherDialog);
  root.addEventListener('mouseover', (event) => {
    const target = event.target.closest?.('[data-tip]');
    if (target && root.contains(target)) showTip(target);
  });
  root.addEventListener('mouseout', (event) => {
    if (event.target.closest?.('[data-tip]')) hideTip();
  });
  root.addEventListener('focusin', (event) => {
    if (event.target.dataset?.tip) showTip(event.target);
  });
  root.addEventListener('focusout', () => hideTip());
  trap = createFocusTrap(root.querySelector('.wx-modal-panel') ?? root);
  return root;
}

export async function openWeatherDialog() {
  if (!currentWeather()) return;
  try {
    await ensureDialog();
  } catch (error) {
    console.error('[Weather] Could not open the weather dialog:', error);
    return;
  }
  if (!root.hidden) return;
  root.hidden = false;
  try {
    trackEvent('weather_modal_opened');
  } catch {
    // Counting never disturbs the dialog.
  }
  trap?.activate();
  buildCharts();
  fill();
  refill = setInterval(fill, REFILL_MS);
  escapeHandler = (event) => {
    if (event.key === 'Escape') closeWeatherDialog();
  };
  document.addEventListener('keydown', escapeHandler);
}

export function closeWeatherDialog() {
  if (!root || root.hidden) return;
  if (refill !== null) clearInterval(refill);
  refill = null;
  hideTip();
  destroyCharts();
  trap?.deactivate();
  root.hidden = true;
  if (escapeHandler) document.removeEventListener('keydown', escapeHandler);
  escapeHandler = null;
}

export function weatherDialogOpen() {
  return Boolean(root && !root.hidden);
}

let started = false;

export function initWeatherDialog() {
  if (started) return;
  started = true;
  eventBus.on(EVENTS.WEATHER_CARD_DETAIL_CLICK, () => openWeatherDialog());
  eventBus.on(EVENTS.THEME_CHANGE, () => {
    if (!weatherDialogOpen()) return;
    drawCompass(objectOr(currentWeather()?.wind).deg);
    recolourCharts();
  });
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    if (!root) return;
    translatePage(root);
    const bars = byId('weather-modal-risk-bars');
    if (bars) bars.replaceChildren();
    if (weatherDialogOpen()) fill();
  });
}
