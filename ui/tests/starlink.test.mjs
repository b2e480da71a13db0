// Orbital elements, shells, launches and ages of the constellation viewer, and the satellite
// match against the dish's boresight, checked against satellite.js itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as satellite from 'satellite.js';
import {
  ageLevel,
  ageText,
  decimalField,
  epochAgeMs,
  epochField,
  exponentField,
  launchGroups,
  launchOf,
  parseOMMJSON,
  shellColour,
  shellForInclination,
  tleChecksum,
} from '../js/panels/starlink/elements.js';
import {
  addChangeMark,
  checkLatency,
  createSparkBuffers,
  matchConfidence,
  matchSatellite,
  pushSparkSample,
  readBoresight,
  skyPlotPoint,
  sparkDropY,
  sparkLatencyY,
} from '../js/panels/starlink/match.js';

// Records at two-line precision (angles to 4 decimals, eccentricity to 7), as the mirror's are.
const RECORDS = [
  {
    OBJECT_NAME: 'STARLINK-1007', OBJECT_ID: '2019-074A', NORAD_CAT_ID: 44713, CLASSIFICATION_TYPE: 'U',
    EPOCH: '2024-03-15T06:12:45.123456', MEAN_MOTION: 15.06391277, ECCENTRICITY: 0.0001423, INCLINATION: 53.0543,
    RA_OF_ASC_NODE: 211.4067, ARG_OF_PERICENTER: 95.2313, MEAN_ANOMALY: 264.8834, EPHEMERIS_TYPE: 0,
    ELEMENT_SET_NO: 999, REV_AT_EPOCH: 24561, BSTAR: 0.00028976, MEAN_MOTION_DOT: 0.00003185, MEAN_MOTION_DDOT: 0,
  },
  {
    OBJECT_NAME: 'STARLINK-31999', OBJECT_ID: '2024-201B', NORAD_CAT_ID: 799512, CLASSIFICATION_TYPE: 'U',
    EPOCH: '2024-12-31T23:59:59.999Z', MEAN_MOTION: 15.7745, ECCENTRICITY: 0.0012345, INCLINATION: 43.0021,
    RA_OF_ASC_NODE: 5.5, ARG_OF_PERICENTER: 300.0001, MEAN_ANOMALY: 60.25, EPHEMERIS_TYPE: 0,
    ELEMENT_SET_NO: 12, REV_AT_EPOCH: 7, BSTAR: -0.000012345, MEAN_MOTION_DOT: -0.00012, MEAN_MOTION_DDOT: 0.0000012345,
  },
  {
    OBJECT_NAME: 'STARLINK-5123', OBJECT_ID: '2023-088C', NORAD_CAT_ID: 56789,
    EPOCH: '2024-02-29T12:00:00', MEAN_MOTION: 14.9834, ECCENTRICITY: 0.0000998, INCLINATION: 97.6612,
    RA_OF_ASC_NODE: 340.1, ARG_OF_PERICENTER: 12.3456, MEAN_ANOMALY: 347.6544,
    REV_AT_EPOCH: 99999, BSTAR: 0.00099999, MEAN_MOTION_DOT: 0.0001,
  },
];

const distanceKm = (a, b) => Math.hypot(a.x - b.x, a.y - b.y, a.z - b.z);

test('converted element sets propagate where satellite.js puts the same records', () => {
  const sets = parseOMMJSON(RECORDS);
  assert.equal(sets.length, RECORDS.length);
  for (const [i, set] of sets.entries()) {
    for (const line of [set.line1, set.line2]) {
      assert.equal(line.length, 69, line);
      assert.equal(Number(line[68]), tleChecksum(line.slice(0, 68)), line);
    }
    const fromLines = satellite.twoline2satrec(set.line1, set.line2);
    const fromRecord = satellite.json2satrec(RECORDS[i]);
    assert.equal(fromLines.error, 0);
    const epochMs = Date.parse(RECORDS[i].EPOCH.endsWith('Z') ? RECORDS[i].EPOCH : `${RECORDS[i].EPOCH}Z`);
    for (const hours of [0, 1, 30]) {
      const when = new Date(epochMs + hours * 3600000);
      const a = satellite.propagate(fromLines, when).position;
      const b = satellite.propagate(fromRecord, when).position;
      // The two-line epoch keeps 1e-8 day (0.86 ms, a few metres along the track).
      assert.ok(distanceKm(a, b) < 0.01, `${set.name} +${hours}h off by ${distanceKm(a, b)} km`);
    }
  }
});

test('element set fields: names, catalogue numbers, launches and new launches', () => {
  const [regular, supplemental, bare] = parseOMMJSON(RECORDS);
  assert.deepEqual(
    [regular.name, regular.norad_id, regular.launch, regular.supplemental],
    ['STARLINK-1007', '44713', '2019-074', false],
  );
  // Numbers past five digits keep their last five on the lines and the whole number as the id.
  assert.equal(supplemental.norad_id, '799512');
  assert.equal(supplemental.line1.slice(2, 7), '99512');
  assert.equal(supplemental.supplemental, true);
  assert.equal(bare.line1.slice(7, 8), 'U');
  assert.equal(bare.line1.slice(64, 68), ' 999');
  assert.equal(bare.line1.slice(62, 63), '0');
  assert.equal(bare.line2.slice(63, 68), '99999');
  assert.equal(parseOMMJSON([{ ...RECORDS[0], NORAD_CAT_ID: 799499 }])[0].supplemental, false);
  assert.equal(parseOMMJSON([{ ...RECORDS[0], NORAD_CAT_ID: 799500 }])[0].supplemental, true);
  assert.equal(parseOMMJSON([{ ...RECORDS[0], OBJECT_NAME: undefined }])[0].name, 'UNKNOWN');
  assert.equal(launchOf('2024-123AB'), '2024-123');
  assert.equal(launchOf('TBA - TO BE ASSIGNED'), null);
  assert.equal(launchOf(undefined), null);
});

test('records that cannot be converted are left out', () => {
  const broken = [
    { ...RECORDS[0], EPOCH: 'yesterday' },
    { ...RECORDS[0], INCLINATION: 'steep' },
    { ...RECORDS[0], MEAN_ANOMALY: undefined },
    { ...RECORDS[0], NORAD_CAT_ID: -4 },
    { ...RECORDS[0], ECCENTRICITY: 1.5 },
    null,
    'STARLINK',
  ];
  assert.deepEqual(parseOMMJSON([...broken, RECORDS[2]]).map((s) => s.norad_id), ['56789']);
  assert.deepEqual(parseOMMJSON({ records: RECORDS }), []);
});

test('two-line number fields', () => {
  const exponent = [
    [0.00028976, ' 28976-3'],
    [0, ' 00000-0'],
    [-0.000012345, '-12345-4'],
    [0.0000012345, ' 12345-5'],
    [0.000999996, ' 10000-2'],
    [0.5, ' 50000+0'],
  ];
  for (const [value, field] of exponent) assert.equal(exponentField(value), field, String(value));
  assert.equal(decimalField(0.00003185), ' .00003185');
  assert.equal(decimalField(-0.00012), '-.00012000');
  const epochs = [
    ['2024-01-01T00:00:00', '24001.00000000'],
    ['2024-01-01T12:00:00Z', '24001.50000000'],
    ['2024-12-31T18:00:00.000', '24366.75000000'],
    ['2009-02-10T06:00:00', '09041.25000000'],
  ];
  for (const [text, field] of epochs) assert.equal(epochField(text), field, text);
});

test('shells by inclination', () => {
  const cases = [
    [97.6, '97'], [80.01, '97'], [80, '70'], [70, '70'], [53.05, '53'], [50.5, '48'], [50.51, '53'],
    [48, '48'], [45.5, '43'], [43, '43'], [38, '38'], [35, '30'], [0, '30'], [NaN, '30'],
  ];
  for (const [inc, id] of cases) assert.equal(shellForInclination(inc), id, String(inc));
  assert.equal(shellColour('53'), 'rgba(255, 160, 40, 0.85)');
  assert.equal(shellColour('nope'), 'rgba(150, 150, 150, 0.85)');
});

test('launch groups: newest launch first, the one without a launch last', () => {
  const sats = [
    { norad_id: '1', supplemental: true, launch: '2024-100' },
    { norad_id: '2', supplemental: true, launch: null },
    { norad_id: '3', supplemental: false, launch: '2025-001' },
    { norad_id: '4', supplemental: true, launch: '2024-210' },
    { norad_id: '5', supplemental: true, launch: '2024-100' },
  ];
  const groups = launchGroups(sats);
  assert.deepEqual(groups.map((g) => g.launch), ['2024-210', '2024-100', null]);
  assert.deepEqual(groups[1].satellites.map((s) => s.norad_id), ['1', '5']);
  assert.deepEqual(launchGroups([{ supplemental: false, launch: '2024-001' }]), []);
});

test('element ages: text and colour', () => {
  const hour = 3600000;
  const cases = [
    [2 * hour, '2h 0m', 'success'],
    [4 * hour + 5 * 60000, '4h 5m', 'warning'],
    [7 * hour, '7h 0m', 'error'],
    [3.25 * hour, '3h 15m', 'warning'],
    [42 * 60000 + 59000, '42m', 'success'],
    [NaN, '—', 'unknown'],
  ];
  for (const [age, text, level] of cases) {
    assert.equal(ageText(age), text, String(age));
    assert.equal(ageLevel(age), level, String(age));
  }
  const now = Date.parse('2024-03-15T12:00:00Z');
  assert.equal(epochAgeMs('2024-03-15T10:00:00', now), 2 * hour);
  assert.equal(epochAgeMs('2024-03-15T10:00:00Z', now), 2 * hour);
  assert.ok(Number.isNaN(epochAgeMs(null, now)));
});

// ---- matching ----

const DEG = Math.PI / 180;
const DISH = { lat: 47.6, lon: -122.3, altM: 50 };

// An inertial position at the given look angles from the dish (the inverse of satellite.js's
// topocentric rotation).
function eciAt(azDeg, elDeg, rangeKm, when) {
  const lat = DISH.lat * DEG;
  const lon = DISH.lon * DEG;
  const obs = satellite.geodeticToEcf({ latitude: lat, longitude: lon, height: DISH.altM / 1000 });
  const S = -rangeKm * Math.cos(elDeg * DEG) * Math.cos(azDeg * DEG);
  const E = rangeKm * Math.cos(elDeg * DEG) * Math.sin(azDeg * DEG);
  const Z = rangeKm * Math.sin(elDeg * DEG);
  const ecf = {
    x: obs.x + Math.sin(lat) * Math.cos(lon) * S - Math.sin(lon) * E + Math.cos(lat) * Math.cos(lon) * Z,
    y: obs.y + Math.sin(lat) * Math.sin(lon) * S + Math.cos(lon) * E + Math.cos(lat) * Math.sin(lon) * Z,
    z: obs.z - Math.cos(lat) * S + Math.sin(lat) * Z,
  };
  return satellite.ecfToEci(ecf, satellite.gstime(when));
}

const WHEN = new Date(Date.UTC(2024, 2, 15, 6, 0, 0));
const sat = (id, az, el, range = 600) => ({ norad_id: id, name: `SAT-${id}`, currentEci: eciAt(az, el, range, WHEN) });

test('the match is the visible satellite nearest the boresight, with its grade', () => {
  const sats = [sat('a', 180, 60), sat('b', 170, 62), sat('c', 90, 30), sat('d', 0, 5)];
  const { match, visible } = matchSatellite(satellite, sats, DISH, { azimuth: 172, elevation: 61 }, WHEN);
  assert.deepEqual(visible.map((v) => v.norad_id), ['a', 'b', 'c']);
  assert.equal(match.norad_id, 'b');
  assert.equal(match.confidence, 'High');
  assert.equal(match.slant_range_km, 600);
  assert.equal(match.azimuth_deg, 170);
  assert.equal(match.elevation_deg, 62);
  assert.ok(Math.abs(match.angular_distance_deg - 1.4) <= 0.1, String(match.angular_distance_deg));
  // Far from everything: still named, graded NoMatch.
  const far = matchSatellite(satellite, [sat('c', 90, 30)], DISH, { azimuth: 270, elevation: 20 }, WHEN).match;
  assert.equal(far.norad_id, 'c');
  assert.equal(far.confidence, 'NoMatch');
});

test('satellites count from 10° elevation', () => {
  const seen = (el) => matchSatellite(satellite, [sat('x', 100, el)], DISH, { azimuth: 100, elevation: 45 }, WHEN).visible.length;
  assert.equal(seen(9.9), 0);
  assert.equal(seen(10.0001), 1);
});

test('no match without a boresight or a dish position', () => {
  const sats = [sat('a', 180, 60)];
  assert.deepEqual(matchSatellite(satellite, sats, DISH, null, WHEN), { match: null, visible: [] });
  assert.deepEqual(matchSatellite(satellite, sats, null, { azimuth: 180, elevation: 60 }, WHEN), { match: null, visible: [] });
  const online = { dishOnline: true, alignment: { boresightAzimuthDeg: 0, boresightElevationDeg: 0 } };
  assert.equal(readBoresight(online), null);
  assert.equal(readBoresight({ ...online, dishOnline: false, alignment: { boresightAzimuthDeg: 10, boresightElevationDeg: 60 } }), null);
  assert.deepEqual(readBoresight({ dishOnline: true, alignment: { boresightAzimuthDeg: -10, boresightElevationDeg: 60 } }), { azimuth: 350, elevation: 60 });
});

test('confidence grades', () => {
  const cases = [
    [9, 3, 'High'],
    [9, 4, 'Medium'],
    [24.9, 1, 'Medium'],
    [25, 1, 'Low'],
    [50, 0, 'Low'],
    [51, 0, 'NoMatch'],
  ];
  for (const [sep, close, grade] of cases) assert.equal(matchConfidence(sep, close), grade, `${sep}° ${close}`);
  // Four satellites within 10° of the boresight bring a 9° match down to Medium.
  const crowd = [sat('m', 10, 50), sat('n', 20, 52), sat('o', 15, 58), sat('p', 5, 55)];
  const crowded = matchSatellite(satellite, crowd, DISH, { azimuth: 14, elevation: 54 }, WHEN).match;
  assert.equal(crowded.confidence, 'Medium');
  const fewer = matchSatellite(satellite, crowd.slice(0, 3), DISH, { azimuth: 14, elevation: 54 }, WHEN).match;
  assert.equal(fewer.confidence, 'High');
});

test('latency against the slant range', () => {
  const match = { slant_range_km: 600 };
  const online = (latency) => ({ dishOnline: true, latency });
  assert.deepEqual(checkLatency(match, online(5.6)), { expected_min_ms: 7, measured_ms: 5.6, plausible: false });
  assert.equal(checkLatency(match, online(5.7)).plausible, true);
  assert.equal(checkLatency(match, online(0)), null);
  assert.equal(checkLatency(match, { dishOnline: false, latency: 30 }), null);
  assert.equal(checkLatency(null, online(30)), null);
});

test('sky plot: north up, east left, the horizon on the outer ring', () => {
  const near = (p, x, y) => Math.abs(p.x - x) < 1e-9 && Math.abs(p.y - y) < 1e-9;
  const cases = [
    [0, 90, 140, 140],
    [0, 0, 140, 20],
    [90, 0, 20, 140],
    [180, 30, 140, 220],
    [270, 60, 180, 140],
    [45, -5, 140 - 120 * Math.SQRT1_2, 140 - 120 * Math.SQRT1_2],
  ];
  for (const [az, el, x, y] of cases) assert.ok(near(skyPlotPoint(az, el), x, y), `${az}/${el}: ${JSON.stringify(skyPlotPoint(az, el))}`);
});

test('sparkline buffers, change marks and heights', () => {
  const buffers = createSparkBuffers();
  for (let i = 0; i < 299; i += 1) pushSparkSample(buffers, 20, 0);
  addChangeMark(buffers, true);
  assert.deepEqual(buffers.marks, [{ index: 298, closer: true }]);
  pushSparkSample(buffers, null, null);
  addChangeMark(buffers, false);
  assert.equal(buffers.latency.length, 300);
  // Full: every new sample moves the marks left, and a mark that falls off is dropped.
  pushSparkSample(buffers, 30, 1);
  assert.deepEqual(buffers.marks, [{ index: 297, closer: true }, { index: 298, closer: false }]);
  assert.equal(buffers.latency.length, 300);
  assert.equal(buffers.latency.at(-2), null);
  for (let i = 0; i < 298; i += 1) pushSparkSample(buffers, 30, 1);
  assert.deepEqual(buffers.marks, [{ index: 0, closer: false }]);
  pushSparkSample(buffers, 30, 1);
  assert.deepEqual(buffers.marks, []);
  // 2.5 % reaches a quarter of the lower half; values above the scale stop at their half's top.
  assert.equal(sparkDropY(2.5), 70);
  assert.equal(sparkDropY(25), 40);
  assert.equal(sparkLatencyY(30), 20);
  assert.equal(sparkLatencyY(600), 0);
});
