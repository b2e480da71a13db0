import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clientBand, clientCount, connectedDevices, csvField, devicesCsv, shortId, signalGrade } from '../js/features/devices/model.js';
import { durationText } from '../js/features/router/model.js';

const bandText = (b) => b.key ?? b.text;

test('clients: every device but the mesh nodes, names stored by MAC win, sorted named first', () => {
  const clients = [
    { role: 'CLIENT', name: 'zed', macAddress: 'm1', ipAddress: '10.0.0.2', iface: 'RF_2GHZ', signalStrength: -40, associatedTimeS: 3700 },
    { role: 'REPEATER', name: 'mesh', macAddress: 'm2' },
    { role: 'CLIENT', macAddress: 'm3', iface: 'ETH', signalStrength: 0 },
    { role: 'CLIENT', given_name: 'Alpha', mac_address: 'm4', iface: 'RF_5GHZ_HIGH', rssi: -75, assocTime: 90000 },
    { role: 1, name: 'router name', macAddress: 'm5', iface: 'weird' },
  ];
  const rows = connectedDevices(clients, { m5: { name: 'Beta' }, m1: { name: null } }, bandText);
  assert.deepEqual(rows.map((r) => [r.name, r.routerName, r.band]), [
    ['Alpha', 'Alpha', 'utils.band.wifi5g'], ['Beta', 'router name', 'weird'], ['zed', 'zed', 'utils.band.wifi2g'], [null, null, 'utils.band.ethernet'],
  ]);
  assert.deepEqual(rows.map((r) => [r.ip, r.signalStrength, r.uptime]), [['—', -75, '1d 1h'], ['—', null, '—'], ['10.0.0.2', -40, '1h 1m'], ['—', null, '—']]);
  assert.deepEqual(connectedDevices([{ role: 'CONTROLLER', name: 'x' }], {}, bandText), []);
  assert.deepEqual(connectedDevices(undefined, {}, bandText), []);
  assert.equal(clientCount(clients), 4);
  // A router that gives its clients no role (or the unknown one) still has them: the view lists
  // what the report counts.
  const roleless = [{ name: 'laptop', macAddress: 'aa' }, { role: 'ROLE_UNKNOWN', macAddress: 'bb' }, { role: 3, macAddress: 'cc' }];
  assert.deepEqual(connectedDevices(roleless, {}, bandText).map((r) => r.mac), ['aa', 'bb']);
  assert.equal(clientCount(roleless), 2);
});

test('band, uptime, signal grade and short id rules', () => {
  assert.deepEqual(clientBand('wifi_2g'), { key: 'utils.band.wifi2g' });
  assert.deepEqual(clientBand('RAX0'), { key: 'utils.band.wifi5g' });
  assert.deepEqual(clientBand(undefined), { key: 'utils.band.unknown' });
  assert.equal(durationText(59), '0m');
  assert.equal(durationText(0), null);
  assert.equal(durationText('90061'), '1d 1h');
  assert.deepEqual([-49, -50, -69, -70, null].map(signalGrade), ['success', 'amber', 'amber', 'error', 'muted']);
  assert.equal(shortId('x'.repeat(24)), `${'x'.repeat(20)}...`);
  assert.equal(shortId('x'.repeat(20)), 'x'.repeat(20));
});

test('CSV: header unquoted, fields quoted with quotes doubled, formulas made inert, numbers kept', () => {
  const rows = [
    { name: 'say "hi"', ip: '10.0.0.2', mac: 'aa', band: '5GHz', signalStrength: -45, uptime: '1h 2m' },
    { name: null, ip: '—', mac: 'bb', band: 'Ethernet', signalStrength: null, uptime: '—' },
    { name: '=HYPERLINK("x")', ip: '+1', mac: '@a', band: '-x', signalStrength: -70.5, uptime: '3m' },
  ];
  const csv = devicesCsv(rows, ['Name', 'IP Address', 'MAC Address', 'Band', 'Signal (dBm)', 'Uptime'], 'Unknown Device');
  assert.equal(csv, [
    'Name,IP Address,MAC Address,Band,Signal (dBm),Uptime',
    '"say ""hi""","10.0.0.2","aa","5GHz","-45","1h 2m"',
    '"Unknown Device","—","bb","Ethernet","","—"',
    '"\'=HYPERLINK(""x"")","+1","\'@a","\'-x","-70.5","3m"',
  ].join('\n'));
  assert.equal(csvField('\tx'), '"\'\tx"');
  // A sign behind white space or in full width, and bidi controls in a name a device chose.
  const hostile = [
    [' =cmd|x', '"\' =cmd|x"'],
    ['\u00a0@a', '"\'\u00a0@a"'],
    ['\uff1d1+1', '"\'\uff1d1+1"'],
    ['\u202eexe.tset', '"exe.tset"'],
    ['\u2066-x\u2069', '"\'-x"'],
    ['-45', '"-45"'],
  ];
  for (const [value, expected] of hostile) assert.equal(csvField(value), expected, JSON.stringify(value));
});
