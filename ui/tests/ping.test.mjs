import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { changeLanguage, initI18n, t } from '../js/core/i18n.js';
import {
  createPingTargets,
  routerTargetsFromAnswer,
  collectorTargetsJson,
} from '../js/panels/network/targets.js';
import {
  HISTORY_LIMIT,
  LIVE_GAP_MS,
  breakGaps,
  classifyPingRegion,
  createPingStore,
  latencyGrade,
  latencyTrend,
  pingSummary,
  snapshotRegionPoints,
  tableRows,
  nextSort,
  pinnedSeriesPlan,
  createErrorLimiter,
  pingFailureWords,
} from '../js/features/ping/model.js';
import { isValidPingAddress } from '../js/core/ping-address.js';
import * as config from '../js/core/config.js';
import { tempStorage } from './support/node-storage.mjs';

before(async () => {
  await initI18n('en');
});

const NOW = 1_700_000_000_000;
const HOUR = 3_600_000;

const ROUTER_OBJECT = {
  getPing: {
    results: {
      'fra-1': { dropRate: 0, latencyMs: 31, target: { service: 'Google', location: 'Frankfurt', address: '127.0.0.1' } },
      'lon-2': { dropRate: 0, latencyMs: 22, target: { service: '', location: '', address: '' } },
    },
  },
};
const ROUTER_ARRAY = {
  getPing: {
    results: [
      { key: 'fra-1', dropRate: 0, latencyMs: 31, target: { service: 'Google', location: 'Frankfurt', address: '127.0.0.1' } },
      ['lon-2', { target: {} }],
    ],
  },
};

// The backend as the target chain sees it: a cache file (or none), the router's answer (or a
// failure), and every call recorded.
function backend({ cache, router, saveFails = false, customs = [] } = {}) {
  const calls = [];
  const logs = [];
  const store = { cache: cache === undefined ? undefined : JSON.stringify(cache) };
  const deps = {
    now: () => NOW,
    t,
    log: (level, message) => logs.push({ level, message }),
    customTargets: async () => customs,
    unpinned: [],
    unpin: async (key) => deps.unpinned.push(key),
    async invoke(command, args) {
      calls.push({ command, args });
      switch (command) {
        case 'load_ping_targets':
          if (store.cache === undefined) throw 'Ping targets cache not found';
          return store.cache;
        case 'router_request':
          if (router instanceof Error) throw router.message;
          return JSON.stringify(router);
        case 'save_ping_targets':
          if (saveFails) throw 'Failed to create temp file: Permission denied';
          store.cache = args.data;
          return null;
        case 'set_collector_ping_targets':
          return null;
        default:
          throw `Command ${command} not found`;
      }
    },
  };
  return { deps, calls, logs, store, count: (name) => calls.filter((c) => c.command === name).length };
}

const cacheOf = (ageMs, targets = [{ key: 'cached', address: '127.0.0.9', service: 'Cached', location: 'Paris' }]) => ({
  timestamp: NOW - ageMs,
  targets,
});

test('the target chain: fresh cache, expired cache, router failure, empty router, nothing at all', async () => {
  const cases = [
    { name: '23 h cache: no router call', cache: cacheOf(23 * HOUR), router: ROUTER_OBJECT, keys: ['cached'], routerCalls: 0,
      log: 'Ping: loaded 1 targets from cache (23h old)' },
    { name: '24 h cache: the router is asked', cache: cacheOf(24 * HOUR), router: ROUTER_OBJECT, keys: ['fra-1', 'lon-2'], routerCalls: 1,
      log: 'Ping: cached 2 targets for 24h' },
    { name: 'router fails, old cache: stale', cache: cacheOf(30 * 24 * HOUR), router: new Error('Connection failed: refused'),
      keys: ['cached'], routerCalls: 1, log: 'Ping: using stale cache (router unavailable)' },
    { name: 'router answers nothing, old cache: stale', cache: cacheOf(25 * HOUR), router: { getPing: { results: {} } },
      keys: ['cached'], routerCalls: 1, log: 'Ping: using stale cache (router unavailable)' },
    { name: 'no cache, no router: fallback', cache: undefined, router: new Error('Connection failed'),
      keys: ['google-dns', 'cloudflare-dns'], routerCalls: 1, log: 'Ping: using fallback targets (no cache or router)' },
    { name: 'no cache, empty router: fallback', cache: undefined, router: { getPing: { results: [] } },
      keys: ['google-dns', 'cloudflare-dns'], routerCalls: 1, log: 'Ping: using fallback targets (no cache or router)' },
    { name: 'empty cache file: the router is asked', cache: { timestamp: NOW, targets: [] }, router: ROUTER_OBJECT,
      keys: ['fra-1', 'lon-2'], routerCalls: 1, log: 'Ping: fetched 2 targets from router' },
    { name: 'cache stamped in the future: the router is asked', cache: cacheOf(-2 * HOUR), router: ROUTER_OBJECT,
      keys: ['fra-1', 'lon-2'], routerCalls: 1, log: 'Ping: fetched 2 targets from router' },
    { name: 'unreadable cache, no router: fallback', cache: 'not json {', router: new Error('timed out'),
      keys: ['google-dns', 'cloudflare-dns'], routerCalls: 1, log: 'Ping: no cache found, fetching from router' },
  ];
  for (const c of cases) {
    const b = backend({ cache: c.cache, router: c.router });
    if (c.cache === 'not json {') b.store.cache = 'not json {';
    const list = await createPingTargets(b.deps).load();
    assert.deepEqual(list.map((x) => x.key), c.keys, c.name);
    assert.equal(b.count('router_request'), c.routerCalls, c.name);
    assert.ok(b.logs.some((l) => l.message === c.log), `${c.name}: ${JSON.stringify(b.logs)}`);
    // The list always reaches the collector.
    const pushed = b.calls.find((x) => x.command === 'set_collector_ping_targets');
    assert.deepEqual(JSON.parse(pushed.args.targetsJson).map((x) => x.key), c.keys, c.name);
  }
});

test('a router list is cached with its time; an empty or failed answer never overwrites the cache', async () => {
  const fresh = backend({ router: ROUTER_OBJECT });
  await createPingTargets(fresh.deps).load();
  const saved = JSON.parse(fresh.store.cache);
  assert.equal(saved.timestamp, NOW);
  assert.deepEqual(saved.targets, [
    { key: 'fra-1', address: '127.0.0.1', service: 'Google', location: 'Frankfurt' },
    { key: 'lon-2', address: 'lon-2', service: 'Unknown', location: '' },
  ]);

  const old = cacheOf(48 * HOUR);
  for (const router of [{ getPing: { results: {} } }, new Error('Connection failed')]) {
    const b = backend({ cache: old, router });
    await createPingTargets(b.deps).load();
    assert.equal(b.count('save_ping_targets'), 0);
    assert.deepEqual(JSON.parse(b.store.cache), old);
  }

  const failing = backend({ router: ROUTER_OBJECT, saveFails: true });
  const list = await createPingTargets(failing.deps).load();
  assert.equal(list.length, 2);
  assert.ok(failing.logs.some((l) => l.level === 'warn' && l.message === 'Ping: failed to save targets cache'));
});

test('object and array router answers give the same targets; missing fields fall back', () => {
  const fromObject = routerTargetsFromAnswer(ROUTER_OBJECT);
  assert.deepEqual(routerTargetsFromAnswer(ROUTER_ARRAY), fromObject);
  assert.deepEqual(routerTargetsFromAnswer({ get_ping: ROUTER_OBJECT.getPing }), fromObject);
  // Without an address the key is pinged; without a service it reads "Unknown".
  assert.deepEqual(fromObject[1], { key: 'lon-2', address: 'lon-2', service: 'Unknown', location: '', custom: false, fallback: false });
  assert.deepEqual(routerTargetsFromAnswer({ getPing: {} }), []);
  assert.deepEqual(routerTargetsFromAnswer(null), []);
});

test('custom targets are merged once, handed to the collector, and re-merged after a change', async () => {
  const customs = [
    { id: 'a', address: '127.0.0.1', label: 'Same as router' },
    { id: 'b', address: '127.0.0.3', label: '' },
    { id: 'c', address: 'office.test', label: 'Office' },
  ];
  const b = backend({ cache: cacheOf(HOUR, [{ key: 'fra-1', address: '127.0.0.1', service: 'Google', location: 'Frankfurt' }]), customs });
  const targets = createPingTargets(b.deps);
  const [first, second] = await Promise.all([targets.load(), targets.load()]);
  assert.equal(first, second);
  assert.equal(b.count('load_ping_targets'), 1);
  assert.deepEqual(first.map((x) => [x.key, x.service, x.location, x.custom]), [
    ['fra-1', 'Google', 'Frankfurt', false],
    ['127.0.0.3', '127.0.0.3', 'Custom', true],
    ['office.test', 'Office', 'Custom', true],
  ]);
  assert.deepEqual(JSON.parse(collectorTargetsJson([{ key: 'k', address: 'a', service: '', location: '' }])), [
    { key: 'k', address: 'a', service: null, location: null },
  ]);

  // Delete one, rename another, add a third.
  customs.splice(1, 1);
  customs[1].label = 'Head office';
  customs.push({ id: 'd', address: '127.0.0.4', label: 'Lab' });
  const pushesBefore = b.count('set_collector_ping_targets');
  const { removed } = await targets.mergeCustom();
  assert.deepEqual(removed, ['127.0.0.3']);
  assert.deepEqual(b.deps.unpinned, ['127.0.0.3']);
  assert.deepEqual(targets.list().map((x) => [x.key, x.service]), [
    ['fra-1', 'Google'],
    ['office.test', 'Head office'],
    ['127.0.0.4', 'Lab'],
  ]);
  assert.equal(b.count('set_collector_ping_targets'), pushesBefore + 1);
});

test('fallback names follow the language', async () => {
  const texts = { 'ping.fallback.googleDns': 'Google DNS', 'ping.fallback.cloudflareDns': 'Cloudflare DNS', 'ping.fallback.global': 'Global' };
  const b = backend({ router: new Error('Connection failed') });
  let language = 'en';
  b.deps.t = (key, options) => (language === 'en' ? texts[key] ?? t(key, options) : `${language}:${key}`);
  const targets = createPingTargets(b.deps);
  const list = await targets.load();
  assert.deepEqual(list.map((x) => [x.service, x.location]), [['Google DNS', 'Global'], ['Cloudflare DNS', 'Global']]);
  language = 'de';
  targets.retranslate();
  assert.equal(targets.list()[0].service, 'de:ping.fallback.googleDns');
  assert.equal(targets.list()[1].location, 'de:ping.fallback.global');
});

test('region classification', () => {
  const cases = [
    [{ address: 'ec2.us-east-1.amazonaws.com' }, 'US-East'],
    [{ address: 'x.us-west-2.example' }, 'US-West'],
    [{ address: 'x.eu-central-1.example' }, 'EU'],
    [{ address: 'x.ap-northeast-3.example' }, 'Asia-Pacific'],
    [{ address: 'x.cn-northwest-1.example' }, 'Asia-Pacific'],
    [{ address: 'x.sa-east-1.example' }, 'Other'],
    // A cloud name not in the table falls through to the words.
    [{ address: 'x.xx-mars-1.example', location: 'Tokyo' }, 'Asia-Pacific'],
    // The region name must sit between two dots.
    [{ address: 'us-east-1.example', location: '' }, 'Other'],
    [{ location: 'Frankfurt, Germany', service: 'Google' }, 'EU'],
    [{ location: '', service: 'AWS New York' }, 'US-East'],
    [{ location: 'SEATTLE' }, 'US-West'],
    [{ location: 'Hong Kong' }, 'Asia-Pacific'],
    // US-East is tried before EU.
    [{ location: 'Washington', service: 'Europe edge' }, 'US-East'],
    [{ location: 'Lagos', service: 'Cloudflare' }, 'Other'],
    [{}, 'Other'],
  ];
  for (const [input, region] of cases) assert.equal(classifyPingRegion(input), region, JSON.stringify(input));
});

test('latency grades at their boundaries, and trends', () => {
  const grades = [
    [null, '✕', 'error'],
    [0.5, '●', 'success'],
    [49.99, '●', 'success'],
    [50, '▬', 'warning'],
    [99.99, '▬', 'warning'],
    [100, '▲', 'orange'],
    [199.99, '▲', 'orange'],
    [200, '◆', 'error'],
    [1500, '◆', 'error'],
  ];
  for (const [latency, symbol, role] of grades) {
    const grade = latencyGrade(latency);
    assert.deepEqual([grade.symbol, grade.role], [symbol, role], String(latency));
  }
  assert.equal(latencyGrade(null).mutedRole, 'muted');

  const h = (...values) => values.map((latencyMs, i) => ({ latencyMs, timestamp: i }));
  const trends = [
    [h(), '━'],
    [h(20), '━'],
    [h(20, 25), '━'],
    [h(20, 15), '━'],
    [h(20, 25.5), '↑'],
    [h(20, 14), '↓'],
    // Failed readings are skipped.
    [h(20, null, 40, null), '↑'],
  ];
  for (const [history, symbol] of trends) assert.equal(latencyTrend(history).symbol, symbol, JSON.stringify(history));
});

test('histories keep their newest 600 entries', () => {
  const store = createPingStore();
  for (let i = 1; i <= HISTORY_LIMIT + 1; i += 1) {
    store.applyCollectorCycle([{ key: 'k', address: '127.0.0.1', latencyMs: i, success: true, timestamp: i }], i);
    store.sampleRegions(i);
  }
  const history = store.histories.get('k');
  assert.equal(history.length, HISTORY_LIMIT);
  assert.deepEqual(history[0], { latencyMs: 2, timestamp: 2 });
  assert.equal(history.at(-1).timestamp, HISTORY_LIMIT + 1);
  const other = store.regional.get('Other');
  assert.equal(other.length, HISTORY_LIMIT);
  assert.equal(other[0].timestamp, 2);
});

test('a failed ping is a result: no latency, 100 % drops; a missing timestamp takes the cycle time', () => {
  const store = createPingStore();
  store.applyCollectorCycle(
    [
      { key: 'a', address: '127.0.0.1', service: null, location: null, latencyMs: null, success: false },
      { key: 'b', address: '127.0.0.2', service: 'B', location: 'Paris', latencyMs: 12.5, success: true, timestamp: 7 },
      'junk',
    ],
    99,
  );
  assert.deepEqual(store.results.get('a'), { key: 'a', service: 'Unknown', location: '', address: '127.0.0.1', latencyMs: null, dropRate: 1, timestamp: 99 });
  assert.equal(store.results.get('b').latencyMs, 12.5);
  assert.equal(store.results.get('b').timestamp, 7);
  // The same cycle again (read back from the store first) replaces its entry.
  store.applyCollectorCycle([{ key: 'b', address: '127.0.0.2', latencyMs: 14, success: true, timestamp: 7 }], 100);
  assert.deepEqual(store.histories.get('b'), [{ latencyMs: 14, timestamp: 7 }]);
});

test('gap breaking: live 90 s, snapshot 2.5 buckets', () => {
  const points = [{ x: 0, y: 1 }, { x: LIVE_GAP_MS, y: 2 }, { x: 2 * LIVE_GAP_MS + 1, y: 3 }];
  assert.deepEqual(breakGaps(points, LIVE_GAP_MS), [
    { x: 0, y: 1 },
    { x: LIVE_GAP_MS, y: 2 },
    { x: LIVE_GAP_MS + 1, y: null },
    { x: 2 * LIVE_GAP_MS + 1, y: 3 },
  ]);
  assert.deepEqual(breakGaps([{ x: 5, y: 1 }], 1), [{ x: 5, y: 1 }]);

  // 6 h range: 60 s buckets; two buckets 120 s apart join, 180 s apart break.
  const rows = [0, 120_000, 300_000].map((bucketTs) => ({ bucketTs, targetKey: 'k', location: 'Paris', service: 'X', avgLatencyMs: 10 }));
  const eu = snapshotRegionPoints(rows, 60_000).get('EU');
  assert.deepEqual(eu.map((p) => p.y), [10, 10, null, 10]);
  assert.equal(eu[2].x, 120_001);
});

test('snapshot regions average the rows of a bucket and skip rows without an average', () => {
  const rows = [
    { bucketTs: 0, targetKey: 'a', location: 'Paris', service: 'A', avgLatencyMs: 10 },
    { bucketTs: 0, targetKey: 'b', location: 'London', service: 'B', avgLatencyMs: 30 },
    { bucketTs: 0, targetKey: 'c', location: 'Milan', service: 'C', avgLatencyMs: null },
    { bucketTs: 0, targetKey: 'x.us-west-2.example', location: '', service: '', avgLatencyMs: 80 },
  ];
  const points = snapshotRegionPoints(rows, 60_000);
  assert.deepEqual(points.get('EU'), [{ x: 0, y: 20 }]);
  assert.deepEqual(points.get('US-West'), [{ x: 0, y: 80 }]);
  assert.deepEqual(points.get('Other'), []);
});

test('summary: "Best" leaves out the router\'s own equipment, "Avg" does not', () => {
  const results = new Map(
    [
      { key: 'r', service: 'Your Starlink', latencyMs: 2 },
      { key: 'q', service: 'STARLINK ROUTER ping', latencyMs: 1 },
      { key: 'a', service: 'A', latencyMs: 30 },
      { key: 'b', service: 'B', latencyMs: 30 },
      { key: 'c', service: 'C', latencyMs: null },
    ].map((r) => [r.key, r]),
  );
  const summary = pingSummary(results);
  assert.deepEqual(summary.best, { service: 'A', latencyMs: 30 });
  assert.equal(summary.average, (2 + 1 + 30 + 30) / 4);
  assert.equal(summary.reachable, 4);
  assert.equal(summary.total, 5);
  assert.deepEqual(pingSummary(new Map()), { best: null, average: null, reachable: 0, total: 0 });
});

test('table: filter and sort, unreachable targets last in both directions', () => {
  const results = new Map(
    [
      { key: '1', service: 'Beta', location: 'Paris', address: '127.0.0.1', latencyMs: 40, dropRate: 0 },
      { key: '2', service: 'alpha', location: 'Tokyo', address: '127.0.0.2', latencyMs: null, dropRate: 1 },
      { key: '3', service: 'Gamma', location: '', address: 'gamma.example', latencyMs: 10, dropRate: 0 },
      { key: '4', service: 'Delta', location: 'Oslo', address: '127.0.0.4', latencyMs: null, dropRate: 1 },
    ].map((r) => [r.key, r]),
  );
  const keys = (sort, filter = '') => tableRows(results, filter, sort).map((r) => r.key);
  assert.deepEqual(keys({ column: 'latencyMs', direction: 'asc' }), ['3', '1', '2', '4']);
  assert.deepEqual(keys({ column: 'latencyMs', direction: 'desc' }), ['1', '3', '2', '4']);
  assert.deepEqual(keys({ column: 'service', direction: 'asc' }), ['2', '1', '4', '3']);
  assert.deepEqual(keys({ column: 'service', direction: 'desc' }), ['3', '4', '1', '2']);
  assert.deepEqual(keys({ column: 'dropRate', direction: 'desc' }).slice(0, 2).sort(), ['2', '4']);
  assert.deepEqual(keys({ column: 'latencyMs', direction: 'asc' }, 'gamma.ex'), ['3']);
  assert.deepEqual(keys({ column: 'latencyMs', direction: 'asc' }, 'tokyo'), ['2']);
  assert.deepEqual(nextSort({ column: 'latencyMs', direction: 'asc' }, 'latencyMs'), { column: 'latencyMs', direction: 'desc' });
  assert.deepEqual(nextSort({ column: 'latencyMs', direction: 'desc' }, 'service'), { column: 'service', direction: 'asc' });
});

test('back-fill takes rows only of listed targets and rebuilds the regional history by cycle', () => {
  const store = createPingStore();
  store.applyCollectorCycle([{ key: 'kept', address: '127.0.0.1', location: 'Paris', latencyMs: 99, success: true, timestamp: 5_000 }], 5_000);
  const row = (timestamp, targetKey, latencyMs, location = 'Paris') => ({
    timestamp, targetKey, address: targetKey === 'kept' ? '127.0.0.1' : '127.0.0.5', service: 'S', location, latencyMs, success: latencyMs !== null,
  });
  const rows = [
    row(1_000, 'kept', 10),
    row(1_000, 'gone', 20),
    row(1_000, 'other', 30, 'Tokyo'),
    row(2_000, 'kept', null),
    row(2_000, 'other', 50, 'London'),
    row(9_000, 'kept', 12),
  ];
  const keys = new Set(['kept', 'other']);
  assert.equal(store.applyBackfill(rows, (key) => keys.has(key)), 5);
  assert.equal(store.results.has('gone'), false);
  assert.equal(store.histories.has('gone'), false);
  assert.deepEqual(store.histories.get('kept'), [
    { latencyMs: 10, timestamp: 1_000 },
    { latencyMs: null, timestamp: 2_000 },
    { latencyMs: 12, timestamp: 9_000 },
  ]);
  // The newer stored row replaces the older current result.
  assert.equal(store.results.get('kept').latencyMs, 12);
  assert.equal(store.results.get('other').timestamp, 2_000);
  assert.deepEqual(store.regional.get('EU'), [
    { timestamp: 1_000, avgLatency: 10, count: 1 },
    { timestamp: 2_000, avgLatency: 50, count: 1 },
    { timestamp: 9_000, avgLatency: 12, count: 1 },
  ]);
  assert.deepEqual(store.regional.get('Asia-Pacific'), [{ timestamp: 1_000, avgLatency: 30, count: 1 }]);
  // Nothing of the listed targets stored: the histories stay as they are.
  assert.equal(store.applyBackfill([row(1_000, 'gone', 20)], (key) => keys.has(key)), 0);
  assert.equal(store.histories.get('kept').length, 3);
});

test('pinned chart lines: pinned targets with results, then custom targets not drawn yet', () => {
  const results = new Map([
    ['fra', { key: 'fra', service: 'Google', location: 'Frankfurt' }],
    ['127.0.0.3', { key: '127.0.0.3', service: 'Lab', location: 'Custom' }],
  ]);
  const customs = [{ address: '127.0.0.3', label: 'Lab' }, { address: '127.0.0.1', label: '' }, { address: '127.0.0.8', label: '' }];
  const keyOf = (address) => ({ '127.0.0.1': 'router-key', '127.0.0.3': '127.0.0.3' })[address] ?? null;
  const plan = pinnedSeriesPlan(['nothing', 'fra', '127.0.0.3'], results, customs, keyOf, (name) => `Custom: ${name}`);
  assert.deepEqual(plan, [
    { key: 'fra', label: 'Google (Frankfurt)', colour: '#10b981' },
    { key: '127.0.0.3', label: 'Lab (Custom)', colour: '#22d3ee' },
    { key: 'router-key', label: 'Custom: 127.0.0.1', colour: '#22d3ee' },
    { key: '127.0.0.8', label: 'Custom: 127.0.0.8', colour: '#22d3ee' },
  ]);
});

test('console errors: one per label and message head every 30 s', () => {
  let now = 0;
  const lines = [];
  const report = createErrorLimiter(() => now, (line, message) => lines.push(`${line} ${message}`));
  assert.equal(report('Ping fetch error', 'Connection failed: x'), true);
  assert.equal(report('Ping fetch error', new Error('Connection failed: x')), false);
  assert.equal(report('Other', 'Connection failed: x'), true);
  now = 29_999;
  assert.equal(report('Ping fetch error', 'Connection failed: x'), false);
  now = 30_000;
  assert.equal(report('Ping fetch error', 'Connection failed: x'), true);
  assert.deepEqual(lines, ['[Ping] Ping fetch error: Connection failed: x', '[Ping] Other: Connection failed: x', '[Ping] Ping fetch error: Connection failed: x']);
});

test('a failed cycle names the same translated cause in the banner and the log line', async () => {
  await changeLanguage('de');
  try {
    const refused = 'Die Verbindung wurde abgelehnt: An dieser Adresse und diesem Port wartet nichts auf Verbindungen';
    const cases = [
      // [backend text, banner, after the log line's lead-in]
      ['ping: connect: Connection refused', refused, refused],
      ['Connection failed: 192.168.1.1', 'Verbindung fehlgeschlagen – Router nicht erreichbar', 'Router nicht erreichbar'],
      ['request timed out', 'Zeitüberschreitung der Anfrage', 'Zeitüberschreitung der Anfrage'],
      ['the disk is full', 'Unerwarteter Fehler: the disk is full', 'the disk is full'],
    ];
    for (const [raw, banner, cause] of cases) assert.deepEqual(pingFailureWords(raw), { banner, cause }, raw);
  } finally {
    await changeLanguage('en');
  }
});

test('ping addresses follow the backend\'s rule', () => {
  const cases = [
    ['127.0.0.3', true],
    ['  example.com ', true],
    ['[::1]', true],
    ['fe80::1', true],
    ['münchen.de', true],
    ['host_name-1.test', true],
    ['-c', false],
    [' -oProxyCommand', false],
    ['a b', false],
    ['a;b', false],
    ['$(reboot)', false],
    ['', false],
    ['[]', false],
    ['a'.repeat(253), true],
    ['a'.repeat(254), false],
    ['é'.repeat(127), false],
  ];
  for (const [address, valid] of cases) assert.equal(isValidPingAddress(address), valid, address);
});

test('custom targets: addresses checked when added or changed, at most ten', async () => {
  const files = tempStorage();
  config.setConfigStorage(files.storage);
  await config.loadConfig();
  for (const address of ['-c', 'a b', 'x;reboot', '$(id)']) {
    await assert.rejects(config.addCustomPingTarget({ address }), { message: `Invalid address: "${address}" is not a host name or IP address` });
  }
  const first = await config.addCustomPingTarget({ address: '127.0.0.3', label: 'Lab' });
  await assert.rejects(config.updateCustomPingTarget(first.id, { address: '--help' }), /^Error: Invalid address/);
  for (let i = 4; i <= 12; i += 1) await config.addCustomPingTarget({ address: `127.0.0.${i}` });
  const list = await config.listCustomPingTargets();
  assert.equal(list.length, 10);
  assert.equal(new Set(list.map((t) => t.id)).size, 10);
  await assert.rejects(config.addCustomPingTarget({ address: '127.0.0.13' }), { message: 'At most 10 custom targets can be added' });
  assert.equal(JSON.parse(files.read('config.json')).customPingTargets.length, 10);
});
