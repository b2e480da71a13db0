// The dish's sky map: the round SNR heat map on the strip's obstruction card and, large, in the
// obstruction dialog with coverage, signal, alignment, position, hardware and boot timings.
// The dialog only reads the live telemetry; it refreshes itself every 2 s while open.
import { t, translatePage } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import { trackEvent } from '../../features/analytics.js';
import { createFocusTrap } from '../../core/a11y.js';
import { mountTemplate } from '../../core/template-loader.js';
import { getStoredLocation } from '../../core/config.js';
import { MISSING, toNumber, formatDurationShort, attitudeStateLabel, mobilityLabel } from '../../core/format.js';
import {
  snrColour,
  coverageStats,
  coverageBarWidths,
  snrStatText,
  obstructionGrade,
  deltaBadge,
  degrees,
  selfTestChip,
  bootTiles,
  stableConnectionTime,
  ethernetText,
} from '../../core/health.js';
import { EVENTS } from '../../core/events.js';
import { drawSnrHeatmap } from '../../charts/heatmap.js';
import { byId } from '../../core/dom.js';

const REFRESH_MS = 2000;
const STYLESHEET = 'css/live.css';
const THUMBNAIL_SIZE = 44;

let getTelemetry = () => null;
let getPosition = () => getStoredLocation();

let lastThumbnailGrid = null;
let modal = null;
let trap = null;
let refreshTimer = null;
let escapeHandler = null;
let tipBox = null;
let bootTileCount = -1;
let initialised = false;

// The live view's stylesheet, linked once whether or not the page already names it.
export function ensureLiveStyles() {
  if (typeof document === 'undefined') return;
  const present = [...document.querySelectorAll('link[rel="stylesheet"]')].some((link) =>
    (link.getAttribute('href') ?? '').endsWith(STYLESHEET),
  );
  if (present) return;
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = STYLESHEET;
  document.head.appendChild(link);
}

// ---- drawing ----

function obstructionCard() {
  return document.getElementById('strip-obstruction');
}

export function drawObstructionThumbnail(force = false) {
  const card = obstructionCard();
  const obstruction = getTelemetry()?.obstruction;
  const grid = obstruction?.snrData;
  if (!card || !Array.isArray(grid)) return false;
  if (!force && grid === lastThumbnailGrid) return false;
  const canvas = typeof card.getCanvas === 'function' ? card.getCanvas() : card.querySelector('canvas');
  if (!canvas) return false;
  const context = typeof card.getCanvasContext === 'function' ? card.getCanvasContext() : canvas.getContext('2d');
  if (canvas.width !== THUMBNAIL_SIZE) canvas.width = THUMBNAIL_SIZE;
  if (canvas.height !== THUMBNAIL_SIZE) canvas.height = THUMBNAIL_SIZE;
  drawSnrHeatmap(context, canvas, grid, obstruction.numRows, obstruction.numCols);
  lastThumbnailGrid = grid;
  return true;
}

function isLightTheme() {
  const root = document.documentElement;
  return root.classList.contains('light') || root.dataset.theme === 'light';
}

function roundedBox(context, x, y, width, height, radius) {
  context.beginPath();
  context.moveTo(x + radius, y);
  context.arcTo(x + width, y, x + width, y + height, radius);
  context.arcTo(x + width, y + height, x, y + height, radius);
  context.arcTo(x, y + height, x, y, radius);
  context.arcTo(x, y, x + width, y, radius);
  context.closePath();
}

export function drawOverlay(canvas, minElevationDeg) {
  const context = canvas?.getContext('2d');
  if (!context) return;
  const light = isLightTheme();
  const colours = light
    ? { ring: 'rgba(0,0,0,0.4)', axis: 'rgba(0,0,0,0.25)', label: 'rgba(0,0,0,0.7)', labelBg: 'rgba(255,255,255,0.7)', halo: 'rgba(255,255,255,0.6)' }
    : { ring: 'rgba(255,255,255,0.5)', axis: 'rgba(255,255,255,0.35)', label: 'rgba(255,255,255,0.75)', labelBg: 'rgba(0,0,0,0.5)', halo: 'rgba(0,0,0,0.5)' };
  const accent = getComputedStyle(document.documentElement).getPropertyValue('--color-accent').trim() || '#22d3ee';
  const w = canvas.width;
  const h = canvas.height;
  const R = w / 2;
  const cx = w / 2;
  const cy = h / 2;
  context.clearRect(0, 0, w, h);

  context.save();
  context.setLineDash([4, 4]);
  context.lineWidth = 1.5;
  context.strokeStyle = colours.ring;
  context.font = 'bold 11px system-ui';
  context.textAlign = 'left';
  context.textBaseline = 'middle';
  for (const angle of [30, 50, 70]) {
    const radius = (angle / 90) * R;
    context.beginPath();
    context.arc(cx, cy, radius, 0, Math.PI * 2);
    context.stroke();
  }
  context.setLineDash([]);
  for (const angle of [30, 50, 70]) {
    const radius = (angle / 90) * R;
    const text = `${angle}°`;
    const x = cx + radius + 3;
    const y = cy - 10;
    const width = context.measureText(text).width + 6;
    context.fillStyle = colours.labelBg;
    roundedBox(context, x - 3, y - 7, width, 14, 3);
    context.fill();
    context.fillStyle = colours.label;
    context.fillText(text, x, y);
  }
  context.restore();

  const minElevation = toNumber(minElevationDeg, 0);
  if (minElevation > 0) {
    const radius = (minElevation / 90) * R;
    context.save();
    context.beginPath();
    context.arc(cx, cy, radius, 0, Math.PI * 2);
    context.lineWidth = 4;
    context.strokeStyle = colours.halo;
    context.stroke();
    context.lineWidth = 2;
    context.strokeStyle = accent;
    context.stroke();
    context.restore();
  }

  context.save();
  context.lineWidth = 1;
  context.strokeStyle = colours.axis;
  context.beginPath();
  context.moveTo(cx, 0);
  context.lineTo(cx, h);
  context.moveTo(0, cy);
  context.lineTo(w, cy);
  context.stroke();
  context.restore();
}

export function drawLegend(canvas) {
  if (!canvas) return;
  const ratio = window.devicePixelRatio || 1;
  const rect = canvas.getBoundingClientRect();
  const width = Math.max(2, Math.round((rect.width || 200) * ratio));
  const height = Math.max(1, Math.round((rect.height || 8) * ratio));
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  for (let x = 0; x < width; x += 1) {
    const [r, g, b] = snrColour(x / (width - 1));
    context.fillStyle = `rgb(${r}, ${g}, ${b})`;
    context.fillRect(x, 0, 1, height);
  }
}

// ---- tips ----

function placeTip(target) {
  if (!tipBox) return;
  const text = target.getAttribute('data-tip');
  if (!text) return;
  tipBox.textContent = text;
  tipBox.hidden = false;
  const gap = 6;
  const margin = 8;
  const box = tipBox.getBoundingClientRect();
  const rect = target.getBoundingClientRect();
  let top = rect.top - box.height - gap;
  if (top < 4) top = rect.bottom + gap;
  let left = rect.left + rect.width / 2 - box.width / 2;
  left = Math.max(margin, Math.min(left, window.innerWidth - box.width - margin));
  tipBox.style.top = `${Math.round(top)}px`;
  tipBox.style.left = `${Math.round(left)}px`;
}

function hideTip() {
  if (tipBox) tipBox.hidden = true;
}

function wireTips(root) {
  if (!tipBox) {
    tipBox = document.createElement('div');
    tipBox.className = 'obs-tip';
    tipBox.setAttribute('role', 'tooltip');
    tipBox.hidden = true;
    document.body.appendChild(tipBox);
  }
  for (const el of root.querySelectorAll('[data-tip]')) {
    if (el.dataset.tipWired) continue;
    el.dataset.tipWired = '1';
    el.addEventListener('mouseenter', () => placeTip(el));
    el.addEventListener('mouseleave', hideTip);
    el.addEventListener('focus', () => placeTip(el));
    el.addEventListener('blur', hideTip);
  }
}

// ---- the dialog ----

function setText(id, text) {
  const el = byId(id);
  if (el) el.textContent = text;
}

function setLevel(id, level) {
  const el = byId(id);
  if (el) el.dataset.level = level;
}

const countFormat = new Intl.NumberFormat('en-US');

function updateCoverage(obstruction) {
  const stats = coverageStats(obstruction.snrData, obstruction.numRows, obstruction.numCols);
  const widths = coverageBarWidths(stats);
  const bar = byId('obs-modal-coverage-bar');
  for (const cls of ['clear', 'partial', 'obstructed', 'unmapped']) {
    const part = bar?.querySelector(`[data-cov="${cls}"]`);
    if (part) part.style.width = `${widths[cls]}%`;
    setText(`obs-modal-count-${cls}`, countFormat.format(stats[cls]));
  }
  setText('obs-modal-snr-mean', snrStatText(stats.mean));
  setText('obs-modal-snr-min', snrStatText(stats.min));
  setText('obs-modal-snr-max', snrStatText(stats.max));
}

function setFlag(id, good) {
  const el = byId(id);
  if (el) el.dataset.good = good ? 'true' : 'false';
}

function updateBoot(initDurations) {
  const container = byId('obs-modal-init-container');
  const holder = byId('obs-modal-boot-tiles');
  if (!container || !holder) return;
  const tiles = bootTiles(initDurations);
  container.hidden = tiles.length === 0;
  if (tiles.length === 0) {
    bootTileCount = 0;
    holder.replaceChildren();
    return;
  }
  const summary = byId('obs-modal-boot-summary');
  if (summary) {
    summary.innerHTML = t('obstruction.stableConnectionIn', {
      time: stableConnectionTime(tiles),
      interpolation: { escapeValue: true },
    });
  }
  if (tiles.length !== bootTileCount) {
    bootTileCount = tiles.length;
    holder.replaceChildren(
      ...tiles.map((tile, index) => {
        const el = document.createElement('div');
        el.className = 'obs-boot-tile';
        if (index === tiles.length - 1) el.classList.add('is-last');
        if (tile.tip) el.setAttribute('data-tip', tile.tip);
        const time = document.createElement('strong');
        time.className = 'obs-boot-time';
        time.textContent = tile.time;
        const name = document.createElement('span');
        name.className = 'obs-boot-name';
        name.textContent = tile.name;
        el.append(time, name);
        return el;
      }),
    );
  } else {
    holder.querySelectorAll('.obs-boot-time').forEach((el, index) => {
      el.textContent = tiles[index].time;
    });
  }
}

function numberOrNull(value) {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

function updatePosition(telemetry) {
  const position = getPosition();
  const lat = numberOrNull(position?.lat);
  const lon = numberOrNull(position?.lon);
  const alt = numberOrNull(position?.alt);
  const accuracy = numberOrNull(position?.accuracy);
  const has = lat !== null && lon !== null;
  setText('obs-modal-lat', has ? `${lat.toFixed(6)}°` : MISSING);
  setText('obs-modal-lon', has ? `${lon.toFixed(6)}°` : MISSING);
  setText('obs-modal-alt', has && alt !== null ? `${alt.toFixed(0)} m` : MISSING);
  setText('obs-modal-accuracy', has && accuracy !== null ? `±${accuracy.toFixed(0)} m` : MISSING);
  const valid = telemetry.gpsValid !== false;
  setText('obs-modal-gps-badge', valid ? t('obstruction.gpsValid') : t('obstruction.noFix'));
  setLevel('obs-modal-gps-badge', valid ? 'success' : 'error');
  setText('obs-modal-sats', `${toNumber(telemetry.satellites, 0)} ${t('obstruction.sats')}`);
}

export function refreshObstructionView() {
  if (!modal || modal.hidden) return;
  const telemetry = getTelemetry() ?? {};
  const obstruction = telemetry.obstruction ?? {};
  const alignment = telemetry.alignment ?? {};
  const hasGrid = Array.isArray(obstruction.snrData);

  const heatmap = byId('obs-modal-heatmap');
  if (hasGrid && heatmap) {
    drawSnrHeatmap(heatmap.getContext('2d'), heatmap, obstruction.snrData, obstruction.numRows, obstruction.numCols);
  }
  drawOverlay(byId('obs-modal-overlay'), obstruction.minElevationDeg);

  const live = byId('obs-modal-live-status');
  const obstructedNow = obstruction.currentlyObstructed === true;
  if (live) live.dataset.state = obstructedNow ? 'obstructed' : 'clear';
  setText('obs-modal-live-text', obstructedNow ? t('obstruction.currentlyObstructed') : t('obstruction.clearNow'));

  const percent = toNumber(obstruction.fractionObstructed, 0);
  const grade = obstructionGrade(percent);
  setText('obs-modal-percent', `${percent.toFixed(1)}%`);
  setLevel('obs-modal-percent', grade.level);
  setText('obs-modal-quality', grade.label);
  setLevel('obs-modal-quality', grade.level);
  setText('obs-modal-impact', grade.impact);

  if (hasGrid) updateCoverage(obstruction);
  setFlag('obs-modal-flag-noise', telemetry.isSnrAboveNoiseFloor !== false);
  setFlag('obs-modal-flag-low', telemetry.isSnrPersistentlyLow !== true);
  setFlag('obs-modal-flag-predicted', telemetry.lowerSignalThanPredicted !== true);

  setText('obs-modal-valid-s', formatDurationShort(obstruction.validS));
  setText('obs-modal-time-obstructed', formatDurationShort(obstruction.timeObstructed));
  setText('obs-modal-patches', String(toNumber(obstruction.patchesValid, 0)));

  setText('obs-modal-azimuth', `${degrees(alignment.boresightAzimuthDeg)} → ${degrees(alignment.desiredBoresightAzimuthDeg)}`);
  const az = deltaBadge(alignment.boresightAzimuthDeg, alignment.desiredBoresightAzimuthDeg);
  setText('obs-modal-azimuth-delta', az.text);
  setLevel('obs-modal-azimuth-delta', az.level);
  setText('obs-modal-elevation', `${degrees(alignment.boresightElevationDeg)} → ${degrees(alignment.desiredBoresightElevationDeg)}`);
  const el = deltaBadge(alignment.boresightElevationDeg, alignment.desiredBoresightElevationDeg);
  setText('obs-modal-elevation-delta', el.text);
  setLevel('obs-modal-elevation-delta', el.level);
  setText('obs-modal-tilt', degrees(alignment.tiltAngleDeg));
  setText('obs-modal-uncertainty', degrees(alignment.attitudeUncertaintyDeg, 2));
  setText('obs-modal-attitude', attitudeStateLabel(alignment.attitudeEstimationState) ?? MISSING);

  updatePosition(telemetry);

  setText('obs-modal-min-elevation', degrees(obstruction.minElevationDeg));
  setText('obs-modal-max-theta', degrees(obstruction.maxThetaDeg));
  setText('obs-modal-avg-prolonged', obstruction.avgProlongedValid === true ? formatDurationShort(obstruction.avgProlongedDurationS) : MISSING);

  const chip = selfTestChip(telemetry.selfTest);
  const chipRow = byId('obs-modal-selftest-row');
  if (chipRow) chipRow.hidden = chip === null;
  if (chip) {
    setText('obs-modal-selftest', chip.text);
    setLevel('obs-modal-selftest', chip.level);
    const badge = byId('obs-modal-selftest');
    if (chip.tip) badge.setAttribute('data-tip', chip.tip);
    else badge.removeAttribute('data-tip');
  }
  const country = telemetry.countryCode;
  setText('obs-modal-country', country && country !== MISSING ? String(country) : MISSING);
  setText('obs-modal-mobility', mobilityLabel(telemetry.mobilityClass));
  setText('obs-modal-ethernet', ethernetText(telemetry.ethSpeedMbps));

  updateBoot(telemetry.initDurations);
  wireTips(modal);
}

async function ensureModal() {
  if (modal) return modal;
  ensureLiveStyles();
  const root = await mountTemplate('modals/obstruction-modal', document.body);
  if (!root) throw new Error('obstruction dialog template has no root');
  translatePage(root);
  root.querySelector('[data-obs="backdrop"]')?.addEventListener('click', closeObstructionView);
  root.querySelector('[data-obs="close"]')?.addEventListener('click', closeObstructionView);
  trap = createFocusTrap(root.querySelector('.obs-modal-panel') ?? root);
  modal = root;
  wireTips(root);
  return modal;
}

export async function openObstructionView() {
  try {
    await ensureModal();
  } catch (error) {
    console.error('[Index] Failed to open the obstruction view:', error);
    return;
  }
  if (!modal.hidden) return;
  modal.hidden = false;
  // Each opening starts at the top, not where the last one was left.
  const body = modal.querySelector('.obs-modal-body');
  if (body) body.scrollTop = 0;
  trackEvent('obstruction_modal_opened');
  trap?.activate();
  drawLegend(byId('obs-modal-legend'));
  refreshObstructionView();
  clearInterval(refreshTimer);
  refreshTimer = setInterval(refreshObstructionView, REFRESH_MS);
  escapeHandler = (event) => {
    if (event.key === 'Escape') closeObstructionView();
  };
  document.addEventListener('keydown', escapeHandler);
}

export function closeObstructionView() {
  if (!modal || modal.hidden) return;
  trap?.deactivate();
  modal.hidden = true;
  hideTip();
  clearInterval(refreshTimer);
  refreshTimer = null;
  if (escapeHandler) document.removeEventListener('keydown', escapeHandler);
  escapeHandler = null;
}

export function isObstructionViewOpen() {
  return Boolean(modal) && !modal.hidden;
}

// `telemetry`: the function answering the live telemetry; `position`: the current position
// ({lat, lon, alt, accuracy}) or null, the saved location until a position module gives one.
export function initObstructionView({ telemetry, position } = {}) {
  if (typeof telemetry === 'function') getTelemetry = telemetry;
  if (typeof position === 'function') getPosition = position;
  if (initialised) return;
  initialised = true;
  eventBus.on(EVENTS.OBSTRUCTION_CARD_DETAIL_CLICK, () => {
    openObstructionView();
  });
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    if (modal) translatePage(modal);
    refreshObstructionView();
  });
}
