// The panels of the main window, in page order: the one list the rail, the view containers and
// the templates fetched at start derive from. Each panel is its folder: meta.js (rail place and
// key, icon, label key, template) and view.js.
//
// A view is { id, init(ctx), shown(ctx, previous), hidden(ctx, next) }:
// - init runs once, when the view's template is first in the page;
// - shown runs when the view becomes current, and again when the window becomes visible with
//   the view current; hidden when another view becomes current or the window is hidden. Work
//   that draws (timers, chart loops, polling) runs only between the two.
// Optional: start(ctx) runs at start-up with the telemetry feed (work that fills the view from
// the first moment, whether or not it is shown).
//
// ctx: { registry, addLog, switchView, navigation, position } (see app/main.js).
// Cross-cutting page events a view may listen to on the event bus instead of being called
// (core/events.js): SELF_TEST_TRANSITION, HISTORY_BACKFILLED, DIAGNOSTICS_RUN, SESSION_OPEN_SAVED,
// SESSION_BAR_*.
import { RAIL_ACTIONS, railItem } from '../core/navigation.js';
import { meta as liveMeta } from './live/meta.js';
import { liveView } from './live/view.js';
import { meta as sessionMeta } from './session/meta.js';
import { sessionView } from './session/view.js';
import { meta as networkMeta } from './network/meta.js';
import { networkView } from './network/view.js';
import { meta as toolsMeta } from './tools/meta.js';
import { toolsView } from './tools/view.js';
import { meta as devicesMeta } from './devices/meta.js';
import { devicesView } from './devices/view.js';
import { meta as routerMeta } from './router/meta.js';
import { routerView } from './router/view.js';
import { meta as starlinkMeta } from './starlink/meta.js';
import { starlinkView } from './starlink/view.js';
import { meta as alertsMeta } from './alerts/meta.js';
import { alertsView } from './alerts/view.js';
import { meta as debugMeta } from './debug/meta.js';
import { debugView } from './debug/view.js';
import { meta as exportMeta } from './export/meta.js';
import { exportView } from './export/view.js';
import { meta as settingsMeta } from './settings/meta.js';
import { settingsView } from './settings/view.js';

export const PANELS = Object.freeze(
  [
    [liveMeta, liveView],
    [sessionMeta, sessionView],
    [networkMeta, networkView],
    [toolsMeta, toolsView],
    [devicesMeta, devicesView],
    [routerMeta, routerView],
    [starlinkMeta, starlinkView],
    [alertsMeta, alertsView],
    [debugMeta, debugView],
    [exportMeta, exportView],
    [settingsMeta, settingsView],
  ].map(([meta, view]) => {
    // A meta and a view of different panels is a mistake in this file: say so at once rather
    // than leave a view that never starts.
    if (meta.id !== view.id) throw new Error(`Panel ${meta.id} has the view of ${view.id}`);
    return Object.freeze({ meta, view });
  }),
);

export const VIEWS = Object.freeze(PANELS.map((p) => p.view));
export const VIEW_IDS = Object.freeze(PANELS.map((p) => p.meta.id));

// The view containers in page order: element id, view id, template.
export const VIEW_PANELS = Object.freeze(
  PANELS.map(({ meta }) => Object.freeze({ elementId: `view-${meta.id}`, view: meta.id, template: meta.template })),
);

const railOf = (place) => PANELS.filter((p) => p.meta.rail === place).map(({ meta }) => railItem(meta.id, meta.railKey, meta.icon, null, meta.labelKey));

// The rail, in the order it is drawn: views, then actions, then the footer.
export const RAIL_NAV_ITEMS = Object.freeze({
  views: Object.freeze(railOf('views')),
  actions: RAIL_ACTIONS,
  footer: Object.freeze(railOf('footer')),
});

// Templates fetched together at start: the shared elements', then the panels' marked so; the
// others load when their view first shows.
export const PRELOAD_TEMPLATES = Object.freeze([
  'components/metric-card',
  'components/power-card',
  'components/obstruction-card',
  'components/location-card',
  'components/weather-card',
  'components/strip-footer',
  'components/rail-nav',
  'components/app-modal',
  'components/session-bar',
  ...PANELS.filter((p) => p.meta.preload).map((p) => p.meta.template),
]);

const byId = new Map(VIEWS.map((view) => [view.id, view]));

export function viewById(id) {
  return byId.get(id) ?? null;
}
