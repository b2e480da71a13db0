import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import * as i18n from '../js/core/i18n.js';
import {
  REPORT_LIMITS,
  assessCriteria,
  buildAssessment,
  buildReportPayload,
  durationCompact,
  niceScale,
  niceTicks,
  parseFullSpeedLabel,
  parseLooseSpeedLabel,
  preparedField,
  reportRef,
  resolveSpeedTests,
  xTickLabels,
  xTickValues,
  yTickLabel,
} from '../js/features/reports/payload.js';
import { deviceInfoFrom, reportDefaults, reportOptionsFrom, sessionReportMeta } from '../js/features/reports/report-options.js';

before(async () => {
  await i18n.initI18n('en');
});

const statusOf = (rows, key) => rows.find((r) => r.key === key)?.status;

test('criteria sit exactly on their fixed limits', () => {
  const alignment = (az, desiredAz, el = 60, desiredEl = 60) => ({
    alignment: { boresightAzimuthDeg: az, desiredBoresightAzimuthDeg: desiredAz, boresightElevationDeg: el, desiredBoresightElevationDeg: desiredEl },
  });
  const cases = [
    [{ summary: { avgLatency: 40, bestLatency: 30 } }, 'latency', 'pass'],
    [{ summary: { avgLatency: 40.5, bestLatency: 30 } }, 'latency', 'flag'],
    [{ summary: { avgLatency: 80, bestLatency: 30 }, mobile: true }, 'latency', 'info'],
    [{ summary: { avgDropRate: 1.0, peakDropRate: 0 } }, 'dropRate', 'pass'],
    [{ summary: { avgDropRate: 1.01, peakDropRate: 0 } }, 'dropRate', 'flag'],
    [{ snapshot: { obstruction: { fractionObstructed: 1.0 } } }, 'obstruction', 'pass'],
    [{ snapshot: { obstruction: { fractionObstructed: 1.05 } } }, 'obstruction', 'flag'],
    // Without the sky map the figure comes from the samples; measured by nothing, no row.
    [{ snapshot: { obstruction: {} } }, 'obstruction', undefined],
    [{ snapshot: null, summary: { avgObstruction: 25, peakObstruction: 25 } }, 'obstruction', 'flag'],
    [{ snapshot: null, summary: { avgObstruction: 0, peakObstruction: 0 } }, 'obstruction', 'pass'],
    [{ snapshot: null, summary: { avgObstruction: null } }, 'obstruction', undefined],
    [{ snapshot: alignment(10, 10, 60, null) }, 'alignment', 'pass'],
    [{ snapshot: alignment(null, null, null, null) }, 'alignment', undefined],
    [{ snapshot: alignment(359.5, 0.5) }, 'alignment', 'pass'],
    [{ snapshot: alignment(10, 12) }, 'alignment', 'pass'],
    [{ snapshot: alignment(10, 12.5) }, 'alignment', 'flag'],
    [{ snapshot: alignment(10, 10, 62.5, 60) }, 'alignment', 'flag'],
    [{ outages: 0 }, 'eventLog', 'pass'],
    [{ outages: 1 }, 'eventLog', 'flag'],
    [{ speedTests: [{ download: 200, upload: 20 }] }, 'throughput', 'info'],
    [{ speedTests: [{ download: 200, upload: 20 }], reportType: 'survey' }, 'throughput', undefined],
  ];
  for (const [input, key, expected] of cases) {
    assert.equal(statusOf(assessCriteria(input), key), expected, `${key} of ${JSON.stringify(input)}`);
  }
  const wrap = assessCriteria({ snapshot: alignment(359.5, 0.5) }).find((r) => r.key === 'alignment');
  assert.equal(wrap.measured, 'Δ 1.0° az · Δ 0.0° el');
  const sampled = assessCriteria({ summary: { avgObstruction: 25, peakObstruction: 37.5 } }).find((r) => r.key === 'obstruction');
  assert.equal(sampled.measured, '25.0% avg · 37.5% peak');
  assert.match(sampled.note, /no sky map was captured/);
  assert.equal(REPORT_LIMITS.latencyMaxMs, 40);
});

test('one flagged criterion turns the verdict and the cover to observations', () => {
  const clean = buildAssessment(assessCriteria({ summary: { avgLatency: 30, bestLatency: 20, avgDropRate: 0.1, peakDropRate: 0 } }));
  assert.equal(clean.assessment.verdict, 'pass');
  assert.deepEqual(clean.coverVerdict, { label: 'All verification criteria met', pass: true });
  const outage = buildAssessment(assessCriteria({ outages: 1 }), { reportType: 'diagnostic', reportedIssue: '  drops  ', findings: '' });
  assert.equal(outage.assessment.verdict, 'observations');
  assert.equal(outage.coverVerdict.pass, false);
  assert.equal(outage.assessment.reportedIssue, 'drops');
  assert.equal(outage.assessment.findings, null);
  assert.equal(outage.assessment.rows[0].result, 'Needs attention');
  // Issue and findings belong to a diagnostic visit only.
  assert.equal(buildAssessment([], { reportType: 'survey', reportedIssue: 'x' }).assessment.reportedIssue, null);
});

test('nice scale steps, ticks and labels', () => {
  const cases = [
    [0, { max: 1, step: 0.2 }],
    [-3, { max: 1, step: 0.2 }],
    [NaN, { max: 1, step: 0.2 }],
    [38, { max: 40, step: 10 }],
    [40, { max: 50, step: 10 }],
    [7.3, { max: 8, step: 2 }],
    [11, { max: 12.5, step: 2.5 }],
    [0.42, { max: 0.5, step: 0.1 }],
    [230, { max: 250, step: 50 }],
  ];
  for (const [v, expected] of cases) {
    const got = niceScale(v);
    assert.ok(Math.abs(got.max - expected.max) < 1e-9 && Math.abs(got.step - expected.step) < 1e-9, `${v}: ${JSON.stringify(got)}`);
  }
  assert.deepEqual(niceTicks({ max: 12.5, step: 2.5 }), [0, 2.5, 5, 7.5, 10, 12.5]);
  assert.equal(yTickLabel(40), '   40');
  assert.equal(yTickLabel(2.5), '  2.5');
  const hour = 3_600_000;
  assert.deepEqual(xTickValues(5 * hour, 5 * hour), [5 * hour]);
  const midnight = new Date(2026, 0, 1).getTime();
  assert.deepEqual(xTickValues(midnight, midnight + 6 * hour), [0, 1, 2, 3, 4, 5, 6].map((k) => midnight + k * hour));
  assert.deepEqual(xTickValues(1000, 2000), [1000, 2000]);
});

test('chart time ticks: evenly spaced, labelled uniquely, from a minute to weeks', () => {
  const start = new Date(2026, 11, 17, 12, 23, 10).getTime();
  for (const span of [1500, 60_000, 61_000, 10 * 60_000, 3 * 3_600_000, 26 * 3_600_000, 3 * 86_400_000, 45 * 86_400_000]) {
    const ticks = xTickValues(start, start + span);
    const labels = xTickLabels(ticks, 'en-GB');
    assert.ok(ticks.length >= 2 && ticks.length <= 12, `${span}: ${ticks.length} ticks`);
    assert.ok(ticks.every((v) => v >= start && v <= start + span), `${span}: inside the span`);
    const gaps = new Set(ticks.slice(1).map((v, i) => v - ticks[i]));
    assert.equal(gaps.size, 1, `${span}: even gaps ${[...gaps]}`);
    assert.equal(new Set(labels).size, labels.length, `${span}: ${labels.join(' ')}`);
  }
  assert.deepEqual(xTickLabels(xTickValues(start, start + 60_000)), ['12:23:10', '12:23:20', '12:23:30', '12:23:40', '12:23:50', '12:24:00', '12:24:10']);
});

test('speed-test labels, strict and loose', () => {
  assert.deepEqual(parseFullSpeedLabel('↓212 ↑24.8 Mbps 38ms'), { download: 212, upload: 24.8, latency: 38 });
  assert.deepEqual(parseFullSpeedLabel('↓ 212 ↑ 24 Mbps 38 ms'), { download: 212, upload: 24, latency: 38 });
  assert.equal(parseFullSpeedLabel('↓212 Mbps'), null);
  assert.deepEqual(parseLooseSpeedLabel('DL: 150 UL: 12'), { download: 150, upload: 12, latency: 0 });
  assert.deepEqual(parseLooseSpeedLabel('↑9 · 41 ms'), { download: 0, upload: 9, latency: 41 });
  assert.equal(parseLooseSpeedLabel('Speed test'), null);
});

test('speed tests: complete labels win, then the store, then loose labels with sample peaks', async () => {
  const samples = [
    { timestamp: 10_000, download: 50, upload: 5, latency: 40 },
    { timestamp: 20_000, download: 180, upload: 22, latency: 35 },
    { timestamp: 30_000, download: 60, upload: 8, latency: 33 },
  ];
  let fetched = 0;
  const fetchStored = async () => {
    fetched += 1;
    return JSON.stringify([{ timestamp: 30_000, durationMs: 25_000, downloadPeak: 999, uploadPeak: 99 }]);
  };
  const full = await resolveSpeedTests({
    samples, markers: [{ type: 'speed-test', timestamp: 30_000, label: '↓212 ↑24.8 Mbps 38ms' }], sessionId: 's1', fetchStored,
  });
  assert.deepEqual(full, [{ timestamp: 30_000, download: 212, upload: 24.8, latency: 38 }]);
  assert.equal(fetched, 0);

  const stored = await resolveSpeedTests({ samples, markers: [], sessionId: 's1', fetchStored });
  assert.deepEqual(stored, [{ timestamp: 10_000, download: 180, upload: 22, latency: 33 }]);

  const failing = async () => { throw 'no store'; };
  const loose = await resolveSpeedTests({
    samples, markers: [{ type: 'speed-test', timestamp: 30_000, label: 'DL: 1 UL: 2 40 ms' }], sessionId: 's1', fetchStored: failing,
  });
  assert.deepEqual(loose, [{ timestamp: 30_000, download: 180, upload: 22, latency: 40 }]);
});

test('report reference, compact duration and prepared fields', () => {
  const start = new Date(2026, 2, 7, 9, 5, 3).getTime();
  assert.equal(reportRef(start), 'QTP-20260307-090503');
  assert.match(reportRef(undefined, start), /^QTP-20260307-090503$/);
  assert.equal(durationCompact(3_723_000), '1h 2m 3s');
  assert.equal(durationCompact(240_000), '4m 0s');
  assert.equal(durationCompact(7_400), '7s');
  assert.deepEqual(preparedField(' Ada ', ''), { primary: 'Ada', secondary: null });
  assert.deepEqual(preparedField('', 'North Sat'), { primary: 'North Sat', secondary: null });
  assert.deepEqual(preparedField('Ada', 'North Sat'), { primary: 'Ada', secondary: 'North Sat' });
  assert.equal(preparedField(' ', null), null);
});

test('a route of 0.4 km is a fixed session, 0.6 km a mobile one', () => {
  const kmPerDegree = (Math.PI / 180) * 6371;
  const session = (km) => {
    const samples = [];
    for (let i = 0; i <= 10; i += 1) {
      samples.push({ timestamp: 1_000_000 + i * 1000, download: 100, upload: 10, latency: 30, dropRate: 0,
        gps: { lat: 54 + (km / kmPerDegree) * (i / 10), lon: 10 } });
    }
    return buildReportPayload({ sessionName: 'Route', samples, summary: { avgLatency: 30, bestLatency: 25, avgDropRate: 0, peakDropRate: 0 } });
  };
  const fixed = session(0.4);
  const mobile = session(0.6);
  const latencyRow = (p) => p.assessment.rows.find((r) => r.label.startsWith('Latency'));
  assert.equal(latencyRow(fixed).resultClass, 'pass');
  assert.equal(latencyRow(mobile).resultClass, 'info');
  assert.equal(latencyRow(mobile).result, 'Recorded');
  assert.equal(fixed.gpsSummary.endPosition, null);
  assert.notEqual(mobile.gpsSummary.endPosition, null);
  assert.notEqual(fixed.assessment.verdictDetail, mobile.assessment.verdictDetail);
  assert.equal(fixed.location, 'GPS data available');
  for (const p of [fixed, mobile]) {
    assert.equal(p.hasGps, true);
    assert.equal(p.hasChartLatency, false);
    assert.match(p.reportRef, /^QTP-\d{8}-\d{6}$/);
  }
});

test('a session at latitude 0 has no GPS; the payload has every key the backend reads', () => {
  const samples = [{ timestamp: 1000, download: null, latency: null, gps: { lat: 0, lon: 12 } }, { timestamp: 2000, download: 50 }];
  const p = buildReportPayload({ sessionName: 'Zero', samples, markers: [{ type: 'outage', timestamp: 1500 }] });
  assert.equal(p.hasGps, false);
  assert.equal(p.location, null);
  assert.equal(p.gpsSummary, null);
  assert.equal(p.assessment.verdict, 'observations');
  assert.equal(p.summary.experience.find((x) => x.color === 'green').value, '50.0');
  for (const key of ['labels', 'equipment', 'methodology', 'events', 'speedTests', 'pingRegions', 'durationCompact']) {
    assert.ok(key in p, key);
  }
});

test('dialog values, remembered entries and device details', () => {
  assert.deepEqual(reportOptionsFrom({ reportType: 'survey', preparedByName: ' Ada ', reportedIssue: 'typed earlier', findings: 'x' }), {
    reportType: 'survey', preparedByName: 'Ada', preparedByCompany: null, preparedForCustomer: null, preparedForRef: null,
    reportedIssue: null, findings: null,
  });
  assert.equal(reportOptionsFrom({ reportType: 'diagnostic', reportedIssue: ' drops ' }).reportedIssue, 'drops');
  assert.equal(reportOptionsFrom({ reportType: 'bogus' }).reportType, 'installation');
  assert.deepEqual(reportDefaults({}), { preparedByName: '', preparedByCompany: '', lastReportType: 'installation', lookUpPlace: false });
  const config = { reportMeta: { a: { preparedForCustomer: 'Harbour' } } };
  assert.deepEqual(sessionReportMeta(config, 'a'), { preparedForCustomer: 'Harbour' });
  assert.deepEqual(sessionReportMeta(config, 'b'), {});
  const info = deviceInfoFrom({
    device: { id: 'ut1', hardwareVersion: 'rev4', softwareVersion: '—', uptime: '3d 4h' }, bootcount: 7, countryCode: 'DE',
    classOfService: 'UNKNOWN', mobilityClass: 'STATIONARY', ethSpeedMbps: 1000,
    router: { id: 'r1', hardwareVersion: 'v3', networkName: 'Harbour', wanIp: '—', uptime: '1h 2m', clients: [{}, {}] },
  });
  assert.deepEqual(info.dish, { id: 'ut1', hardwareVersion: 'rev4', softwareVersion: null, uptime: '3d 4h', bootcount: 7, country: 'DE',
    classOfService: null, mobilityClass: 'STATIONARY', ethSpeedMbps: 1000 });
  assert.equal(info.router.clients, 2);
  assert.equal(info.router.wanIp, null);
});

test('the verdict, the criteria rows, the cards and the sentences judge one figure alike', () => {
  const samples = [{ timestamp: 0, latency: 30 }, { timestamp: 60_000, latency: 30 }];
  const summary = (obstruction) => ({ avgLatency: 30, bestLatency: 25, avgDropRate: 0, peakDropRate: 0, avgObstruction: obstruction, peakObstruction: obstruction });
  const grid = { snrData: [0.9, 0.2], validS: 600, timeObstructed: 0 };
  const cases = [
    // [snapshot, summary obstruction, expected status, expected headline]
    [null, 25, 'flag', '25.0'],
    [null, 0.3, 'pass', '0.3'],
    [{ obstruction: { ...grid, fractionObstructed: 1.0 } }, 25, 'pass', '1.0'],
    [{ obstruction: { ...grid, fractionObstructed: 1.5 } }, null, 'flag', '1.5'],
    [{ obstruction: { ...grid, fractionObstructed: 6 } }, null, 'flag', '6.0'],
    [null, null, null, '—'],
  ];
  for (const [snapshot, obstruction, status, headline] of cases) {
    const label = `${JSON.stringify(snapshot?.obstruction?.fractionObstructed)} / ${obstruction}`;
    const p = buildReportPayload({ sessionName: 'S', samples, summary: summary(obstruction), snapshot });
    const row = p.assessment.rows.find((r) => r.label === 'Obstruction');
    const tile = p.summary.equipment.find((x) => x.label === 'Obstruction');
    assert.equal(tile.value, headline, label);
    if (status === null) {
      assert.equal(row, undefined, label);
      assert.equal(tile.meta, 'not recorded this session', label);
      assert.equal(tile.color, 'muted', label);
    } else {
      assert.equal(row.resultClass, status, label);
      assert.equal(tile.color === 'green', status === 'pass', label);
    }
    if (p.obstruction) {
      assert.equal(p.obstruction.verdictClass, status, label);
      assert.equal(p.obstruction.headlinePct, `${headline}%`, label);
    }
    const flagged = p.assessment.rows.some((r) => r.resultClass === 'flag');
    assert.equal(p.assessment.verdict, flagged ? 'observations' : 'pass', label);
    assert.equal(p.coverVerdict.pass, !flagged, label);
  }

  const pointing = (az, desired) => buildReportPayload({
    sessionName: 'S', samples, summary: summary(0.2),
    snapshot: { obstruction: { ...grid, fractionObstructed: 0.2 }, alignment: { boresightAzimuthDeg: az, desiredBoresightAzimuthDeg: desired, boresightElevationDeg: 60, desiredBoresightElevationDeg: 60 } },
  });
  const off = pointing(0.1, 179.9);
  assert.equal(off.obstruction.alignment.azDeltaText, '179.8°');
  assert.equal(off.obstruction.alignment.azDeltaClass, 'flag');
  assert.equal(off.assessment.rows.find((r) => r.label === 'Dish alignment').resultClass, 'flag');
  assert.match(off.labels.obsAlignmentNote, /is not pointing where it intends/);
  assert.equal(off.assessment.verdict, 'observations');
  const on = pointing(10, 11);
  assert.match(on.labels.obsAlignmentNote, /^The dish is pointing where it intends/);
  assert.equal(on.assessment.verdict, 'pass');
  const none = buildReportPayload({ sessionName: 'S', samples, summary: summary(0.2), snapshot: { obstruction: { ...grid, fractionObstructed: 0.2 } } });
  assert.match(none.labels.obsAlignmentNote, /did not report its pointing/);
});
