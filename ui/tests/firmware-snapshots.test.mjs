import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import {
  ATTEMPT_INTERVAL_MS,
  createFirmwareSnapshots,
  hashTerminalId,
  osLabel,
  snapshotDue,
} from '../js/features/firmware-snapshots.js';

const LABEL = 'test-label/firmware-snapshot/v1:';
const DISH_ID = 'ut01000000-00000000-00f1ac3e';
const at = (iso) => Date.parse(iso);

// A scheduler over in-memory settings; every snapshot sent is kept.
function harness({ settings = { enabled: true }, answer = { success: true }, report, now = at('2026-03-10T10:00:00Z') } = {}) {
  const h = {
    settings: structuredClone(settings),
    now,
    sent: [],
    saves: 0,
    reports: [],
    logs: [],
    answer,
    report: report ?? {
      dish: {
        get_status: { dishGetStatus: { deviceInfo: { id: DISH_ID, softwareVersion: '2026.03.01' }, uptimeS: 5 } },
        get_device_info: { getDeviceInfo: { deviceInfo: { id: DISH_ID, hardwareVersion: 'rev4' } } },
      },
      router: { get_status: { wifiGetStatus: { clients: [{ name: 'laptop', macAddress: 'aa:bb:cc:dd:ee:ff' }] } } },
      commands: { dish: { called: ['get_status'] } },
      schema: { source: 'bundled', dish: 'abc', router: null },
    },
  };
  h.snapshots = createFirmwareSnapshots({
    settings: () => h.settings,
    saveSettings: async (partial) => {
      h.saves += 1;
      Object.assign(h.settings, partial);
    },
    now: () => h.now,
    collectReport: async (dish, router) => {
      h.reports.push({ dish, router });
      if (h.report instanceof Error) throw h.report;
      return JSON.stringify(h.report);
    },
    submit: async (text) => {
      h.sent.push(JSON.parse(text));
      if (h.answer instanceof Error) throw h.answer;
      return JSON.stringify(h.answer);
    },
    appVersion: async () => '1.4.0',
    osType: async () => 'linux',
    osArch: async () => 'x86_64',
    idLabel: LABEL,
    log: (...args) => h.logs.push(args.map(String).join(' ')),
  });
  h.snapshots.init({ edition: 'pro', isDishOnline: () => true, isRouterOnline: () => undefined });
  h.submit = (identity = {}) =>
    h.snapshots.maybeSubmit({ terminalId: DISH_ID, hwRevision: 'rev4', fwVersion: '2026.03.01', countryCode: 'DE', ...identity });
  return h;
}

test('the terminal hash: label then trimmed id, none for a missing one', async () => {
  const expected = createHash('sha256').update(`${LABEL}${DISH_ID}`, 'utf8').digest('hex');
  assert.equal(await hashTerminalId(`  ${DISH_ID}\n`, LABEL), expected);
  assert.match(expected, /^[0-9a-f]{64}$/);
  for (const id of [null, undefined, '', '   ', 42]) assert.equal(await hashTerminalId(id, LABEL), null, String(id));
});

test('a snapshot is due from the next UTC day on', () => {
  const cases = [
    [undefined, '2026-03-10T10:00:00Z', true],
    ['2026-03-10', '2026-03-10T23:59:59Z', false],
    ['2026-03-10', '2026-03-11T00:00:00Z', true],
    ['2026-03-09', '2026-03-10T00:00:01Z', true],
    ['not a date', '2026-03-10T10:00:00Z', true],
  ];
  for (const [last, now, expected] of cases) assert.equal(snapshotDue(last, at(now)), expected, `${last} at ${now}`);
  assert.deepEqual(['macos', 'Windows', 'linux', 'freebsd', ''].map(osLabel), ['macOS', 'Windows', 'Linux', 'freebsd', 'unknown']);
});

test('first snapshot is full and anonymised; the same day sends nothing more, even after a firmware change', async () => {
  const h = harness();
  assert.equal(await h.submit(), 'accepted');
  assert.equal(h.sent.length, 1);
  const [full] = h.sent;
  const hash = await hashTerminalId(DISH_ID, LABEL);
  assert.deepEqual(Object.keys(full), [
    'hw_revision', 'fw_version', 'country_code', 'app_version', 'edition', 'os', 'arch',
    'snapshot_type', 'timestamp', 'schema', 'commands', 'dish', 'router',
  ]);
  assert.equal(full.snapshot_type, 'full');
  assert.equal(full.timestamp, '2026-03-10T10:00:00.000Z');
  assert.deepEqual([full.app_version, full.edition, full.os, full.arch], ['1.4.0', 'pro', 'Linux', 'x86_64']);
  assert.equal(full.dish.get_status.dishGetStatus.deviceInfo.id, hash);
  assert.equal(full.dish.get_device_info.getDeviceInfo.deviceInfo.id, hash);
  assert.deepEqual(full.router.get_status.wifiGetStatus.clients, [{ name: '[REDACTED]', macAddress: '[REDACTED]' }]);
  assert.ok(!JSON.stringify(full).includes(DISH_ID));
  assert.deepEqual(h.reports, [{ dish: true, router: false }], 'an unknown router counts as offline');
  assert.deepEqual(h.settings.lastSnapshotDates, { [DISH_ID]: '2026-03-10' });
  assert.deepEqual(h.settings.lastFirmwareVersions, { [DISH_ID]: '2026.03.01' });

  h.now += 2 * ATTEMPT_INTERVAL_MS;
  assert.equal(await h.submit({ fwVersion: '2026.03.09' }), 'skipped');
  assert.equal(h.sent.length, 1);

  h.now = at('2026-03-11T00:05:00Z');
  assert.equal(await h.submit({ fwVersion: '2026.03.09' }), 'accepted');
  assert.equal(h.sent[1].snapshot_type, 'full', 'the changed firmware is sent in full the next day');
  h.now = at('2026-03-12T08:00:00Z');
  assert.equal(await h.submit({ fwVersion: '2026.03.09' }), 'accepted');
  const beat = h.sent[2];
  assert.deepEqual(beat, {
    hw_revision: 'rev4',
    fw_version: '2026.03.09',
    app_version: '1.4.0',
    snapshot_type: 'heartbeat',
    timestamp: '2026-03-12T08:00:00.000Z',
    dish: { get_status: { dishGetStatus: { deviceInfo: { id: hash } } } },
  });
  assert.equal(h.reports.length, 2, 'a heartbeat asks the devices nothing');
});

test('a settings file from an earlier run decides: same day nothing, and without consent nothing', async () => {
  const restarted = harness({ settings: { enabled: true, lastSnapshotDates: { [DISH_ID]: '2026-03-10' }, lastFirmwareVersions: { [DISH_ID]: 'old' } } });
  assert.equal(await restarted.submit(), 'skipped');
  assert.equal(restarted.sent.length, 0);

  const declined = harness({ settings: { enabled: false } });
  assert.equal(await declined.submit(), 'skipped');
  assert.equal(declined.sent.length, 0);

  const disarmed = harness();
  disarmed.snapshots.reset();
  assert.equal(await disarmed.submit(), 'skipped');
  assert.equal(disarmed.sent.length, 0);
});

test('without a terminal id the key is unknown and the heartbeat has no dish part', async () => {
  const h = harness({ settings: { enabled: true, lastFirmwareVersions: { unknown: '2026.03.01' } } });
  assert.equal(await h.submit({ terminalId: null }), 'accepted');
  assert.deepEqual(Object.keys(h.sent[0]), ['hw_revision', 'fw_version', 'app_version', 'snapshot_type', 'timestamp']);
  assert.deepEqual(h.settings.lastSnapshotDates, { unknown: '2026-03-10' });
});

test('failures: nothing stored, the next attempt an hour later at the earliest', async () => {
  const rejected = harness({ answer: { success: false, error: 'Server returned an error (500). Please try again later.' } });
  assert.equal(await rejected.submit(), 'rejected');
  assert.equal(rejected.saves, 0);
  rejected.now += ATTEMPT_INTERVAL_MS - 1;
  assert.equal(await rejected.submit(), 'skipped');
  rejected.now += 1;
  rejected.answer = { success: true };
  assert.equal(await rejected.submit(), 'accepted');
  assert.equal(rejected.sent.length, 2);

  const broken = harness({ report: new Error('Command collect_firmware_report failed') });
  assert.equal(await broken.submit(), 'failed');
  assert.equal(broken.sent.length, 0, 'a snapshot that cannot be built is not sent');
  assert.match(broken.logs[0], /^\[FirmwareSnapshots\] Failed to collect snapshot:/);
  assert.equal(await broken.submit(), 'skipped', 'the failed attempt counts for the hourly limit');
  assert.equal(await broken.submit({ terminalId: 'ut11111111-22222222-33333333' }), 'failed', 'the limit is per dish');

  const thrown = harness({ answer: new Error('Could not reach the server') });
  assert.equal(await thrown.submit(), 'rejected');
  assert.equal(thrown.saves, 0);
});

test('one submission at a time', async () => {
  const h = harness();
  const first = h.submit();
  assert.equal(await h.submit({ terminalId: 'ut11111111-22222222-33333333' }), 'skipped');
  assert.equal(await first, 'accepted');
  assert.equal(h.sent.length, 1);
});
