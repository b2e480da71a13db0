// The settings view's rules without the page: the byte format, the device address check, the
// storage overview and maintenance result lines, the select choices, the scale cards and the
// scale preview's geometry. Nothing here touches the DOM.
import { t, formattingLocale } from '../../core/i18n.js';

export const SECTION_IDS = Object.freeze([
  'settings-general',
  'settings-data',
  'settings-display',
  'settings-notifications',
  'settings-weather',
  'settings-geolocation',
  'settings-ping',
  'settings-network',
  'settings-about',
]);
export const FIRST_SECTION = 'settings-general';

// A section asked for by its short name ('about') or its id ('settings-about'); unknown names
// give the first section.
export function sectionIdFor(name) {
  const text = String(name ?? '');
  const id = text.startsWith('settings-') ? text : `settings-${text}`;
  return SECTION_IDS.includes(id) ? id : FIRST_SECTION;
}

export const TELEMETRY_INTERVALS = Object.freeze([500, 1000, 2000, 5000]);
export const ROUTER_INTERVALS = Object.freeze([5000, 10000, 15000, 30000]);
export const BACKGROUND_RETENTION_DAYS = Object.freeze([7, 14, 30]);
export const SESSION_RETENTION_DAYS = Object.freeze([0, 90, 180, 365]);
export const CONNECT_TIMEOUTS = Object.freeze([3, 5, 10, 15]);
export const REQUEST_TIMEOUTS = Object.freeze([5, 10, 15, 30]);
export const THEME_CHOICES = Object.freeze(['system', 'dark', 'light']);
export const SCALE_CARDS = Object.freeze([80, 90, 100, 110, 120, 150]);

const DAY_MS = 86_400_000;
const BYTE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

// Sizes in powers of 1000 with the language's decimal mark: "0 B", "512 B", "1.5 MB", "1,5 MB".
export function formatBytes(bytes, locale = formattingLocale()) {
  const n = Number(bytes);
  if (!Number.isFinite(n) || n <= 0) return '0 B';
  const unit = Math.max(0, Math.min(Math.floor(Math.log(n) / Math.log(1000)), BYTE_UNITS.length - 1));
  const value = n / 1000 ** unit;
  if (unit === 0) return `${Math.round(value)} B`;
  const number = new Intl.NumberFormat(locale, { minimumFractionDigits: 1, maximumFractionDigits: 1, useGrouping: false });
  return `${number.format(value)} ${BYTE_UNITS[unit]}`;
}

function grouped(value, locale) {
  const n = Number(value);
  return (Number.isFinite(n) ? n : 0).toLocaleString(locale);
}

// ---- device addresses ----

const ADDRESS = /^[A-Za-z0-9._-]+:([0-9]+)$/;

// Empty, or host:port with a host of letters, digits, ".", "_", "-" and a port of 1..65535.
export function isValidDeviceAddress(text) {
  const value = String(text ?? '').trim();
  if (value === '') return true;
  const match = ADDRESS.exec(value);
  if (!match) return false;
  const port = Number(match[1]);
  return Number.isInteger(port) && port >= 1 && port <= 65535;
}

// Both fields at once: which are valid, the trimmed texts to store, and what to send (null for
// a blank field, meaning the built-in default).
export function checkDeviceAddresses(dishText, routerText) {
  const dish = String(dishText ?? '').trim();
  const router = String(routerText ?? '').trim();
  const dishValid = isValidDeviceAddress(dish);
  const routerValid = isValidDeviceAddress(router);
  return {
    ok: dishValid && routerValid,
    dishValid,
    routerValid,
    stored: { dishAddress: dish, routerAddress: router },
    sent: { dishAddress: dish || null, routerAddress: router || null },
  };
}

// ---- data storage ----

export function telemetryDayCount(oldest, newest) {
  if (oldest === null || oldest === undefined || newest === null || newest === undefined) return null;
  const a = Number(oldest);
  const b = Number(newest);
  if (!Number.isFinite(a) || !Number.isFinite(b)) return null;
  return Math.max(1, Math.round((b - a) / DAY_MS));
}

// The overview's four texts from the store's statistics; counts read with the language's
// plural forms.
export function overviewTexts(stats, locale) {
  const days = telemetryDayCount(stats?.oldestTimestamp, stats?.newestTimestamp);
  const samples = Math.round(Number(stats?.telemetryCount) || 0);
  let telemetry = t('settings.data.overview.samples', { count: samples, n: grouped(samples, locale) });
  if (days !== null) telemetry += ` · ${t('settings.data.retention.days', { count: days })}`;
  return {
    dbSize: formatBytes(stats?.dbSizeBytes, locale),
    telemetry,
    sessions: grouped(stats?.sessionCount, locale),
    ping: grouped(stats?.pingCount, locale),
  };
}

export function cleanupResultText(answer, locale) {
  const freed = Number(answer?.beforeBytes) - Number(answer?.afterBytes);
  const rows = Math.round(Number(answer?.deletedRows) || 0);
  let text = t('settings.data.maintenance.rowsDeleted', { count: rows, n: grouped(rows, locale) });
  if (freed > 0) text += ` · ${t('settings.data.maintenance.freed', { size: formatBytes(freed, locale) })}`;
  return text;
}

export function optimiseResultText(answer, locale = formattingLocale()) {
  const before = Number(answer?.beforeBytes);
  const after = Number(answer?.afterBytes);
  const reclaimed = before - after;
  if (!(reclaimed > 0)) return t('settings.data.maintenance.alreadyOptimised');
  return t('settings.data.maintenance.reclaimed', { size: formatBytes(reclaimed, locale), before: formatBytes(before, locale), after: formatBytes(after, locale) });
}

export function exportResultText(path) {
  return t('settings.data.maintenance.savedTo', { path: String(path ?? '') });
}

// A failed maintenance command (`action`: Cleanup, Optimise or Export) says so in its result
// line, so that an older success is not read as this run's outcome.
export function maintenanceFailureText(action, error) {
  const params = { error: String(error ?? '') };
  if (action === 'Cleanup') return t('settings.data.maintenance.cleanupFailed', params);
  if (action === 'Optimise') return t('settings.data.maintenance.optimiseFailed', params);
  return t('settings.data.maintenance.exportFailed', params);
}

// The retention the "Detailed data" select shows: the older key `days` when the newer one is
// missing, else 30.
export function backgroundRetentionDays(config) {
  const retention = config?.retention ?? {};
  const value = retention.backgroundDays ?? retention.days ?? 30;
  const n = Number(value);
  return Number.isFinite(n) ? n : 30;
}

// ---- numbers from selects ----

export function selectInteger(value, fallback) {
  const n = Number.parseInt(String(value ?? ''), 10);
  return Number.isFinite(n) ? n : fallback;
}

// ---- display ----

// The highlighted scale card: the largest card value not above the scale (the smallest card
// when the scale is below every card).
export function scaleCardFor(uiScale) {
  const scale = Number(uiScale);
  const value = Number.isFinite(scale) ? scale : 100;
  let chosen = SCALE_CARDS[0];
  for (const card of SCALE_CARDS) if (card <= value) chosen = card;
  return chosen;
}

export const PREVIEW_COLOURS = Object.freeze({
  dark: Object.freeze({ background: '#0c1825', side: '#111f30', card: '#162640', accent: '#2dd4bf' }),
  light: Object.freeze({ background: '#f0f4f8', side: '#e2e8f0', card: '#ffffff', accent: '#0d9488' }),
});

// The 200 x 100 drawing of the window at a scale: rectangles and curves in drawing units.
export function scalePreview(value, theme) {
  const f = value === 150 ? 1.45 : value / 100;
  const colours = PREVIEW_COLOURS[theme === 'light' ? 'light' : 'dark'];
  const width = 200;
  const height = 100;
  const footer = 5;
  const top = 8 * f;
  const side = 36 * f;
  const gap = 3 * f;
  const rects = [];
  rects.push({ x: 0, y: 0, w: width, h: height, fill: colours.background, kind: 'background' });
  rects.push({ x: 0, y: 0, w: width, h: top, fill: colours.side, kind: 'top' });
  rects.push({ x: 0, y: top, w: side, h: height - top - footer, fill: colours.side, kind: 'side' });
  const cardH = 12 * f;
  for (let i = 0, y = top + gap; i < 4 && y + cardH <= 93; i += 1, y += cardH + gap) {
    rects.push({ x: gap, y, w: side - 2 * gap, h: cardH, fill: colours.card, kind: 'card' });
  }
  rects.push({ x: 0, y: height - footer, w: width, h: footer, fill: colours.side, kind: 'footer' });
  // Chart panels share the remaining width; fewer fit as the scale grows.
  const areaX = side + gap;
  const areaW = width - areaX - gap;
  const minPanel = 48 * f;
  const count = Math.max(1, Math.min(3, Math.floor((areaW + gap) / (minPanel + gap))));
  const panelW = (areaW - gap * (count - 1)) / count;
  const panelY = top + gap;
  const panelH = height - footer - gap - panelY;
  const curves = [];
  for (let i = 0; i < count; i += 1) {
    const x = areaX + i * (panelW + gap);
    rects.push({ x, y: panelY, w: panelW, h: panelH, fill: colours.card, kind: 'panel' });
    const points = [];
    for (let k = 0; k <= 6; k += 1) {
      const px = x + 3 + ((panelW - 6) * k) / 6;
      const wave = Math.sin(k * 1.3 + i * 2.1) * 0.3 + 0.5;
      points.push([px, panelY + 4 + (panelH - 8) * wave]);
    }
    curves.push({ points, stroke: colours.accent });
  }
  return { width, height, factor: f, rects, curves };
}
