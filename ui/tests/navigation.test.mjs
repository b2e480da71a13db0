import './support/tables.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  allRailItems,
  configureNavigation,
  railTooltip,
  tabIndexAfterKey,
  isTypingTarget,
  railItemForKey,
  switchView,
  getCurrentView,
  getLastOrdinaryView,
  registerViewHooks,
  viewInAddress,
} from '../js/core/navigation.js';
import { PRELOAD_TEMPLATES, RAIL_NAV_ITEMS, VIEW_IDS, VIEW_PANELS } from '../js/panels/index.js';
import { addLog, getLogs, clearLogs, setLogListener, setLogClock, levelColour, MAX_LOG_ENTRIES } from '../js/core/activity-log.js';
import { createElementRegistry } from '../js/core/element-registry.js';
import { eventBus } from '../js/core/event-bus.js';
import { appState } from '../js/core/state-store.js';
import { initI18n, t } from '../js/core/i18n.js';
import {
  displayAddress,
  probePlan,
  splashOutcome,
  connectedFigures,
  raceTimeout,
  versionLine,
} from '../js/core/splash-model.js';

await initI18n('en');
configureNavigation({ railItems: RAIL_NAV_ITEMS, viewIds: VIEW_IDS });

test('rail items: groups in order, labels, keys and actions', () => {
  const rows = allRailItems().map((i) => [i.id, t(i.labelKey), i.key, i.action]);
  assert.deepEqual(rows, [
    ['live', 'Live Telemetry', '1', null],
    ['session', 'Session', '2', null],
    ['network', 'Ping Dashboard', '3', null],
    ['tools', 'Network Tools', '4', null],
    ['devices', 'Devices', '5', null],
    ['router', 'Router', '6', null],
    ['starlink', 'Starlink', '7', null],
    ['alerts', 'Outages & Alerts', '8', null],
    ['debug', 'Debug', '9', null],
    ['blur', 'Blur Mode', '0', 'toggle-privacy'],
    ['screenshot', 'Screenshot', null, 'take-screenshot'],
    ['settings', 'Settings', ',', null],
  ]);
  assert.equal(RAIL_NAV_ITEMS.views.length, 9);
  for (const item of allRailItems()) assert.match(item.icon, /^M/, `${item.id} has an icon path`);
  assert.equal(railTooltip('Debug', '9'), 'Debug (9)');
  assert.equal(railTooltip('Screenshot', null), 'Screenshot');
});

test('view containers and templates', () => {
  assert.deepEqual(
    VIEW_PANELS.map((p) => `${p.elementId}:${p.template}`),
    [
      'view-live:views/live', 'view-session:views/session', 'view-network:views/network', 'view-tools:views/tools',
      'view-devices:views/devices', 'view-router:views/router', 'view-starlink:views/starlink',
      'view-alerts:views/alerts', 'view-debug:views/debug', 'view-export:views/export',
      'view-settings:views/settings',
    ],
  );
  // Tools, router and the constellation load on first use only.
  for (const late of ['views/tools', 'views/router', 'views/starlink']) assert.ok(!PRELOAD_TEMPLATES.includes(late));
});

test('keys: tab movement wraps, shortcuts skip typing targets', () => {
  const moves = [
    ['ArrowDown', 0, 9, 1], ['ArrowRight', 8, 9, 0], ['ArrowUp', 0, 9, 8], ['ArrowLeft', 3, 9, 2],
    ['Home', 5, 9, 0], ['End', 2, 9, 8], ['Enter', 2, 9, -1], ['ArrowDown', 0, 0, -1],
  ];
  for (const [key, from, count, expected] of moves) assert.equal(tabIndexAfterKey(key, from, count), expected, `${key} ${from}`);
  const targets = [
    [{ tagName: 'INPUT' }, true], [{ tagName: 'textarea' }, true], [{ tagName: 'DIV', isContentEditable: true }, true],
    [{ tagName: 'BUTTON' }, false], [{ tagName: 'BODY' }, false], [null, false],
  ];
  for (const [target, expected] of targets) assert.equal(isTypingTarget(target), expected, JSON.stringify(target));
  assert.equal(railItemForKey('3').id, 'network');
  assert.equal(railItemForKey('0').id, 'blur');
  assert.equal(railItemForKey(',').id, 'settings');
  assert.equal(railItemForKey('c'), null);
  assert.equal(railItemForKey('F1'), null);
});

test('switchView: records views, emits view:change, runs enter and leave hooks', () => {
  const seen = [];
  const off = eventBus.on('view:change', (p) => seen.push(p.view));
  const calls = [];
  const offRouter = registerViewHooks('router', {
    enter: () => calls.push('router:enter'),
    leave: (_v, next) => calls.push(`router:leave->${next}`),
  });
  assert.equal(switchView('router'), true);
  assert.equal(switchView('settings'), true);
  assert.equal(getCurrentView(), 'settings');
  assert.equal(getLastOrdinaryView(), 'router', 'settings is not an ordinary view');
  assert.equal(appState.get('ui.currentView'), 'settings');
  assert.equal(switchView('nowhere'), false);
  assert.equal(getCurrentView(), 'settings');
  switchView('live');
  off();
  offRouter();
  assert.deepEqual(seen, ['router', 'settings', 'live']);
  assert.deepEqual(calls, ['router:enter', 'router:leave->settings']);
});

test('the view shown is kept in the address, and only a view read back from it is resumed', () => {
  const address = { pathname: '/index.html', search: '', hash: '#main-content' };
  globalThis.location = address;
  globalThis.history = {
    state: null,
    replaceState(_state, _title, url) {
      const parsed = new URL(url, 'quilm://localhost');
      Object.assign(address, { pathname: parsed.pathname, search: parsed.search, hash: parsed.hash });
    },
  };
  try {
    switchView('network');
    assert.deepEqual(address, { pathname: '/index.html', search: '?view=network', hash: '#main-content' });
    assert.equal(viewInAddress(address.search), 'network');
    switchView('settings');
    assert.equal(viewInAddress(address.search), 'settings');
    switchView('nowhere');
    assert.equal(viewInAddress(address.search), 'settings', 'a refused view leaves the address');
  } finally {
    switchView('live');
    delete globalThis.location;
    delete globalThis.history;
  }
  for (const search of ['', '?', '?view=', '?view=nowhere', '?view=__proto__', '?other=live', '?view=LIVE']) {
    assert.equal(viewInAddress(search), null, search);
  }
  assert.equal(viewInAddress('?x=1&view=alerts'), 'alerts');
});

test('activity log: lines, colours, listener, and the oldest goes beyond 500', () => {
  clearLogs();
  setLogClock(() => new Date(2026, 0, 2, 14, 3, 9));
  const heard = [];
  setLogListener((level, message) => heard.push(`${level}:${message}`));
  const entry = addLog('success', 'Connected to dish');
  assert.equal(entry.time, '14:03:09');
  assert.equal(entry.line, '[14:03:09] Connected to dish');
  assert.deepEqual(heard, ['success:Connected to dish']);
  for (let i = 0; i < MAX_LOG_ENTRIES + 5; i += 1) addLog('info', `line ${i}`);
  const logs = getLogs();
  assert.equal(logs.length, 500);
  assert.equal(logs[0].message, 'line 5');
  assert.equal(logs.at(-1).message, 'line 504');
  assert.match(levelColour('error'), /--color-error/);
  assert.match(levelColour('warn'), /--color-warning/);
  assert.match(levelColour('debug'), /--color-text-muted/);
  clearLogs();
  setLogListener(null);
  setLogClock(null);
  assert.equal(getLogs().length, 0);
});

test('element registry: fixed names once, lazy names until found', () => {
  const dom = new Map([['a-id', { id: 'a-id' }]]);
  const lookups = [];
  const lookup = (id) => {
    lookups.push(id);
    return dom.get(id) ?? null;
  };
  const reg = createElementRegistry(lookup, { a: 'a-id', b: 'b-id' }, { lazy: 'lazy-id' });
  assert.deepEqual(lookups, ['a-id', 'b-id']);
  assert.equal(reg.a.id, 'a-id');
  assert.equal(reg.lazy, null, 'not in the page yet');
  dom.set('lazy-id', { id: 'lazy-id' });
  assert.equal(reg.lazy.id, 'lazy-id');
  const before = lookups.length;
  assert.equal(reg.lazy.id, 'lazy-id');
  assert.equal(reg.a.id, 'a-id');
  assert.equal(lookups.length, before, 'found elements are remembered');
  assert.equal(reg.unknown, undefined);
  assert.ok('lazy' in reg);
  assert.ok(!('unknown' in reg));
});

test('splash: addresses, probe plan, outcomes and figures', () => {
  const addresses = [
    ['', '192.168.100.1:9200', '192.168.100.1:9200'],
    ['http://127.0.0.1:5000', 'x', '127.0.0.1:5000'],
    ['https://dish.local:9200/path?q', 'x', 'dish.local:9200'],
    ['10.0.0.2:9200', 'x', '10.0.0.2:9200'],
    [null, 'fallback', 'fallback'],
  ];
  for (const [configured, fallback, expected] of addresses) assert.equal(displayAddress(configured, fallback), expected);
  assert.deepEqual(probePlan(false), ['dish', 'grpc', 'router', 'poll']);
  assert.deepEqual(probePlan(true), ['dish', 'grpc', 'poll']);
  const outcomes = [
    [{ dish: true, router: true, routerAbsent: false }, { dish: true, router: true, failedAt: null }],
    [{ dish: true, router: false, routerAbsent: true }, { dish: true, router: false, failedAt: null }],
    [{ dish: true, router: false, routerAbsent: false }, { dish: true, router: false, failedAt: 'router' }],
    [{ dish: false, router: true, routerAbsent: false }, { dish: false, router: true, failedAt: 'dish' }],
    [{ dish: 'true', router: true, routerAbsent: false }, { dish: false, router: true, failedAt: 'dish' }],
  ];
  for (const [input, expected] of outcomes) assert.deepEqual(splashOutcome(input), expected, JSON.stringify(input));

  const status = {
    dishGetStatus: { gpsStats: { gpsSats: 13.6 }, popPingLatencyMs: 31.4, obstructionStats: { fractionObstructed: 0.0123 } },
  };
  const history = { dishGetHistory: { current: '9', powerIn: [10, 20, 30, 44.6, 50] } };
  assert.deepEqual(connectedFigures(status, history), { satellites: '14', latency: '31 ms', obstruction: '1.2%', power: '45 W' });
  const snake = { dish_get_status: { gps_stats: { gps_sats: 2 }, pop_ping_latency_ms: '20' } };
  const wrap = { current: 0, power_in: [1, 2, 3] };
  assert.deepEqual(connectedFigures(snake, wrap), { satellites: '2', latency: '20 ms', obstruction: '—', power: '3 W' });
  assert.deepEqual(connectedFigures(null, { powerIn: [0, 0], current: 1 }), {
    satellites: '—', latency: '—', obstruction: '—', power: '—',
  });
  assert.equal(versionLine('1.0.14', 'linux'), 'v1.0.14 · Linux');
  assert.equal(versionLine('1.0.14', 'plan9'), 'v1.0.14');
});

test('splash probes: a slow or failing probe counts as unreachable', async () => {
  const slow = await raceTimeout(new Promise((r) => setTimeout(() => r(true), 200)), 20, false);
  assert.deepEqual(slow, { value: false, timedOut: true });
  const failed = await raceTimeout(Promise.reject('gRPC error: status: Unavailable'), 1000, false);
  assert.deepEqual(failed, { value: false, timedOut: false });
  const quick = await raceTimeout(Promise.resolve(true), 1000, false);
  assert.deepEqual(quick, { value: true, timedOut: false });
});
