import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ROUTE_COLOURS,
  fallbackProjection,
  imageLineColour,
  imagePoints,
  routeSegmentColour,
  segmentTooltipLines,
  splitRouteRuns,
} from '../js/map/route-logic.js';
import {
  TILE_TOKEN_HEADER,
  defaultTileEndpoint,
  installTileTokenFetch,
  tileEndpointFrom,
  tileLayerUrl,
  tokenAppliesTo,
} from '../js/map/tile-endpoint.js';
import { setPageServices } from '../js/core/page-services.js';
import { createSearchGate, firstSearchResult, placeFromAddress, reverseUrl, searchUrl } from '../js/map/place-search.js';
import { fixFromUpdate } from '../js/map/position-fix.js';
import { mapLanguage, rasterTileTemplate } from '../js/map/basemap.js';

const { green, yellow, orange, red } = ROUTE_COLOURS;

test('segment colours by metric', () => {
  // [latency, drop rate, performance, latency rule, drop rule]
  const table = [
    [60, 3, yellow, orange, orange],
    [50, 2, green, yellow, yellow],
    [30, 0, green, green, green],
    [31, 0.01, green, yellow, yellow],
    [100, 5, yellow, orange, orange],
    [101, 5.01, red, red, red],
    [60, 6, orange, orange, red],
    [101, 2.5, orange, red, orange],
  ];
  for (const [latency, dropRate, performance, byLatency, byDrop] of table) {
    const point = { latency, dropRate };
    assert.equal(routeSegmentColour(point, 'performance'), performance, `performance ${latency}/${dropRate}`);
    assert.equal(routeSegmentColour(point, 'latency'), byLatency, `latency ${latency}`);
    assert.equal(routeSegmentColour(point, 'dropRate'), byDrop, `drop ${dropRate}`);
    assert.equal(routeSegmentColour(point, 'anything else'), performance);
  }
  // Missing or non-numeric figures count as 0.
  assert.equal(routeSegmentColour({}, 'latency'), green);
  assert.equal(routeSegmentColour({ latency: '500', dropRate: null }, 'performance'), green);
  assert.equal(routeSegmentColour(undefined, 'dropRate'), green);
});

const at = (timestamp, lat = 51, lon = -1) => ({ timestamp, gps: { lat, lon } });

test('runs split at gaps over 10 s and at samples without a position', () => {
  const shape = (runs) => runs.map((run) => [run.points.map((p) => p.timestamp), run.gapAfter]);
  assert.deepEqual(shape(splitRouteRuns([at(0), at(10_000), at(20_000)])), [[[0, 10_000, 20_000], false]]);
  assert.deepEqual(shape(splitRouteRuns([at(0), at(11_000), at(12_000)])), [
    [[0], true],
    [[11_000, 12_000], false],
  ]);
  assert.deepEqual(shape(splitRouteRuns([at(0), { timestamp: 1000, gps: null }, at(2000), { timestamp: 3000 }])), [
    [[0], true],
    [[2000], true],
  ]);
  // The gap is measured from the run's last positioned sample, not from a sample without one.
  assert.deepEqual(shape(splitRouteRuns([{ timestamp: 0 }, at(5000), { timestamp: 9000, gps: {} }, at(16_000)])), [
    [[5000], true],
    [[16_000], false],
  ]);
  assert.deepEqual(shape(splitRouteRuns([at(7)])), [[[7], false]]);
  assert.deepEqual(splitRouteRuns([]), []);
  assert.deepEqual(splitRouteRuns([{ timestamp: 1 }, { timestamp: 2, gps: { lat: 'x', lon: 1 } }]), []);
  // Latitude 0 is a position on the recorded route (only live drawing and the image drop it).
  assert.equal(splitRouteRuns([at(0, 0, 0), at(1000, 0, 0.001)])[0].points.length, 2);
});

test('segment tooltip texts, with dashes for missing figures', () => {
  const lines = segmentTooltipLines(
    { timestamp: Date.UTC(2024, 0, 1, 13, 5, 9), download: 123.456, upload: 8, latency: 45.6, dropRate: 1.25 },
    { locale: 'en-GB', t: (key) => ({ 'location.routeLatency': 'Latency', 'location.routeDrop': 'Drop' })[key] },
  );
  assert.match(lines[0], /^\d{2}:05:09$/);
  assert.deepEqual(lines.slice(1), ['↓ 123.5 Mbps', '↑ 8.0 Mbps', 'Latency: 46 ms', 'Drop: 1.3%']);
  const empty = segmentTooltipLines({ timestamp: 0 }, { locale: 'en-GB', t: (key) => key });
  assert.deepEqual(empty.slice(1), ['↓ —', '↑ —', 'location.routeLatency: —', 'location.routeDrop: —']);
});

test('report image: line colours and the samples it draws', () => {
  assert.equal(imageLineColour({ latency: 10 }), '#94a3b8', 'no download value: grey');
  assert.equal(imageLineColour({ download: 0, latency: 29.9 }), green);
  assert.equal(imageLineColour({ download: 50, latency: 30 }), yellow);
  assert.equal(imageLineColour({ download: 50, latency: 60 }), orange);
  assert.equal(imageLineColour({ download: 50, latency: 150 }), red);
  assert.equal(imageLineColour({ download: 50 }), green);
  const kept = imagePoints([at(1, 0, 5), at(2, 5, 0), at(3, 5, 5), { timestamp: 4 }, at(5, 6, 6)]);
  assert.deepEqual(kept.map((p) => p.timestamp), [3, 5]);
});

test('fallback projection: margins, centring and grid', () => {
  const points = [
    { lat: 50, lon: 10 },
    { lat: 50.1, lon: 10.4 },
  ];
  const { project, scale, gridLats, gridLons } = fallbackProjection(points, 1200, 800);
  // dLat 0.1, dLon 0.4; margins 0.015 and 0.06; scale = min(740 / 0.13, 1140 / 0.52).
  assert.ok(Math.abs(scale - 1140 / 0.52) < 1e-6);
  const first = project(50, 10);
  assert.ok(Math.abs(first.x - ((1200 - 0.4 * scale) / 2 + 0.06 * scale)) < 1e-6);
  assert.ok(Math.abs(first.y - (800 - (800 - 0.1 * scale) / 2 - 0.015 * scale)) < 1e-6);
  const last = project(50.1, 10.4);
  assert.ok(last.x > first.x && last.y < first.y, 'east is right, north is up');
  assert.ok(last.x <= 1200 - 30 && first.x >= 30, 'the route stays inside the frame');
  assert.equal(gridLats.length, 6);
  assert.equal(gridLons.length, 6);
  assert.ok(Math.abs(gridLats[0] - 49.985) < 1e-9 && Math.abs(gridLats[5] - 50.115) < 1e-9);
  assert.ok(Math.abs(gridLons[0] - 9.94) < 1e-9 && Math.abs(gridLons[5] - 10.46) < 1e-9);
  // A route along one meridian still has a width: its margin is 0.002 degrees.
  const line = fallbackProjection([{ lat: 1, lon: 2 }, { lat: 1.5, lon: 2 }], 1200, 800);
  assert.ok(Number.isFinite(line.scale) && line.scale > 0);
  assert.ok(Math.abs(line.gridLons[5] - line.gridLons[0] - 0.004) < 1e-9);
  const spot = fallbackProjection([{ lat: 1, lon: 2 }, { lat: 1, lon: 2 }], 1200, 800).project(1, 2);
  assert.ok(Number.isFinite(spot.x) && Number.isFinite(spot.y));
});

test('tile endpoint: the build default and the page-storage override', () => {
  const fallback = { url: 'https://tiles.example.com/basemap', token: '0123456789abcdef0123456789abcdef' };
  const table = [
    [null, fallback],
    ['', fallback],
    ['{not json', fallback],
    ['{"token":"abc"}', fallback],
    ['{"url":"","token":"abc"}', fallback],
    ['[1,2]', fallback],
    ['{"url":"https://mirror.example.org/tiles/","token":""}', { url: 'https://mirror.example.org/tiles', token: '' }],
    ['{"url":"https://mirror.example.org/tiles//"}', { url: 'https://mirror.example.org/tiles/', token: '' }],
    ['{"url":"https://mirror.example.org","token":"k"}', { url: 'https://mirror.example.org', token: 'k' }],
  ];
  for (const [stored, expected] of table) assert.deepEqual(tileEndpointFrom(stored, fallback), expected, String(stored));
  assert.equal(tileLayerUrl({ url: 'https://mirror.example.org/tiles', token: '' }), 'https://mirror.example.org/tiles/planet/{z}/{x}/{y}.mvt');
  assert.deepEqual(defaultTileEndpoint({ tilesUrl: 'https://tiles.example.com/', tilesToken: 'abc' }), {
    url: 'https://tiles.example.com/basemap',
    token: 'abc',
  });
  assert.deepEqual(defaultTileEndpoint({ tilesUrl: '', tilesToken: 'abc' }), { url: '', token: 'abc' });
});

test('the token goes only to the endpoint itself', () => {
  const endpoint = { url: 'https://tiles.example.com/basemap', token: 'secret' };
  const table = [
    ['https://tiles.example.com/basemap/planet/3/4/5.mvt', true],
    ['https://tiles.example.com/basemap', true],
    ['https://TILES.example.com:443/basemap/planet/1/1/1.mvt', true],
    ['https://tiles.example.com.evil.net/basemap/planet/3/4/5.mvt', false],
    ['https://tiles.example.com@evil.net/basemap/planet/3/4/5.mvt', false],
    ['https://tiles.example.com/basemapx/planet/3/4/5.mvt', false],
    ['https://tiles.example.com/other/planet/3/4/5.mvt', false],
    ['http://tiles.example.com/basemap/planet/3/4/5.mvt', false],
    ['https://tiles.example.com:8443/basemap/planet/3/4/5.mvt', false],
    ['https://nominatim.example.org/search?q=https://tiles.example.com/basemap', false],
    ['/basemap/planet/3/4/5.mvt', false],
    ['not a url at all', false],
  ];
  for (const [url, expected] of table) assert.equal(tokenAppliesTo(url, endpoint, 'quilm://localhost/'), expected, url);
  assert.equal(tokenAppliesTo('https://tiles.example.com/basemap/planet/1/1/1.mvt', { ...endpoint, token: '' }), false);
  // An endpoint at the host's root covers the whole origin.
  assert.equal(tokenAppliesTo('https://tiles.example.com/planet/1/1/1.mvt', { url: 'https://tiles.example.com', token: 't' }), true);
});

test('the fetch wrapper adds the header to tile requests only, once per page', async () => {
  setPageServices({ tilesUrl: 'https://tiles.example.com', tilesToken: 'tok' });
  const calls = [];
  const scope = {
    location: { href: 'quilm://localhost/index.html' },
    fetch(input, init) {
      calls.push([input, init]);
      return Promise.resolve('ok');
    },
  };
  installTileTokenFetch(scope);
  const wrapped = scope.fetch;
  installTileTokenFetch(scope);
  assert.equal(scope.fetch, wrapped, 'a second install changes nothing');
  await scope.fetch('https://tiles.example.com/basemap/planet/1/2/3.mvt', { headers: { Accept: 'application/x-protobuf' } });
  await scope.fetch('https://nominatim.example.org/search?q=x');
  await scope.fetch(new URL('https://tiles.example.com/basemap/planet/1/2/4.mvt'));
  await scope.fetch('https://tiles.example.com.evil.net/basemap/planet/1/2/3.mvt');
  assert.equal(calls.length, 4);
  const first = new Headers(calls[0][1].headers);
  assert.equal(first.get(TILE_TOKEN_HEADER), 'tok');
  assert.equal(first.get('Accept'), 'application/x-protobuf', "the caller's headers stay");
  assert.equal(calls[1][1], undefined, 'other requests pass untouched');
  assert.equal(new Headers(calls[2][1].headers).get(TILE_TOKEN_HEADER), 'tok');
  assert.equal(calls[3][1], undefined);
  setPageServices({ tilesUrl: 'https://tiles.example.com', tilesToken: '' });
  await scope.fetch('https://tiles.example.com/basemap/planet/1/2/3.mvt');
  assert.equal(calls[4][1], undefined, 'an empty token sends no header');
  setPageServices({});
});

test('place search and reverse look-up: requests and answers', () => {
  assert.equal(searchUrl('https://n.example.org', 'Édinburgh & co'), 'https://n.example.org/search?format=json&q=%C3%89dinburgh%20%26%20co');
  assert.equal(reverseUrl('https://n.example.org', 55.95, -3.19), 'https://n.example.org/reverse?format=json&lat=55.95&lon=-3.19&zoom=10');
  assert.deepEqual(firstSearchResult([{ lat: '55.9533', lon: '-3.1883' }, { lat: '1', lon: '1' }]), { lat: 55.9533, lon: -3.1883 });
  for (const answer of [[], {}, null, [{ lat: 'x', lon: '1' }], [{ lat: '91', lon: '0' }]]) {
    assert.equal(firstSearchResult(answer), null, JSON.stringify(answer));
  }
  assert.equal(placeFromAddress({ village: 'Tobermory', country: 'United Kingdom' }), 'Tobermory, United Kingdom');
  assert.equal(placeFromAddress({ city: 'Leeds', town: 'X', state: 'England', country: 'UK' }), 'Leeds, England, UK');
  assert.equal(placeFromAddress({ town: 'Oban', state: 'Scotland' }), 'Oban, Scotland');
  assert.equal(placeFromAddress({ road: 'A82' }), null);
  assert.equal(placeFromAddress(undefined), null);
});

test('searches closer than a second apart are dropped', () => {
  let now = 0;
  const gate = createSearchGate(1000, () => now);
  assert.equal(gate(), true);
  now = 500;
  assert.equal(gate(), false);
  now = 999;
  assert.equal(gate(), false);
  now = 1000;
  assert.equal(gate(), true);
  now = 1500;
  assert.equal(gate(), false, 'measured from the last search that ran');
});

test('position fixes from live records and from the dish', () => {
  assert.deepEqual(fixFromUpdate({ lat: 51.5, lon: -0.1, alt: 20, accuracy: 6, source: 'serial' }), {
    lat: 51.5,
    lon: -0.1,
    alt: 20,
    accuracy: 6,
    source: 'serial',
  });
  assert.deepEqual(fixFromUpdate({ dishGetLocation: { lla: { lat: 1, lon: 2, alt: 3 }, sigmaM: 4 } }), {
    lat: 1,
    lon: 2,
    alt: 3,
    accuracy: 4,
    source: 'starlink',
  });
  assert.equal(fixFromUpdate({ get_location: { lla: { lat: 1, lon: 2 }, sigma_m: 7 } }).accuracy, 7);
  assert.equal(fixFromUpdate({ lat: 1 }), null);
  assert.equal(fixFromUpdate({ dishGetLocation: { lla: {} } }), null);
  assert.equal(fixFromUpdate('text'), null);
});

test('basemap language and raster style', () => {
  assert.equal(mapLanguage('pt-BR'), 'pt');
  assert.equal(mapLanguage('de'), 'de');
  assert.equal(mapLanguage(''), 'en');
  assert.equal(mapLanguage(undefined), 'en');
  const services = { rasterTilesUrl: 'https://{s}.raster.example.net' };
  assert.equal(rasterTileTemplate(true, services), 'https://{s}.raster.example.net/dark_all/{z}/{x}/{y}{r}.png');
  assert.equal(rasterTileTemplate(false, services), 'https://{s}.raster.example.net/light_all/{z}/{x}/{y}{r}.png');
  assert.equal(rasterTileTemplate(false, {}), '');
});
