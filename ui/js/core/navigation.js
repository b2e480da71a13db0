// Navigation: the rail's items, the view containers, the page-wide shortcut keys and
// `switchView`. Nothing here touches the DOM at load time, so node can import it.
import { eventBus } from './event-bus.js';
import { appState } from './state-store.js';
import { announce } from './a11y.js';
import { t } from './i18n.js';
import { EVENTS } from './events.js';

// Outline icons on a 24-unit grid (stroke paths).
const ICONS = Object.freeze({
  live: 'M3 12h4l3-8 4 16 3-8h4',
  session: 'M12 7v5l3 2M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18Z',
  network: 'M4 20V14M9 20V10M14 20V6M19 20V3',
  tools: 'M14.7 6.3a4 4 0 0 0-5.4 5.4L3 18l3 3 6.3-6.3a4 4 0 0 0 5.4-5.4l-2.6 2.6-2.4-.6-.6-2.4Z',
  devices: 'M3 5h13v10H3zM7 19h5M9.5 15v4M19 9h2v10h-4v-4',
  router: 'M4 14h16v5H4zM8 16.5h.01M12 16.5h.01M7 14l-2-7M17 14l2-7M9 8a4.2 4.2 0 0 1 6 0M7 5.5a7.5 7.5 0 0 1 10 0',
  starlink: 'M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18ZM3.5 9h17M3.5 15h17M12 3c2.5 2.5 3.5 5.5 3.5 9s-1 6.5-3.5 9',
  alerts: 'M12 3 2 20h20L12 3ZM12 10v4M12 17h.01',
  debug: 'M8 6V4h8v2M6 10h12v5a6 6 0 0 1-12 0v-5ZM3 13h3M18 13h3M4 19l2.5-1.5M20 19l-2.5-1.5M12 10v10',
  blur: 'M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12ZM12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6ZM4 20 20 4',
  screenshot: 'M4 8V6a2 2 0 0 1 2-2h2M16 4h2a2 2 0 0 1 2 2v2M20 16v2a2 2 0 0 1-2 2h-2M8 20H6a2 2 0 0 1-2-2v-2M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6Z',
  settings: 'M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6ZM19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-2.9 1.2V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-2.9-1.2l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1A1.7 1.7 0 0 0 3 14H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.2-2.9l-.1-.1A2 2 0 1 1 7 4.2l.1.1A1.7 1.7 0 0 0 10 3.1V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 2.9 1.2l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0 1.2 2.9H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1Z',
});

function item(id, key, action) {
  return Object.freeze({ id, labelKey: `nav.${id}`, key, action: action ?? null, icon: ICONS[id] });
}

// The rail, in the order it is drawn: views, then actions, then the footer.
export const RAIL_NAV_ITEMS = Object.freeze({
  views: Object.freeze([
    item('live', '1'),
    item('session', '2'),
    item('network', '3'),
    item('tools', '4'),
    item('devices', '5'),
    item('router', '6'),
    item('starlink', '7'),
    item('alerts', '8'),
    item('debug', '9'),
  ]),
  actions: Object.freeze([
    item('blur', '0', 'toggle-privacy'),
    item('screenshot', null, 'take-screenshot'),
  ]),
  footer: Object.freeze([item('settings', ',')]),
});

export function allRailItems(items = RAIL_NAV_ITEMS) {
  return [...items.views, ...items.actions, ...items.footer];
}

// The view containers in page order: element id, view id, template.
export const VIEW_PANELS = Object.freeze(
  [
    ['live', 'views/live'],
    ['session', 'views/session'],
    ['network', 'views/ping'],
    ['tools', 'views/tools'],
    ['devices', 'views/devices'],
    ['router', 'views/router'],
    ['starlink', 'views/starlink'],
    ['alerts', 'views/alerts'],
    ['debug', 'views/debug'],
    ['export', 'views/export'],
    ['settings', 'views/settings'],
  ].map(([view, template]) => Object.freeze({ elementId: `view-${view}`, view, template })),
);

export const VIEW_IDS = Object.freeze(VIEW_PANELS.map((p) => p.view));

// Templates fetched together at start; the others load when their view first shows.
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
  'views/live',
  'views/session',
  'views/ping',
  'views/devices',
  'views/alerts',
  'views/debug',
  'views/export',
  'views/settings',
]);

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
export function railItemForKey(key, items = RAIL_NAV_ITEMS) {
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
  return view && VIEW_IDS.includes(view) ? view : null;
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
  if (!VIEW_IDS.includes(view)) return false;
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
