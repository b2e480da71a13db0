import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  HOPS,
  alertMask,
  alertName,
  alertSummary,
  bootCounts,
  bootReason,
  buildRouterSample,
  chartSeries,
  createHistoryBuffer,
  createRollingWindow,
  gradeRouterHop,
  groupInterfaces,
  historyHoles,
  hopDelta,
  isCgnat,
  leaseSecondsLeft,
  parseHistory,
  routerHistoryId,
  sampleFromMetricsRow,
  sampleFromSnapshotRow,
  samplesFromMetrics,
  selfTestTemperatures,
} from '../js/features/router/model.js';

const hop = (id) => HOPS.find((h) => h.id === id);

test('history id: cleaned dish id, else the two versions, else none', () => {
  const cases = [
    [{ dishId: 'ut01-00/..:ab c' }, 'ut01-00abc'],
    [{ dish_id: 'ut_9' }, 'ut_9'],
    [{ deviceInfo: { hardwareVersion: 'v3', softwareVersion: '2026.09.20.mr5' } }, 'router-v3-20260920mr5'],
    [{ dishId: '', deviceInfo: { softwareVersion: 'x/y' } }, 'router--xy'],
    [{ deviceInfo: {} }, null],
    [{}, null],
  ];
  for (const [status, id] of cases) assert.equal(routerHistoryId(status), id, JSON.stringify(status));
});

test('a sample from a status: zero latency is null, drops default to 0, alert bits in order, self-test temperatures', () => {
  const status = {
    dishPingLatencyMs: 0, popPingLatencyMs: 31.5, pingLatencyMs: '40', popIpv6PingLatencyMs: 'NaN',
    popPingDropRate: 0.02, pingDropRate5m: 0.5,
    alerts: { thermalThrottle: true, installPending: false, wiredMeshNotUsingWanIface: true, poe_fuse_blown: true },
  };
  const s = buildRouterSample(status, { json: '{"Radio2GhzTemp":48.5,"Radio5GhzTemp":61}' }, 1000);
  assert.equal(s.t, 1000);
  assert.equal(s.dish_latency, null);
  assert.equal(s.pop_latency, 31.5);
  assert.equal(s.internet_latency, 40);
  assert.equal(s.pop_ipv6_latency, null);
  assert.equal(s.pop_drop, 0.02);
  assert.equal(s.dish_drop, 0);
  assert.equal(s.internet_drop_5m, 0.5);
  assert.equal(s.alerts, (1 << 0) | (1 << 11) | (1 << 20));
  assert.equal(s.radio_2ghz_temp, 48.5);
  assert.equal(s.radio_5ghz_temp, 61);
  assert.equal(s.radio_5ghz_high_temp, null);
  assert.equal(alertMask({ only_overflight_blocked: true }), 1 << 18);
});

test('self-test temperatures: rf entries first, then nested json text, then the object itself', () => {
  assert.deepEqual(selfTestTemperatures({ rf: { '2ghz_temp_celsius': 50, temp5ghzCelsius: 60 } }), { t2: 50, t5: 60, t5High: null });
  assert.deepEqual(selfTestTemperatures({ selfTest: { a: { json: '{"Radio2GhzTemp":44,"Radio5GhzHighTemp":70}' } } }), { t2: 44, t5: null, t5High: 70 });
  assert.deepEqual(selfTestTemperatures({ json: 'not json', Radio5GhzTemp: 52 }), { t2: null, t5: 52, t5High: null });
  assert.deepEqual(selfTestTemperatures(null), { t2: null, t5: null, t5High: null });
});

test('history buffer: one sample per ten seconds, merge by whole second, newest 8,640 kept, JSON round trip', () => {
  const b = createHistoryBuffer();
  assert.equal(b.push({ t: 10_000 }), true);
  assert.equal(b.push({ t: 19_999 }), false);
  assert.equal(b.push({ t: 20_000 }), true);
  assert.equal(b.merge([{ t: 20_400 }, { t: 5_000 }]), 1);
  assert.deepEqual(b.samples.map((s) => s.t), [5_000, 10_000, 20_000]);
  const many = Array.from({ length: 9000 }, (_, i) => ({ t: 100_000 + i * 1000 }));
  b.merge(many);
  assert.equal(b.samples.length, 8640);
  assert.equal(b.samples.at(-1).t, 100_000 + 8999 * 1000);
  b.prune(10_000, 100_000 + 8999 * 1000);
  assert.equal(b.samples.length, 11);
  assert.deepEqual(parseHistory(JSON.stringify(b)).samples, b.samples);
  for (const bad of ['{"t":1}', 'not json', '']) assert.equal(parseHistory(bad).samples.length, 0);
});

test('rolling window: five minutes, emptied after a 25 s silence, averages skip missing values', () => {
  const w = createRollingWindow();
  for (let t = 0; t <= 400_000; t += 1000) w.push({ t, v: t >= 300_000 ? 10 : 0 });
  assert.equal(w.samples[0].t, 100_000);
  w.push({ t: 426_000, v: 4 });
  w.push({ t: 427_000, v: null });
  assert.equal(w.samples.length, 2);
  assert.equal(w.average('v'), 4);
  w.clear();
  assert.equal(w.average('v'), null);
});

test('holes: gaps over 90 s inside the last day, the stale end, the empty buffer; none beyond the reach', () => {
  const now = 100_000_000;
  assert.deepEqual(historyHoles([], now), [[now - 3_600_000, now]]);
  const samples = [{ t: now - 600_000 }, { t: now - 500_000 }, { t: now - 410_000 }, { t: now - 200_000 }];
  assert.deepEqual(historyHoles(samples, now), [[now - 599_000, now - 501_000], [now - 409_000, now - 201_000], [now - 199_000, now]]);
  const old = [{ t: now - 20_000_000 }, { t: now - 60_000 }];
  assert.deepEqual(historyHoles(old, now), [[now - 8_640_000, now - 61_000]]);
});

test('chart series: a 96 s gap breaks the line, 94 s does not; long ranges reduce to 360 slice means', () => {
  const points = (gap) => chartSeries([{ t: 0, a: 1 }, { t: gap, a: 2 }], 'a', 0);
  assert.deepEqual(points(96_000).map((p) => p.y), [1, null, 2]);
  assert.deepEqual(points(94_000).map((p) => p.y), [1, 2]);
  const samples = Array.from({ length: 8640 }, (_, i) => ({ t: i * 10_000, a: i % 2 ? 3 : 1 }));
  const reduced = chartSeries(samples, 'a', 0);
  assert.equal(reduced.length, 360);
  assert.ok(reduced.every((p) => p.y === 2));
  assert.deepEqual(chartSeries([{ t: 5, d: 0.02 }], 'd', 0, 100), [{ x: 5, y: 2 }]);
});

test('hop grades, deltas and the CGNAT range', () => {
  const cases = [
    [2, 0, 'dish', 'warn'], [1.9, 0, 'dish', 'good'], [5, 0, 'dish', 'warn'], [5.1, 0, 'dish', 'bad'],
    [1, 0.01, 'dish', 'bad'], [1, 0.005, 'dish', 'warn'], [null, 0, 'pop', 'bad'], [79, 0, 'pop', 'warn'], [81, 0, 'internet', 'bad'],
  ];
  for (const [latency, drop, id, grade] of cases) assert.equal(gradeRouterHop(latency, drop, hop(id)), grade, `${id} ${latency} ${drop}`);
  assert.equal(hopDelta(1.2, 2), 0);
  assert.equal(hopDelta(30, 2), 28);
  assert.equal(hopDelta(30, null), 30);
  for (const [address, cgnat] of [['100.64.0.1', true], ['100.127.255.1', true], ['100.128.0.1', false], ['10.0.0.1', false], ['100.64.1', false]]) {
    assert.equal(isCgnat(address), cgnat, address);
  }
});

test('leases, boot reasons, alert names and categories', () => {
  const now = Date.UTC(2026, 0, 2, 12, 0, 0);
  assert.equal(leaseSecondsLeft({ expiresTime: '2026-01-02 13:30:00.5 +0000' }, now), 5400.5);
  assert.ok(leaseSecondsLeft({ expires_time: '2026-01-01 00:00:00 +0000' }, now) < 0);
  assert.equal(leaseSecondsLeft({ secondsUntilDhcpLeaseExpires: 30 }, now), 30);
  assert.equal(leaseSecondsLeft({ expiresTime: 'tomorrow' }, now), null);
  assert.deepEqual(bootReason(2), { code: 2, labelKey: 'router.boot.powerCycle', colour: 'orange' });
  assert.deepEqual(bootReason('POWER_CYCLE'), { code: 2, labelKey: 'router.boot.powerCycle', colour: 'orange' });
  assert.deepEqual(bootReason(11), { code: 11, labelKey: null, colour: 'muted' });
  assert.deepEqual(bootCounts([{ key: 2, value: 5 }]), [{ reason: 2, count: 5 }]);
  assert.deepEqual(bootCounts({ 3: 1 }), [{ reason: '3', count: 1 }]);
  assert.equal(alertName('poe_vin_overvoltage'), 'PoE VIN Overvoltage');
  assert.equal(alertName('lan_eth_slow_link_10'), 'LAN ETH Slow Link 10');
  const summary = alertSummary({ thermalThrottle: true, lanEthSlowLink10: false, somethingNew: true });
  assert.equal(summary.active, 2);
  assert.deepEqual(summary.categories, [{ labelKey: 'router.alerts.thermal', items: [{ name: 'thermal_throttle', on: true }, { name: 'lan_eth_slow_link_10', on: false }] }]);
});

test('interfaces grouped by kind key, ethernet, bridge and wifi first', () => {
  const groups = groupInterfaces([{ name: 'wl0', wifi: {} }, { name: 'x' }, { name: 'eth0', ethernet: {} }, { name: 'br0', bridge: {} }, { name: 'p', type: 'PPP' }]);
  assert.deepEqual(groups.map((g) => g.kind), ['ethernet', 'bridge', 'wifi', 'unknown', 'ppp']);
});

test('stored metrics read as the same samples from rows and from columns', () => {
  const keys = ['timestamp', 'dishLatency', 'popLatency', 'popIpv6Latency', 'internetLatency', 'dishDrop', 'popDrop', 'popIpv6Drop', 'internetDrop'];
  const rows = [
    { timestamp: 1000, dishLatency: 0.5, popLatency: 25, popIpv6Latency: null, internetLatency: 1e21, dishDrop: -0, popDrop: 0.05, popIpv6Drop: null, internetDrop: 0.30000000000000004 },
    { timestamp: 2000, dishLatency: null, popLatency: null, popIpv6Latency: 31.25, internetLatency: 40, dishDrop: null, popDrop: 0, popIpv6Drop: 1, internetDrop: null },
  ];
  const columns = { columns: keys, ...Object.fromEntries(keys.map((k) => [k, rows.map((r) => r[k])])) };
  const expected = rows.map(sampleFromMetricsRow);
  const typed = { columns: keys, ...Object.fromEntries(keys.map((k) => [k, Float64Array.from(rows, (r) => r[k] ?? NaN)])) };
  assert.deepEqual(samplesFromMetrics(columns), expected);
  assert.deepEqual(samplesFromMetrics(typed), expected, 'as a big answer brings them, NaN for a missing value');
  assert.deepEqual(samplesFromMetrics(rows), expected);
  assert.equal(samplesFromMetrics(columns)[1].dish_drop, 0, 'a missing drop counts as none');
  for (const empty of [[], { columns: keys, ...Object.fromEntries(keys.map((k) => [k, []])) }, null, 'x'])
    assert.deepEqual(samplesFromMetrics(empty), []);
});

test('a stored snapshot becomes a sample; one that does not parse is skipped', () => {
  const row = { timestamp: 42, routerJson: JSON.stringify({ wifiGetStatus: { popPingLatencyMs: 30 } }) };
  assert.equal(sampleFromSnapshotRow(row).pop_latency, 30);
  assert.equal(sampleFromSnapshotRow(row).t, 42);
  assert.equal(sampleFromSnapshotRow({ timestamp: 1, routerJson: '{' }), null);
});

test('trend dialog figures belong to one line each', async () => {
  const { lineFigures } = await import('../js/features/router/model.js');
  const line = (label, ys) => ({ label, data: ys.map((y, x) => ({ x, y })) });
  const rows = lineFigures([line('Dish', [1, 2, 1.5]), line('PoP', [30, null, 30.5]), line('Internet', [35, 36, 35.5]), line('PoP IPv6', [null])]);
  assert.deepEqual(rows, [
    { label: 'Dish', figures: { current: 1.5, min: 1, max: 2, avg: 1.5 } },
    { label: 'PoP', figures: { current: 30.5, min: 30, max: 30.5, avg: 30.25 } },
    { label: 'Internet', figures: { current: 35.5, min: 35, max: 36, avg: 35.5 } },
    { label: 'PoP IPv6', figures: null },
  ]);
});
