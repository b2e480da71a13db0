import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  REDACTED,
  anonymiseDiagnosticsAnswer,
  anonymiseReportPart,
  isAllowedKey,
  isRedactedKey,
  matchesSensitiveValue,
  normaliseKey,
  redactText,
  sanitiseBundle,
} from '../js/features/anonymise.js';

// The snapshot's whole road: sanitiser, then the key, text and series rules.
const snapshot = (value) => anonymiseReportPart(sanitiseBundle(value));

test('keys are compared in snake case', () => {
  const cases = [
    ['softwareVersion', 'software_version'],
    ['deviceId', 'device_id'],
    ['ipv4WanAddress', 'ipv4_wan_address'],
    ['throughputMbpsLast1mAvg', 'throughput_mbps_last1m_avg'],
    ['already_snake', 'already_snake'],
    ['GPSStats', 'gpsstats'],
  ];
  for (const [key, expected] of cases) assert.equal(normaliseKey(key), expected, key);
  assert.equal(isAllowedKey('softwareVersion'), true);
  assert.equal(isAllowedKey('bootcount'), false);
  for (const key of ['upstreamMacAddress', 'ipAddress', 'gpsSats', 'gps_stats', 'locationSource', 'dish_location', 'ssid', 'latitude']) {
    assert.equal(isRedactedKey(key), true, key);
  }
  for (const key of ['softwareVersion', 'uptimeS', 'address', 'popPingLatencyMs']) assert.equal(isRedactedKey(key), false, key);
});

test('values that are wholly an address', () => {
  const cases = [
    ['192.168.1.1', true],
    ['203.0.113.7', true],
    ['aa:bb:cc:dd:ee:ff', true],
    ['AA-BB-CC-DD-EE-FF', true],
    ['fe80::1', true],
    ['2001:db8::8a2e:370:7334', true],
    ['12:30', true],
    ['2024.01.02', false],
    ['1.2.3', false],
    ['host 192.168.1.1', false],
    ['rev4_prod1', false],
    ['deadbeef', false],
  ];
  for (const [value, expected] of cases) assert.equal(matchesSensitiveValue(value), expected, value);
  assert.equal(matchesSensitiveValue(42), false);
});

test('the sanitiser: allowed, sensitive and address values', () => {
  const out = sanitiseBundle({
    deviceInfo: { softwareVersion: '2026.10.01.mr51000', hardwareVersion: 'rev4', countryCode: 'DE' },
    dishAddress: { host: 'x' },
    gpsStats: { gpsSats: 12 },
    gps_valid: true,
    wanIp: '100.64.0.2',
    lan: '192.168.1.1',
    version: '1.2.3',
    nested: [{ ipv6: 'fe80::1', clock: '12:30', note: 'ok' }],
    count: 3,
  });
  assert.deepEqual(out, {
    deviceInfo: { softwareVersion: '2026.10.01.mr51000', hardwareVersion: 'rev4', countryCode: 'DE' },
    dishAddress: REDACTED,
    gpsStats: REDACTED,
    gps_valid: REDACTED,
    wanIp: REDACTED,
    lan: REDACTED,
    version: '1.2.3',
    nested: [{ ipv6: REDACTED, clock: REDACTED, note: 'ok' }],
    count: 3,
  });
});

test('texts: private addresses stay, public ones, MACs and device ids go', () => {
  assert.equal(redactText('gateway 192.168.1.1 via 203.0.113.7'), `gateway 192.168.1.1 via ${REDACTED}`);
  const kept = ['10.1.2.3', '127.0.0.1', '172.16.0.1', '172.31.255.1', '100.64.0.2', '100.127.1.1', '169.254.3.4'];
  for (const ip of kept) assert.equal(redactText(`at ${ip}`), `at ${ip}`, ip);
  for (const ip of ['172.32.0.1', '100.128.0.1', '8.8.8.8', '192.169.0.1']) assert.equal(redactText(`at ${ip}`), `at ${REDACTED}`, ip);
  assert.equal(redactText('client AA:bb:CC:dd:EE:ff left'), `client ${REDACTED} left`);
  assert.equal(redactText('dish ut01000000-00000000-00F1AC3E ok'), `dish ${REDACTED} ok`);
  assert.equal(redactText('Router-010000000000000000ABCDEF up'), `${REDACTED} up`);
  assert.equal(redactText('Router-0123 short'), 'Router-0123 short');
});

test('the snapshot table: addresses in text, MAC keys, secrets, ids, clients, position and series', () => {
  const out = snapshot({
    dish: {
      get_status: {
        dishGetStatus: {
          deviceInfo: { id: 'ut01000000-00000000-00f1ac3e', deviceId: 'abc', softwareVersion: '2026.10.01' },
          message: 'route 192.168.1.1 then 203.0.113.7',
          lan: '192.168.1.1',
          accessToken: 'tok-123',
          tokenCount: 5,
          userEmail: 'a@b.example',
          downlinkThroughputBps: [1, 2, 3],
          pop_ping_latency_ms: 31.5,
        },
      },
      pose: { lla: { alt: 300, heading: 7 }, other: { alt: 5 } },
      get_location: { lla: { lat: 1, lon: 2, alt: 300 } },
    },
    router: {
      wifi_get_status: {
        macs: { 'aa:bb:cc:dd:ee:01': 1, 'aa:bb:cc:dd:ee:02': 2, plain: 3 },
        clients: [
          {
            name: 'Alice phone',
            domain: 'lan',
            clientId: 7,
            uploadMb: 1.5,
            rxStats: { bytes: '5000', wmmBeBytesFailed: 3, throughputMbpsLast15sAvg: 2.5, packets: 9 },
            details: { name: 'nested', givenName: 'Bob' },
            radios: [{ name: 'radio0', txStats: { bytes: '1' } }],
          },
        ],
        config: { networks: [{ basicServiceSets: [{ ssid: 'Home', password: 'hunter2', authWpa2: { psk: 'secretpsk' } }] }] },
        leases: [{ name: 'printer', hostname: 'printer.lan' }],
        name: 'Starlink router',
      },
    },
  });
  const status = out.dish.get_status.dishGetStatus;
  assert.equal(status.deviceInfo.id, REDACTED);
  assert.equal(status.deviceInfo.deviceId, REDACTED, 'an identity key, though the sanitiser let it through');
  assert.equal(status.deviceInfo.softwareVersion, '2026.10.01');
  assert.equal(status.message, `route 192.168.1.1 then ${REDACTED}`);
  assert.equal(status.lan, REDACTED, 'a private address alone is taken by the sanitiser');
  assert.equal(status.accessToken, REDACTED);
  assert.equal(status.tokenCount, 5, 'a number under a token key stays');
  assert.equal(status.userEmail, REDACTED);
  assert.equal(status.downlinkThroughputBps, REDACTED);
  assert.equal(status.pop_ping_latency_ms, REDACTED);
  assert.deepEqual(out.dish.pose, { lla: { alt: REDACTED, heading: 7 }, other: { alt: 5 } });
  assert.equal(out.dish.get_location, REDACTED, 'a key containing _location goes whole');

  const wifi = out.router.wifi_get_status;
  assert.deepEqual(wifi.macs, { [`${REDACTED}-1`]: 1, [`${REDACTED}-2`]: 2, plain: 3 });
  const [client] = wifi.clients;
  assert.equal(client.name, REDACTED);
  assert.equal(client.domain, REDACTED);
  assert.equal(client.clientId, REDACTED);
  assert.equal(client.uploadMb, REDACTED);
  assert.deepEqual(client.rxStats, { bytes: REDACTED, wmmBeBytesFailed: REDACTED, throughputMbpsLast15sAvg: REDACTED, packets: 9 });
  assert.deepEqual(client.details, { name: REDACTED, givenName: REDACTED });
  assert.equal(client.radios[0].name, 'radio0', 'an array in between ends the client element');
  assert.deepEqual(client.radios[0].txStats, { bytes: REDACTED }, 'statistics anywhere below a client');
  const bss = wifi.config.networks[0].basicServiceSets[0];
  assert.deepEqual(bss, { ssid: REDACTED, password: REDACTED, authWpa2: { psk: REDACTED } });
  assert.deepEqual(wifi.leases, [{ name: REDACTED, hostname: REDACTED }]);
  assert.equal(wifi.name, 'Starlink router', 'a name outside client lists stays');
});

test('the diagnostics bundle keeps the series but not the identities', () => {
  const answer = {
    dishGetHistory: { downlinkThroughputBps: [1, 2], popPingLatencyMs: [30, 31] },
    wifiGetConfig: { wifiConfig: { networks: [{ basicServiceSets: [{ ssid: 'Home', passphrase: 'letmein', bssid: 'x' }] }] } },
    deviceInfo: { id: 'Router-010000000000000000ABCDEF', hardwareVersion: 'v3' },
    note: 'uplink via 203.0.113.9 from 10.0.0.2',
  };
  const out = anonymiseDiagnosticsAnswer(answer);
  assert.deepEqual(out.dishGetHistory, answer.dishGetHistory);
  assert.deepEqual(out.wifiGetConfig.wifiConfig.networks[0].basicServiceSets[0], { ssid: REDACTED, passphrase: REDACTED, bssid: REDACTED });
  assert.deepEqual(out.deviceInfo, { id: REDACTED, hardwareVersion: 'v3' });
  assert.equal(out.note, `uplink via ${REDACTED} from 10.0.0.2`);
  assert.equal(answer.deviceInfo.id, 'Router-010000000000000000ABCDEF', 'the input is left alone');
});
