import './support/tables.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { initI18n } from '../js/core/i18n.js';
import {
  assignMarkers,
  workbookContent,
  exportFileName,
  matchTrack,
  routePointsFromTrack,
  samplesFromPoints,
  csvText,
  sessionCsv,
  CSV_HEADER,
  sessionJson,
  filterSessions,
  sessionStartText,
} from '../js/features/session/exports.js';
import { columnsOf, isColumns, rowCount, rowsOf } from '../js/core/columns.js';

await initI18n('en');

const at = (h, m, s, ms = 0) => Date.UTC(2026, 2, 1, h, m, s, ms);

test('a marker belongs to the nearest sample; the spreadsheet fills its rows', () => {
  const samples = [{ timestamp: at(10, 0, 0), download: 10 }, { timestamp: at(10, 0, 1), download: null }];
  const markers = [
    { timestamp: at(10, 0, 0, 400), label: 'Tunnel In', colorName: 'amber', time: '10:00:00' },
    { timestamp: at(10, 0, 0, 600), label: 'Note', colorName: 'purple', time: '10:00:00' },
  ];
  assert.deepEqual(assignMarkers(samples, markers).ofMarker, [0, 1]);
  // Equally near: the first sample; two markers on one sample: the last wins.
  const tie = assignMarkers(samples, [{ timestamp: at(10, 0, 0, 500) }, { timestamp: at(10, 0, 0, 100) }, { timestamp: at(10, 0, 0, 200) }]);
  assert.deepEqual(tie.ofMarker, [0, 0, 0]);
  assert.equal(tie.ofSample.get(0), 2);

  const book = workbookContent({ name: '', samples, markers, summary: null });
  assert.deepEqual(book.markers.slice(1).map((row) => row[3]), [2, 3], 'Data Row counts the header');
  assert.deepEqual(book.telemetry[1].slice(0, 8), ['2026-03-01T10:00:00.000Z', 10, 0, 0, 0, 0, 0, 'Tunnel In']);
  assert.equal(book.telemetry[2][1], 0, 'a missing value is 0');
  assert.deepEqual(book.telemetryFills, [{ row: 1, colour: 'F59E0B' }, { row: 2, colour: 'A855F7' }]);
  assert.deepEqual(book.markerFills.map((f) => f.colour), ['F59E0B', 'A855F7']);
  assert.equal(book.summary, null, 'no Summary sheet without a summary');
  const withSummary = workbookContent({ name: 'Run', samples, markers: [], summary: { duration: 3_723_000, dataPoints: 2, avgDownload: 5 } });
  assert.deepEqual(withSummary.summary[1].slice(0, 5), ['Run', 3_723_000, '01:02:03', 2, '5.00']);
});

test('export file names keep Latin letters, digits, "_" and "-"', () => {
  const table = [
    ['Drive / to town', 'Drive___to_town-42.csv'],
    ['', 'session-42.csv'],
    ['Café-été_1', 'Caf_-_t__1-42.csv'],
    ['x'.repeat(60), `${'x'.repeat(50)}-42.csv`],
  ];
  for (const [name, expected] of table) assert.equal(exportFileName(name, 42, 'csv'), expected, name);
});

test('a track point gives a sample its position only when less than a minute away', () => {
  const base = at(12, 0, 0);
  const samples = samplesFromPoints([{ timestamp: base }, { timestamp: base + 150_000 }, { timestamp: base + 300_000 }]);
  matchTrack(samples, [
    { timestamp: base + 59_000, lat: 51.5, lon: -0.1, alt: 20 },
    { timestamp: base + 180_000, lat: 52, lon: -0.2 },
  ]);
  assert.deepEqual(samples[0].gps, { lat: 51.5, lon: -0.1, alt: 20 }, '59 s away');
  assert.deepEqual(samples[1].gps, { lat: 52, lon: -0.2, alt: null }, 'the nearer of two points');
  assert.equal(samples[2].gps, null, '120 s away');
  const exactly = samplesFromPoints([{ timestamp: base }]);
  matchTrack(exactly, [{ timestamp: base + 60_000, lat: 1, lon: 1 }]);
  assert.equal(exactly[0].gps, null, '60 s away');
});

// The store's columns answer for rows: each named member an array of every row's value.
function asColumns(rows, names) {
  const out = { columns: names };
  for (const name of names) out[name] = rows.map((row) => (row[name] === undefined ? null : row[name]));
  return out;
}

// As a big answer brings them: number columns as Float64Arrays, NaN for a missing value.
function asTypedColumns(rows, names) {
  const out = asColumns(rows, names);
  for (const name of names) out[name] = Float64Array.from(out[name], (v) => (v === null ? NaN : v));
  return out;
}

test('columns read as the rows they stand for: samples, track positions and route points alike', () => {
  const base = at(12, 0, 0);
  const points = [
    { timestamp: base, download: 100, upload: 12.5, latency: null, dropRate: -0, power: 1e21, satellites: 7, latencyMin: 20, latencyMax: 31.25 },
    { timestamp: base + 1000, download: 0.30000000000000004, upload: 5e-324, latency: 40, dropRate: 0, power: null, satellites: null, latencyMin: null, latencyMax: null },
    { timestamp: base + 2000, download: 1.7976931348623157e308, upload: -1.5, latency: 22, dropRate: 0.5, power: 40, satellites: 12, latencyMin: 22, latencyMax: 22 },
  ];
  const pointKeys = ['timestamp', 'download', 'upload', 'latency', 'dropRate', 'power', 'satellites', 'latencyMin', 'latencyMax'];
  const track = [
    { timestamp: base - 500, lat: 51.5, lon: -0.1, alt: 20, download: 90, upload: 9, latency: 30, dropRate: 0 },
    { timestamp: base + 1900, lat: 52, lon: -0.2, alt: null, download: null, upload: 8, latency: null, dropRate: 0.25 },
  ];
  const trackKeys = ['timestamp', 'lat', 'lon', 'alt', 'download', 'upload', 'latency', 'dropRate'];
  const pointColumns = asColumns(points, pointKeys);
  const trackColumns = asColumns(track, trackKeys);
  assert.deepEqual(samplesFromPoints(pointColumns), samplesFromPoints(points));
  assert.equal(samplesFromPoints(pointColumns)[0].dropRate, -0, 'negative zero stays');
  assert.deepEqual(matchTrack(samplesFromPoints(pointColumns), trackColumns), matchTrack(samplesFromPoints(points), track));
  assert.deepEqual(matchTrack(samplesFromPoints(points), trackColumns)[2].gps, { lat: 52, lon: -0.2, alt: null });
  assert.deepEqual(routePointsFromTrack(trackColumns), routePointsFromTrack(track));
  // Typed columns read as the JSON ones, first and last rows and missing values included.
  const typedPoints = asTypedColumns(points, pointKeys);
  const typedTrack = asTypedColumns(track, trackKeys);
  assert.deepEqual(samplesFromPoints(typedPoints), samplesFromPoints(pointColumns));
  assert.equal(samplesFromPoints(typedPoints)[0].dropRate, -0, 'negative zero stays');
  assert.equal(samplesFromPoints(typedPoints)[1].power, null, 'a missing value is null, not 0');
  assert.deepEqual(matchTrack(samplesFromPoints(typedPoints), typedTrack), matchTrack(samplesFromPoints(points), track));
  assert.deepEqual(routePointsFromTrack(typedTrack), routePointsFromTrack(track));
  assert.equal(rowCount(typedTrack), 2);
  assert.deepEqual(rowsOf(typedTrack), rowsOf(trackColumns));
  assert.deepEqual(samplesFromPoints(asTypedColumns([], pointKeys)), []);
  // Empty answers and answers that are neither form read as no rows.
  for (const empty of [asColumns([], pointKeys), [], null, undefined, 'text', { columns: 'x' }]) {
    assert.deepEqual(samplesFromPoints(empty), [], JSON.stringify(empty));
    assert.deepEqual(routePointsFromTrack(empty), [], JSON.stringify(empty));
  }

  assert.equal(rowCount(trackColumns), 2);
  assert.equal(rowCount(track), 2);
  assert.equal(rowCount({ columns: [] }), 0);
  assert.equal(isColumns(track), false);
  assert.deepEqual(rowsOf(trackColumns), track.map((row) => Object.fromEntries(trackKeys.map((k) => [k, row[k]]))));
  assert.deepEqual(Object.keys(rowsOf(trackColumns)[0]), trackKeys, 'members in the columns\' order');
  assert.deepEqual(columnsOf(track, ['lat', 'missing']), { length: 2, lat: [51.5, 52], missing: [undefined, undefined] });
});

test('CSV: header, outage row, RFC 4180 quoting and formula neutralising', () => {
  const table = [
    ['plain', 'plain'],
    ['light rain, wind', '"light rain, wind"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['=HYPERLINK("x")', '"\'=HYPERLINK(""x"")"'],
    ['-2+3', '"\'-2+3"'],
    ['@SUM(A1)', '"\'@SUM(A1)"'],
    // What a spreadsheet skips or folds before the sign: spaces, no-break and ideographic
    // spaces, a zero-width space, a newline; and the full-width signs themselves.
    [' =1+1', '"\' =1+1"'],
    ['\u00a0\u00a0-1+1', '"\'\u00a0\u00a0-1+1"'],
    ['\u3000+1', '"\'\u3000+1"'],
    ['\u200b@x', '"\'\u200b@x"'],
    ['\n=1', '"\'\n=1"'],
    ['\uff1dSUM(A1)', '"\'\uff1dSUM(A1)"'],
    ['\uff0b1', '"\'\uff0b1"'],
    ['\uff0d1', '"\'\uff0d1"'],
    ['\uff20x', '"\'\uff20x"'],
    ['a =b', 'a =b'],
    // Bidi controls are left out: the field reads as the bytes say.
    ['photo\u202egpj.exe', 'photo\u202egpj.exe'.replace('\u202e', '')],
    ['\u2067=1\u2069', '"\'=1"'],
    ['\u200e\u200f\u202a\u202b\u202c\u202d\u2066\u2068\u061cok', 'ok'],
  ];
  for (const [value, expected] of table) assert.equal(csvText(value), expected, value);
  const text = sessionCsv([
    { timestamp: at(9, 0, 0), download: 101.256, upload: 9, latency: 31.6, dropRate: 0.5, power: 44.4, satellites: 12,
      gps: { lat: -33.8688197, lon: 151.2092961, alt: 12.34 }, weather: { temp: 21.5, description: 'rain, heavy' } },
    { timestamp: at(9, 0, 1), download: null, upload: null, latency: null, dropRate: null, power: null, satellites: null, gps: null, weather: null },
  ]);
  const lines = text.split('\n');
  assert.equal(lines[0], CSV_HEADER.join(','));
  assert.equal(lines[0], 'Timestamp,Time,Download (Mbps),Upload (Mbps),Latency (ms),Drop Rate (%),Power (W),Satellites,Latitude,Longitude,Altitude (m),Weather Temp,Weather Desc');
  assert.equal(lines[1], `${at(9, 0, 0)},2026-03-01T09:00:00.000Z,101.26,9.00,32,0.50,44,12,-33.868820,151.209296,12.3,21.5,"rain, heavy"`);
  assert.equal(lines[2], `${at(9, 0, 1)},2026-03-01T09:00:01.000Z,0.00,0.00,0,0.00,0,0,,,,,`);
  assert.equal(lines.length, 3);
});

test('JSON export, the list search and start texts', () => {
  const json = JSON.parse(sessionJson({ name: '', samples: [{ timestamp: 1 }], markers: [], summary: null, now: at(8, 0, 0) }));
  assert.deepEqual(json, { name: 'Untitled Session', exportedAt: '2026-03-01T08:00:00.000Z', duration: 0, markers: [], data: [{ timestamp: 1 }], summary: null });
  const list = [{ name: 'Morning drive', deviceId: 'ut1' }, { name: 'Camp', deviceId: 'ut2' }];
  const dish = (entry) => (entry.deviceId === 'ut2' ? 'Roof Dish' : 'Van');
  assert.deepEqual(filterSessions(list, 'DRIVE', dish).map((e) => e.name), ['Morning drive']);
  assert.deepEqual(filterSessions(list, 'roof', dish).map((e) => e.name), ['Camp']);
  assert.deepEqual(filterSessions(list, '  ', dish).length, 2);
  const local = new Date(2026, 0, 5, 7, 4).getTime();
  assert.equal(sessionStartText(local), '5 Jan at 07:04');
  assert.equal(sessionStartText(null), '');
});
