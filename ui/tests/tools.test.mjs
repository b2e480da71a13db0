import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { initI18n } from '../js/core/i18n.js';
import * as m from '../js/panels/tools/model.js';
import * as config from '../js/core/config.js';
import { tempStorage } from './support/node-storage.mjs';

before(async () => {
  await initI18n('en');
});

const path = (avgMs, lossPct, samples = 10) => ({ minMs: avgMs, avgMs, maxMs: avgMs, lossPct, samples });

test('where a fault lies, from the device and router paths', () => {
  const cases = [
    // [device, router, device ran, verdict]
    [path(45, 0), path(30, 0), true, 'healthy'],
    [path(69, 1), path(30, 1), true, 'healthy'],
    [path(70, 0), path(30, 0), true, 'inconclusive'], // 40 ms apart: not healthy, not yet 60
    [path(95, 0), path(30, 0), true, 'local-network'],
    [path(30, 3), path(30, 0), true, 'local-network'],
    [path(30, 3.5), path(30, 1), true, 'inconclusive'], // 2.5 points apart
    [path(30, 0), path(30, 5), true, 'upstream'],
    [path(30, 8), path(30, 3), true, 'upstream'],
    [path(30, 0), path(30, 2), true, 'inconclusive'],
    [path(30, 0), null, true, 'router-unavailable'],
    [{ minMs: null, avgMs: null, maxMs: null, lossPct: 0, samples: 10 }, path(30, 0), true, 'healthy'], // missing average counts as 0
    // A device ping that never ran must not blame the local network.
    [m.devicePathStats(null, 10), path(30, 0), false, 'inconclusive'],
    [m.devicePathStats(null, 10), null, false, 'router-unavailable'],
  ];
  for (const [device, router, ran, expected] of cases) {
    assert.equal(m.pathComparisonVerdict(device, router, ran), expected, JSON.stringify({ device, router, ran }));
  }
});

test('path statistics from the two ping answers', () => {
  assert.deepEqual(m.devicePathStats({ sent: 10, packetLoss: 0, min: 0.03, avg: 0.05, max: 0.09, success: true }, 10), {
    minMs: 0.03, avgMs: 0.05, maxMs: 0.09, lossPct: 0, samples: 10,
  });
  assert.deepEqual(m.devicePathStats({ success: false, error: 'x' }, 25), { minMs: null, avgMs: null, maxMs: null, lossPct: 100, samples: 25 });
  assert.deepEqual(m.devicePathStats(null, 50), { minMs: null, avgMs: null, maxMs: null, lossPct: 100, samples: 50 });

  const router = m.routerPathStats({ reachable: true, samples: [{ seq: 1, latencyMs: 10 }, { seq: 2, latencyMs: null }, { seq: 3, latencyMs: 20 }, { seq: 4 }] });
  assert.deepEqual(router, { minMs: 10, avgMs: 15, maxMs: 20, lossPct: 50, samples: 4 });
  assert.deepEqual(m.routerPathStats({ reachable: true, samples: [{ seq: 1, latencyMs: null }] }), { minMs: null, avgMs: null, maxMs: null, lossPct: 100, samples: 1 });
  for (const answer of [null, { reachable: false, samples: [] }, { reachable: true, samples: [] }, { reachable: 'yes', samples: [{ latencyMs: 1 }] }]) {
    assert.equal(m.routerPathStats(answer), null, JSON.stringify(answer));
  }

  // Ran: a measurement, even one that lost every packet; not ran: nothing came back from ping.
  assert.equal(m.devicePingRan({ success: true }), true);
  assert.equal(m.devicePingRan({ success: false, output: '10 packets transmitted, 0 received, 100% packet loss' }), true);
  assert.equal(m.devicePingRan({ success: false, error: 'No such file or directory (os error 2)', output: '' }), false);
  assert.equal(m.devicePingRan(null), false);
});

test('friendly error texts', () => {
  const rows = [
    ['', 'An unknown error occurred'],
    [null, 'An unknown error occurred'],
    ['ping: unknown host nowhere.invalid', 'DNS lookup failed — the hostname could not be resolved'],
    ['traceroute: could not find host x', 'DNS lookup failed — the hostname could not be resolved'],
    ['connect: Network is unreachable', 'Network is unreachable — check your internet connection'],
    ['socket: Permission denied', 'Permission denied — ping may require elevated privileges'],
    ['Invalid address: 1.2.3.4.5', 'Invalid address format — please check the target address'],
    ['No route to host', 'No route to host — the destination is not reachable from this network'],
    ['connect to 127.0.0.1:9: Connection refused', 'The connection was refused: nothing is listening at that address and port'],
    ['Deadline Exceeded', 'No answer came in time'],
    ['failed to connect to all addresses; last error: UNKNOWN', 'The device could not be reached'],
    ['read: Connection reset by peer', 'The other side closed the connection'],
    // An unknown cause is shown as it came, under the card's translated title; the page puts it in as text.
    ['<img src=x onerror="window.__xss=1">', '<img src=x onerror="window.__xss=1">'],
  ];
  for (const [input, expected] of rows) assert.equal(m.friendlyToolError(input), expected, String(input));
});

test('targets lose one pair of brackets; ports are whole numbers from 1 to 65535', () => {
  const targets = [
    ['  [2001:db8::1]  ', '2001:db8::1'],
    ['[::1]', '::1'],
    ['[[::1]]', '[::1]'],
    ['8.8.8.8', '8.8.8.8'],
    ['[', '['],
    ['[]', ''],
    ['   ', ''],
  ];
  for (const [input, expected] of targets) assert.equal(m.cleanTarget(input), expected, input);
  const ports = [['443', 443], [' 1 ', 1], ['65535', 65535], ['0', null], ['65536', null], ['http', null], ['', null], ['12.5', null], ['-1', null], ['1e3', null]];
  for (const [input, expected] of ports) assert.equal(m.parsePort(input), expected, input);
});

test('durations and formatting', () => {
  assert.deepEqual([999.4, 1000, 12345, null].map(m.formatToolDuration), ['999ms', '1.0s', '12.3s', '-']);
  assert.deepEqual([0, 512, 1536, 1024 ** 3 * 2.5, null, -1].map(m.formatBytes), ['0 B', '512.00 B', '1.50 KB', '2.50 GB', '—', '—']);
  assert.equal(m.signedDifference(45, 30), '+15.0');
  assert.equal(m.signedDifference(30, 30), '+0.0');
  assert.equal(m.signedDifference(25, 30.25), '-5.3');
  assert.equal(m.signedDifference(null, 30), '—');
  const now = Date.UTC(2026, 0, 10, 12);
  const ago = (ms) => m.historyAge(now - ms, now);
  assert.deepEqual(
    [59_000, 60_000, 59 * 60_000, 3_600_000, 23.9 * 3_600_000, 86_400_000, 2 * 86_400_000 - 1, 2 * 86_400_000].map(ago),
    ['Just now', '1 min ago', '59 min ago', '1h ago', '23h ago', 'Yesterday', 'Yesterday', '2 days ago'],
  );
});

test('server list, choice and duration locks', () => {
  const servers = [
    { id: 'he-us', name: 'HE', server: 'iperf.example', port: 5201, isDefault: true },
    { id: 'lab', name: 'Lab', server: '127.0.0.1', port: 'x', isDefault: false },
    { id: 'v6', name: 'Six', server: '::1', port: 5300, isDefault: false },
  ];
  const shown = m.iperfServerOptions(servers, true);
  assert.deepEqual(shown.custom.map((o) => o.value), ['custom:127.0.0.1:x', 'custom:::1:5300']);
  assert.deepEqual(shown.public.map((o) => o.value), ['iperf.example:5201']);
  assert.deepEqual(m.iperfServerOptions(servers, false).public, []);

  assert.deepEqual(m.chooseIperfServer(shown, 'iperf.example:5201'), { value: 'iperf.example:5201', changed: false });
  assert.deepEqual(m.chooseIperfServer(shown, 'gone:1'), { value: 'custom:127.0.0.1:x', changed: true });
  assert.deepEqual(m.chooseIperfServer(m.iperfServerOptions(servers.slice(0, 1), true), ''), { value: 'iperf.example:5201', changed: true });
  assert.deepEqual(m.chooseIperfServer(m.iperfServerOptions(servers.slice(0, 1), false), ''), { value: '', changed: false });

  assert.deepEqual(m.parseServerValue('custom:::1:5300'), { host: '::1', port: 5300, isCustom: true });
  assert.deepEqual(m.parseServerValue('custom:127.0.0.1:x'), { host: '127.0.0.1', port: 5201, isCustom: true });
  assert.deepEqual(m.parseServerValue('iperf.example:5201'), { host: 'iperf.example', port: 5201, isCustom: false });

  // Above 60 s only with a custom server.
  assert.deepEqual([10, 30, 60, 300, 600].map((s) => m.isDurationLocked(s, false)), [false, false, false, true, true]);
  assert.deepEqual([10, 30, 60, 300, 600].map((s) => m.isDurationLocked(s, true)), [false, false, false, false, false]);

  const request = (serverValue, portField, duration) => m.iperfTestRequest({ serverValue, portField, duration, direction: 'upload' });
  assert.deepEqual(request('', '5201', 30), { warningKey: 'tools.iperf.selectServerWarning' });
  assert.deepEqual(request('iperf.example:5201', '5201', 300), { warningKey: 'tools.iperf.extendedNeedsCustom' });
  assert.deepEqual(request('custom:127.0.0.1:x', 'abc', 300), { host: '127.0.0.1', port: 5201, duration: 300, direction: 'upload', isCustom: true });
  assert.equal(request('custom:127.0.0.1:x', '5999', 10).port, 5999);
  assert.equal(request('custom:127.0.0.1:5300', '70000', 10).port, 5300);
});

test('progress follows the live figure of the test direction', () => {
  assert.equal(m.iperfTrafficStarted('download', 1.5, 0), true);
  assert.equal(m.iperfTrafficStarted('download', 0.5, 50), false);
  assert.equal(m.iperfTrafficStarted('upload', 50, 1), false);
  assert.equal(m.iperfTrafficStarted('bidirectional', 0, 2), true);
  assert.deepEqual(m.iperfProgress({ started: false, elapsedMs: 9000, duration: 10, direction: 'upload' }), { percent: 0, text: 'Connecting...' });
  assert.deepEqual(m.iperfProgress({ started: true, elapsedMs: 7000, duration: 10, direction: 'upload' }), { percent: 50, text: 'Testing upload… 50%' });
  assert.equal(m.iperfProgress({ started: true, elapsedMs: 60_000, duration: 10, direction: 'download' }).percent, 95);
  assert.equal(m.iperfProgress({ started: true, elapsedMs: 1000, duration: 10, direction: 'download' }).percent, 0);
  assert.equal(m.iperfProgress({ started: true, elapsedMs: 6900, duration: 10, direction: 'bidirectional' }).text, 'Testing download… 49%');
  assert.equal(m.iperfProgress({ started: true, elapsedMs: 7000, duration: 10, direction: 'bidirectional' }).text, 'Testing upload… 50%');
});

test('iPerf results: history entries, transferred bytes and the not-installed hint', async () => {
  const ok = { success: true, senderMbps: 900.5, receiverMbps: 899.25, sentBytes: 1024 * 1024, receivedBytes: 2048 };
  const req = (direction) => ({ host: '127.0.0.1', port: 5201, duration: 10, direction });
  const at = 1_700_000_000_000;
  assert.deepEqual(m.iperfHistoryEntry(ok, req('upload'), at), {
    id: at.toString(36), timestamp: at, server: '127.0.0.1', port: 5201, download: null, upload: 900.5, duration: 10,
  });
  assert.equal(m.iperfHistoryEntry(ok, req('download'), at).upload, null);
  assert.equal(m.iperfHistoryEntry(ok, req('download'), at).download, 899.25);
  assert.deepEqual(m.iperfHistoryEntry({ success: false, error: 'the server is busy' }, req('upload'), at), {
    id: at.toString(36), timestamp: at, server: '127.0.0.1', port: 5201, download: null, upload: null, duration: 10,
    status: 'error', success: false, error: 'the server is busy',
  });
  assert.equal(m.iperfTransferred(ok, 'upload'), '1.00 MB');
  assert.equal(m.iperfTransferred(ok, 'download'), '2.00 KB');
  assert.equal(m.iperfTransferred(ok, 'bidirectional'), '1.00 MB / 2.00 KB');
  assert.equal(m.iperfTransferred({}, 'upload'), '—');

  assert.equal(m.iperfFailure('iperf3 is not installed. Please install iperf3 to use this feature.').titleKey, 'tools.iperf.notInstalled');
  assert.match(m.iperfFailure('iperf3: command not found').message, /apt install iperf3/);
  const refused = 'The connection was refused: nothing is listening at that address and port';
  assert.deepEqual(m.iperfFailure('Connection refused'), { titleKey: 'tools.iperf.connectionFailed', message: refused, row: refused });
  assert.equal(m.iperfFailure(null).message, 'An unknown error occurred');

  // The settings keep the newest ten.
  const files = tempStorage();
  config.setConfigStorage(files.storage);
  await config.loadConfig();
  for (let i = 1; i <= 11; i += 1) await config.addIperfRun(m.iperfHistoryEntry(ok, req('upload'), at + i * 1000));
  const stored = JSON.parse(files.read('config.json')).iperfHistory;
  assert.equal(stored.length, 10);
  assert.equal(stored[0].timestamp, at + 11_000);
  assert.equal(stored.at(-1).timestamp, at + 2000);
});
