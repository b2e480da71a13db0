import { test, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import * as analytics from '../js/features/analytics.js';
import { EventBus } from '../js/core/event-bus.js';

const settle = () => new Promise((resolve) => setImmediate(resolve));

let sent;
let answers;
let bus;
let errors;
let savedError;

function start(config = {}) {
  bus = new EventBus();
  analytics.initAnalytics({ getConfig: () => config, saveConfig: async () => true, eventBus: bus, edition: 'pro' });
}

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: Date.parse('2026-03-01T10:00:00Z') });
  sent = [];
  answers = [];
  errors = [];
  savedError = console.error;
  console.error = (...args) => errors.push(args.map(String).join(' '));
  analytics.setAnalyticsBackend({
    submit: async (text) => {
      sent.push({ at: Date.now(), payload: JSON.parse(text), text });
      const next = answers.shift() ?? { success: true, error: null };
      if (next instanceof Error) throw next;
      return next;
    },
    version: async () => '1.2.3',
    osType: async () => 'linux',
    arch: async () => 'x86_64',
  });
});

afterEach(() => {
  analytics.resetAnalyticsForTests();
  analytics.setAnalyticsBackend(null);
  mock.timers.reset();
  console.error = savedError;
});

async function advance(ms) {
  mock.timers.tick(ms);
  await settle();
  await settle();
}

test('the first payload goes 5 s after start, keys in order, then every 30 minutes', async () => {
  start({ appearance: { theme: 'light' }, uiScale: 120, devices: { a: {}, b: {} }, myIperfServer: { host: 'x' } });
  await settle();
  await advance(4_999);
  assert.equal(sent.length, 0);
  await advance(1);
  assert.equal(sent.length, 1);
  const p = sent[0].payload;
  assert.deepEqual(Object.keys(p), [
    'session_id', 'app_version', 'edition', 'os', 'arch', 'errors', 'counters', 'views_opened',
    'view_durations', 'engagement', 'connection', 'snapshots', 'period_start', 'period_end',
  ]);
  assert.match(p.session_id, /^[0-9a-f-]{36}$/);
  assert.equal(p.app_version, '1.2.3');
  assert.equal(p.edition, 'pro');
  assert.equal(p.os, 'Linux');
  assert.equal(p.arch, 'x86_64');
  assert.deepEqual(Object.keys(p.counters), [...analytics.COUNTERS]);
  assert.equal(Object.keys(p.counters).length, 25);
  assert.deepEqual(p.connection, { dish_online_percent: null, dish_reconnects: 0, router_connected: false });
  assert.deepEqual(p.engagement, { active_duration_seconds: 5, window_focus_events: 0 });
  assert.equal(p.period_start, '2026-03-01T10:00:00.000Z');
  assert.equal(p.period_end, '2026-03-01T10:00:05.000Z');
  assert.equal(p.snapshots.theme, 'light');
  assert.equal(p.snapshots.ui_scale, 120);
  assert.equal(p.snapshots.known_terminal_count, 2);
  assert.equal(p.snapshots.has_custom_iperf_server, true);
  assert.equal(p.snapshots.polling_router_ms, 10000);
  assert.deepEqual(Object.keys(p.snapshots), [
    'theme', 'locale', 'ui_scale', 'polling_telemetry_ms', 'polling_router_ms', 'weather_enabled',
    'notifications_enabled', 'custom_ping_target_count', 'pinned_ping_target_count', 'has_custom_iperf_server',
    'bind_interface_enabled', 'retention_background_days', 'retention_session_days', 'known_terminal_count',
    'translation_mode',
  ]);

  await advance(1_800_000 - 1);
  assert.equal(sent.length, 1);
  await advance(1);
  assert.equal(sent.length, 2);
  assert.equal(sent[1].payload.session_id, p.session_id);
  assert.equal(sent[1].payload.period_start, p.period_end, 'a successful flush starts a new period');
});

test('counters, bus events, views and connection polls, reset after a successful flush', async () => {
  start();
  await advance(5_000);
  analytics.trackEvent('iperf_run');
  analytics.trackEvent('iperf_run');
  analytics.trackEvent('no_such_counter');
  bus.emit('session-bar:record', { duration: 0, name: '' });
  bus.emit('session-bar:marker', { type: 'note' });
  bus.emit('session-bar:route-toggle');
  bus.emit('session:open-saved', { id: 1 });
  bus.emit('view:change', { view: 'live' });
  await advance(12_600);
  bus.emit('view:change', { view: 'debug' });
  for (const [dish, router] of [[false, false], [true, false], [true, true], [false, false], [true, false],
    [true, false], [true, false], [true, false], [true, false], [false, false], [true, false], [true, false]]) {
    analytics.recordConnectionPoll(dish, router);
  }
  const p = analytics.buildPayload();
  assert.equal(p.counters.iperf_run, 2);
  assert.equal(p.counters.session_started, 1);
  assert.equal(p.counters.session_markers_added, 1);
  assert.equal(p.counters.session_route_toggled, 1);
  assert.equal(p.counters.sessions_viewed, 1);
  assert.equal(Object.hasOwn(p.counters, 'no_such_counter'), false);
  assert.deepEqual(p.views_opened, { live: 1, debug: 1 });
  assert.deepEqual(p.view_durations, { live: 13, debug: 0 });
  assert.deepEqual(p.connection, { dish_online_percent: 75, dish_reconnects: 3, router_connected: true });

  sent.length = 0;
  await advance(1_800_000);
  assert.equal(sent.length, 1);
  await analytics.flushAnalytics();
  const after = sent.at(-1).payload;
  assert.ok(Object.values(after.counters).every((n) => n === 0), 'every counter back to 0');
  assert.deepEqual(after.views_opened, {});
  assert.deepEqual(after.connection, { dish_online_percent: null, dish_reconnects: 0, router_connected: false });
  assert.deepEqual(after.errors, []);
});

test('calls while stopped are ignored and a second start changes nothing', async () => {
  analytics.trackEvent('dns_run');
  analytics.recordConnectionPoll(true, true);
  await analytics.flushAnalytics();
  assert.equal(sent.length, 0);
  start();
  const first = analytics.buildPayload().session_id;
  analytics.initAnalytics({ eventBus: new EventBus() });
  assert.equal(analytics.buildPayload().session_id, first);
});

test('failed flushes retry after 30 s and 120 s, then the breaker stops everything', async () => {
  start();
  answers.push({ success: false, error: 'Server returned an error (500).' }, new Error('boom'), { success: false, error: 'x' });
  analytics.trackEvent('dns_run');
  await advance(5_000);
  assert.equal(sent.length, 1);
  await advance(29_999);
  assert.equal(sent.length, 1);
  await advance(1);
  assert.equal(sent.length, 2, 'first retry after 30 s');
  assert.equal(sent[1].payload.counters.dns_run, 1, 'figures are kept for the next attempt');
  await advance(119_999);
  assert.equal(sent.length, 2);
  await advance(1);
  assert.equal(sent.length, 3, 'second retry after 120 s');
  assert.ok(errors.some((e) => e.startsWith('[Analytics] Flush failed:')));
  assert.ok(errors.includes('[Analytics] Circuit breaker open — stopping retries for this session'));
  await advance(10 * 1_800_000);
  await analytics.flushAnalytics();
  assert.equal(sent.length, 3, 'nothing more, not even the 30-minute flushes');
});

test('a success between failures zeroes the failure count', async () => {
  start();
  answers.push({ success: false }, { success: true }, { success: false }, { success: false });
  await advance(5_000);
  await advance(30_000);
  assert.equal(sent.length, 2);
  await advance(1_800_000 - 30_000);
  assert.equal(sent.length, 3);
  await advance(30_000);
  assert.equal(sent.length, 4, 'the failure after a success retries after 30 s again');
  assert.equal(analytics.getAnalyticsStatus().breakerOpen, false);
});

test('stopping discards what is pending and sends nothing', async () => {
  start();
  analytics.trackEvent('dns_run');
  analytics.stopAnalytics();
  await advance(2 * 1_800_000);
  assert.equal(sent.length, 0);
  assert.equal(analytics.buildPayload(), null);
  start();
  await advance(5_000);
  assert.equal(sent[0].payload.counters.dns_run, 0);
});

test('errors: hashed stacks, repeats counted, at most 20, no_stack, cut texts', async () => {
  start();
  const sha = (text) => createHash('sha256').update(text, 'utf8').digest('hex');
  const same = new TypeError('same');
  for (let i = 0; i < 5; i += 1) await analytics.recordError(same);
  await analytics.recordError({ message: 'plain object' });
  await analytics.recordError('a string');
  let p = analytics.buildPayload();
  assert.equal(p.errors.length, 2, 'the two values without a stack share one entry');
  assert.deepEqual(Object.keys(p.errors[0]), ['error_type', 'message', 'stack_hash', 'stack_trace', 'occurrence_count', 'timestamp']);
  assert.equal(p.errors[0].stack_hash, sha(same.stack));
  assert.equal(p.errors[0].occurrence_count, 5);
  assert.equal(p.errors[0].error_type, 'TypeError');
  assert.equal(p.errors[1].stack_hash, 'no_stack');
  assert.equal(p.errors[1].error_type, 'Error');
  assert.equal(p.errors[1].occurrence_count, 2);

  const long = { name: 'RangeError', message: 'm'.repeat(3000), stack: 's'.repeat(10_000) };
  await analytics.recordError(long);
  for (let i = 0; i < 25; i += 1) await analytics.recordError({ name: 'E', message: `e${i}`, stack: `at f${i}` });
  p = analytics.buildPayload();
  assert.equal(p.errors.length, 20);
  const cut = p.errors.find((e) => e.error_type === 'RangeError');
  assert.equal(cut.message.length, 1024);
  assert.equal(cut.stack_trace.length, 8192);
  await analytics.recordError(same);
  assert.equal(analytics.buildPayload().errors[0].occurrence_count, 5, 'nothing is recorded once 20 exist');
});

test('stack hash fallback and OS names', () => {
  assert.equal(analytics.fallbackHash('a'), 'fallback_61');
  assert.equal(analytics.fallbackHash('ab'), `fallback_${(97 * 31 + 98).toString(16)}`);
  assert.match(analytics.fallbackHash('x'.repeat(50)), /^fallback_[0-9a-f]+$/);
  const names = [['linux', 'Linux'], ['macos', 'macOS'], ['windows', 'Windows'], ['freebsd', 'freebsd'], [null, 'unknown']];
  for (const [type, name] of names) assert.equal(analytics.osName(type), name);
});

test('a payload above 64 KiB is trimmed: stacks cut, then oldest errors dropped', () => {
  const entry = (i, stack) => ({
    error_type: 'Error', message: '€'.repeat(1024), stack_hash: String(i), stack_trace: stack,
    occurrence_count: 1, timestamp: `2026-03-01T10:00:${String(i).padStart(2, '0')}.000Z`,
  });
  const base = { session_id: 's', errors: [], counters: {} };
  const big = { ...base, errors: Array.from({ length: 20 }, (_, i) => entry(i, '€'.repeat(8192))) };
  const text = analytics.payloadText(big);
  assert.ok(new TextEncoder().encode(text).length <= 65_536);
  const trimmed = JSON.parse(text);
  assert.equal(trimmed.errors.length, 20, 'cutting stacks is enough here');
  assert.ok(trimmed.errors.every((e) => e.stack_trace.length <= 2048));

  const huge = { ...base, errors: Array.from({ length: 20 }, (_, i) => entry(19 - i, '')) };
  for (const e of huge.errors) e.message = '€'.repeat(1024 * 3);
  const kept = JSON.parse(analytics.payloadText(huge, 40_000)).errors;
  assert.ok(kept.length < 20 && kept.length > 0);
  assert.equal(kept[0].stack_hash, String(20 - kept.length), 'the oldest are the ones dropped');

  const small = { ...base, errors: [entry(1, 'short')] };
  assert.equal(analytics.payloadText(small), JSON.stringify(small));
});
