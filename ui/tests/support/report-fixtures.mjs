// Recorded-session fixtures for the report sections, and a payload assembled from them the way
// the report builder does (without the assessment and the images, which the builder adds).
import { t } from '../../js/core/i18n.js';
import { formatElapsed } from '../../js/core/format.js';
import { reportLabels } from '../../js/features/reports/report-texts.js';
import { formatReportDateRange, formatReportDateTime, isPositioned, routeLength } from '../../js/features/reports/helpers.js';
import {
  buildSummary,
  buildObstructionSection,
  buildDiagnostics,
  buildMethodology,
  buildEquipment,
  buildRouteSummary,
  buildEvents,
  buildSpeedTestTable,
  buildRegionalLatency,
} from '../../js/features/reports/sections.js';

const START = new Date(2024, 4, 3, 9, 5, 0).getTime();

// One sample a second; `gps` and `weather` switch those parts on, `moveKm` spreads the route.
function makeSamples(count, { gps = true, weather = false, moveKm = 0 } = {}) {
  const stepDeg = count > 1 ? moveKm / 111.2 / (count - 1) : 0;
  return Array.from({ length: count }, (_, i) => ({
    timestamp: START + i * 1000,
    download: 150 + (i % 7) * 10,
    upload: 15 + (i % 3),
    latency: 28 + (i % 9),
    dropRate: i === 40 || i === 41 ? 0.03 : 0,
    power: 42 + (i % 4),
    satellites: i % 5 === 0 ? null : 13,
    gps: gps ? { lat: 48.85 + i * stepDeg, lon: 2.35, alt: i % 4 === 0 ? 0 : 35 + (i % 6) } : null,
    weather: weather && i % 60 === 0
      ? { temp: 12 + i / 120, humidity: 80, wind: { speed: 4.2, deg: 200 }, rain: 0.4, description: 'light rain' }
      : null,
  }));
}

const SUMMARY = { avgLatency: 32.4, bestLatency: 28, avgDropRate: 0.01, peakDropRate: 3, avgPower: 43.5, peakPower: 61 };

const SNAPSHOT = {
  capturedAt: START + 299_000,
  obstruction: {
    snrData: [0.95, 0.9, 0.4, -1, null, 0.1, 0.8, 0.75, 0.2],
    numRows: 3,
    numCols: 3,
    fractionObstructed: 1.4,
    minElevationDeg: 25,
    validS: 5400,
    timeObstructed: 75,
    patchesValid: 11842,
  },
  alignment: {
    boresightAzimuthDeg: 359.5,
    desiredBoresightAzimuthDeg: 0.5,
    boresightElevationDeg: 64.1,
    desiredBoresightElevationDeg: 65,
    tiltAngleDeg: 4.8,
    attitudeEstimationState: 'FILTER_CONVERGED',
  },
  gps: { valid: true, satellites: 14 },
  snrAboveNoiseFloor: true,
  device: {
    dish: {
      id: 'ut01000000-00000000-00abcdef', hardwareVersion: 'rev4_prod1', softwareVersion: '2024.04.1.mr1',
      uptime: '3d 4h', bootcount: 27, country: 'FR', classOfService: 'CONSUMER', mobilityClass: 'STATIONARY',
      ethSpeedMbps: 1000,
    },
    router: {
      id: 'Router-010000000000000000ABCDEF', hardwareVersion: 'v3', softwareVersion: '2024.04.1',
      networkName: 'Harbour <b>Wi-Fi</b>', wanIp: '2001:db8:1:2:3::9', uptime: '3d 4h', clients: 4,
    },
  },
  weather: null,
};

const DEVICE_INFO = {
  dish: { id: null, hardwareVersion: 'rev3_proto2', softwareVersion: 'UNKNOWN', uptime: '—', bootcount: 0, country: 'GB' },
  router: { id: 'Router-01', wanIp: '100.64.12.7', clients: 0 },
};

const PINGS = {
  'dish': { latencyMs: 11, service: 'Your Starlink', location: 'Local', address: '192.168.100.1' },
  'aws-fra': { latencyMs: 31, service: 'AWS', location: 'Frankfurt', address: 'dynamodb.eu-central-1.amazonaws.com' },
  'aws-oregon': { latencyMs: 160, service: 'AWS', location: 'Frankfurt', address: 'ec2.us-west-2.amazonaws.com' },
  'cloudflare': { latencyMs: 22, service: 'Cloudflare', location: 'London', address: '1.1.1.1' },
  'down': { latencyMs: null, service: 'Google', location: 'Tokyo', address: '8.8.8.8' },
};

const DIAGNOSTIC_ROWS = [
  {
    timestamp: START + 120_000, tool: 'ping', target: '1.1.1.1', paramsJson: '{"packets":20}',
    resultJson: JSON.stringify({
      target: '1.1.1.1', verdict: 'local-network',
      device: { avgMs: 41.26, minMs: 30.1, maxMs: 88.9, lossPct: 5, samples: 20 },
      router: { avgMs: 29.9, minMs: 27.2, maxMs: 35, lossPct: 0 },
    }),
  },
  {
    timestamp: START + 130_000, tool: 'ping', target: '8.8.8.8', paramsJson: 'not json',
    resultJson: JSON.stringify({ verdict: 'router-unavailable', device: { avgMs: 25, minMs: 20, maxMs: 30, lossPct: 0, samples: 1 } }),
  },
  {
    timestamp: START + 140_000, tool: 'dns', target: 'example.com', paramsJson: '{"recordType":"AAAA","server":"9.9.9.9"}',
    resultJson: JSON.stringify({ hostname: 'example.com', records: ['2606:2800::1'], queryTimeMs: 18.6 }),
  },
  {
    timestamp: START + 150_000, tool: 'trace', target: '1.1.1.1', paramsJson: '{}',
    resultJson: JSON.stringify({ rawOutput: 'traceroute to 1.1.1.1 (1.1.1.1), 30 hops max\n 1  192.168.1.1  1.0 ms\n 9  10.0.0.1  20 ms\n11  1.1.1.1  25 ms\n' }),
  },
  { timestamp: START + 160_000, tool: 'trace', target: 'x', resultJson: '{broken' },
  { timestamp: START + 170_000, tool: 'iperf', target: 'x', resultJson: '{}' },
];

function markers(samples) {
  const at = (i) => samples[Math.min(i, samples.length - 1)].timestamp;
  return [
    { type: 'session-start', timestamp: at(0), label: 'Session Start', gps: { lat: 48.85, lon: 2.35 } },
    { type: 'speed-test', timestamp: at(60), label: '↓180 ↑16 Mbps 30ms' },
    { type: 'outage', timestamp: at(90), label: 'Outage' },
    { type: 'tunnel-in', timestamp: at(100), label: 'Tunnel <i>in</i>' },
    { timestamp: at(110), label: 'untyped' },
  ];
}

const SPEED_TESTS = [
  { timestamp: START + 60_000, download: 180.4, upload: 16.2, latency: 30 },
  { timestamp: START + 200_000, download: null, upload: 14.8, latency: null },
];

function session(name, overrides = {}) {
  const samples = overrides.samples ?? makeSamples(300);
  return {
    name,
    sessionName: `Harbour Office (${name})`,
    reportType: 'installation',
    samples,
    markers: markers(samples),
    summary: SUMMARY,
    snapshot: SNAPSHOT,
    speedTests: SPEED_TESTS,
    pingData: PINGS,
    diagnosticRows: [],
    deviceInfo: DEVICE_INFO,
    preparedBy: null,
    preparedFor: null,
    ...overrides,
  };
}

// The fixture sessions, by name: each one lacks (or adds) one part of a report.
export const FIXTURE_SESSIONS = Object.freeze([
  session('no-gps', { samples: makeSamples(300, { gps: false }) }),
  session('no-snapshot', { snapshot: null }),
  session('no-speed-tests', { speedTests: [] }),
  session('no-pings', { pingData: null }),
  session('survey', { reportType: 'survey', samples: makeSamples(600, { weather: true, moveKm: 2.5 }) }),
  session('diagnostic', {
    reportType: 'diagnostic',
    diagnosticRows: DIAGNOSTIC_ROWS,
    preparedBy: { primary: 'A. Tech', secondary: 'Harbour Networks' },
    preparedFor: { primary: 'Marina office', secondary: null },
  }),
  session('one-null-sample', {
    samples: [{ timestamp: START, download: null, upload: null, latency: null, dropRate: null, power: null, satellites: null, gps: null, weather: null }],
    markers: [],
    summary: null,
    snapshot: { obstruction: { snrData: [] }, gps: null },
    speedTests: [],
    pingData: {},
    deviceInfo: null,
  }),
]);

function durationCompact(ms) {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const parts = [];
  if (h) parts.push(`${h}h`);
  if (h || m) parts.push(`${m}m`);
  parts.push(`${total % 60}s`);
  return parts.join(' ');
}

// A whole payload for one fixture: the sections from the section builders, the rest filled in
// as the report builder fills it.
export function assemblePayload(fixture) {
  const { samples } = fixture;
  const start = samples[0].timestamp;
  const end = samples[samples.length - 1].timestamp;
  const positioned = samples.filter(isPositioned);
  const hasGps = positioned.length > 0;
  const mobile = hasGps && routeLength(positioned) > 0.5;
  const offline = samples.filter((s) => s.download === null).length;
  const outages = fixture.markers.filter((m) => m.type === 'outage').length;
  const uptimeText = (((samples.length - offline) / samples.length) * 100).toFixed(1);
  const reportRef = `QTP-20240503-090500`;
  const pingResults = fixture.pingData && Object.keys(fixture.pingData).length ? fixture.pingData : null;
  return {
    labels: reportLabels(),
    sessionName: fixture.sessionName,
    dateRange: formatReportDateRange(start, end),
    duration: formatElapsed(end - start),
    location: hasGps ? t('reports.gpsDataAvailable') : null,
    generatedDate: formatReportDateTime(START + 3_600_000),
    reportTypeLabel: t(`reports.pdf.reportType.${fixture.reportType}`),
    durationCompact: durationCompact(end - start),
    preparedBy: fixture.preparedBy,
    preparedFor: fixture.preparedFor,
    reportRef,
    equipment: buildEquipment({ snapshot: fixture.snapshot, deviceInfo: fixture.deviceInfo, samples, summary: fixture.summary }),
    summary: buildSummary({
      samples, summary: fixture.summary, snapshot: fixture.snapshot, speedTests: fixture.speedTests,
      outages, uptimeText, durationMs: end - start,
    }),
    obstruction: buildObstructionSection(fixture.snapshot),
    diagnostics: buildDiagnostics(fixture.diagnosticRows),
    methodology: buildMethodology(reportRef),
    gpsSummary: buildRouteSummary({ samples, hasGps, mobile }),
    events: buildEvents({ markers: fixture.markers, samples, speedTests: fixture.speedTests }),
    ...buildSpeedTestTable(fixture.speedTests),
    ...buildRegionalLatency(pingResults),
    hasGps,
    hasSpeedTests: fixture.speedTests.length > 0,
    hasPing: pingResults !== null,
    hasChartLatency: false,
    hasChartDropRate: false,
    hasChartPower: false,
    hasRouteMap: false,
    hasObstructionFov: false,
  };
}
