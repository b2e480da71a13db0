import './support/tables.mjs';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as config from '../js/core/config.js';
import { initI18n } from '../js/core/i18n.js';
import { sessionBarMarkers } from '../js/features/markers/marker-settings.js';
import { tempStorage } from './support/node-storage.mjs';

beforeEach(() => {
  config.setConfigStorage(tempStorage().storage);
});

const quiet = (fn) => async () => {
  const saved = console.log;
  console.log = () => {};
  try {
    await fn();
  } finally {
    console.log = saved;
  }
};

test('marker ids come from labels; a taken id is refused', quiet(async () => {
  await config.loadConfig();
  const table = [
    ['My Spot!', 'my-spot'],
    ['Fuel  Stop', 'fuel-stop'],
    ['Café 2', 'caf-2'],
    ['🌧🌧', ''],
  ];
  for (const [label, id] of table) assert.equal((await config.addMarkerType({ label, color: 'teal' })).id, id, label);
  await assert.rejects(config.addMarkerType({ label: 'Note', color: 'cyan' }), { message: 'Marker with ID "note" already exists' });
  await assert.rejects(config.addMarkerType({ label: 'ПРИВЕТ', color: 'cyan' }), { message: 'Marker with ID "" already exists' });
  assert.equal((await config.getMarkerTypes()).length, 14);
}));

test('the session bar gets each kind as id, display label and colour value', async () => {
  await initI18n('en');
  const buttons = sessionBarMarkers([
    { id: 'tunnel-in', label: 'Old text', labelKey: 'session.marker.tunnelIn', color: 'amber' },
    { id: 'mine', label: '<b>Mine</b>', color: 'no-such-colour' },
    { id: 'blank', color: 'teal' },
  ]);
  assert.deepEqual(buttons, [
    { type: 'tunnel-in', label: 'Tunnel In', colour: '#f59e0b' },
    { type: 'mine', label: '<b>Mine</b>', colour: '#6b7280' },
    { type: 'blank', label: '', colour: '#14b8a6' },
  ]);
});
