import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { initI18n } from '../js/core/i18n.js';
import { createTelemetryFeed } from '../js/features/feed/telemetry-feed.js';
import { fakeClock } from './support/fake-clock.mjs';
import {
  createLiveTelemetry, applyDishStatus, applyRouterStatus, selfTestEdge, buildSelfTestState, publicIpText,
  powerFromPayload,
} from '../js/features/feed/live-telemetry.js';

before(async () => {
  await initI18n('en');
});

const settle = () => new Promise((r) => setImmediate(r));

function harness({ visible = true, recording = false, diagnostics = [], publicIp = { ip: '203.0.113.7', country: 'NZ' },
  status = null } = {}) {
  const clock = fakeClock();
  const calls = [];
  const events = [];
  const logs = [];
  const banner = [];
  const pushed = [];
  const listeners = {};
  const diagnosticsQueue = diagnostics.slice();
  const deps = {
    ...clock,
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'fetch_public_ip') return JSON.stringify(publicIp);
      if (cmd === 'get_collector_status') return status ? JSON.stringify(status()) : null;
      return null;
    },
    listen: async (name, handler) => {
      listeners[name] = handler;
      return () => delete listeners[name];
    },
    dishRequest: async (cmd) => {
      calls.push(['dish_request', cmd]);
      if (cmd === 'get_diagnostics') return diagnosticsQueue.shift() ?? { dishGetDiagnostics: { hardwareSelfTest: 'PASSED' } };
      return {};
    },
    isVisible: () => visible,
    emit: (name, payload) => events.push([name, name === 'telemetry:update' ? { ...payload } : payload]),
    on: () => () => {},
    config: () => ({ pollMs: 1000, routerAbsent: false }),
    t: (key, params) => (params ? `${key} ${JSON.stringify(params)}` : key),
    log: (level, message) => logs.push([level, message]),
    announce: () => {},
    banner: { lost: () => banner.push('lost'), restored: () => banner.push('restored'), hide: () => banner.push('hide') },
    storeBanner: { show: (cause) => banner.push(`store ${cause}`) },
    storeFaultKey: (cause) => `fault.${cause}`,
    charts: {
      pushLiveChartSample: (s) => pushed.push(s ? s.download : null),
      updateChartValueLabels: () => {},
      backfillLiveCharts: async () => ({ success: true, power: 42, eventLog: null, outages: [] }),
      resetLiveCharts: () => calls.push(['resetLiveCharts']),
      clearMiniCharts: () => {},
      pauseRealtimeCharts: (hidden) => calls.push(['pause', hidden]),
      refreshSnapshotCharts: async () => {},
      isLiveBackfilled: () => true,
      setChartDeviceId: () => {},
    },
    registerTerminal: async () => {},
    displayName: (id) => `Dish ${id}`,
    isRecording: () => recording,
    recordConnectionPoll: (dishOnline, routerOnline) => calls.push(['poll', dishOnline, routerOnline]),
  };
  const feed = createTelemetryFeed(deps);
  const dish = (id, extra = {}) => JSON.stringify({
    dishGetStatus: { deviceInfo: { id, hardwareVersion: 'rev4_prod1' }, downlinkThroughputBps: '12500000', ...extra },
  });
  const fire = (name, payload) => listeners[name]({ event: name, payload });
  const starts = () => calls.filter(([c]) => c === 'start_collector').map(([, a]) => a.deviceId);
  return { clock, feed, calls, events, logs, banner, pushed, listeners, dish, fire, starts, setVisible: (v) => (visible = v) };
}

test('status answer mapping: camelCase then snake_case, 64-bit text, units', () => {
  const t = createLiveTelemetry();
  applyDishStatus(t, {
    dish_get_status: {
      downlink_throughput_bps: '250000000',
      uplinkThroughputBps: 20_000_000,
      pop_ping_latency_ms: 31.5,
      popPingDropRate: 0.0125,
      device_info: { id: 'ut01', hardware_version: 'rev4_prod2', software_version: '2024.05.01.mr1.abc', bootcount: '7' },
      device_state: { uptime_s: '93784' },
      obstruction_stats: { fraction_obstructed: 0.034 },
      gps_stats: { gps_sats: 14, gps_valid: true },
      ready_states: { cady: false, scp: true },
      config: {},
      alignment_stats: { has_actuators: 'HAS_ACTUATORS_NO', actuator_state: 'ACTUATOR_STATE_IDLE' },
      alerts: { motorsStuck: true, thermalThrottle: false },
    },
  });
  assert.equal(t.download, 250);
  assert.equal(t.upload, 20);
  assert.equal(t.latency, 31.5);
  assert.equal(t.dropRate, 1.25);
  assert.equal(t.device.id, 'ut01');
  assert.equal(t.device.softwareVersion, '2024.05.01');
  assert.equal(t.device.uptimeSeconds, 93784);
  assert.equal(t.bootcount, 7);
  assert.ok(Math.abs(t.obstruction.fractionObstructed - 3.4) < 1e-9);
  assert.equal(t.satellites, 14);
  assert.deepEqual(t.subsystems, { scp: true }, 'cady false dropped off rev3');
  assert.equal(t.snowMeltMode, 'AUTO');
  assert.equal(t.actuatorState, 'UNKNOWN', 'no actuators');
  assert.equal(t.activeAlerts.length, 1);
  assert.equal(t.mobilityClass, 'STATIONARY');
  assert.equal(t.dishOnline, true);

  // Missing and non-finite values fall back to the defaults.
  applyDishStatus(t, { dishGetStatus: { downlinkThroughputBps: 'NaN', deviceInfo: { hardwareVersion: 'rev3_x' }, readyStates: { cady: false } } });
  assert.equal(t.download, 0);
  assert.deepEqual(t.subsystems, { cady: false }, 'rev3 keeps cady');

  const r = createLiveTelemetry();
  applyRouterStatus(r, { wifiGetStatus: { ipv4WanAddress: '100.64.0.9/10', dishPingLatencyMs: 0, config: { networks: [{ basic_service_sets: [{ ssid: 'Home' }] }] } } });
  assert.equal(r.routerOnline, true);
  assert.equal(r.router.wanIp, '100.64.0.9');
  assert.equal(r.router.dishPing, '—');
  assert.equal(r.router.networkName, 'Home');
  applyRouterStatus(r, { somethingElse: {} });
  assert.equal(r.routerOnline, false);
  assert.equal(r.router.wanIp, '100.64.0.9', 'nothing else changes');
});

test('self-test edges, power payloads and the public address text', () => {
  const failed = (codes) => ({ status: 'FAILED', codes });
  const cases = [
    [failed(['Y', 'X']), failed(['X', 'Y']), null],
    [{ status: 'PASSED', codes: [] }, failed(['X', 'Y']), 'fault'],
    [null, failed([]), 'fault'],
    [failed(['X']), failed(['X', 'Z']), 'fault'],
    [failed(['X']), { status: 'PASSED', codes: [] }, 'recovery'],
    [failed(['X']), { status: null, codes: [] }, null],
    [{ status: 'PASSED', codes: [] }, { status: 'PASSED', codes: [] }, null],
  ];
  for (const [prev, next, edge] of cases) assert.equal(selfTestEdge(prev, next), edge, JSON.stringify([prev, next]));
  assert.deepEqual(buildSelfTestState({ dishGetDiagnostics: { hardwareSelfTest: 'FAILED', hardwareSelfTestCodes: ['GPS'] } }),
    { status: 'FAILED', codes: ['GPS'] });

  for (const [payload, expected] of [['12.5', 12.5], [7, 7], ['null', null], ['oops', null], [Infinity, null]]) {
    assert.equal(powerFromPayload(payload), expected, String(payload));
  }
  assert.equal(publicIpText({ ip: '203.0.113.7', country: 'NZ' }), '🇳🇿 203.0.113.7');
  assert.equal(publicIpText({ ip: '203.0.113.7', country: '—' }), '203.0.113.7');
  assert.equal(publicIpText({ ip: '' }), null);
});

test('start: listeners before start_collector; the first id restarts the collector, a new id switches dish', async () => {
  const h = harness();
  await h.feed.start();
  assert.ok(h.listeners['collector:dish'] && h.listeners['collector:dish-offline'] && h.listeners['collector:power']);
  assert.deepEqual(h.starts(), ['']);
  assert.equal(await h.feed.start(), false, 'a second start does nothing');

  h.fire('collector:dish', h.dish('A'));
  await settle();
  assert.deepEqual(h.starts(), ['', 'A']);
  assert.equal(h.feed.telemetry.download, 12.5);
  const update = h.events.find(([n]) => n === 'telemetry:update');
  assert.ok(update, 'telemetry:update raised');
  assert.equal(update[1].download, 12.5);
  assert.deepEqual(h.pushed, [12.5], 'the live charts got the sample');

  h.clock.advance(1000);
  h.fire('collector:dish', h.dish('B'));
  await settle();
  await settle();
  assert.deepEqual(h.starts(), ['', 'A', 'B']);
  assert.ok(h.logs.some(([, m]) => m.startsWith('log.dishSwitched') && m.includes('"id":"B"')));
  assert.ok(h.calls.some(([c]) => c === 'resetLiveCharts'));
  const glance = h.calls.filter(([c]) => c === 'set_glance_identity').map(([, a]) => a.terminalName);
  assert.ok(glance.includes('Dish A') && glance.includes('Dish B'));

  // A router event raises telemetry:update and counts the poll for the usage statistics.
  const before = h.events.filter(([n]) => n === 'telemetry:update').length;
  h.fire('collector:router', JSON.stringify({ wifiGetStatus: { ipv4WanAddress: '100.64.1.2/10' } }));
  h.fire('collector:router', 'not json');
  assert.equal(h.events.filter(([n]) => n === 'telemetry:update').length, before + 1, 'a malformed event changes nothing');
  assert.equal(h.feed.telemetry.router.wanIp, '100.64.1.2');
  assert.deepEqual(h.calls.filter(([c]) => c === 'poll'), [['poll', true, true]]);

  h.fire('collector:power', '12.5');
  assert.equal(h.feed.telemetry.power, 12.5);
  h.fire('collector:power', 'null');
  assert.equal(h.feed.telemetry.power, 12.5);
});

test('throttle: three events 100 ms apart after a processed one; only the third, 500 ms after the first', async () => {
  const h = harness();
  await h.feed.start();
  h.fire('collector:dish', h.dish('A', { popPingLatencyMs: 1 }));
  const processed = () => h.events.filter(([n]) => n === 'telemetry:update').map(([, t]) => t.latency);
  assert.deepEqual(processed(), [1]);
  h.clock.advance(100);
  h.fire('collector:dish', h.dish('A', { popPingLatencyMs: 2 }));
  h.clock.advance(100);
  h.fire('collector:dish', h.dish('A', { popPingLatencyMs: 3 }));
  h.clock.advance(100);
  h.fire('collector:dish', h.dish('A', { popPingLatencyMs: 4 }));
  assert.deepEqual(processed(), [1]);
  h.clock.advance(299);
  assert.deepEqual(processed(), [1], 'not yet: 499 ms after the first of them');
  h.clock.advance(1);
  assert.deepEqual(processed(), [1, 4]);
  h.clock.advance(2000);
  assert.deepEqual(processed(), [1, 4], 'nothing left pending');
});

test('lost and restored: a fast offline event is looked at again after 3 s; restored logs the downtime', async () => {
  const h = harness();
  await h.feed.start();
  h.fire('collector:dish', h.dish('A'));
  h.clock.advance(1000);
  h.fire('collector:dish-offline', '');
  assert.deepEqual(h.banner, [], 'offline 1 s after the last good sample: not yet lost');
  h.clock.advance(1999);
  assert.deepEqual(h.banner, []);
  h.clock.advance(1);
  assert.deepEqual(h.banner, ['lost'], 'checked again once 3 s had passed');
  assert.ok(h.logs.some(([l, m]) => l === 'warn' && m === 'log.connectionLost'));

  h.clock.advance(7000);
  h.fire('collector:dish', h.dish('A'));
  await settle();
  assert.deepEqual(h.banner, ['lost', 'restored']);
  assert.ok(h.logs.some(([, m]) => m === 'log.connectionRestoredAfter {"seconds":10}'), JSON.stringify(h.logs));
  await settle();
  assert.ok(h.logs.some(([, m]) => m === 'log.dataRefreshed'));
  assert.equal(h.feed.telemetry.power, 42, 'the reconnect backfill gave the power');
  h.clock.advance(10000);
  assert.deepEqual(h.banner, ['lost', 'restored', 'hide']);

  // A sample arriving before the recheck cancels it.
  h.fire('collector:dish', h.dish('A'));
  h.clock.advance(1000);
  h.fire('collector:dish-offline', '');
  h.clock.advance(500);
  h.fire('collector:dish', h.dish('A'));
  h.clock.advance(5000);
  assert.deepEqual(h.banner, ['lost', 'restored', 'hide']);
});

test('an offline event 3 s or more after the last good sample is lost at once; offline before any sample is nothing', async () => {
  const h = harness();
  await h.feed.start();
  h.fire('collector:dish-offline', '');
  h.clock.advance(5000);
  assert.deepEqual(h.banner, []);
  h.fire('collector:dish', h.dish('A'));
  h.clock.advance(3000);
  h.fire('collector:dish-offline', '');
  assert.deepEqual(h.banner, ['lost']);
});

test('self-test: checked on the first sample and after an offline; a fault raises the transition', async () => {
  const h = harness({
    diagnostics: [
      { dishGetDiagnostics: { hardwareSelfTest: 'PASSED' } },
      { dishGetDiagnostics: { hardwareSelfTest: 'FAILED', hardwareSelfTestCodes: ['GPS_FAIL'] } },
    ],
  });
  await h.feed.start();
  h.fire('collector:dish', h.dish('A'));
  await settle();
  h.clock.advance(1000);
  h.fire('collector:dish-offline', '');
  h.clock.advance(1000);
  h.fire('collector:dish', h.dish('A'));
  await settle();
  const diag = h.calls.filter(([c, a]) => c === 'dish_request' && a === 'get_diagnostics');
  assert.equal(diag.length, 2);
  const transitions = h.events.filter(([n]) => n === 'self-test:transition');
  assert.deepEqual(transitions.map(([, p]) => p.edge), ['fault']);
  assert.deepEqual(h.feed.telemetry.selfTest, { status: 'FAILED', codes: ['GPS_FAIL'] });
});

test('gap over 5 s raises a catch-up; visibility mutes the collector unless recording', async () => {
  const h = harness();
  await h.feed.start();
  h.fire('collector:dish', h.dish('A'));
  h.clock.advance(6000);
  h.fire('collector:dish', h.dish('A'));
  const catchup = h.events.filter(([n]) => n === 'telemetry:catchup');
  assert.deepEqual(catchup.map(([, p]) => p.gapMs), [6000]);

  h.setVisible(false);
  await h.feed.onVisibilityChange();
  await settle();
  assert.deepEqual(h.calls.filter(([c]) => c === 'set_collector_ui_events').map(([, a]) => a.enabled), [false]);
  assert.ok(h.calls.some(([c, a]) => c === 'pause' && a === true));

  const r = harness({ recording: true });
  await r.feed.start();
  r.setVisible(false);
  await r.feed.onVisibilityChange();
  await settle();
  assert.deepEqual(r.calls.filter(([c]) => c === 'set_collector_ui_events').map(([, a]) => a.enabled), [true],
    'a recording keeps the events on');

  // Becoming visible clears the gap clock: the hidden time is no gap.
  h.clock.advance(60000);
  h.setVisible(true);
  const visible = h.feed.onVisibilityChange();
  await settle();
  h.clock.advance(300);
  await visible;
  h.fire('collector:dish', h.dish('A'));
  assert.equal(h.events.filter(([n]) => n === 'telemetry:catchup').length, 1);
  assert.ok(h.calls.some(([c]) => c === 'collector_flush_now'));
});

test('public address: forced at start, focus fetches honour the 30 s cool-down, a failure keeps the text', async () => {
  const h = harness();
  await h.feed.start();
  await settle();
  assert.equal(h.feed.getPublicIp(), '🇳🇿 203.0.113.7');
  await h.feed.refreshPublicIp(false);
  assert.equal(h.calls.filter(([c]) => c === 'fetch_public_ip').length, 1, 'within the cool-down');
  h.clock.advance(30000);
  await h.feed.refreshPublicIp(false);
  assert.equal(h.calls.filter(([c]) => c === 'fetch_public_ip').length, 2);
});

test('stale: three poll intervals without an answer dim the figures with their age; an answer clears them', async () => {
  const h = harness();
  const ages = [];
  await h.feed.start({ onStale: (age) => ages.push(age) });
  h.clock.advance(10000);
  assert.deepEqual(ages, [], 'nothing is shown before the first answer');
  h.fire('collector:dish', h.dish('A'));
  h.clock.advance(1000);
  h.fire('collector:dish', h.dish('A'));
  h.clock.advance(2999);
  assert.deepEqual(ages, [], 'answers a poll apart keep the figures live');
  h.clock.advance(1);
  assert.deepEqual(ages, [3000]);
  assert.equal(h.feed.isStale(), true);
  h.clock.advance(2000);
  assert.deepEqual(ages, [3000, 4000, 5000], 'the age follows every second');
  h.fire('collector:dish-offline', '');
  h.clock.advance(1000);
  assert.deepEqual(ages.at(-1), 6000, 'offline figures stay marked');
  h.fire('collector:dish', h.dish('A'));
  assert.deepEqual(ages.at(-1), null);
  assert.equal(h.feed.isStale(), false);
  h.clock.advance(5000);
  assert.deepEqual(ages.slice(ages.indexOf(null)), [null, 3000, 4000, 5000], 'marked again three intervals on');
});

test('stale: a hidden page hears nothing from the collector, which is no silence of the dish', async () => {
  const h = harness();
  const ages = [];
  await h.feed.start({ onStale: (age) => ages.push(age) });
  h.fire('collector:dish', h.dish('A'));
  h.setVisible(false);
  await h.feed.onVisibilityChange();
  h.clock.advance(60000);
  assert.deepEqual(ages, [], 'muted while hidden');
  h.setVisible(true);
  const shown = h.feed.onVisibilityChange();
  await settle();
  await h.clock.advanceSettling(300);
  await shown;
  assert.deepEqual(ages, [], 'the age counts from the moment the page is seen');
  h.clock.advance(3000);
  assert.deepEqual(ages, [3000]);

  // While a session records the collector keeps talking: silence then counts, hidden or not.
  const r = harness({ recording: true });
  const recorded = [];
  await r.feed.start({ onStale: (age) => recorded.push(age) });
  r.fire('collector:dish', r.dish('A'));
  r.setVisible(false);
  await r.feed.onVisibilityChange();
  r.clock.advance(5000);
  r.setVisible(true);
  const back = r.feed.onVisibilityChange();
  await settle();
  assert.deepEqual(recorded, [5000], 'stale at once, with the real age');
  await r.clock.advanceSettling(300);
  await back;
});

test('store: a refusing store shows its cause from the event or the status, and clears once writes succeed', async () => {
  let fault = 'readOnly';
  const h = harness({ status: () => ({ running: false, deviceId: '', storeFault: fault }) });
  await h.feed.start();
  assert.deepEqual(h.banner, ['store readOnly'], 'read from the status at start');
  assert.ok(h.logs.some(([l, m]) => l === 'error' && m === 'fault.readOnly'));
  h.fire('collector:store', JSON.stringify({ cause: 'readOnly' }));
  assert.deepEqual(h.banner, ['store readOnly'], 'the same cause changes nothing');
  h.fire('collector:store', '{"cause":"diskFull"}');
  h.fire('collector:store', 'not json');
  assert.equal(h.feed.getStoreFault(), 'diskFull');
  h.fire('collector:store', JSON.stringify({ cause: null }));
  assert.deepEqual(h.banner, ['store readOnly', 'store diskFull', 'store null']);
  assert.ok(h.logs.some(([l, m]) => l === 'success' && m === 'connection.storeRecovered'));

  // Events are muted while hidden: the page reads the state again when it is seen.
  fault = 'ioError';
  h.setVisible(false);
  await h.feed.onVisibilityChange();
  h.setVisible(true);
  const shown = h.feed.onVisibilityChange();
  await settle();
  assert.equal(h.feed.getStoreFault(), 'ioError');
  await h.clock.advanceSettling(300);
  await shown;
});
