// Navigation: the rail's items, the page-wide shortcut keys and `switchView`. The panels' items
// and ids come from the panel list through `configureNavigation`. Nothing here touches the DOM
// at load time, so node can import it.
import { eventBus } from './event-bus.js';
import { appState } from './state-store.js';
import { announce } from './a11y.js';
import { t } from './i18n.js';
import { EVENTS } from './events.js';

// The rail's actions, beside the panels (outline icons on a 24-unit grid, stroke paths).
const ACTION_ICONS = Object.freeze({
  blur: 'M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12ZM12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6ZM4 20 20 4',
  screenshot: 'M4 8V6a2 2 0 0 1 2-2h2M16 4h2a2 2 0 0 1 2 2v2M20 16v2a2 2 0 0 1-2 2h-2M8 20H6a2 2 0 0 1-2-2v-2M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6Z',
});

// One rail item: { id, labelKey, key, action, icon }.
export function railItem(id, key, icon, action = null, labelKey = `nav.${id}`) {
  return Object.freeze({ id, labelKey, key: key ?? null, action, icon });
}

export const RAIL_ACTIONS = Object.freeze([
  railItem('blur', '0', ACTION_ICONS.blur, 'toggle-privacy'),
  railItem('screenshot', null, ACTION_ICONS.screenshot, 'take-screenshot'),
]);

// The panels' part, given once by start-up from the panel list (panels/index.js):
// railItems { views, actions, footer } in the order drawn, viewIds in page order.
let tables = { railItems: Object.freeze({ views: [], actions: RAIL_ACTIONS, footer: [] }), viewIds: [] };

export function configureNavigation({ railItems, viewIds }) {
  tables = { railItems, viewIds: [...viewIds] };
}

export function railNavItems() {
  return tables.railItems;
}

export function allRailItems(items = tables.railItems) {
  return [...items.views, ...items.actions, ...items.footer];
}

// The tooltip of a rail item: its label, and the key in parentheses when it has one.
export function railTooltip(label, key) {
  return key ? `${label} (${key})` : label;
}

// The index reached from `index` by a key inside the tab list of `count` tabs (wrapping), or -1
// when the key does not move.
export function tabIndexAfterKey(key, index, count) {
  if (count <= 0) return -1;
  switch (key) {
    case 'ArrowDown':
    case 'ArrowRight':
      return (index + 1) % count;
    case 'ArrowUp':
    case 'ArrowLeft':
      return (index - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return -1;
  }
}

// Whether a key press comes from somewhere the user types: an input field, a text area or
// editable content. Takes a plain description so it can be decided without a DOM.
export function isTypingTarget(target) {
  if (!target) return false;
  const tag = String(target.tagName ?? '').toUpperCase();
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return Boolean(target.isContentEditable);
}

// The rail item a page-wide key press selects, or null.
export function railItemForKey(key, items = tables.railItems) {
  if (typeof key !== 'string' || key.length !== 1) return null;
  return allRailItems(items).find((i) => i.key === key) ?? null;
}

// ---- view switching ----

const nav = {
  current: 'live',
  lastOrdinary: 'live',
  debugTab: 'telemetry',
  debugSource: 'dish',
  pendingSettingsSection: null,
  showUpdatePanel: false,
};

export function navigationState() {
  return nav;
}

export function getCurrentView() {
  return nav.current;
}

export function getLastOrdinaryView() {
  return nav.lastOrdinary;
}

// Work that starts and stops with a view, registered by the view's own module:
// hooks.enter(view) when it becomes current, hooks.leave(view) when another one does.
const viewHooks = new Map();

export function registerViewHooks(view, hooks) {
  const list = viewHooks.get(view) ?? [];
  list.push(hooks);
  viewHooks.set(view, list);
  return () => {
    const current = viewHooks.get(view) ?? [];
    viewHooks.set(view, current.filter((h) => h !== hooks));
  };
}

// Work every view switch runs, whichever view is entered (the ping table's refresh stops on
// every view but the ping dashboard, for instance): fn(view, previous).
const switchHooks = [];
export function onViewSwitch(fn) {
  switchHooks.push(fn);
  return () => {
    const i = switchHooks.indexOf(fn);
    if (i >= 0) switchHooks.splice(i, 1);
  };
}

function runHooks(view, phase, previous) {
  for (const hooks of viewHooks.get(view) ?? []) {
    try {
      hooks[phase]?.(view, previous);
    } catch (error) {
      console.error(`[Index] ${view} ${phase} failed:`, error);
    }
  }
}

// The page's address names the view shown (index.html?view=network). A window loads its page
// without one, so an address that names a view means the page was loaded again after its web
// process ended: it comes back to that view, past the splash.
export function viewInAddress(search) {
  const view = new URLSearchParams(search ?? '').get('view');
  return view && tables.viewIds.includes(view) ? view : null;
}

function keepViewInAddress(view) {
  if (typeof history === 'undefined' || typeof location === 'undefined') return;
  try {
    history.replaceState(history.state, '', `${location.pathname}?view=${encodeURIComponent(view)}${location.hash}`);
  } catch (error) {
    console.warn('[Index] Could not keep the view in the address:', error);
  }
}

export function switchView(view) {
  if (!tables.viewIds.includes(view)) return false;
  const previous = nav.current;
  if (previous !== view) runHooks(previous, 'leave', view);
  nav.current = view;
  if (view !== 'settings') nav.lastOrdinary = view;
  appState.set('ui.currentView', view);
  keepViewInAddress(view);
  if (typeof document !== 'undefined') {
    const rail = document.querySelector('rail-nav');
    if (rail && typeof rail.setActive === 'function' && rail.getActive?.() !== view) rail.setActive(view);
    // The session bar and the legacy session sidebar stay hidden.
    for (const id of ['session-bar', 'session-sidebar']) {
      const el = document.getElementById(id);
      if (el) el.hidden = true;
    }
  }
  eventBus.emit(EVENTS.VIEW_CHANGE, { view });
  const item = allRailItems().find((i) => i.id === view);
  announce(item ? t(item.labelKey) : view, 'polite');
  for (const fn of [...switchHooks]) {
    try {
      fn(view, previous);
    } catch (error) {
      console.error('[Index] view switch hook failed:', error);
    }
  }
  runHooks(view, 'enter', previous);
  return true;
}
