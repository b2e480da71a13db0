import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as i18n from '../js/core/i18n.js';
import { RESOURCES } from '../js/i18n/resources.js';
import { REPORT_LABEL_KEYS, reportLabels } from '../js/features/reports/report-texts.js';
import * as h from '../js/features/reports/helpers.js';
import * as s from '../js/features/reports/sections.js';
import { FIXTURE_SESSIONS, assemblePayload } from './support/report-fixtures.mjs';

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

before(async () => {
  await i18n.initI18n('en');
});

function table(fn, cases) {
  for (const [args, expected] of cases) {
    assert.deepEqual(fn(...args), expected, `${fn.name}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
  }
}

// The label names the backend's payload reader declares, in its order.
function backendLabelNames() {
  const files = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (name.endsWith('.hpp')) files.push(path);
    }
  };
  walk(join(repoRoot, 'src'));
  for (const file of files) {
    const text = readFileSync(file, 'utf8');
    const start = text.indexOf('#define QUILM_REPORT_LABELS(F)');
    if (start < 0) continue;
    const body = text.slice(start, text.indexOf('QUILM_REPORT_RECORD(ReportLabels', start));
    return [...body.matchAll(/F\(Text, (\w+)\)/g)].map((m) => m[1]);
  }
  throw new Error('no report label declaration found under src/');
}

function englishText(key) {
  let node = RESOURCES.en;
  for (const part of key.split('.')) node = node?.[part];
  return node;
}

// Every leaf inside a value, with its path.
function* leaves(value, path = '') {
  if (Array.isArray(value)) for (const [i, v] of value.entries()) yield* leaves(v, `${path}[${i}]`);
  else if (value && typeof value === 'object') for (const [k, v] of Object.entries(value)) yield* leaves(v, `${path}.${k}`);
  else yield [path, value];
}

test('the labels are exactly the payload reader\'s 76, each an English text', () => {
  const names = backendLabelNames();
  assert.equal(names.length, 76);
  assert.deepEqual(Object.keys(REPORT_LABEL_KEYS), names);
  const labels = reportLabels();
  assert.deepEqual(Object.keys(labels), names);
  for (const [label, key] of Object.entries(REPORT_LABEL_KEYS)) {
    assert.equal(typeof englishText(key), 'string', `${label} -> ${key} has no English text`);
    assert.equal(labels[label], englishText(key), label);
  }
  assert.equal(labels.obsFovCaption, 'Field of view · cyan = clear sky as measured by the dish');
  assert.equal(labels.diagColDelta, 'Δ device − router');
  assert.equal(labels.assessment, 'Assessment');
  assert.equal(labels.pageWord, 'Page');
});

test('a language lacking a key shows the English text for it', async () => {
  RESOURCES.de = { reports: { pdf: { page: 'Seite', of: 'von' } } };
  try {
    await i18n.initI18n('de');
    const labels = reportLabels();
    assert.equal(labels.pageWord, 'Seite');
    assert.equal(labels.ofWord, 'von');
    assert.equal(labels.headerReachable, 'REACHABLE');
    assert.equal(s.buildMethodology('R-1').referenceLine, 'Report reference R-1');
  } finally {
    delete RESOURCES.de;
    await i18n.initI18n('en');
  }
});

test('plural forms follow the count', () => {
  const meta = (outages) => s.buildSummary({ outages }).experience[2].meta;
  assert.equal(meta(1), '1 outage recorded');
  assert.equal(meta(2), '2 outages recorded');
  assert.equal(meta(0), '0 outages recorded');
  const cases = [
    ['reports.targetsReachable', 1, '1 target reachable'], ['reports.targetsReachable', 3, '3 targets reachable'],
    ['reports.pdf.diagnostics.hops', 1, '1 hop'], ['reports.pdf.diagnostics.hops', 14, '14 hops'],
    ['reports.pdf.diagnostics.packets', 1, '1 packet'], ['reports.pdf.diagnostics.records', 0, '0 records'],
    ['reports.pdf.obstruction.gpsSats', 1, 'GPS valid, 1 satellite'],
    ['reports.pdf.assess.throughputNote', 2, '2 speed tests during the session'],
  ];
  for (const [key, count, expected] of cases) assert.equal(i18n.t(key, { count }), expected, `${key} ${count}`);
  const capability = s.buildSummary({ speedTests: [{ download: 100.4, upload: 10, latency: 30 }] }).capability;
  assert.equal(capability[0].meta, 'from 1 test: 100');
  const two = s.buildSummary({ speedTests: [{ download: 100.4, upload: 10 }, { download: 120.6, upload: 0 }] }).capability;
  assert.deepEqual(two.map((tile) => [tile.value, tile.meta]), [
    ['111', 'from 2 tests: 100, 121'], ['10', 'from 1 test: 10'], ['0', 'during speed tests'],
  ]);
});

test('down-sampling keeps the first and the last sample', () => {
  const samples = Array.from({ length: 5000 }, (_, i) => ({ timestamp: i }));
  const reduced = h.downsampleSamples(samples);
  assert.equal(reduced.length, 2500);
  assert.equal(reduced[0], samples[0]);
  assert.equal(reduced.at(-1), samples[4999]);
  assert.equal(reduced[1].timestamp, 2);
  assert.ok(reduced.every((x, i) => i === 0 || x.timestamp > reduced[i - 1].timestamp), 'in order, no repeats');
  const small = samples.slice(0, 2500);
  assert.equal(h.downsampleSamples(small), small);
});

test('latency bands', () => {
  const same = [{ timestamp: 5, latency: 30 }, { timestamp: 5, latency: 50 }, { timestamp: 5, latency: null }];
  assert.deepEqual(h.latencyBands(same), { avg: [{ x: 5, y: 50 }], min: [], max: [] });
  assert.deepEqual(h.latencyBands([{ latency: 3 }]), { avg: [], min: [], max: [] });
  const samples = [0, 1, 2, 9, 10].map((x) => ({ timestamp: 1000 + x * 100, latency: 10 + x }));
  assert.deepEqual(h.latencyBands(samples, 2), {
    avg: [{ x: 1000, y: 11 }, { x: 1500, y: 19.5 }],
    min: [{ x: 1000, y: 10 }, { x: 1500, y: 19 }],
    max: [{ x: 1000, y: 12 }, { x: 1500, y: 20 }],
  });
});

test('report dates and times', () => {
  const evening = new Date(2024, 2, 9, 23, 30).getTime();
  const morning = new Date(2024, 2, 10, 0, 45).getTime();
  const across = h.formatReportDateRange(evening, morning);
  assert.match(across, /^9 Mar 2024 – 10 Mar 2024$/);
  const sameDay = h.formatReportDateRange(new Date(2024, 2, 9, 9, 5).getTime(), evening);
  assert.match(sameDay, /^9 Mar 2024, 09:05 – 23:30( \S+)?$/);
  assert.match(h.formatReportDateTime(new Date(2024, 0, 2, 7, 8).getTime()), /^2 Jan 2024, 07:08( \S+)?$/);
  assert.equal(h.formatReportTime(new Date(2024, 0, 2, 7, 8, 9).getTime()), '07:08:09');
  assert.equal(h.formatReportTime(null), '—');
});

test('markers, windows and peaks', () => {
  table(h.markerTypeLabel, [
    [['weather'], 'Weather Event'], [['speed-test'], 'Speed Test'], [['tunnel-in'], 'Tunnel in'],
    [['hardware-fault'], 'Hardware fault'], [['other'], 'Other'],
  ]);
  const samples = [
    { timestamp: 1000, download: 50.4, latency: 31.6 },
    { timestamp: 3000, download: null, latency: 40 },
  ];
  table(h.markerDetails, [
    [[{ type: 'note', timestamp: 2000 }, samples], '50 Mbps, 32ms'],
    [[{ type: 'note', timestamp: 2600 }, samples], '0 Mbps, 40ms'],
    [[{ type: 'outage', timestamp: 0 }, samples], 'Connection lost'],
    [[{ type: 'speed-test', timestamp: 0, label: '' }, samples], '—'],
    [[{ type: 'outage', timestamp: 0 }, []], '—'],
  ]);
  table(h.speedTestWindow, [[[100_000], { from: 50_000, to: 100_000 }], [[100_000, 70_000], { from: 70_001, to: 100_000 }]]);
  const run = [
    { timestamp: 1, download: 2, upload: 0.1, latency: 0 },
    { timestamp: 2, download: 30, upload: 1, latency: 25 },
    { timestamp: 3, download: 100, upload: 20, latency: 22 },
  ];
  const peaks = h.peakValues(run);
  assert.deepEqual(peaks, { download: 100, upload: 20, latency: 22 });
  assert.equal(h.rampUpStart(run, peaks), 2);
  assert.equal(h.rampUpStart(run, { download: 1000, upload: 1000 }), null);
  assert.equal(h.rampUpStart(run, null), null);
  assert.equal(h.peakValues([{ latency: 20 }]), null);
  assert.deepEqual(h.peakValues([{ download: -3, upload: null }]), { download: 0, upload: 0, latency: null });
});

test('drop runs, metric and weather summaries, satellites, route length', () => {
  const drops = [0.02, 0.02, 0.01, 0.02].map((dropRate) => ({ dropRate }));
  assert.equal(h.peakDropDuration(drops, 2), 2);
  assert.equal(h.peakDropDuration(drops, 0), 0);
  assert.equal(h.peakDropDuration([{ dropRate: 2.04 }, { dropRate: 1.96 }, { dropRate: 1.9 }], 2), 2);

  const sats = [{ satellites: 12 }, { satellites: null }, { satellites: 14 }, {}];
  assert.deepEqual(h.metricStats(sats, 'satellites'), { min: 0, max: 14, avg: 6.5 });
  assert.deepEqual(h.metricStats([], 'satellites'), { min: null, max: null, avg: null });
  assert.equal(h.averageSatellites(sats), '13');
  assert.equal(h.averageSatellites([{ satellites: 0 }]), '—');
  const power = s.buildEquipment({ samples: sats }).power.rows;
  assert.deepEqual(power.map((r) => [r.label, r.value]), [['Satellites in view', '7'], ['Satellite range', '0 – 14']]);
  assert.equal(s.buildSummary({ samples: sats }).equipment[1].value, '13');

  const hour = 3_600_000;
  const weather = h.weatherSummary([
    { timestamp: 0, weather: { temp: 10, humidity: 80, rain: 2, description: 'light rain' } },
    { timestamp: hour / 2, weather: null },
    { timestamp: hour, weather: { temp: 14, wind: { speed: 5 }, rain: null, description: 'overcast clouds' } },
    { timestamp: 2 * hour, weather: { description: 'light rain' } },
  ]);
  assert.deepEqual(weather, {
    tempMin: 10, tempMax: 14, humidityAvg: 80, windAvg: 5, rainTotal: 2, conditions: ['light rain', 'overcast clouds'],
  });
  assert.equal(h.weatherSummary([{ timestamp: 0 }]), null);

  const km = h.routeLength([{ gps: { lat: 0, lon: 0 } }, { gps: { lat: 0, lon: 1 } }]);
  assert.ok(Math.abs(km - 111.195) < 0.01, String(km));
});

test('obstruction classes at their edges', () => {
  // Good ends where the assessment's limit ends, so a card never praises what a row flags.
  const cases = [[0.49, 'Excellent'], [0.5, 'Good'], [1, 'Good'], [1.01, 'Fair'], [4.99, 'Fair'], [5, 'Poor'], [null, 'Unknown']];
  for (const [fraction, cls] of cases) {
    const snapshot = { obstruction: { snrData: [0.9], fractionObstructed: fraction } };
    const tile = s.buildSummary({ snapshot }).equipment[2];
    assert.equal(tile.meta, i18n.t(`reports.pdf.summary.obs${cls}`), String(fraction));
    const section = s.buildObstructionSection(snapshot);
    assert.equal(section.verdictWord, i18n.t(`reports.pdf.obstruction.obs${cls}Word`), String(fraction));
  }
  assert.equal(s.buildSummary({}).equipment[2].meta, 'not recorded this session');
  assert.equal(s.buildSummary({}).equipment[2].value, '—');
  const sampled = s.buildSummary({ summary: { avgObstruction: 25 } }).equipment[2];
  assert.deepEqual([sampled.value, sampled.unit, sampled.meta, sampled.color], ['25.0', '%', 'Poor · frequent drops', 'red']);
});

test('obstruction section figures and alignment', () => {
  assert.equal(s.buildObstructionSection(null), null);
  assert.equal(s.buildObstructionSection({ obstruction: { snrData: [] } }), null);
  const section = s.buildObstructionSection({
    obstruction: { snrData: [0.7, 0.69, 0.3, 0.29, -1, null], fractionObstructed: 0.04, validS: 3 * 3600 + 29, timeObstructed: 0.6, patchesValid: 2500 },
    alignment: { boresightAzimuthDeg: 359.5, desiredBoresightAzimuthDeg: 0.5, boresightElevationDeg: 60, tiltAngleDeg: 3.14, attitudeEstimationState: 'ATTITUDE_ESTIMATION_STATE_FILTER_CONVERGED' },
    gps: { valid: false, satellites: 9 },
    snrAboveNoiseFloor: false,
  });
  assert.equal(section.headlinePct, '0.0%');
  assert.equal(section.observationTime, '3 h 0 m');
  assert.equal(section.timeObstructed, '< 1 s');
  assert.equal(section.patchesValid, `${(2500).toLocaleString()} valid`);
  assert.deepEqual(section.coverage, ['1 clear', '2 partial', '1 obstructed']);
  assert.equal(section.snr, 'mean 0.495 · min 0.290');
  assert.equal(section.snrState, 'At or below noise floor in places');
  assert.deepEqual(section.alignment, {
    azActual: '359.5°', azIntended: '0.5°', azDeltaText: '1.0°', azDeltaClass: 'pass',
    elActual: '60.0°', elIntended: '—', elDeltaText: '—', elDeltaClass: 'info',
    tilt: '3.1°', state: 'Converged · GPS unavailable',
  });
  assert.match(section.gpsNote, /^A lost GPS fix/);
  const unknown = s.buildObstructionSection({ obstruction: { snrData: [-1], timeObstructed: 75 } });
  assert.equal(unknown.snr, 'mean — · min —');
  assert.equal(unknown.snrState, '');
  assert.equal(unknown.timeObstructed, '1 m');
  assert.equal(unknown.alignment.state, 'N/A · GPS unavailable');
  assert.equal(unknown.headlinePct, '—');
  assert.equal(s.buildObstructionSection({ obstruction: { snrData: [1], timeObstructed: 59.6 } }).timeObstructed, '60 s');
});

test('equipment cards: WAN masking, absent details, weather', () => {
  table(h.maskWanIp, [
    [['100.64.12.7'], '100.64.12.•••'],
    [['2001:db8:1:2:3::9'], '2001:db8:1:2:••••'],
    [['fe80::1'], 'fe80:1:••••'],
    [['cgnat'], 'cgnat'],
    [['10.0.0'], '10.0.0'],
  ]);
  const empty = s.buildEquipment({
    deviceInfo: {
      dish: { id: '', hardwareVersion: 'UNKNOWN', softwareVersion: '—', uptime: null, bootcount: 0, classOfService: 'UNKNOWN', ethSpeedMbps: 0 },
      router: { id: 'R-1', clients: 0, wanIp: '—' },
    },
  });
  assert.equal(empty.dish, null);
  assert.deepEqual(empty.router, { title: 'Router', serial: { label: 'Serial', value: 'R-1', muted: false }, rows: [] });
  assert.equal(empty.weather, null);
  assert.deepEqual(empty.power.rows.map((r) => r.muted), [true, true]);

  const snapshotFirst = s.buildEquipment({
    snapshot: { device: { dish: { id: 'UT-9', classOfService: 'BUSINESS', mobilityClass: 'MOBILE', ethSpeedMbps: 100 } }, weather: { tempMin: 8, tempMax: 8, conditions: ['clear sky'] } },
    deviceInfo: { dish: { id: 'ignored' } },
    summary: { avgPower: 40.6, peakPower: null },
  });
  assert.equal(snapshotFirst.dish.serial.value, 'UT-9');
  assert.deepEqual(snapshotFirst.dish.rows.map((r) => r.value), ['Business', 'Mobile', '100 Mbps']);
  assert.deepEqual(snapshotFirst.weather.rows.map((r) => r.value), ['8.0 °C', 'Clear Sky']);
  assert.deepEqual(snapshotFirst.power.rows[0], { label: 'Average draw', value: '41 W', muted: false });
  assert.equal(snapshotFirst.power.rows[1].label, 'Satellites in view');

  // Temperature and wind in the units the settings chose; metric when none.
  const weather = { tempMin: 10, tempMax: 20, windAvg: 10 };
  const card = (units) => s.buildEquipment({ snapshot: { weather }, units }).weather.rows.map((r) => r.value);
  assert.deepEqual(card({}), ['10.0 – 20.0 °C', '10.0 m/s']);
  assert.deepEqual(card({ temp: 'F', wind: 'mph' }), ['50.0 – 68.0 °F', '22.4 mph']);
  assert.deepEqual(card({ temp: 'C', wind: 'kmh' }), ['10.0 – 20.0 °C', '36.0 km/h']);
});

test('diagnostics: ping cards, DNS and traceroute lines', () => {
  table(h.tracerouteHopCount, [
    [['traceroute to x (1.2.3.4), 30 hops max\n 1  10.0.0.1\n 9  * * *\n 14  1.2.3.4  20 ms\n'], 14],
    [['hop 12 x\n3 x\n\t7 y'], 3],
    [[''], 0],
    [[null], 0],
  ]);
  table(s.signedDifference, [[[1.25], '+1.3'], [[-0.44], '−0.4'], [[0.04], '0.0'], [[null], '—']]);
  assert.equal(s.buildDiagnostics([]), null);
  assert.equal(s.buildDiagnostics([{ tool: 'ping', resultJson: 'oops' }, { tool: 'iperf', resultJson: '{}' }]), null);
  const d = s.buildDiagnostics([
    { timestamp: null, tool: 'ping', target: 'row-target', paramsJson: '{bad', resultJson: JSON.stringify({ verdict: 'upstream', device: { avgMs: 20, lossPct: 0.04, samples: 1 }, router: { avgMs: 20.44, minMs: 1, maxMs: 2, lossPct: 1.5 } }) },
    { timestamp: null, tool: 'ping', resultJson: JSON.stringify({ verdict: 'weird' }) },
    { timestamp: null, tool: 'dns', target: 'row.example', paramsJson: '{}', resultJson: JSON.stringify({ records: 'x', duration: 7.6, recordType: 'MX', server: '1.1.1.1' }) },
  ]);
  const [upstream, weird] = d.pings;
  assert.equal(upstream.title, 'Ping · row-target');
  assert.equal(upstream.meta, '— · 1 packet');
  assert.equal(upstream.verdictClass, 'flag');
  assert.match(upstream.verdictText, /^▲ Upstream loss\./);
  assert.deepEqual(upstream.rows.map((r) => [r.device, r.router, r.delta]), [
    ['20.0 ms', '20.4 ms', '−0.4 ms'], ['— / — ms', '1.0 / 2.0 ms', '—'], ['0.0%', '1.5%', '−1.5 pp'],
  ]);
  assert.equal(weird.title, 'Ping · ');
  assert.equal(weird.meta, '— · 0 packets');
  assert.deepEqual([weird.verdictClass, weird.verdictText.slice(0, 14)], ['info', '○ Inconclusive']);
  assert.deepEqual(weird.rows.map((r) => r.router), ['—', '—', '—']);
  assert.deepEqual(d.lines, [{ label: 'DNS · row.example · MX via 1.1.1.1', value: '0 records · 8 ms · —' }]);
});

test('route summary, events and speed-test table', () => {
  assert.equal(s.buildRouteSummary({ samples: [{ gps: { lat: 0, lon: 5 } }] }), null);
  const positioned = [
    { gps: { lat: 51.5, lon: -0.1, alt: 0 } },
    { gps: null },
    { gps: { lat: 51.5, lon: -0.09, alt: 12.4 } },
    { gps: { lat: 51.5, lon: -0.08, alt: 40.6 } },
  ];
  assert.deepEqual(s.buildRouteSummary({ samples: positioned, hasGps: true, mobile: false }), {
    startPosition: '51.500000, -0.100000', endPosition: null, distance: null, gpsPoints: '3', altitudeRange: '12 m – 41 m',
  });
  const moving = s.buildRouteSummary({ samples: positioned, hasGps: true, mobile: true });
  assert.equal(moving.endPosition, '51.500000, -0.080000');
  assert.equal(moving.distance, '1.38 km');

  const tests = [
    { timestamp: 100_000, download: 200.4, upload: 20.5, latency: 30.2 },
    { timestamp: 120_000, download: null, upload: 0, latency: null },
  ];
  const events = s.buildEvents({
    markers: [
      { type: 'speed-test', timestamp: 110_000, label: 'raw label' },
      { type: 'speed-test', timestamp: 500_000, label: 'far away' },
      { timestamp: 100_000, gps: { lat: 1.234567, lon: -2 } },
      // As the store gives a saved session's markers back.
      { type: 'note', timestamp: 100_000, gpsLat: 54.321, gpsLon: 10.123 },
    ],
    samples: [{ timestamp: 100_000, download: 5, latency: 6 }],
    speedTests: tests,
  });
  assert.deepEqual(events.map((e) => [e.eventType, e.label, e.details, e.location]), [
    ['speed-test', 'Speed Test', '↓— ↑0 Mbps —ms', '—'],
    ['speed-test', 'Speed Test', 'far away', '—'],
    ['other', 'Other', '5 Mbps, 6ms', '1.2346, -2.0000'],
    ['note', 'Note', '5 Mbps, 6ms', '54.3210, 10.1230'],
  ]);

  const table = s.buildSpeedTestTable(tests);
  assert.deepEqual(table.speedTests.map((r) => [r.number, r.download, r.upload, r.latency]), [
    [1, '200.4 Mbps', '20.5 Mbps', '30 ms'], [2, '—', '0.0 Mbps', '—'],
  ]);
  assert.deepEqual([table.speedAvgDownload, table.speedAvgUpload, table.speedAvgLatency], ['200', '21', '30']);
  assert.deepEqual(s.buildSpeedTestTable([]), { speedTests: [], speedAvgDownload: null, speedAvgUpload: null, speedAvgLatency: null });
  assert.equal(s.buildSpeedTestTable([{ upload: 0 }]).speedAvgUpload, '0');
});

test('regional latency: region codes before keywords, local targets apart', () => {
  table(h.pingRegion, [
    [[{ address: 'ec2.us-west-2.amazonaws.com', location: 'Frankfurt', service: 'AWS' }], 'US West'],
    [[{ address: 'a.us-east-1.example', location: 'Tokyo' }], 'US East'],
    [[{ address: 'x.eu-north-1.example' }], 'Europe'],
    [[{ address: 'x.cn-northwest-1.example' }], 'Asia-Pacific'],
    [[{ address: 'x.me-south-1.example', location: 'London' }], 'Other'],
    [[{ address: 'us-west-2.example', location: 'London' }], 'Europe'],
    [[{ address: '8.8.8.8', location: 'Mountain View', service: 'Google Seattle' }], 'US West'],
    [[{ location: 'Washington' }], 'US East'],
    [[{ location: 'Sydney' }], 'Asia-Pacific'],
    [[{ location: 'Lagos' }], 'Other'],
  ]);
  const regional = s.buildRegionalLatency(new Map([
    ['dish', { latencyMs: 9.6, service: 'Your Starlink', location: 'Frankfurt' }],
    ['router', { latencyMs: 4.2, service: 'Starlink Router' }],
    ['a', { latencyMs: 151, service: 'AWS', location: 'Frankfurt', address: 'ec2.us-west-2.amazonaws.com' }],
    ['b', { latencyMs: 30.4, service: 'Hetzner', location: 'Helsinki' }],
    ['c', { latencyMs: 41.6, service: 'OVH', location: 'Paris' }],
    ['d', { latencyMs: null, service: 'Down', location: 'Tokyo' }],
  ]));
  assert.deepEqual(regional.pingRegions, [
    { region: 'Europe', avg: '36 ms', best: '30 ms', reachable: '2' },
    { region: 'US West', avg: '151 ms', best: '151 ms', reachable: '1' },
  ]);
  assert.equal(regional.pingSummary, '3 targets reachable · Best: 30ms (Hetzner) · Starlink: 4ms');
  assert.deepEqual(s.buildRegionalLatency(null), { pingRegions: [], pingSummary: null });
  assert.deepEqual(s.buildRegionalLatency({ x: { latencyMs: null } }), { pingRegions: [], pingSummary: '0 targets reachable' });
});

test('fixture payloads: texts everywhere but flags and running numbers, no raw key, nothing undefined', () => {
  for (const fixture of FIXTURE_SESSIONS) {
    for (const [path, value] of leaves(assemblePayload(fixture))) {
      const where = `${fixture.name}${path}`;
      assert.ok(['string', 'boolean', 'number'].includes(typeof value) || value === null, `${where}: ${value}`);
      if (typeof value === 'number') assert.match(path, /\.speedTests\[\d+\]\.number$/, where);
      if (typeof value !== 'string') continue;
      assert.doesNotMatch(value, /(^|\s)(reports|ping|chart)\.\w/, where);
      assert.doesNotMatch(value, /undefined|NaN|\{\{/, where);
    }
  }
});
