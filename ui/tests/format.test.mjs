import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as f from '../js/core/format.js';
import { initI18n } from '../js/core/i18n.js';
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

test('numbers', () => {
  table(f.toNumber, [
    [[null], 0], [[undefined, 7], 7], [['12.5'], 12.5], [['abc', -1], -1], [[Infinity, 3], 3],
    [[NaN], 0], [['18446744073709551615'], 18446744073709552000], [[''], 0],
  ]);
  table(f.formatNumber, [
    [['12.345', 1], '12.3'], [[null], '—'], [[Infinity, 2], '—'], [[2.5, 2], '2.50'],
    [['x', 0, 'n/a'], 'n/a'], [[-0.04, 1], '-0.0'], [[7], '7'],
  ]);
  table(f.getPath, [
    [[{ a: { b: 0 } }, 'a.b'], 0], [[{ a: {} }, 'a.b', 'fb'], 'fb'], [[null, 'a'], null], [[{ a: 'text' }, 'a.length', 9], 9],
  ]);
  assert.deepEqual(f.mapArray([1, 2], (x) => x * 2), [2, 4]);
  assert.deepEqual(f.mapArray('not', (x) => x), []);
  table(f.escapeText, [[[`<a href="x">'&'</a>`], '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;'], [[null], ''], [[''], '']]);
});

test('times', () => {
  table(f.formatElapsed, [[[90_000_000], '25:00:00'], [[0], '00:00:00'], [[61_999], '00:01:01'], [[null], '—']]);
  table(f.formatUptime, [
    [[90_061], '1d 1h'], [[3_660], '1h 1m'], [[59], '0m'], [[0], '—'], [[null], '—'], [['86400'], '1d 0h'],
  ]);
  table(f.formatUptimeText, [[['uptime 3660 s'], '1h 1m'], [['none'], '—'], [[null], '—']]);
  table(f.formatTimeAgo, [
    [[59.9], '59s ago'], [[60], '1m ago'], [[-1], ''], [[3_599], '59m ago'], [[3_600], '1h ago'],
    [[86_399], '23h ago'], [[86_400], '1d ago'], [[NaN], '—'], [[null], '—'],
  ]);
  table(f.formatDurationShort, [
    [[0.4], '<1s'], [[3_725], '1h 2m'], [[59], '59s'], [[61], '1m 1s'], [[Infinity], '—'],
  ]);
  const local = new Date(2024, 0, 5, 7, 8, 9);
  table(f.formatDateTime, [[[local], '05/01/2024 07:08:09'], [[local.getTime()], '05/01/2024 07:08:09'], [['garbage'], '—'], [[null], '—']]);
  assert.equal(f.formatClockTime(local), '07:08:09');
});

test('ratings', () => {
  table(f.obstructionStatusLabel, [
    [[0.99], 'Clear'], [[1], 'Minor'], [[5], 'Minor'], [[10], 'Significant'], [[10.01], 'Severe'], [[null], '—'],
  ]);
  table(f.obstructionQuality, [
    [[0], { label: 'Excellent', impact: 'No drops expected' }],
    [[5], { label: 'Good', impact: 'Minor drops possible' }],
    [[7], { label: 'Moderate', impact: 'Frequent drops likely' }],
    [[11], { label: 'Poor', impact: 'Severe connectivity issues' }],
  ]);
  table(f.healthScore, [
    [[200, 10], 30], [[40, 0], 100], [[80, 0.5], 80], [[null, null], 100], [['110', '1'], 60], [[51, 0], 100],
  ]);
  table((s) => f.healthLabel(s).text, [[[90], 'Excellent'], [[75], 'Good'], [[74], 'Fair'], [[50], 'Fair'], [[25], 'Poor'], [[24], 'Critical']]);
  assert.equal(f.healthLabel(75).colour, '#22d3ee');
  table((s) => [f.eventSeverityBadge(s).label, f.eventSeverityBadge(s).colour], [
    [['EVENT_SEVERITY_WARNING'], ['WARNING', 'amber']],
    [['EVENT_SEVERITY_ADVISORY'], ['ADVISORY', 'blue']],
    [['EVENT_SEVERITY_ERROR'], ['ERROR', 'red']],
    [['EVENT_SEVERITY_SOMETHING_NEW'], ['SOMETHING NEW', 'grey']],
    [[null], ['INFO', 'grey']],
  ]);
});

test('enumerations', () => {
  table(f.humaniseEnum, [
    [['MOBILITY_CLASS_STATIONARY'], 'Stationary'], [['thermalThrottle'], 'Thermal Throttle'],
    [['DISABLEMENT_CODE_ACCOUNT_DISABLED'], 'Account Disabled'], [[null], '—'], [['BANDWIDTH_DL_LIMITED'], 'Dl Limited'],
  ]);
  table(f.eventReasonLabel, [[['EVENT_REASON_LOW_SIGNAL'], 'LOW SIGNAL'], [[null], '']]);
  table(f.bandLabel, [
    [['eth'], 'Ethernet'], [['WIFI_2G'], '2.4GHz'], [['rax0'], '5GHz'], [['RA0'], '2.4GHz'], [['lan7'], 'lan7'], [[''], 'Unknown'],
  ]);
  table(f.actuatorLabel, [
    [['IDLE'], 'Idle'], [['ACTUATOR_STATE_FULL_TILT'], 'Full Tilt'], [['ROTATE'], 'Rotating'], [['TILT'], 'Tilting'],
    [['ACTUATOR_STATE_STUCK'], 'Stuck'], [['UNKNOWN'], '—'], [['WOBBLE'], 'WOBBLE'], [[''], '—'],
  ]);
  table(f.isActuatorStuck, [[['STUCK'], true], [['ACTUATOR_STATE_STUCK'], true], [['IDLE'], false]]);
  table(f.isActuatorIdle, [[['IDLE'], true], [['ACTUATOR_STATE_IDLE'], true], [[''], true], [['UNKNOWN'], true], [['TILT'], false]]);
  table(f.bandwidthRestrictionLabel, [
    [['DL_THERMAL'], 'Thermal'], [['UL_NETWORK_LIMITED'], 'Network'], [['NO_SCHEDULE'], 'No Schedule'],
    [['DISABLEMENT_CODE_NONE'], 'Unrestricted'], [[''], 'Unrestricted'], [['UNKNOWN'], 'Unrestricted'], [['DL_OTHER'], 'OTHER'],
  ]);
  table(f.isBandwidthRestricted, [
    [['DL_NONE'], false], [['DL_THERMAL'], true], [['DISABLEMENT_CODE_UNKNOWN'], false], [['UL_UNKNOWN'], false], [[''], false],
  ]);
  table(f.mobilityLabel, [
    [['STATIONARY'], 'Stationary'], [['MOBILITY_CLASS_MOBILE'], 'Mobile'], [['MOBILITY_CLASS_PORTABLE'], 'Portable'],
    [['UNKNOWN'], '—'], [['MOBILITY_CLASS_ON_THE_GO'], 'On The Go'],
  ]);
  table(f.disablementLabel, [
    [['OKAY'], null], [[''], null], [['UNKNOWN'], null], [['CELL_IS_DISABLED'], 'Cell disabled'],
    [['UNSUPPORTED_VERSION'], 'Unsupported firmware'], [['SOME_NEW_STATE'], 'Some New State'],
  ]);
  table(f.snowMeltLabel, [[['AUTO'], 'Auto'], [['ALWAYS_ON'], 'On'], [['ALWAYS_OFF'], 'Off'], [['ODD'], 'ODD']]);
  table(f.markerLabel, [
    [[{ labelKey: 'session.marker.tunnelIn', label: 'x' }], 'Tunnel In'], [[{ label: 'Mine' }], 'Mine'], [[{}], ''], [[null], ''],
  ]);
});

test('dish alerts: both name forms, once per text, unlisted flags', () => {
  table(f.dishAlertList, [
    [[{ isHeating: true, is_heating: true, roaming: false }], [{ label: 'Dish heating', severity: 'info' }]],
    [[{ motors_stuck: true, slow_ethernet_speeds_100: true, somethingNew: true, thermalThrottle: 'yes' }], [
      { label: 'Motors stuck', severity: 'error' },
      { label: 'Ethernet limited to 100 Mbps', severity: 'info' },
      { label: 'Something New', severity: 'warning' },
    ]],
    [[null], []],
  ]);
  assert.equal(f.DISH_ALERTS.power_supply_thermal_throttle.severity, 'warning');
});

test('dish models, chips and display names', async () => {
  table(f.terminalModelLabel, [
    [['rev4_prod2'], 'Standard'], [['rev4_hp1'], 'High Performance'], [['hp1_aviation_x'], 'HP Aviation'],
    [['HP1_proto'], 'High Performance'], [['mini1_prod1'], 'Mini'], [['rev3_proto2'], 'Standard Actuated'],
    [['rev1_pre'], 'Round'], [['zeta9'], 'zeta9'], [[''], 'Unknown'], [['—'], 'Unknown'],
  ]);
  table(f.terminalModelKey, [[['rev2_x'], 'utils.terminal.round'], [['zeta'], null], [[null], null]]);
  table(f.terminalChips, [
    [['rev4_panda_prod1'], { fem: 'Panda', cpu: 'Catapult' }],
    [['rev4_prod2_bamboo'], { fem: 'Bamboo', cpu: 'Catson' }],
    [['mini1_pulsar'], { fem: 'Pulsar', cpu: 'Catapult' }],
    [['zz_catapult_peanut'], { fem: 'Peanut', cpu: 'Catapult' }],
    [['other'], { fem: '—', cpu: '—' }],
    [['—'], { fem: '—', cpu: '—' }],
  ]);
  const { storage } = tempStorage();
  setConfigStorage(storage);
  await loadConfig();
  assert.equal(f.displayName('dish-1', 'rev4_prod2'), 'Standard');
  await setDishName('dish-1', 'Roof', 'rev4_prod2');
  assert.equal(f.displayName('dish-1', 'rev4_prod2'), 'Roof');
  assert.equal(f.displayName('dish-2', null), 'Unknown');
});

test('device enums in the reader\'s words; the unknown value left out', async () => {
  const cases = [
    // [function, value, English, German]
    [f.serviceClassLabel, 'UNKNOWN_USER_CLASS_OF_SERVICE', null, null],
    [f.serviceClassLabel, 'BUSINESS_PLUS', 'Business Plus', 'Business Plus'],
    [f.serviceClassLabel, 'COMMERCIAL_AVIATION', 'Commercial aviation', 'Kommerzielle Luftfahrt'],
    [f.attitudeStateLabel, 'FILTER_CONVERGED', 'Converged', 'Konvergiert'],
    [f.attitudeStateLabel, 'ATTITUDE_ESTIMATION_STATE_FILTER_FAULTED', 'Faulted', 'Gestört'],
    [f.attitudeStateLabel, 'UNKNOWN', null, null],
    [f.outageCauseLabel, 'OBSTRUCTED', 'Obstructed', 'Abgeschattet'],
    [f.outageCauseLabel, 'EVENT_REASON_OUTAGE_NO_SATS', 'No satellites', 'Keine Satelliten'],
    [f.outageCauseLabel, 'UNKNOWN', null, null],
    [f.severityWord, 'EVENT_SEVERITY_WARNING', 'Warning', 'Warnung'],
    [f.severityWord, 'EVENT_SEVERITY_UNKNOWN', null, null],
    [f.mobilityLabel, 'NOMADIC', 'Nomadic', 'Nomadisch'],
    [f.eventReasonWords, 'EVENT_REASON_ROUTER_REBOOT', 'Router rebooted', 'Router neu gestartet'],
    [f.eventReasonWords, 'EVENT_REASON_HIGH_DOWNLINK_PACKET_LOSS', 'High downlink packet loss', 'Hoher Paketverlust im Downlink'],
    [f.eventReasonWords, 'ROUTER_DHCP_SERVER_FAIL_TO_START', 'DHCP server could not start', 'DHCP-Server konnte nicht starten'],
    [f.eventReasonWords, 'EVENT_REASON_UNKNOWN', null, null],
    // A value newer than the table: its own words, never the raw code.
    [f.outageCauseLabel, 'SOLAR_FLARE', 'Solar Flare', 'Solar Flare'],
    [f.eventReasonWords, 'EVENT_REASON_ROUTER_SOLAR_FLARE', 'Router Solar Flare', 'Router Solar Flare'],
  ];
  try {
    for (const [lang, column] of [['en', 2], ['de', 3]]) {
      await initI18n(lang);
      for (const row of cases) assert.equal(row[0](row[1]), row[column], `${lang} ${row[1]}`);
    }
  } finally {
    await initI18n('en');
  }
});

test('every non-outage reason the dish can log has its own words', () => {
  const proto = readFileSync(new URL('../../resources/proto/spacex_api/device/common.proto', import.meta.url), 'utf8');
  const reasons = [...proto.match(/enum EventReason \{([^}]*)\}/)[1].matchAll(/(EVENT_REASON_\w+) = \d+;/g)].map((m) => m[1]);
  const events = reasons.filter((r) => !/^EVENT_REASON_(OUTAGE_|UNKNOWN$)/.test(r));
  assert.ok(events.length >= 40, `${events.length} event reasons read`);
  for (const reason of events) assert.notEqual(f.eventReasonWords(reason), f.humaniseEnum(reason), reason);
});
