// Every view of the main window, one entry per view panel (see VIEW_PANELS), in rail order.
//
// A view is { id, init(ctx), shown(ctx, previous), hidden(ctx, next) }:
// - init runs once, when the view's template is first in the page;
// - shown runs when the view becomes current, and again when the window becomes visible with
//   the view current; hidden when another view becomes current or the window is hidden. Work
//   that draws (timers, chart loops, polling) runs only between the two.
// Optional: start(ctx) runs at start-up with the telemetry feed (work that fills the view from
// the first moment, whether or not it is shown).
//
// ctx: { registry, addLog, switchView, navigation } (see main.js).
// Cross-cutting page events a view may listen to on the event bus instead of being called
// (core/events.js): SELF_TEST_TRANSITION, HISTORY_BACKFILLED, DIAGNOSTICS_RUN, SESSION_OPEN_SAVED,
// SESSION_BAR_*.
import { VIEW_PANELS } from '../core/navigation.js';
import { liveView } from './live/view.js';
import { placeholderView } from './export/view.js';
import { alertsView } from './alerts/view.js';
import { settingsView } from './settings/view.js';
import { toolsView } from './tools/view.js';
import { debugView } from './debug/view.js';
import { pingView } from './network/view.js';
import { routerView } from './router/view.js';
import { devicesView } from './devices/view.js';
import { sessionView } from './session/view.js';
import { starlinkView } from './starlink/view.js';

export const VIEWS = Object.freeze([
  liveView,
  sessionView,
  pingView,
  toolsView,
  devicesView,
  routerView,
  starlinkView,
  alertsView,
  debugView,
  placeholderView('export'),
  settingsView,
]);

const byId = new Map(VIEWS.map((view) => [view.id, view]));

// A panel without a view, or a view without a panel, is a mistake in this file: say so at once
// rather than leave a view that never starts.
{
  const panels = VIEW_PANELS.map((p) => p.view);
  const missing = panels.filter((id) => !byId.has(id));
  const extra = VIEWS.map((v) => v.id).filter((id) => !panels.includes(id));
  if (missing.length || extra.length || byId.size !== VIEWS.length) {
    throw new Error(`View registry does not match the panels (missing: ${missing.join(', ') || '-'}; unknown: ${extra.join(', ') || '-'})`);
  }
}

export function viewById(id) {
  return byId.get(id) ?? null;
}
