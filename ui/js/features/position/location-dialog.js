// The location dialog opened from the strip's location card: the map of the shown position,
// its coordinates, altitude and accuracy, the dish's GPS state with satellite bars, badges for
// live, manual and saved positions, and Copy.
import { eventBus } from '../../core/event-bus.js';
import { mountTemplate } from '../../core/template-loader.js';
import { createFocusTrap } from '../../core/a11y.js';
import { copyText } from '../../core/clipboard.js';
import { setInlineStatus } from '../../core/inline-status.js';
import { t, translatePage } from '../../core/i18n.js';
import { buildLocationDialogMap, showLocationDialogMap } from '../../map/index.js';
import { trackEvent } from '../analytics.js';
import { coordinatesText, litSatelliteBars } from './position-display.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';

const MISSING = '—';

let root = null;
let trap = null;
let escapeHandler = null;
let deps = { shownPosition: () => null, telemetry: () => null };

function setText(id, text) {
  const el = byId(id);
  if (el) el.textContent = text;
}

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

// Texts and badges from the shown position and the dish's GPS state.
export function refreshLocationDialog() {
  if (!root) return;
  const position = deps.shownPosition();
  const telemetry = deps.telemetry() ?? {};
  setText('location-modal-lat', position ? `${position.lat.toFixed(6)}°` : MISSING);
  setText('location-modal-lon', position ? `${position.lon.toFixed(6)}°` : MISSING);
  setText('location-modal-alt', position && finite(position.alt) ? `${position.alt.toFixed(0)} m` : MISSING);
  setText('location-modal-accuracy', position && finite(position.accuracy) ? `±${position.accuracy.toFixed(0)} m` : MISSING);

  const valid = telemetry.gpsValid !== false;
  const gpsBadge = byId('location-modal-gps-badge');
  if (gpsBadge) {
    gpsBadge.classList.toggle('is-valid', valid);
    gpsBadge.classList.toggle('is-nofix', !valid);
    const text = gpsBadge.querySelector('[data-ref="gps-text"]');
    if (text) text.textContent = valid ? t('location.dialog.gpsValid') : t('location.dialog.noFix');
  }
  const count = finite(telemetry.satellites) ? telemetry.satellites : 0;
  setText('location-modal-sats', String(count));
  setText('location-modal-sat-count', String(count));
  const lit = litSatelliteBars(count);
  [...(byId('location-modal-sat-bars')?.children ?? [])].forEach((bar, i) => bar.classList.toggle('is-lit', i < lit));

  const textBadge = byId('location-modal-manual-badge');
  const satInfo = byId('location-modal-sat-info');
  const live = Boolean(position?.live);
  if (gpsBadge) gpsBadge.hidden = !live;
  if (satInfo) satInfo.hidden = !live;
  if (textBadge) {
    textBadge.hidden = !position || live;
    if (position && !live) textBadge.textContent = position.source === 'manual' ? t('location.dialog.manual') : t('location.savedBadge');
  }
}

async function copyCoordinates() {
  const position = deps.shownPosition();
  const box = byId('location-modal-copy-wrap');
  if (!position) return;
  try {
    await copyText(coordinatesText(position.lat, position.lon));
    setInlineStatus(box, { type: 'success', message: t('location.dialog.copied') });
  } catch {
    setInlineStatus(box, { type: 'error', message: t('location.dialog.copyFailed') });
  }
}

async function ensureDialog() {
  if (root) return root;
  const mounted = await mountTemplate('modals/location-modal', document.body);
  root = mounted ?? byId('location-modal');
  if (!root) throw new Error('location dialog template has no root');
  translatePage(root);
  byId('location-modal-backdrop')?.addEventListener('click', closeLocationDialog);
  byId('location-modal-close')?.addEventListener('click', closeLocationDialog);
  byId('location-modal-settings-btn')?.addEventListener('click', () => {
    closeLocationDialog();
    eventBus.emit(EVENTS.SETTINGS_OPEN_GEOLOCATION);
  });
  byId('location-modal-copy')?.addEventListener('click', () => copyCoordinates());
  trap = createFocusTrap(root.querySelector('.loc-modal-panel') ?? root);
  return root;
}

export async function openLocationDialog() {
  try {
    await ensureDialog();
  } catch (error) {
    console.error('[Geolocation] Could not open the location dialog:', error);
    return;
  }
  if (!root.hidden) return;
  root.hidden = false;
  trackEvent('location_modal_opened');
  trap?.activate();
  buildLocationDialogMap('location-modal-map');
  refreshLocationDialog();
  showLocationDialogMap();
  escapeHandler = (event) => {
    if (event.key === 'Escape') closeLocationDialog();
  };
  document.addEventListener('keydown', escapeHandler);
}

export function closeLocationDialog() {
  if (!root || root.hidden) return;
  trap?.deactivate();
  root.hidden = true;
  if (escapeHandler) document.removeEventListener('keydown', escapeHandler);
  escapeHandler = null;
}

export function isLocationDialogOpen() {
  return Boolean(root) && !root.hidden;
}

// `shownPosition()` and `telemetry()` answer what the dialog shows.
export function initLocationDialog(options = {}) {
  deps = { ...deps, ...options };
  eventBus.on(EVENTS.LOCATION_CARD_MAP_CLICK, () => openLocationDialog());
  eventBus.on(EVENTS.GPS_UPDATE, () => refreshLocationDialog());
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    if (root) translatePage(root);
    refreshLocationDialog();
  });
}
