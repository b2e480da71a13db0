// The GPS controller, the source rules and the position display with a fake bridge and clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fakeClock } from './support/fake-clock.mjs';
import { createGpsController } from '../js/features/position/gps-controller.js';
import { createPositionDisplay, litSatelliteBars, coordinatesText } from '../js/features/position/position-display.js';
import {
  buildSourceConfig,
  cardState,
  entryMatches,
  fallbackCandidates,
  positionFromFix,
  sourceNameForType,
  sourceSummary,
} from '../js/features/position/sources.js';

const settle = async () => {
  for (let i = 0; i < 10; i += 1) await new Promise((r) => setImmediate(r));
};

const fix = (extra = {}) => ({
  latitude: 51.5,
  longitude: -0.12,
  altitude: 35.2,
  speed_knots: 3.5,
  heading: 271.4,
  satellites: 9,
  fix_quality: 1,
  hdop: 1.1,
  utc_time: '101530.00',
  raw_sentence: '$GPGGA,101530.00*00',
  source_type: 'nmea_tcp',
  ...extra,
});

// A controller over a fake bridge: `fail` names source types whose start the backend refuses.
function harness({ sources = [], activeSourceId = null, autoFallback = false, fail = [] } = {}) {
  const clock = fakeClock();
  const bus = new Map();
  const emitted = [];
  const sent = [];
  const backend = new Map();
  const settings = { geolocation: { sources, activeSourceId, autoFallback } };
  const emit = (event, payload) => {
    emitted.push([event, payload]);
    for (const handler of bus.get(event) ?? []) handler(payload);
  };
  const controller = createGpsController({
    invoke: async (command, args) => {
      sent.push([command, args]);
      if (command === 'gps_set_source' && fail.includes(args.config.source_type)) throw `cannot start ${args.config.source_type}`;
      return null;
    },
    listen: async (name, handler) => {
      backend.set(name, handler);
      return () => {};
    },
    emit,
    on: (event, handler) => bus.set(event, [...(bus.get(event) ?? []), handler]),
    now: clock.now,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
    settings: () => settings,
    setActiveSourceId: (id) => {
      settings.geolocation.activeSourceId = id;
    },
    save: async () => true,
    log: { info() {}, warn() {}, error() {} },
  });
  const events = (name) => emitted.filter(([e]) => e === name).map(([, p]) => p);
  const fromBackend = (name, payload) => backend.get(name)?.({ event: name, payload });
  return { clock, controller, emitted, events, sent, settings, fromBackend };
}

test('a backend fix becomes a live position: accuracy from hdop, speed in km/h, zeros as none', () => {
  const cases = [
    [fix({ hdop: 1.2, speed_knots: 10 }), { accuracy: 6, speed: 18.52, alt: 35.2, satellites: 9, heading: 271.4 }],
    [fix({ altitude: 0, heading: 0, satellites: 0, hdop: null, speed_knots: null }), { accuracy: null, speed: null, alt: null, satellites: null, heading: null }],
    [fix({ altitude: undefined, satellites: undefined, heading: undefined }), { alt: null, satellites: null, heading: null }],
  ];
  for (const [input, expected] of cases) {
    const position = positionFromFix(input, 'gpsd');
    for (const [key, value] of Object.entries(expected)) assert.equal(position[key], value, `${key} of ${JSON.stringify(input)}`);
  }
  assert.equal(positionFromFix(fix({ source_type: null }), 'gpsd').source, 'gpsd');
  assert.equal(positionFromFix(fix({ latitude: null }), 'gpsd'), null);
  assert.equal(positionFromFix(fix({ longitude: undefined }), 'gpsd'), null);
});

test('fixes reach the bus and the debug ring; a fix without coordinates is dropped whole', async () => {
  const h = harness();
  await h.controller.setUp();
  await h.controller.startSource({ source_type: 'nmea_tcp', host: '127.0.0.1', tcp_port: 10110 });
  h.fromBackend('gps:external', JSON.stringify(fix({ latitude: null })));
  assert.equal(h.events('gps:update').length, 0);
  assert.equal(h.controller.debugRing().length, 0);
  h.fromBackend('gps:external', JSON.stringify(fix()));
  h.fromBackend('gps:checksum-error', JSON.stringify('$GPGGA,bad*00'));
  assert.deepEqual(h.events('gps:update').map((p) => [p.lat, p.lon, p.source]), [[51.5, -0.12, 'nmea_tcp']]);
  const ring = h.controller.debugRing();
  assert.equal(ring.length, 2);
  assert.equal(ring[0].raw, '$GPGGA,101530.00*00');
  assert.deepEqual([ring[1].raw, ring[1].error, ring[1].source], ['$GPGGA,bad*00', true, 'nmea_tcp']);
  for (let i = 0; i < 250; i += 1) h.fromBackend('gps:external', fix({ raw_sentence: `line ${i}` }));
  assert.equal(h.controller.debugRing().length, 200);
  assert.equal(h.controller.debugRing()[199].raw, 'line 249');
  // A full ring keeps its size but still tells the console that it moved on.
  const revision = h.controller.debugRevision();
  h.fromBackend('gps:external', fix({ raw_sentence: 'line 250' }));
  assert.equal(h.controller.debugRing().length, 200);
  assert.notEqual(h.controller.debugRevision(), revision);
});

test('watchdog: stale once after 10 s, exactly one loss after 30 s, nothing for a silent source', async () => {
  const h = harness();
  await h.controller.setUp();
  await h.controller.startSource({ source_type: 'gpsd' });
  // Never a fix: never stale, never lost.
  h.clock.advance(60_000);
  assert.equal(h.events('gps:stale').length, 0);
  assert.equal(h.events('gps:source-disconnected').length, 0);

  h.fromBackend('gps:external', fix({ source_type: 'gpsd' }));
  h.clock.advance(10_000);
  assert.equal(h.events('gps:stale').length, 0, 'not stale at exactly 10 s');
  h.clock.advance(2_000);
  assert.equal(h.events('gps:stale').length, 1);
  assert.equal(h.controller.isStale(), true);
  // A fix while stale returns to receiving without an event.
  h.fromBackend('gps:external', fix({ source_type: 'gpsd' }));
  assert.equal(h.controller.isStale(), false);
  h.clock.advance(12_000);
  assert.equal(h.events('gps:stale').length, 2);
  h.clock.advance(20_000);
  assert.deepEqual(h.events('gps:source-disconnected'), [{ sourceType: 'gpsd' }]);
  assert.equal(h.controller.activeType(), null);
  // The backend's own report of the same reader, and later fixes, change nothing.
  h.fromBackend('gps:source-disconnected', JSON.stringify('gpsd'));
  h.fromBackend('gps:external', fix({ source_type: 'gpsd' }));
  h.clock.advance(60_000);
  assert.equal(h.events('gps:source-disconnected').length, 1);
  assert.equal(h.controller.activeType(), null);
});

test('start and stop: a refused start changes nothing; the backend ending another type is ignored', async () => {
  const h = harness({ fail: ['serial'] });
  await h.controller.setUp();
  await h.controller.startSource({ source_type: 'nmea_udp', udp_port: 10110 });
  await assert.rejects(h.controller.startSource({ source_type: 'serial', port: '' }), /cannot start serial/);
  assert.equal(h.controller.activeType(), 'nmea_udp');
  assert.deepEqual(h.events('gps:source-started'), [{ sourceType: 'nmea_udp' }]);
  h.fromBackend('gps:source-disconnected', JSON.stringify('gpsd'));
  assert.equal(h.controller.activeType(), 'nmea_udp');
  await h.controller.stopSource();
  assert.deepEqual(h.events('gps:source-stopped'), [{ sourceType: 'nmea_udp' }]);
  assert.equal(h.controller.activeType(), null);
});

const three = [
  { id: 'a', name: 'Alpha', type: 'gpsd', config: { host: 'localhost', tcp_port: '2947' } },
  { id: 'b', name: 'Bravo', type: 'nmea_tcp', config: { host: '127.0.0.1', tcp_port: 'x1' } },
  { id: 'c', name: 'Charlie', type: 'nmea_udp', config: { udp_port: 10110 } },
];

test('start-up restarts the stored source; a loss falls back in list order past failing candidates', async () => {
  const h = harness({ sources: three, activeSourceId: 'b', autoFallback: true, fail: ['nmea_udp'] });
  await h.controller.setUp();
  assert.deepEqual(h.sent[0], ['gps_set_source', { config: { source_type: 'nmea_tcp', host: '127.0.0.1', tcp_port: null } }]);
  h.fromBackend('gps:source-disconnected', JSON.stringify('nmea_tcp'));
  await settle();
  // c refuses to start, so a (wrapping round) is the one running, with its port as a number.
  const starts = h.sent.filter(([c]) => c === 'gps_set_source').map(([, a]) => a.config);
  assert.deepEqual(starts.slice(1), [{ source_type: 'nmea_udp', udp_port: 10110 }, { source_type: 'gpsd', host: 'localhost', tcp_port: 2947 }]);
  assert.equal(h.settings.geolocation.activeSourceId, 'a');
  assert.equal(h.controller.activeType(), 'gpsd');
});

test('a loss starts nothing with fallback off or a single source', async () => {
  for (const [sources, autoFallback] of [[three, false], [[three[0]], true]]) {
    const h = harness({ sources, activeSourceId: 'a', autoFallback });
    await h.controller.setUp();
    h.fromBackend('gps:source-disconnected', JSON.stringify('gpsd'));
    await settle();
    assert.equal(h.sent.filter(([c]) => c === 'gps_set_source').length, 1, `fallback ${autoFallback}, ${sources.length} sources`);
    assert.equal(h.settings.geolocation.activeSourceId, 'a');
  }
});

test('source rules: configuration, summary, card state, fallback order, console filter', () => {
  assert.deepEqual(buildSourceConfig('nmea_tcp', { host: 'gps.local', tcp_port: 'abc' }), { source_type: 'nmea_tcp', host: 'gps.local', tcp_port: null });
  assert.deepEqual(buildSourceConfig('serial', { port: '', baud_rate: '4800' }), { source_type: 'serial', port: '', baud_rate: 4800 });
  assert.deepEqual(buildSourceConfig('nmea_udp', { udp_port: '' }), { source_type: 'nmea_udp', udp_port: '' });

  const summaries = [
    [{ type: 'nmea_tcp', config: { host: 'h', tcp_port: '' } }, 'h:10110'],
    [{ type: 'nmea_tcp', config: { tcp_port: 5 } }, ''],
    [{ type: 'nmea_udp', config: { udp_port: 4001 } }, ':4001'],
    [{ type: 'gpsd', config: { host: 'localhost' } }, 'localhost:2947'],
    [{ type: 'starlink', config: {} }, '192.168.100.1:9200'],
    [{ type: 'serial', config: { port: '/dev/ttyUSB0' } }, '/dev/ttyUSB0'],
  ];
  for (const [source, text] of summaries) assert.equal(sourceSummary(source), text, JSON.stringify(source));

  const states = [
    ['a', 'a', { activeType: 'gpsd', stale: false }, { state: 'connected', badge: 'connected' }],
    ['a', 'a', { activeType: 'gpsd', stale: true }, { state: 'warning', badge: 'stale' }],
    ['a', 'a', { activeType: null, stale: false }, { state: 'warning', badge: 'disconnected' }],
    ['b', 'a', { activeType: 'gpsd', stale: false }, { state: 'plain', badge: null }],
  ];
  for (const [id, active, controller, expected] of states) assert.deepEqual(cardState(id, active, controller), expected);

  assert.deepEqual(fallbackCandidates(three, 'c').map((s) => s.id), ['a', 'b']);
  assert.deepEqual(fallbackCandidates(three, null).map((s) => s.id), ['a', 'b', 'c']);
  assert.deepEqual(fallbackCandidates([three[0]], 'a'), []);

  const filters = [
    ['$GPRMC,1,A*00', 'RMC', true],
    ['$GNGGA,1*00', 'GGA', true],
    ['$GPGGA,1*00', 'RMC', false],
    ['{"class": "TPV","lat":1}', 'TPV', true],
    ['{"class":"SKY"}', 'TPV', false],
    ['', 'GSV', false],
    ['', 'all', true],
  ];
  for (const [raw, filter, shown] of filters) assert.equal(entryMatches({ raw }, filter), shown, `${raw} / ${filter}`);

  const named = [{ id: '1', type: 'gpsd', name: 'One' }, { id: '2', type: 'gpsd', name: 'Two' }];
  assert.equal(sourceNameForType('gpsd', named, '1'), 'One');
  assert.equal(sourceNameForType('gpsd', named, 'x'), 'Two');
  assert.equal(sourceNameForType('serial', named, '1'), null);
});

// The position display over a fake bus and clock.
function displayHarness(location) {
  const clock = fakeClock();
  const bus = new Map();
  const emitted = [];
  const sent = [];
  const shown = [];
  const stored = [];
  let firsts = 0;
  const settings = { location: { lat: null, lon: null, alt: null, source: null, promptDismissed: false, ...location } };
  const display = createPositionDisplay({
    emit: (event, payload) => {
      emitted.push([event, payload]);
      for (const handler of bus.get(event) ?? []) handler(payload);
    },
    on: (event, handler) => bus.set(event, [...(bus.get(event) ?? []), handler]),
    settings: () => settings,
    storeLocation: (loc) => {
      stored.push(loc);
      Object.assign(settings.location, loc);
    },
    invoke: async (command, args) => sent.push([command, args]),
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
    showPosition: (position, live) => shown.push([position, live]),
    firstPosition: () => {
      firsts += 1;
    },
    hintTexts: () => ({ noLocation: 'No GPS location available', setLocation: 'Set your location', locationRequires: 'L', weatherRequires: 'W', satelliteRequires: 'S', sessionRequires: 'R', needHelp: 'Need help?' }),
    docsUrl: () => 'https://docs.example/en/docs/troubleshooting/gps-location/',
  });
  display.start();
  const update = (payload) => bus.get('gps:update').forEach((h) => h(payload));
  return { clock, display, emitted, sent, shown, stored, settings, update, firsts: () => firsts };
}

test('position display: a saved gps location follows live positions that move more than 0.001 degrees', () => {
  const cases = [
    [{ lat: 10.0005, lon: 20.0004 }, false],
    [{ lat: 10.0006, lon: 20.0005 }, true],
  ];
  for (const [moved, rewritten] of cases) {
    const h = displayHarness({ lat: 10, lon: 20, source: 'gps' });
    h.update({ ...moved, alt: 5, accuracy: 3, source: 'gpsd' });
    assert.equal(h.stored.length, rewritten ? 1 : 0, JSON.stringify(moved));
    assert.equal(h.display.shownPosition().live, true);
  }
  const manual = displayHarness({ lat: 10, lon: 20, source: 'manual' });
  manual.update({ lat: 40, lon: 50, source: 'gpsd' });
  assert.equal(manual.stored.length, 0);
  const none = displayHarness({});
  none.update({ dishGetLocation: { lla: { lat: 1.5, lon: 2.5, alt: 0 }, sigmaM: 4 } });
  assert.deepEqual(none.stored, [{ lat: 1.5, lon: 2.5, alt: 0, source: 'gps' }]);
  assert.equal(none.display.shownPosition().source, 'starlink');
});

test('position display: after 5 s the saved location goes to the collector, or the prompt shows', async () => {
  const saved = displayHarness({ lat: 55.95, lon: -3.19, source: 'manual' });
  saved.clock.advance(4_999);
  assert.equal(saved.sent.length, 0);
  saved.clock.advance(1);
  await settle();
  assert.deepEqual(saved.sent, [['set_collector_manual_gps', { lat: 55.95, lon: -3.19 }]]);
  assert.deepEqual(saved.shown.map(([p, live]) => [p.lat, p.source, live]), [[55.95, 'manual', false]]);
  assert.equal(saved.firsts(), 1);

  const nothing = displayHarness({});
  nothing.clock.advance(5_000);
  const hint = nothing.display.currentHint();
  assert.deepEqual(hint, {
    message: 'No GPS location available',
    weatherMessage: 'No GPS location available',
    starlinkViewerMessage: 'No GPS location available',
    sessionMessage: 'No GPS location available',
    linkText: 'Set your location',
    isLocationPrompt: true,
  });
  // A live position hides it.
  nothing.update({ lat: 1, lon: 2, source: 'nmea_tcp' });
  assert.ok(nothing.emitted.some(([e]) => e === 'gps:hint-hide'));
  assert.equal(nothing.display.currentHint(), null);

  const dismissed = displayHarness({ promptDismissed: true });
  dismissed.clock.advance(5_000);
  assert.equal(dismissed.display.currentHint().url, 'https://docs.example/en/docs/troubleshooting/gps-location/');
  assert.equal(dismissed.display.currentHint().weatherMessage, 'W');

  // A live position within the 5 s cancels the wait.
  const early = displayHarness({ lat: 1, lon: 1, source: 'manual' });
  early.update({ lat: 3, lon: 4, source: 'gpsd' });
  early.clock.advance(10_000);
  await settle();
  assert.equal(early.sent.length, 0);
  assert.equal(early.firsts(), 1);
});

test('location dialog figures: lit satellite bars and the copied text', () => {
  for (const [count, lit] of [[0, 0], [7, 3], [13, 6], [14, 6], [30, 6], [null, 0]]) assert.equal(litSatelliteBars(count), lit, String(count));
  assert.equal(coordinatesText(55.9533, -3.1883), '55.953300, -3.188300');
});
