// The page's position sources and position display, put together: the GPS controller with the
// bridge and the settings file, the position display with the strip's location card, the
// location dialog and the Geolocation settings section. Other modules ask here where the dish
// is (`shownPosition`) and which hint is showing (`currentHint`).
import { eventBus } from '../../core/event-bus.js';
import { invoke, listen } from '../../core/bridge.js';
import { currentConfig, getActiveSource, saveConfig, setActiveSourceId, setLocation } from '../../core/config.js';
import { getCurrentLanguage, t } from '../../core/i18n.js';
import { BUILD_SETTINGS } from '../../core/build-settings.js';
import { showThumbnailPosition } from '../../map/index.js';
import { degreesText } from '../../map/position-fix.js';
import { getTelemetry } from '../feed/telemetry-feed.js';
import { registerSettingsSection } from '../../core/settings-sections.js';
import { createGpsController } from './gps-controller.js';
import { createPositionDisplay } from './position-display.js';
import { geolocationSettingsSection } from './geolocation-settings.js';
import { initLocationDialog, refreshLocationDialog } from './location-dialog.js';
import { EVENTS } from '../../core/events.js';

export const gpsController = createGpsController({
  invoke,
  listen,
  emit: (event, payload) => eventBus.emit(event, payload),
  on: (event, handler) => eventBus.on(event, handler),
  now: () => Date.now(),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id),
  settings: () => currentConfig,
  setActiveSourceId: (id) => setActiveSourceId(id),
  save: () => saveConfig(),
  log: console,
});

// Called with nothing when the first position of the run is known (live, or the saved one
// after the wait); the weather fetches then.
const firstPositionHooks = new Set();
export function onFirstPosition(hook) {
  firstPositionHooks.add(hook);
  return () => firstPositionHooks.delete(hook);
}

let registry = null;

function helpUrl() {
  const base = String(BUILD_SETTINGS.docsUrl ?? '').replace(/\/+$/, '');
  return base ? `${base}/${getCurrentLanguage()}/docs/troubleshooting/gps-location/` : '';
}

function showPosition(position, live) {
  if (!position) return;
  const card = registry?.stripLocation ?? document.getElementById('strip-location');
  if (card?.update) {
    card.update({ lat: degreesText(position.lat), lon: degreesText(position.lon) });
    if (typeof position.alt === 'number') card.setAttribute('alt', String(position.alt));
    else card.removeAttribute('alt');
    card.setSource(position.source, live ? getActiveSource()?.name ?? null : null);
  }
  showThumbnailPosition(position.lat, position.lon);
  refreshLocationDialog();
}

const display = createPositionDisplay({
  emit: (event, payload) => eventBus.emit(event, payload),
  on: (event, handler) => eventBus.on(event, handler),
  settings: () => currentConfig,
  storeLocation: async (location) => {
    await setLocation(location);
    await saveConfig();
  },
  invoke,
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
  showPosition,
  firstPosition: () => {
    for (const hook of firstPositionHooks) {
      try {
        hook();
      } catch (error) {
        console.error('[Geolocation] First position hook failed:', error);
      }
    }
  },
  hintTexts: () => ({
    noLocation: t('location.hint.noLocation'),
    setLocation: t('location.hint.setLocation'),
    locationRequires: t('location.hint.locationRequires'),
    weatherRequires: t('location.hint.weatherRequires'),
    satelliteRequires: t('location.hint.satelliteRequires'),
    sessionRequires: t('location.hint.sessionRequires'),
    needHelp: helpUrl() ? t('location.hint.needHelp') : '',
  }),
  docsUrl: helpUrl,
});

// The last live position of the run, else the saved location (`live` tells which), else null.
export function shownPosition() {
  return display.shownPosition();
}

// The hint that is showing (views drawn later show it too), or null.
export function currentHint() {
  return display.currentHint();
}

export const positionFeature = Object.freeze({
  id: 'position',
  modules(ctx) {
    registry = ctx?.registry ?? null;
    registerSettingsSection('settings-geolocation', geolocationSettingsSection(gpsController, () => getTelemetry()));
    initLocationDialog({ shownPosition, telemetry: () => getTelemetry() });
    // A location placed by hand shows at once while no live position overrides it.
    eventBus.on(EVENTS.LOCATION_MANUAL_SET, () => {
      const position = display.shownPosition();
      if (position && !position.live) showPosition(position, false);
    });
    display.start();
  },
  // The backend's GPS events and the stored source, once the dashboard runs.
  background: () => gpsController.setUp(),
});
