import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as config from '../js/core/config.js';
import { tempStorage } from './support/node-storage.mjs';

let files;
beforeEach(() => {
  files = tempStorage();
  config.setConfigStorage(files.storage);
});

const silent = (fn) => async () => {
  const saved = [console.log, console.error];
  console.log = () => {};
  console.error = () => {};
  try {
    await fn();
  } finally {
    [console.log, console.error] = saved;
  }
};

test('a first start writes the defaults, indented by two spaces, version 26', silent(async () => {
  const loaded = await config.loadConfig();
  assert.equal(loaded.version, 26);
  const text = files.read('config.json');
  assert.equal(text, JSON.stringify(config.DEFAULT_CONFIG, null, 2));
  assert.ok(text.includes('\n  "version": 26,'));
  assert.deepEqual(files.list(), ['config.json'], 'no temporary file is left behind');
  assert.equal(config.currentConfig.markers.length, 10);
  assert.equal(config.currentConfig.network.connectTimeoutSecs, 5);
}));

test('a version 25 file is upgraded and saved at once', silent(async () => {
  files.seed('config.json', JSON.stringify({
    version: 25,
    language: null,
    retention: { days: 14 },
    markers: [
      { id: 'tunnel-in', label: 'Into the tunnel', color: 'pink' },
      { id: 'fuel', label: 'Fuel stop', color: 'teal' },
    ],
    notifications: { enabled: false, thresholds: { latencyMs: 200 } },
    weather: { manualLat: 51.5, manualLon: -0.25, tempUnit: 'F' },
    onboarding_language_set: true,
    lastAlertsViewedAt: 12345,
    report: { preparedByName: 'A' },
    somethingOld: 1,
  }));
  const loaded = await config.loadConfig();
  const onDisk = JSON.parse(files.read('config.json'));
  assert.deepEqual(onDisk, loaded);
  assert.equal(onDisk.version, 26);
  assert.deepEqual(onDisk.retention, { backgroundDays: 14, sessionDays: 0 });
  assert.deepEqual(onDisk.markers.map((m) => m.id), [...config.DEFAULT_MARKERS.map((m) => m.id), 'fuel']);
  assert.equal(onDisk.markers[0].label, 'Tunnel In');
  assert.equal(onDisk.markers[0].labelKey, 'session.marker.tunnelIn');
  assert.equal(onDisk.language, null);
  assert.equal(onDisk.notifications.enabled, false);
  assert.equal(onDisk.notifications.thresholds.latencyMs, 200);
  assert.equal(onDisk.notifications.thresholds.obstructionPercent, 10, 'groups merge member by member');
  assert.equal(onDisk.weather.tempUnit, 'F');
  assert.equal(onDisk.weather.windUnit, 'mph');
  assert.deepEqual(onDisk.location, { lat: 51.5, lon: -0.25, alt: null, source: 'manual', promptDismissed: false });
  assert.equal(onDisk.language_set, true);
  for (const dropped of ['lastAlertsViewedAt', 'report', 'somethingOld']) {
    assert.deepEqual(onDisk[dropped], config.DEFAULT_CONFIG[dropped], dropped);
  }
}));

test('a version 26 file keeps unknown keys across loads and saves', silent(async () => {
  const stored = { ...structuredClone(config.DEFAULT_CONFIG), futureKey: { a: [1, 2] }, trayTitle: false };
  files.seed('config.json', JSON.stringify(stored));
  await config.loadConfig();
  await config.setMinimiseToTray(true);
  const onDisk = JSON.parse(files.read('config.json'));
  assert.deepEqual(onDisk.futureKey, { a: [1, 2] });
  assert.equal(onDisk.trayTitle, false);
  assert.equal(onDisk.minimiseToTray, true);
}));

test('an unparsable or non-object file is set aside and the defaults are written', silent(async () => {
  for (const bad of ['{"version": 26, "language": ', '[1, 2]', '']) {
    files = tempStorage();
    config.setConfigStorage(files.storage);
    files.seed('config.json', bad);
    const loaded = await config.loadConfig();
    assert.equal(loaded.version, 26);
    const names = files.list();
    const aside = names.filter((n) => n.startsWith('config.json.unreadable-'));
    assert.equal(aside.length, 1, `${JSON.stringify(bad)}: ${names}`);
    assert.equal(files.read(aside[0]), bad, 'the old contents are kept');
    assert.equal(files.read('config.json'), JSON.stringify(config.DEFAULT_CONFIG, null, 2));
  }
}));

test('an upgraded file that cannot be saved stays upgraded in memory and the file is untouched', silent(async () => {
  files = tempStorage({ failWrites: true });
  config.setConfigStorage(files.storage);
  const old = JSON.stringify({ version: 20, minimiseToTray: true, retention: { days: 3 } });
  files.seed('config.json', old);
  const loaded = await config.loadConfig();
  assert.equal(loaded.minimiseToTray, true);
  assert.equal(loaded.retention.backgroundDays, 3);
  assert.equal(files.read('config.json'), old);
  assert.equal(await config.saveConfig(), false);
}));

test('the defaults are never changed through the loaded object', silent(async () => {
  await config.loadConfig();
  await config.addMarkerType({ label: 'Border Crossing', color: 'teal' });
  config.currentConfig.network.dishAddress = '127.0.0.1:9200';
  await config.resetMarkerTypes();
  assert.deepEqual(config.currentConfig.markers, config.DEFAULT_CONFIG.markers);
  assert.equal(config.DEFAULT_CONFIG.markers.length, 10);
  assert.equal(config.DEFAULT_CONFIG.network.dishAddress, '');
  assert.equal(JSON.parse(files.read('config.json')).markers.length, 10);
}));

test('marker accessors: ids, texts of failures, label replaces the label key', silent(async () => {
  await config.loadConfig();
  const added = await config.addMarkerType({ label: 'My Marker!', color: 'pink' });
  assert.equal(added.id, 'my-marker');
  assert.equal((await config.addMarkerType({ label: '  Two   Words ' })).id, '-two-words-');
  await assert.rejects(config.addMarkerType({ label: 'my marker' }), { message: 'Marker with ID "my-marker" already exists' });
  await assert.rejects(config.updateMarkerType('nope', { label: 'x' }), { message: 'Marker with ID "nope" not found' });
  await assert.rejects(config.updateMarkerType('my-marker', { id: 'note' }), { message: 'Marker with ID "note" already exists' });
  await assert.rejects(config.deleteMarkerType('nope'), { message: 'Marker with ID "nope" not found' });
  const renamed = await config.updateMarkerType('tunnel-in', { label: 'Tunnel' });
  assert.equal(renamed.label, 'Tunnel');
  assert.equal('labelKey' in renamed, false);
  await config.updateMarkerType('my-marker', { id: 'mine' });
  await config.deleteMarkerType('mine');
  const onDisk = JSON.parse(files.read('config.json'));
  assert.deepEqual(onDisk.markers.map((m) => m.id).slice(-2), ['hardware-fault', '-two-words-']);
}));

test('ping targets and pins', silent(async () => {
  await config.loadConfig();
  const target = await config.addCustomPingTarget({ address: '  10.1.2.3 ', label: ' Gateway ' });
  assert.equal(target.address, '10.1.2.3');
  assert.equal(target.label, 'Gateway');
  assert.match(target.id, /^[0-9a-z]+$/);
  await assert.rejects(config.addCustomPingTarget({ address: '10.1.2.3' }), { message: 'Target "10.1.2.3" already exists' });
  await assert.rejects(config.addCustomPingTarget({ address: '   ' }), { message: 'Address is required' });
  await assert.rejects(config.updateCustomPingTarget('zz', {}), { message: 'Target with ID "zz" not found' });
  await assert.rejects(config.deleteCustomPingTarget('zz'), { message: 'Target with ID "zz" not found' });
  await config.pinPingTarget('k1');
  await config.pinPingTarget('k1');
  assert.equal(await config.togglePinnedPingTarget('k2'), true);
  assert.equal(await config.togglePinnedPingTarget('k1'), false);
  await config.unpinPingTarget('nope');
  assert.deepEqual(JSON.parse(files.read('config.json')).pinnedPingTargets, ['k2']);
}));

test('iperf servers and runs', silent(async () => {
  await config.loadConfig();
  await assert.rejects(config.addIperfServer({ name: 'Lab', server: 'lab.local', port: 70000 }), { message: 'Port must be between 1 and 65535' });
  await assert.rejects(config.addIperfServer({ name: ' ', server: 'lab.local', port: 5201 }), { message: 'Name, server, and port are required' });
  await assert.rejects(config.addIperfServer({ name: 'Lab', server: 'lab.local' }), { message: 'Name, server, and port are required' });
  const added = await config.addIperfServer({ name: ' Lab ', server: ' lab.local ', port: '5202' });
  assert.deepEqual({ ...added, id: 'x' }, { id: 'x', name: 'Lab', server: 'lab.local', port: 5202, isDefault: false });
  await assert.rejects(config.updateIperfServer(added.id, { port: 0 }), { message: 'Port must be between 1 and 65535' });
  await assert.rejects(config.updateIperfServer('none', {}), { message: 'Server with ID "none" not found' });
  assert.equal(config.currentConfig.iperfServers.length, 4);
  for (let i = 1; i <= 11; i += 1) await config.addIperfRun({ id: `run-${i}` });
  const history = JSON.parse(files.read('config.json')).iperfHistory;
  assert.equal(history.length, 10);
  assert.equal(history[0].id, 'run-11');
  assert.equal(history.at(-1).id, 'run-2');
}));

test('values that change without saving, and readers with their fallbacks', silent(async () => {
  await config.loadConfig();
  const before = files.read('config.json');
  await config.setUiScale(200);
  assert.equal(config.currentConfig.uiScale, 150);
  await config.setUiScale(10);
  assert.equal(config.currentConfig.uiScale, 80);
  config.currentConfig.retention.days = 9;
  await config.setBackgroundDays(21);
  assert.deepEqual(config.currentConfig.retention, { backgroundDays: 21, sessionDays: 0 });
  assert.equal(files.read('config.json'), before, 'nothing was saved');
  await config.saveConfig();
  assert.equal(JSON.parse(files.read('config.json')).uiScale, 80);

  const cases = [
    [config.getTelemetryMs, { polling: { telemetryMs: 0 } }, 1000],
    [config.getRouterMs, { polling: {} }, 10000],
    [config.getWindUnit, { weather: { windUnit: '' } }, 'ms'],
    [config.getTempUnit, {}, 'C'],
    [config.getBackgroundDays, { retention: { days: 7 } }, 7],
    [config.getBackgroundDays, {}, 30],
    [config.getUiScale, {}, 100],
    [config.getStoredLocation, { location: { lat: 1, lon: null } }, null],
    [config.getActiveSource, { geolocation: { activeSourceId: 'b', sources: [{ id: 'a' }, { id: 'b' }] } }, { id: 'b' }],
  ];
  for (const [reader, cfg, expected] of cases) assert.deepEqual(reader(cfg), expected, `${reader.name} ${JSON.stringify(cfg)}`);
}));

test('dish registry: names and hardware', silent(async () => {
  await config.loadConfig();
  await config.registerTerminal('d1', null);
  await config.registerTerminal('d1', 'rev4_prod2');
  await config.registerTerminal('d1', 'rev3');
  await config.setDishName('d2', 'Van', undefined);
  assert.deepEqual(JSON.parse(files.read('config.json')).devices, {
    d1: { name: null, hardware: 'rev4_prod2' },
    d2: { name: 'Van', hardware: null },
  });
}));

test('start-up pushes', () => {
  const network = (n) => ({ ...config.DEFAULT_CONFIG, network: { ...config.DEFAULT_CONFIG.network, ...n } });
  const cases = [
    [network({}), []],
    [network({ bindInterfaceEnabled: true, bindInterface: 'eth1' }), [['set_bind_interface', { interface: 'eth1' }]]],
    [network({ bindInterfaceEnabled: true, bindInterface: '' }), []],
    [network({ bindInterfaceEnabled: false, bindInterface: 'eth1' }), []],
    [network({ dishAddress: '127.0.0.1:9200' }), [['set_device_addresses', { dishAddress: '127.0.0.1:9200', routerAddress: null }]]],
    [network({ routerAddress: '127.0.0.1:9000' }), [['set_device_addresses', { dishAddress: null, routerAddress: '127.0.0.1:9000' }]]],
    [network({ connectTimeoutSecs: 0, requestTimeoutSecs: 30 }), [['set_connection_timeouts', { connectSecs: 5, requestSecs: 30 }]]],
    [network({ connectTimeoutSecs: 2 }), [['set_connection_timeouts', { connectSecs: 2, requestSecs: 10 }]]],
    [network({ connectTimeoutSecs: 5, requestTimeoutSecs: 10 }), []],
  ];
  for (const [cfg, expected] of cases) {
    assert.deepEqual(config.startupNetworkPushes(cfg), expected, JSON.stringify(cfg.network));
  }
  assert.deepEqual(config.startupTrayPushes({ minimiseToTray: true, trayTitle: false }), [
    ['set_minimise_to_tray', { enabled: true }],
    ['set_tray_title', { enabled: false }],
  ]);
});

test('pushes start together; a rejected one is reported and the others complete', silent(async () => {
  const calls = [];
  const invoke = (command, args) => {
    calls.push(command);
    return command === 'set_tray_title' ? Promise.reject('Tray unavailable') : Promise.resolve(null);
  };
  const results = await config.sendPushes(config.startupTrayPushes(config.DEFAULT_CONFIG), invoke);
  assert.deepEqual(calls, ['set_minimise_to_tray', 'set_tray_title']);
  assert.deepEqual(results, [
    { command: 'set_minimise_to_tray', ok: true },
    { command: 'set_tray_title', ok: false, error: 'Tray unavailable' },
  ]);
}));

test('overlapping saves do not interfere and the last state wins', silent(async () => {
  await config.loadConfig();
  const saves = [];
  for (let i = 0; i < 5; i += 1) {
    config.currentConfig.uiScale = 100 + i;
    saves.push(config.saveConfig());
  }
  assert.deepEqual(await Promise.all(saves), [true, true, true, true, true]);
  assert.equal(JSON.parse(files.read('config.json')).uiScale, 104);
  assert.deepEqual(files.list(), ['config.json']);
}));
