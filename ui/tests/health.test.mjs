import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import * as h from '../js/core/health.js';
import { initI18n, changeLanguage } from '../js/core/i18n.js';
import { setConfigStorage, loadConfig, setDishName } from '../js/core/config.js';
import { tempStorage } from './support/node-storage.mjs';

before(async () => {
  await initI18n('en');
});

function table(fn, cases) {
  for (const [args, expected] of cases) {
    assert.deepEqual(fn(...args), expected, `${fn.name}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
  }
}

test('health score, label and colour', () => {
  const cases = [
    // latency, drop, score, label, level
    [150, 5, 30, 'Poor', 'error'],
    [60, 0.5, 90, 'Excellent', 'success'],
    [50, 0, 100, 'Excellent', 'success'],
    [1000, 100, 30, 'Poor', 'error'],
    [80, 1, 75, 'Good', 'success'],
    [80, 1.1, 74, 'Fair', 'warning'],
    [70, 2.5, 65, 'Fair', 'warning'],
    [100, 2.6, 49, 'Poor', 'error'],
    [null, 'x', 100, 'Excellent', 'success'],
    ['150', '5', 30, 'Poor', 'error'],
  ];
  for (const [latency, drop, score, label, level] of cases) {
    const s = h.healthScore(latency, drop);
    assert.equal(s, score, `score(${latency}, ${drop})`);
    const grade = h.healthGrade(s);
    assert.equal(grade.label, label, `label of ${s}`);
    assert.equal(grade.level, level, `level of ${s}`);
  }
  table(h.dropRateColour, [[[0.49], 'green'], [[0.5], 'red'], [[null], 'green'], [[12], 'red']]);
});

test('obstruction grading', () => {
  const cases = [
    [0, 'Clear', 'Excellent', 'No drops expected', 'success'],
    [0.99, 'Clear', 'Excellent', 'No drops expected', 'success'],
    [1, 'Minor', 'Good', 'Minor drops possible', 'accent'],
    [5, 'Minor', 'Good', 'Minor drops possible', 'accent'],
    [5.01, 'Significant', 'Moderate', 'Frequent drops likely', 'warning'],
    [10, 'Significant', 'Moderate', 'Frequent drops likely', 'warning'],
    [10.1, 'Severe', 'Poor', 'Severe connectivity issues', 'error'],
  ];
  for (const [p, status, label, impact, level] of cases) {
    assert.deepEqual(h.obstructionGrade(p), { status, label, impact, level }, String(p));
  }
});

test('display names by hardware prefix, the user name first', async () => {
  const files = tempStorage();
  setConfigStorage(files.storage);
  const log = console.log;
  console.log = () => {};
  try {
    await loadConfig();
  } finally {
    console.log = log;
  }
  table(h.displayName, [
    [['id1', 'mini1_prod2'], 'Mini'],
    [['id1', 'HP1_AVIATION_x'], 'HP Aviation'],
    [['id1', 'hp1_prod1'], 'High Performance'],
    [['id1', 'rev4_hp_prod'], 'High Performance'],
    [['id1', 'rev4_prod1'], 'Standard'],
    [['id1', 'rev3_proto2'], 'Standard Actuated'],
    [['id1', 'rev2_proto3'], 'Round'],
    [['id1', 'rev1_pre'], 'Round'],
    [['id1', 'future_x9'], 'future_x9'],
  ]);
  await setDishName('id1', 'Roof dish', 'rev4_prod1');
  assert.equal(h.displayName('id1', 'rev4_prod1'), 'Roof dish');
  assert.equal(h.displayName('id2', 'rev4_prod1'), 'Standard');
});

test('health bar texts and colours', () => {
  const pills = h.subsystemPills({ scp: true, cady: false, newPart: true });
  assert.deepEqual(
    pills.map((p) => [p.name, p.level]),
    [['SCP', 'success'], ['CADY', 'error'], ['NEWPART', 'success']],
  );
  assert.equal(pills[0].tip, 'System Control Processor — main SoC readiness');
  assert.equal(pills[2].tip, '');
  assert.deepEqual(h.subsystemPills(null), []);

  table(h.serviceStatus, [
    [[''], null], [['OKAY'], null], [['UNKNOWN'], null], [[undefined], null], [['UNKNOWN_STATE'], null],
    [['NO_ACTIVE_ACCOUNT'], { text: 'No active account', level: 'error' }],
    [['UNSUPPORTED_VERSION'], { text: 'Unsupported firmware', level: 'error' }],
    [['CELL_IS_DISABLED'], { text: 'Cell disabled', level: 'error' }],
    [['DISABLEMENT_CODE_TOO_MANY_DISHES'], { text: 'Too Many Dishes', level: 'error' }],
  ]);
  table(h.bandwidthStatus, [
    [[''], { text: 'Unrestricted', level: 'success' }],
    [['UNKNOWN'], { text: 'Unrestricted', level: 'success' }],
    [['DISABLEMENT_CODE_NONE'], { text: 'Unrestricted', level: 'success' }],
    [['DISABLEMENT_CODE_UNKNOWN'], { text: 'Unrestricted', level: 'success' }],
    [['NO_LIMIT'], { text: 'Unrestricted', level: 'success' }],
    [['POLICY_LIMIT'], { text: 'POLICY_LIMIT', level: 'warning' }],
    [['DL_NETWORK_LIMITED'], { text: 'Network', level: 'warning' }],
    [['UL_THERMAL'], { text: 'Thermal', level: 'warning' }],
    [['NO_SCHEDULE'], { text: 'No Schedule', level: 'warning' }],
    [['DISABLEMENT_CODE_DISABLED'], { text: 'Disabled', level: 'warning' }],
    [['UL_NONE'], { text: 'NONE', level: 'success' }],
    [['DL_SOMETHING_NEW'], { text: 'SOMETHING_NEW', level: 'warning' }],
  ]);
  table(h.actuatorStatus, [
    [['IDLE'], { text: 'Idle', level: 'success' }],
    [['ACTUATOR_STATE_FULL_TILT'], { text: 'Full Tilt', level: 'warning' }],
    [['ROTATE'], { text: 'Rotating', level: 'warning' }],
    [['ACTUATOR_STATE_TILT'], { text: 'Tilting', level: 'warning' }],
    [['STUCK'], { text: 'Stuck', level: 'error' }],
    [['ACTUATOR_STATE_STUCK'], { text: 'Stuck', level: 'error' }],
    [['UNKNOWN'], { text: '—', level: 'success' }],
    [[null], { text: '—', level: 'success' }],
    [['WOBBLE'], { text: 'WOBBLE', level: 'warning' }],
  ]);
  table(h.snowMeltStatus, [
    [['AUTO'], { text: 'Auto', level: 'success' }],
    [['ALWAYS_ON'], { text: 'On', level: 'success' }],
    [['ALWAYS_OFF'], { text: 'Off', level: 'muted' }],
    [[undefined], null],
  ]);
  table(h.ethernetText, [[[1000], '1000 Mbps'], [[0], '—'], [[null], '—'], [['100'], '100 Mbps']]);
});

test('strip peaks and power texts', () => {
  const peaks = h.createStripPeaks();
  assert.deepEqual(h.powerTexts(peaks, 0), { powerDaily: '0.00 kWh/day', powerPeak: '—', powerAvg: '—' });
  h.updateStripPeaks(peaks, { download: 100, upload: 10, latency: 0, dropRate: 1, power: 40 });
  h.updateStripPeaks(peaks, { download: 50, upload: 20, latency: 30, dropRate: 0.5, power: 0 });
  h.updateStripPeaks(peaks, { download: '70', upload: null, latency: 25, dropRate: 'x', power: 61 });
  h.updateStripPeaks(peaks, { latency: 40 });
  assert.equal(peaks.download, 100);
  assert.equal(peaks.upload, 20);
  assert.equal(peaks.latency, 25, 'lowest latency above 0');
  assert.equal(peaks.dropRate, 1);
  assert.deepEqual(h.powerTexts(peaks, 50), { powerDaily: '1.20 kWh/day', powerPeak: '61W', powerAvg: '51W' });
});

test('self-test badge, GPS fault note and hardware chip', () => {
  const failed = { status: 'FAILED', codes: ['GPS_ANT_FAULT', 'X2'] };
  assert.equal(h.selfTestFailed(failed), true);
  assert.equal(h.selfTestBadgeText(failed), 'Self-test failed: GPS_ANT_FAULT, X2');
  assert.equal(h.selfTestBadgeText({ status: 'FAILED', codes: [] }), 'Self-test failed');
  assert.equal(h.gpsHardwareFault(failed), true);
  assert.equal(h.gpsHardwareFault({ status: 'FAILED', codes: ['no_gps_lock'] }), true, 'compared in upper case');
  assert.equal(h.gpsHardwareFault({ status: 'FAILED', codes: ['RF'] }), false);
  assert.equal(h.gpsHardwareFault({ status: 'PASSED', codes: ['GPS'] }), false);
  assert.equal(h.selfTestFailed(null), false);
  assert.deepEqual(h.selfTestChip(failed), { text: 'Fail', level: 'error', tip: 'GPS_ANT_FAULT, X2' });
  assert.deepEqual(h.selfTestChip({ status: 'PASSED', codes: [] }), { text: 'Pass', level: 'success', tip: '' });
  assert.equal(h.selfTestChip({ status: null, codes: [] }), null);
  assert.equal(h.selfTestChip(null), null);
});

test('alerts banner: events of the last hour after the last visit, GPS-epoch outages, 64-bit strings', () => {
  const now = 1_800_000_000_000; // ms
  // The dish's clock: a 64-bit nanosecond count beyond double precision.
  const currentNs = '9007199254740993123';
  const ago = (ms) => (BigInt(currentNs) - BigInt(ms) * 1_000_000n).toString();
  const eventLog = {
    currentTimestampNs: currentNs,
    events: [
      { severity: 'EVENT_SEVERITY_WARNING', startTimestampNs: ago(30 * 60_000) },
      { severity: 'EVENT_SEVERITY_WARNING', start_timestamp_ns: ago(2 * 3_600_000) },
    ],
  };
  assert.equal(h.recentEventCount(eventLog, [], { now, lastViewedAt: 0 }), 1);
  assert.equal(h.eventStartMs(eventLog.events[0], currentNs, now), now - 30 * 60_000);
  assert.equal(h.recentEventCount(eventLog, [], { now, lastViewedAt: now - 10 * 60_000 }), 0, 'seen already');
  assert.equal(h.recentEventCount({ ...eventLog, currentTimestampNs: '0' }, [], { now }), 0, 'no dish clock');
  assert.equal(h.recentEventCount({ events: eventLog.events }, [], { now }), 0, 'clock absent');

  // Outages count from the GPS epoch (1980-01-06).
  const gpsNs = (wallMs) => (BigInt(wallMs) * 1_000_000n - 315_964_800n * 1_000_000_000n).toString();
  assert.equal(h.outageStartMs({ startTimestampNs: gpsNs(now - 5_000) }), now - 5_000);
  const outages = [
    { cause: 'NO_SCHEDULE', startTimestampNs: gpsNs(now - 20 * 60_000) },
    { cause: 'OBSTRUCTED', start_timestamp_ns: gpsNs(now - 59 * 60_000) },
    { cause: 'BOOTING', startTimestampNs: gpsNs(now - 61 * 60_000) },
    { cause: 'NO_SATS' },
  ];
  assert.equal(h.recentEventCount(eventLog, outages, { now, lastViewedAt: null }), 3);
  assert.equal(h.recentEventCount(null, null, { now }), 0);

  table(h.alertsBannerText, [
    [[0, 0], null],
    [[1, 0], '1 event'],
    [[2, 1], '2 events, 1 alert'],
    [[0, 3], '3 alerts'],
  ]);
});

test('the alerts banner joins its two counts as the language does', async () => {
  await changeLanguage('ja');
  try {
    assert.equal(h.alertsBannerText(1, 1), 'イベント 1 件、アラート 1 件');
  } finally {
    await changeLanguage('en');
  }
});

test('speed-test result line', () => {
  assert.equal(h.speedTestSummary({ download: 168.58, upload: 21.25 }, 31.5), 'Speed test: 168.6↓ 21.3↑ Mbps, 32ms');
  assert.equal(h.speedTestSummary({ download: null, upload: 'x', latency: 40.4 }, 10), 'Speed test: 0.0↓ 0.0↑ Mbps, 40ms');
  const ages = [[3000, 'No answer for 3 s'], [119_999, 'No answer for 119 s'], [120_000, 'No answer for 2 min'],
    [3_599_000, 'No answer for 59 min'], [-5, 'No answer for 0 s'], [NaN, 'No answer for 0 s']];
  for (const [ms, text] of ages) assert.equal(h.staleAgeText(ms), text, String(ms));
});

test('SNR colour scale and cell classes', () => {
  table(h.snrColour, [
    [[0], [239, 68, 68]],
    [[0.25], [245, 158, 11]],
    [[0.5], [234, 179, 8]],
    [[0.75], [34, 197, 94]],
    [[1], [0, 211, 238]],
    [[0.125], [239, 116, 68]],
    [[-3], [239, 68, 68]],
    [[7], [0, 211, 238]],
    [[0.6], [154, 186, 42]],
  ]);
  table(h.cellClass, [
    [[-1], 'unmapped'], [[null], 'unmapped'], [[undefined], 'unmapped'], [[0.7], 'clear'], [[0.69], 'partial'],
    [[0.3], 'partial'], [[0.29], 'obstructed'], [[0], 'obstructed'], [[1], 'clear'],
  ]);
});

test('coverage statistics and bar', () => {
  const stats = h.coverageStats([1.0, 0.5, -1.0, 0.0, 1.0, 1.0], 2, 3);
  assert.deepEqual(
    { ...stats, mean: stats.mean.toFixed(3) },
    { clear: 3, partial: 1, obstructed: 1, unmapped: 1, total: 6, mean: '0.700', min: 0, max: 1 },
  );
  assert.deepEqual(h.coverageBarWidths(stats), { clear: '50.0', partial: '16.7', obstructed: '16.7', unmapped: '16.7' });
  // A grid shorter than its dimensions: the missing cells are unmapped.
  const short = h.coverageStats([0.8], 2, 2);
  assert.equal(short.unmapped, 3);
  const empty = h.coverageStats([-1, -1, -1, -1], 2, 2);
  assert.deepEqual([empty.mean, empty.min, empty.max], [-1, -1, -1]);
  assert.deepEqual(h.coverageBarWidths(empty), { clear: '0.0', partial: '0.0', obstructed: '0.0', unmapped: '100.0' });
  assert.deepEqual([h.snrStatText(empty.mean), h.snrStatText(0.12345), h.snrStatText(0)], ['—', '0.123', '0.000']);
});

test('alignment deltas', () => {
  table(h.angularDistance, [[[359, 1], 2], [[1, 359], 2], [[10, 4], 6], [[0, 180], 180], [[720, 0], 0], [[null, 3], null]]);
  table(h.deltaBadge, [
    [[359, 1], { text: 'Δ2.0°', level: 'success' }],
    [[10, 4], { text: 'Δ6.0°', level: 'error' }],
    [[3, 0], { text: 'Δ3.0°', level: 'warning' }],
    [[4.99, 0], { text: 'Δ5.0°', level: 'warning' }],
    [[5, 0], { text: 'Δ5.0°', level: 'error' }],
    [[undefined, 0], { text: '—', level: 'muted' }],
  ]);
});

test('boot timings', () => {
  const tiles = h.bootTiles({ rf_ready: 12.4, stable_connection: 95.2, gps_valid: 0, ekfConverged: 'x' });
  assert.deepEqual(
    tiles.map((tile) => [tile.name, tile.time]),
    [['RF Ready', '12s'], ['Stable Connection', '1m 35s']],
  );
  assert.equal(tiles[0].tip, 'Time for RF frontend to initialise');
  assert.equal(h.stableConnectionTime(tiles), '1m 35s');
  const camel = h.bootTiles({ firstPopPing: 40, someNewStage: 3, burst_detected: 61 });
  assert.deepEqual(
    camel.map((tile) => [tile.name, tile.time, tile.tip !== '']),
    [['Some New Stage', '3s', false], ['First PoP Ping', '40s', true], ['Burst Detected', '1m 1s', true]],
  );
  assert.deepEqual(h.bootTiles(null), []);
  assert.deepEqual(h.bootTiles({ gps_valid: 0 }), []);
});
