// The geolocation settings' map for placing the dish by hand: raster tiles, a draggable marker
// for the pending position, the live fix as a second marker, and the place search.
import { currentConfig, getActiveSource, getStoredLocation } from '../core/config.js';
import { isDarkTheme, leaflet, rasterSubdomains, rasterTileTemplate, RASTER_MAX_ZOOM } from './basemap.js';
import { degreesText } from './position-fix.js';
import { createSearchGate, findPlace } from './place-search.js';

const FALLBACK = Object.freeze({ centre: [51.48, 0], zoom: 3 });
const SAVED_ZOOM = 12;
const FLY_ZOOM = 14;
const FLY_SECONDS = 1.5;

const picker = {
  map: null,
  tiles: null,
  marker: null,
  liveMarker: null,
  pending: null,
  liveFix: null,
  onPending: null,
};

const searchGate = createSearchGate();

export function positionPickerMap() {
  return picker.map;
}

export function pendingPosition() {
  return picker.pending ? { ...picker.pending } : null;
}

export function clearPendingPosition() {
  picker.pending = null;
}

function pickerIcon() {
  const L = leaflet();
  const dot = document.createElement('div');
  dot.className = 'geo-picker-dot';
  return L.divIcon({ html: dot, className: 'geo-picker-icon', iconSize: [14, 14], iconAnchor: [7, 7] });
}

function liveIcon() {
  const L = leaflet();
  const dot = document.createElement('div');
  dot.className = 'geo-live-dot';
  return L.divIcon({ html: dot, className: 'geo-live-icon', iconSize: [12, 12], iconAnchor: [6, 6] });
}

function showCoordinates(lat, lon) {
  const latEl = document.getElementById('geo-saved-lat');
  const lonEl = document.getElementById('geo-saved-lon');
  if (latEl) latEl.textContent = degreesText(lat);
  if (lonEl) lonEl.textContent = degreesText(lon);
  const save = document.getElementById('geo-save-location');
  if (save) save.hidden = false;
}

// Makes a point the pending position: the marker goes there (created on first use), the
// coordinates show it, the save button appears; `fly` also flies the map there.
export function setPendingPosition(lat, lon, { fly = false } = {}) {
  const L = leaflet();
  if (!Number.isFinite(lat) || !Number.isFinite(lon)) return;
  picker.pending = { lat, lon };
  if (L && picker.map) {
    if (picker.marker) {
      picker.marker.setLatLng([lat, lon]);
    } else {
      picker.marker = L.marker([lat, lon], { icon: pickerIcon(), draggable: true, keyboard: false }).addTo(picker.map);
      picker.marker.on('dragend', () => {
        const at = picker.marker.getLatLng();
        setPendingPosition(at.lat, at.lng);
      });
    }
    if (fly) picker.map.flyTo([lat, lon], FLY_ZOOM, { duration: FLY_SECONDS });
  }
  showCoordinates(lat, lon);
  try {
    picker.onPending?.({ lat, lon });
  } catch (error) {
    console.error('[Geolocation] Pending position handler failed:', error);
  }
}

// The place search of the field `geo-search`: at most one per second, the first result becomes
// the pending position.
export async function searchPlace() {
  const field = document.getElementById('geo-search');
  const text = String(field?.value ?? '').trim();
  if (!text) return;
  if (!searchGate()) return;
  try {
    const found = await findPlace(text);
    if (found) setPendingPosition(found.lat, found.lon, { fly: true });
  } catch (error) {
    console.error('[Geolocation] Search failed:', error);
  }
}

// "Use GPS Position": the last live fix becomes the pending position.
export function usePickerGpsPosition() {
  const fix = picker.liveFix;
  if (fix) setPendingPosition(fix.lat, fix.lon, { fly: true });
}

function liveSourceActive() {
  const geo = currentConfig?.geolocation;
  return Boolean(Array.isArray(geo?.sources) && geo.sources.length && getActiveSource());
}

// A live fix: shown as the blue marker while position sources are configured and one is active.
export function showPickerLiveFix(fix) {
  picker.liveFix = fix ? { lat: fix.lat, lon: fix.lon } : null;
  const L = leaflet();
  if (!L || !picker.map || !fix || !liveSourceActive()) return;
  if (picker.liveMarker) picker.liveMarker.setLatLng([fix.lat, fix.lon]);
  else picker.liveMarker = L.marker([fix.lat, fix.lon], { icon: liveIcon(), interactive: false, keyboard: false }).addTo(picker.map);
}

// The active source stopped: the live marker goes and "Use GPS Position" has nothing to use.
export function clearPickerLiveFix() {
  picker.liveFix = null;
  picker.liveMarker?.remove();
  picker.liveMarker = null;
}

export function hasPickerLiveFix() {
  return Boolean(picker.liveFix);
}

export function refreshPickerTheme() {
  picker.tiles?.setUrl(rasterTileTemplate(isDarkTheme()));
}

function wireControls() {
  document.getElementById('geo-search-btn')?.addEventListener('click', () => searchPlace());
  document.getElementById('geo-search')?.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      searchPlace();
    }
  });
  document.getElementById('geo-use-gps')?.addEventListener('click', () => usePickerGpsPosition());
}

// Builds the picker once in `containerId`, with the saved position in view. `onPending` hears
// every new pending position.
export function initPositionPicker({ containerId = 'geo-map', onPending = null } = {}) {
  const L = leaflet();
  picker.onPending = onPending ?? picker.onPending;
  if (picker.map) return picker.map;
  const container = globalThis.document?.getElementById(containerId);
  if (!L || !container) return null;
  const map = L.map(container, {
    zoomControl: false,
    attributionControl: false,
    dragging: true,
    touchZoom: true,
    scrollWheelZoom: true,
    doubleClickZoom: false,
    boxZoom: false,
    keyboard: false,
  });
  const stored = getStoredLocation();
  if (stored) map.setView([Number(stored.lat), Number(stored.lon)], SAVED_ZOOM);
  else map.setView(FALLBACK.centre, FALLBACK.zoom);
  const template = rasterTileTemplate(isDarkTheme());
  if (template) {
    picker.tiles = L.tileLayer(template, { subdomains: rasterSubdomains(), maxZoom: RASTER_MAX_ZOOM }).addTo(map);
  }
  map.on('click', (event) => setPendingPosition(event.latlng.lat, event.latlng.lng));
  picker.map = map;
  wireControls();
  if (picker.liveFix) showPickerLiveFix(picker.liveFix);
  return map;
}
