// Page features that are not views (weather, notification settings, firmware snapshots, ...),
// each { id, elements?(), modules?(ctx), background?(ctx, config) }, started by main.js:
// - elements() registers the custom elements it brings, before the first template loads;
// - modules(ctx) runs at start-up before the first view shows;
// - background(ctx, config) runs once the dashboard is up (config: the settings file's object).
import { firmwareSnapshotsFeature } from '../features/firmware-snapshots.js';
import { loadPageServices } from '../core/page-services.js';
import { initLocationMaps } from '../map/location-maps.js';
import { initMarkerSettings } from '../features/markers/marker-settings.js';
import { initReportOptions } from '../features/reports/report-options.js';
import { positionFeature } from '../features/position/index.js';
import { notificationsFeature } from '../features/notifications/index.js';
import { weatherFeature } from '../features/weather/feature.js';
import { initSavedSessions, startSavedSessions } from '../panels/session/saved.js';

export const FEATURES = Object.freeze([
  firmwareSnapshotsFeature,
  // The map layer: the outside services' addresses first, then the strip's thumbnail and the
  // listeners every map follows.
  {
    id: 'map-layer',
    async modules(ctx) {
      await loadPageServices();
      initLocationMaps(ctx.registry);
    },
  },
  // Position sources, the position display with the location card and dialog, and the
  // Geolocation settings (after the map layer, whose maps they use).
  positionFeature,
  // Weather: the strip's card, the Weather settings and the dialog; it asks the position
  // display where the dish is.
  weatherFeature,
  // Alert notifications: the collector's alert settings, the Notifications settings and the
  // page's own desktop notifications.
  notificationsFeature,
  // Marker kinds: the session bar's buttons and the "Configure Markers" dialog.
  { id: 'marker-settings', modules: () => initMarkerSettings() },
  // PDF reports: the session view's request, the options dialog and the run.
  { id: 'report-options', modules: () => initReportOptions() },
  // Stored sessions: the session view's Saved and Summary tabs and exports; at start the list
  // and the offer to recover a session a crash left open.
  { id: 'saved-sessions', modules: () => initSavedSessions(), background: () => startSavedSessions() },
]);
