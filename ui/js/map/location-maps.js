// The maps that show the dish's position: the thumbnail in the strip's location card and the map
// of the location dialog. Both follow position fixes and the theme; the module also keeps the
// last fix for the other maps and wires the route map's page events at start-up.
import { eventBus } from '../core/event-bus.js';
import { getStoredLocation } from '../core/config.js';
import { createBasemapLayer, leaflet, replaceBasemapLayer, themeColours } from './basemap.js';
import { installTileTokenFetch } from './tile-endpoint.js';
import { accuracyText, fixFromUpdate } from './position-fix.js';
import { centreRouteMapOnFix, installRouteMapEvents, refreshRouteBasemap } from './route-map.js';
import { refreshPickerTheme, showPickerLiveFix } from './position-picker.js';
import { EVENTS } from '../core/events.js';

const THUMBNAIL_FALLBACK = Object.freeze({ centre: [51.4772, 0], zoom: 4 });
const THUMBNAIL_ZOOM = 10;
const DIALOG_FALLBACK = Object.freeze({ centre: [55.95, -3.19], zoom: 6 });
const DIALOG_ZOOM = 12;
const CARD_POLL_MS = 100;
const DIALOG_SETTLE_MS = 100;
const PULSE_STYLE_ID = 'marker-pulse-style';

const maps = {
  thumbnail: null,
  thumbnailBasemap: null,
  thumbnailDot: null,
  dialog: null,
  dialogBasemap: null,
  dialogMarker: null,
  accuracyCircle: null,
  lastFix: null,
};

// The last live fix of this run, if any.
export function lastFix() {
  return maps.lastFix;
}

// The position to show: the last live fix, else the saved location, else null.
export function currentPosition() {
  if (maps.lastFix) return { lat: maps.lastFix.lat, lon: maps.lastFix.lon };
  const stored = getStoredLocation();
  if (stored && Number.isFinite(Number(stored.lat)) && Number.isFinite(Number(stored.lon))) {
    return { lat: Number(stored.lat), lon: Number(stored.lon) };
  }
  return null;
}

// ---- thumbnail ----

function thumbnailDotStyle() {
  const { accent, text } = themeColours();
  return { radius: 5, weight: 2, fillOpacity: 0.9, fillColor: accent, color: text };
}

export function buildThumbnail(container) {
  const L = leaflet();
  if (!L || !container || maps.thumbnail) return maps.thumbnail;
  const map = L.map(container, {
    zoomControl: false,
    attributionControl: false,
    dragging: false,
    touchZoom: false,
    scrollWheelZoom: false,
    doubleClickZoom: false,
    boxZoom: false,
    keyboard: false,
  });
  const stored = getStoredLocation();
  if (stored) map.setView([Number(stored.lat), Number(stored.lon)], THUMBNAIL_ZOOM);
  else map.setView(THUMBNAIL_FALLBACK.centre, THUMBNAIL_FALLBACK.zoom);
  maps.thumbnailBasemap = createBasemapLayer();
  maps.thumbnailBasemap?.addTo(map);
  maps.thumbnail = map;
  return map;
}

// Centres the thumbnail on a position at zoom 10 with its dot there.
export function showThumbnailPosition(lat, lon) {
  const L = leaflet();
  const map = maps.thumbnail;
  if (!L || !map) return;
  // The position comes with every sample and mostly stays put: the map is moved and drawn
  // again only when it changed (a repaint of the strip each second otherwise, on every view).
  const centre = map.getCenter();
  if (maps.thumbnailDot && map.getZoom() === THUMBNAIL_ZOOM && centre.lat === lat && centre.lng === lon) return;
  map.setView([lat, lon], THUMBNAIL_ZOOM);
  if (maps.thumbnailDot) maps.thumbnailDot.setLatLng([lat, lon]);
  else maps.thumbnailDot = L.circleMarker([lat, lon], thumbnailDotStyle()).addTo(map);
}

function waitForThumbnailContainer(registry) {
  const container = registry?.stripLocation?.getMapTrigger?.() ?? null;
  if (container) {
    buildThumbnail(container);
    return;
  }
  setTimeout(() => waitForThumbnailContainer(registry), CARD_POLL_MS);
}

// ---- location dialog ----

function ensurePulseStyle() {
  if (document.getElementById(PULSE_STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = PULSE_STYLE_ID;
  style.textContent = `
@keyframes marker-pulse { 0%, 100% { transform: scale(1); opacity: 1; } 50% { transform: scale(1.3); opacity: 0.5; } }
.accuracy-tooltip { background: var(--color-bg-primary, #0a0f16); color: var(--color-accent, #22d3ee);
  font: 10px var(--font-mono, monospace); padding: 1px 6px; border-radius: 3px; opacity: 0.85 !important;
  border: none; box-shadow: none; pointer-events: none; }
.accuracy-tooltip::before { display: none; }`;
  document.head.appendChild(style);
}

function positionIcon() {
  const L = leaflet();
  const { accent, text } = themeColours();
  const box = document.createElement('div');
  box.className = 'location-marker';
  const pulse = document.createElement('div');
  pulse.className = 'location-marker-pulse';
  pulse.style.background = `color-mix(in srgb, ${accent} 12.5%, transparent)`;
  const dot = document.createElement('div');
  dot.className = 'location-marker-dot';
  dot.style.background = accent;
  dot.style.borderColor = text;
  dot.style.boxShadow = `0 0 10px color-mix(in srgb, ${accent} 40%, transparent)`;
  box.append(pulse, dot);
  return L.divIcon({ html: box, className: 'location-marker-icon', iconSize: [48, 48], iconAnchor: [24, 24] });
}

function accuracyStyle() {
  return { radius: 0, fill: false, color: themeColours().accent, weight: 1.5, opacity: 0.4, dashArray: '6 4' };
}

function placeAccuracyCircle(fix) {
  const L = leaflet();
  if (!maps.dialog || !fix || !Number.isFinite(fix.accuracy)) return;
  if (!maps.accuracyCircle) {
    maps.accuracyCircle = L.circle([fix.lat, fix.lon], { ...accuracyStyle(), radius: fix.accuracy })
      .bindTooltip(accuracyText(fix.accuracy), { permanent: true, direction: 'right', offset: [20, 0], className: 'accuracy-tooltip' })
      .addTo(maps.dialog);
    return;
  }
  maps.accuracyCircle.setLatLng([fix.lat, fix.lon]);
  maps.accuracyCircle.setRadius(fix.accuracy);
  maps.accuracyCircle.setTooltipContent(accuracyText(fix.accuracy));
}

// Builds the dialog's map once in `containerId`; later calls answer the same map.
export function buildLocationDialogMap(containerId = 'location-modal-map') {
  const L = leaflet();
  const container = globalThis.document?.getElementById(containerId);
  if (maps.dialog) return maps.dialog;
  if (!L || !container) return null;
  ensurePulseStyle();
  container.dataset.privacy = 'map';
  const map = L.map(container, { zoomControl: true, attributionControl: true });
  map.attributionControl.setPrefix('');
  const position = currentPosition();
  if (position) map.setView([position.lat, position.lon], DIALOG_ZOOM);
  else map.setView(DIALOG_FALLBACK.centre, DIALOG_FALLBACK.zoom);
  maps.dialogBasemap = createBasemapLayer();
  maps.dialogBasemap?.addTo(map);
  maps.dialog = map;
  if (maps.lastFix && Number.isFinite(maps.lastFix.accuracy)) placeAccuracyCircle(maps.lastFix);
  if (position) maps.dialogMarker = L.marker([position.lat, position.lon], { icon: positionIcon(), keyboard: false }).addTo(map);
  return map;
}

// Each opening: once the dialog has its size, recompute the map's and recentre keeping the zoom.
export function showLocationDialogMap() {
  setTimeout(() => {
    const map = maps.dialog;
    if (!map) return;
    map.invalidateSize();
    const position = currentPosition();
    if (position) map.setView([position.lat, position.lon], map.getZoom());
  }, DIALOG_SETTLE_MS);
}

export function locationDialogMap() {
  return maps.dialog;
}

// ---- events ----

export function handlePositionFix(payload) {
  const fix = fixFromUpdate(payload);
  if (!fix) return;
  maps.lastFix = fix;
  try {
    showThumbnailPosition(fix.lat, fix.lon);
    if (maps.dialog) {
      const L = leaflet();
      if (maps.dialogMarker) maps.dialogMarker.setLatLng([fix.lat, fix.lon]);
      else maps.dialogMarker = L.marker([fix.lat, fix.lon], { icon: positionIcon(), keyboard: false }).addTo(maps.dialog);
      maps.dialog.setView([fix.lat, fix.lon], maps.dialog.getZoom());
      if (Number.isFinite(fix.accuracy)) placeAccuracyCircle(fix);
    }
    centreRouteMapOnFix(fix.lat, fix.lon);
    showPickerLiveFix(fix);
  } catch (error) {
    console.debug('GPS update handling failed:', error);
  }
}

export function handleThemeChange() {
  if (maps.thumbnail) maps.thumbnailBasemap = replaceBasemapLayer(maps.thumbnail, maps.thumbnailBasemap);
  maps.thumbnailDot?.setStyle(thumbnailDotStyle());
  if (maps.dialog) {
    maps.dialogBasemap = replaceBasemapLayer(maps.dialog, maps.dialogBasemap);
    maps.dialogMarker?.setIcon(positionIcon());
    maps.accuracyCircle?.setStyle({ color: themeColours().accent });
  }
  refreshRouteBasemap();
  refreshPickerTheme();
}

let started = false;

// Start-up, once: the token wrapper, the thumbnail (once the card is in the page) and the
// listeners of fixes, theme changes and the route map's page events.
export function initLocationMaps(registry) {
  if (started) return;
  started = true;
  installTileTokenFetch();
  waitForThumbnailContainer(registry);
  eventBus.on(EVENTS.GPS_UPDATE, handlePositionFix);
  eventBus.on(EVENTS.THEME_CHANGE, handleThemeChange);
  installRouteMapEvents();
}
