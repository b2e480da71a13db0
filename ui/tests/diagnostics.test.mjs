import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { initI18n } from '../js/core/i18n.js';
import {
  DISH_ENDPOINTS,
  ROUTER_ENDPOINTS,
  buildDiagnosticsPayload,
  canSubmit,
  collectEndpointData,
  validateDescription,
} from '../js/features/diagnostics.js';
import { createLiveTelemetry, applyDishStatus } from '../js/features/feed/live-telemetry.js';
import { checkTargets, interfaceKind, networkHints, routeCell } from '../js/features/network-check.js';

before(async () => {
  await initI18n('en');
});

test('description rules: the button counts before trimming, the check after', () => {
  const cases = [
    ['', false, 'Please describe your issue before submitting.'],
    ['          ', true, 'Please describe your issue before submitting.'],
    ['  ninechars  ', true, 'Description must be at least 10 characters.'],
    ['ninechars', false, 'Description must be at least 10 characters.'],
    ['tenchars!!', true, null],
    ['x'.repeat(2000), true, null],
    ['x'.repeat(2001), true, 'Description must be 2000 characters or fewer.'],
  ];
  for (const [text, enabled, error] of cases) {
    assert.equal(canSubmit(text), enabled, JSON.stringify(text));
    assert.deepEqual(validateDescription(text), { valid: error === null, error }, JSON.stringify(text));
  }
});

test('collection: every request at once per device, failures as error objects, offline devices left out', async () => {
  const asked = [];
  const dish = async (name) => {
    asked.push(`dish:${name}`);
    if (name === 'dish_get_emc') throw "Command field 'dish_get_emc' not found in Request";
    if (name === 'get_status') return { dishGetStatus: { deviceInfo: { id: 'ut01000000-00000000-00f1ac3e' }, lan: '192.168.100.1' } };
    return { ok: name };
  };
  const router = async (name) => {
    asked.push(`router:${name}`);
    return { name };
  };
  const both = await collectEndpointData(dish, router, true, true);
  assert.deepEqual(Object.keys(both.dish), DISH_ENDPOINTS);
  assert.deepEqual(Object.keys(both.router), ROUTER_ENDPOINTS);
  assert.deepEqual(both.dish.dish_get_emc, { _error: "Command field 'dish_get_emc' not found in Request" });
  assert.deepEqual(both.dish.get_status, { dishGetStatus: { deviceInfo: { id: '[REDACTED]' }, lan: '[REDACTED]' } });
  assert.equal(asked.findIndex((a) => a.startsWith('router:')), DISH_ENDPOINTS.length, 'the dish set goes first');

  asked.length = 0;
  const dishOnly = await collectEndpointData(dish, router, true, false);
  assert.deepEqual(dishOnly.router, {});
  assert.ok(asked.every((a) => a.startsWith('dish:')));

  const failing = await collectEndpointData(async () => Promise.reject(new Error('Connection failed: to 203.0.113.5 refused')), router, true, false);
  assert.deepEqual(failing.dish.get_status, { _error: 'Connection failed: to [REDACTED] refused' });
});

test('the bundle: version 2, trimmed description, live summary, offline router', () => {
  const live = createLiveTelemetry();
  applyDishStatus(live, {
    dishGetStatus: {
      deviceInfo: { id: 'ut01', hardwareVersion: 'rev4_prod1', softwareVersion: '2026.10.01.mr51000' },
      deviceState: { uptimeS: '3600' },
      downlinkThroughputBps: 150_000_000,
      popPingLatencyMs: 31.5,
      popPingDropRate: 0.01,
      obstructionStats: { fractionObstructed: 0.25 },
    },
  });
  live.power = 42.5;
  const bundle = buildDiagnosticsPayload(
    { description: `  ${'d'.repeat(2100)}  `, deviceId: null, version: '1.4.0', platform: 'linux x86_64', telemetry: live, endpoints: { dish: { a: 1 }, router: {} } },
    new Date('2026-03-10T10:00:00Z'),
  );
  assert.equal(bundle.bundleVersion, 2);
  assert.equal(bundle.timestamp, '2026-03-10T10:00:00.000Z');
  assert.equal(bundle.deviceId, null);
  assert.equal(bundle.description.length, 2000);
  assert.deepEqual(bundle.app, { version: '1.4.0', edition: 'pro', platform: 'linux x86_64' });
  assert.deepEqual(bundle.telemetry, {
    dishOnline: true,
    routerOnline: false,
    summary: {
      download: 150,
      upload: 0,
      latency: 31.5,
      dropRate: 1,
      obstructionFraction: 25,
      satellites: 0,
      power: 42.5,
      uptimeSeconds: 3600,
      hardwareVersion: 'rev4_prod1',
      softwareVersion: '2026.10.01',
    },
  });
  assert.deepEqual(bundle.endpoints, { dish: { a: 1 }, router: {} });
  assert.deepEqual(buildDiagnosticsPayload({ description: 'x', telemetry: null }).telemetry, { dishOnline: false, routerOnline: false, summary: {} });
});

test('network check: interface kinds, route cells, configured hosts and the hints in order', () => {
  const kinds = [
    [null, 'virtual'], ['utun3', 'tunnel'], ['wg0', 'tunnel'], ['tun0', 'tunnel'], ['ppp0', 'tunnel'], ['ipsec0', 'tunnel'],
    ['br-lan', 'bridge'], ['docker0', 'bridge'], ['veth12', 'bridge'], ['en0', 'physical'], ['eth0', 'physical'],
    ['wlan0', 'physical'], ['wlp2s0', 'physical'], ['Wi-Fi', 'physical'], ['lo', 'virtual'],
  ];
  for (const [name, kind] of kinds) assert.equal(interfaceKind(name), kind, String(name));

  assert.deepEqual(routeCell({ localAddr: '10.8.0.2', interfaceName: 'wg0' }), { text: '10.8.0.2 (wg0)', tone: 'warning' });
  assert.deepEqual(routeCell({ localAddr: '192.168.1.20', interfaceName: 'eth0' }), { text: '192.168.1.20 (eth0)', tone: 'plain' });
  assert.deepEqual(routeCell({ localAddr: '', interfaceName: null }), { text: '—', tone: 'muted' });
  assert.deepEqual(routeCell(null), { text: '—', tone: 'muted' });

  assert.deepEqual(checkTargets({}), { dish: { host: '192.168.100.1', port: '9200' }, router: { host: '192.168.1.1', port: '9000' } });
  assert.deepEqual(checkTargets({ dishAddress: 'http://127.0.0.1:40123', routerAddress: '[::1]:50051' }), {
    dish: { host: '127.0.0.1', port: '40123' },
    router: { host: '::1', port: '50051' },
  });
  assert.deepEqual(checkTargets({ dishAddress: '10.0.0.9' }).dish, { host: '10.0.0.9', port: '9200' });

  const tunnel = { localAddr: '10.8.0.2', interfaceName: 'utun4' };
  const lan = { localAddr: '192.168.1.20', interfaceName: 'en0' };
  const cases = [
    [{ dishReachable: true, routerReachable: true, dishRoute: lan, routerRoute: lan }, []],
    [{ dishReachable: false, routerReachable: false, dishRoute: lan, routerRoute: lan }, ['neitherReachable']],
    [{ dishReachable: false, routerReachable: true, dishRoute: lan, routerRoute: lan }, ['dishUnreachable']],
    [{ dishReachable: true, routerReachable: false, dishRoute: lan, routerRoute: lan }, ['routerUnreachable']],
    [{ dishReachable: false, routerReachable: true, dishRoute: tunnel, routerRoute: lan }, ['vpnTunnel']],
    [{ dishReachable: false, routerReachable: true, dishRoute: tunnel, routerRoute: lan, bindEnabled: true }, []],
    [{ dishReachable: false, routerReachable: false, dishRoute: tunnel, routerRoute: null, isMac: true }, ['neitherReachable', 'vpnTunnel', 'macLocalNetwork']],
    [{ dishReachable: true, routerReachable: false, dishRoute: lan, routerRoute: tunnel, isMac: true }, ['macLocalNetwork']],
  ];
  for (const [input, expected] of cases) assert.deepEqual(networkHints({ bindEnabled: false, isMac: false, ...input }), expected, JSON.stringify(input));
});
