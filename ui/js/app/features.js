// Page features that are not views (weather, notification settings, firmware snapshots, ...),
// each { id, elements?(), modules?(ctx), background?(ctx, config) }, started by main.js:
// - elements() registers the custom elements it brings, before the first template loads;
// - modules(ctx) runs at start-up before the first view shows;
// - background(ctx, config) runs once the dashboard is up (config: the settings file's object).
import { firmwareSnapshotsFeature } from '../firmware-snapshots.js';

export const FEATURES = Object.freeze([
  firmwareSnapshotsFeature,
]);
