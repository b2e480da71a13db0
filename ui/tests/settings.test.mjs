import './support/tables.mjs';
import { test, before } from 'node:test';
import { initI18n } from '../js/core/i18n.js';
import assert from 'node:assert/strict';
import {
  checkDeviceAddresses,
  cleanupResultText,
  exportResultText,
  formatBytes,
  isValidDeviceAddress,
  maintenanceFailureText,
  optimiseResultText,
  overviewTexts,
  scaleCardFor,
  scalePreview,
  sectionIdFor,
  backgroundRetentionDays,
  selectInteger,
} from '../js/panels/settings/model.js';
import { registerSettingsSection, SECTION_SLOTS } from '../js/core/settings-sections.js';

before(async () => {
  await initI18n('en');
});

test('byte format: powers of 1000, whole bytes, one decimal above', () => {
  const cases = [
    [0, '0 B'],
    [undefined, '0 B'],
    [null, '0 B'],
    [-5, '0 B'],
    [1, '1 B'],
    [999, '999 B'],
    [1000, '1.0 KB'],
    [1_500_000, '1.5 MB'],
    [2_345_678_901, '2.3 GB'],
    [5e12, '5.0 TB'],
    [7e15, '7000.0 TB'],
  ];
  for (const [bytes, text] of cases) assert.equal(formatBytes(bytes), text, `bytes ${bytes}`);
});

test('device address: host and port, nothing else', () => {
  const cases = [
    ['', true],
    ['   ', true],
    ['192.168.100.1:9200', true],
    ['dish.lan:9200', true],
    ['my_dish-1.local:1', true],
    ['h:65535', true],
    ['  10.0.0.2:9000  ', true],
    ['192.168.100.1', false],
    ['h:0', false],
    ['h:65536', false],
    ['h:', false],
    [':9200', false],
    ['http://h:9200', false],
    ['h:9200/path', false],
    ['[::1]:9200', false],
    ['::1:9200', false],
    ['h:92a0', false],
    ['h :9200', false],
    ['hôst:9200', false],
  ];
  for (const [text, valid] of cases) assert.equal(isValidDeviceAddress(text), valid, JSON.stringify(text));
});

test('device addresses: blank fields send nulls; one invalid field stops both', () => {
  assert.deepEqual(checkDeviceAddresses('', '  '), {
    ok: true,
    dishValid: true,
    routerValid: true,
    stored: { dishAddress: '', routerAddress: '' },
    sent: { dishAddress: null, routerAddress: null },
  });
  const mixed = checkDeviceAddresses(' dish.lan:9200 ', 'h:0');
  assert.equal(mixed.ok, false);
  assert.equal(mixed.dishValid, true);
  assert.equal(mixed.routerValid, false);
  const good = checkDeviceAddresses(' dish.lan:9200 ', '');
  assert.deepEqual(good.sent, { dishAddress: 'dish.lan:9200', routerAddress: null });
  assert.deepEqual(good.stored, { dishAddress: 'dish.lan:9200', routerAddress: '' });
});

test('storage overview: grouped counts, day count only with both timestamps', () => {
  const day = 86_400_000;
  const full = overviewTexts(
    { dbSizeBytes: 1_500_000, telemetryCount: 1234567, sessionCount: 12, pingCount: 9876, oldestTimestamp: 0, newestTimestamp: 2.6 * day },
    'en-US',
  );
  assert.deepEqual(full, { dbSize: '1.5 MB', telemetry: '1,234,567 samples · 3 days', sessions: '12', ping: '9,876' });
  // A store younger than half a day still counts one day.
  assert.equal(overviewTexts({ telemetryCount: 5, oldestTimestamp: 1000, newestTimestamp: 2000 }, 'en-US').telemetry, '5 samples · 1 day');
  assert.equal(overviewTexts({ telemetryCount: 1, oldestTimestamp: 0, newestTimestamp: 2 * day }, 'en-US').telemetry, '1 sample · 2 days');
  assert.equal(overviewTexts({ telemetryCount: 0, oldestTimestamp: null, newestTimestamp: null }, 'en-US').telemetry, '0 samples');
  assert.equal(overviewTexts({ telemetryCount: 1000, oldestTimestamp: 5 }, 'de-DE').telemetry, '1.000 samples');
  assert.equal(overviewTexts({ dbSizeBytes: 1_500_000 }, 'de-DE').dbSize, '1,5 MB');
});

test('maintenance result lines', () => {
  assert.equal(cleanupResultText({ deletedRows: 0, beforeBytes: 4096, afterBytes: 4096 }, 'en-US'), '0 rows deleted');
  assert.equal(cleanupResultText({ deletedRows: 12345, beforeBytes: 3_000_000, afterBytes: 1_000_000 }, 'en-US'), '12,345 rows deleted · 2.0 MB freed');
  // A file that grew frees nothing.
  assert.equal(cleanupResultText({ deletedRows: 3, beforeBytes: 1000, afterBytes: 2000 }, 'en-US'), '3 rows deleted');
  assert.equal(optimiseResultText({ beforeBytes: 5000, afterBytes: 5000 }), 'Database is already optimised');
  assert.equal(optimiseResultText({ beforeBytes: 5000, afterBytes: 6000 }), 'Database is already optimised');
  assert.equal(optimiseResultText({ beforeBytes: 2_500_000, afterBytes: 1_000_000 }), '1.5 MB reclaimed (2.5 MB → 1.0 MB)');
  assert.equal(exportResultText('/home/u/Downloads/quilm-backup-2025-01-02.db'), 'Saved: /home/u/Downloads/quilm-backup-2025-01-02.db');
  assert.equal(maintenanceFailureText('Export', 'Failed to get Downloads directory: gone'), 'Export failed: Failed to get Downloads directory: gone');
  assert.equal(maintenanceFailureText('Cleanup', 'database is locked'), 'Cleanup failed: database is locked');
});

test('maintenance result lines read in the chosen language', async () => {
  try {
    await initI18n('de');
    assert.equal(cleanupResultText({ deletedRows: 12345, beforeBytes: 3_000_000, afterBytes: 1_000_000 }, 'de-DE'),
      '12.345 Zeilen gelöscht · 2,0 MB freigegeben');
    assert.equal(optimiseResultText({ beforeBytes: 5000, afterBytes: 5000 }), 'Die Datenbank ist bereits optimiert');
    assert.equal(optimiseResultText({ beforeBytes: 2_500_000, afterBytes: 1_000_000 }), '1,5 MB zurückgewonnen (2,5 MB → 1,0 MB)');
    assert.equal(exportResultText('/home/u/Downloads/b.db'), 'Gespeichert: /home/u/Downloads/b.db');
    const failures = ['Cleanup', 'Optimise', 'Export'].map((action) => maintenanceFailureText(action, 'disk <full>'));
    assert.deepEqual(failures, ['Bereinigung fehlgeschlagen: disk <full>', 'Optimierung fehlgeschlagen: disk <full>',
      'Export fehlgeschlagen: disk <full>']);
  } finally {
    await initI18n('en');
  }
});

test('retention shown: the newer key, else the older one, else 30', () => {
  assert.equal(backgroundRetentionDays({ retention: { backgroundDays: 7, days: 14 } }), 7);
  assert.equal(backgroundRetentionDays({ retention: { days: 14 } }), 14);
  assert.equal(backgroundRetentionDays({}), 30);
  assert.equal(selectInteger('', 5), 5);
  assert.equal(selectInteger('15', 5), 15);
});

test('scale card highlighted: the largest card not above the scale', () => {
  const cases = [[80, 80], [85, 80], [95, 90], [100, 100], [115, 110], [125, 120], [145, 120], [150, 150], [60, 80], ['x', 100]];
  for (const [scale, card] of cases) assert.equal(scaleCardFor(scale), card, `scale ${scale}`);
});

test('scale preview: bigger scales draw bigger parts and fewer chart panels, inside the frame', () => {
  const small = scalePreview(80, 'dark');
  const max = scalePreview(150, 'light');
  assert.equal(max.factor, 1.45);
  const count = (layout, kind) => layout.rects.filter((r) => r.kind === kind).length;
  assert.equal(count(small, 'panel'), 3);
  assert.ok(count(max, 'panel') < 3);
  assert.ok(count(small, 'card') >= count(max, 'card'));
  assert.ok(count(max, 'card') <= 4);
  for (const layout of [small, max, scalePreview(100, 'dark'), scalePreview(120, 'dark')]) {
    for (const r of layout.rects) {
      assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= 200.001 && r.y + r.h <= 100.001, JSON.stringify(r));
      if (r.kind === 'card') assert.ok(r.y + r.h <= 93);
    }
  }
  assert.equal(small.rects[0].fill, '#0c1825');
  assert.equal(max.rects[0].fill, '#f0f4f8');
  assert.equal(max.curves[0].stroke, '#0d9488');
});

test('sections: short names and ids; unknown names open General', () => {
  assert.equal(sectionIdFor('about'), 'settings-about');
  assert.equal(sectionIdFor('settings-geolocation'), 'settings-geolocation');
  assert.equal(sectionIdFor('nowhere'), 'settings-general');
  assert.equal(sectionIdFor(null), 'settings-general');
});

test('section slots: known slots only, once each', () => {
  assert.ok(SECTION_SLOTS.includes('settings-ping'));
  assert.throws(() => registerSettingsSection('settings-general', {}), /Unknown settings section/);
  registerSettingsSection('settings-weather', { mount() {} });
  assert.throws(() => registerSettingsSection('settings-weather', {}), /already registered/);
});
