import { test } from 'node:test';
import assert from 'node:assert/strict';
import { StateStore, appState } from '../js/core/state-store.js';
import { EventBus } from '../js/core/event-bus.js';

function quietConsole(fn) {
  const original = console.error;
  const lines = [];
  console.error = (...args) => lines.push(args.map(String).join(' '));
  try {
    fn();
  } finally {
    console.error = original;
  }
  return lines;
}

test('store get: fallbacks, stored null and the empty path', () => {
  const cases = [
    [{ a: 3 }, 'a.b', 5, 5],
    [{ a: { b: null } }, 'a.b', 5, null],
    [{ a: { b: 0 } }, 'a.b', 5, 0],
    [{ a: { b: undefined } }, 'a.b', 5, 5],
    [{ a: null }, 'a.b.c', 'x', 'x'],
    [{}, 'missing', undefined, undefined],
  ];
  for (const [state, path, fallback, expected] of cases) {
    assert.deepEqual(new StateStore(state).get(path, fallback), expected, `${JSON.stringify(state)} ${path}`);
  }
  const whole = { a: 1 };
  assert.equal(new StateStore(whole).get(''), whole);
});

test('store set creates or replaces intermediates and update merges shallowly', () => {
  const empty = new StateStore({});
  empty.set('x.y.z', 1);
  assert.deepEqual(empty.getState(), { x: { y: { z: 1 } } });

  const scalar = new StateStore({ x: 7 });
  scalar.set('x.y.z', 1);
  assert.deepEqual(scalar.getState(), { x: { y: { z: 1 } } });

  const merged = new StateStore({ ui: { a: 1, b: 2 } });
  merged.update('ui', { b: 3, c: 4 });
  assert.deepEqual(merged.get('ui'), { a: 1, b: 3, c: 4 });
  merged.update('fresh', { k: true });
  assert.deepEqual(merged.get('fresh'), { k: true });
});

test('store notifies the path, its ancestors nearest first, then *', () => {
  const store = new StateStore({ a: { b: { c: 0 } } });
  const calls = [];
  for (const path of ['a.b.c', 'a.b', 'a', '*', 'a.b.other', 'z']) {
    store.subscribe(path, (value, p) => calls.push([p, JSON.stringify(value)]));
  }
  store.set('a.b.c', 1);
  assert.deepEqual(calls, [
    ['a.b.c', '1'],
    ['a.b', '{"c":1}'],
    ['a', '{"b":{"c":1}}'],
    ['*', '{"a":{"b":{"c":1}}}'],
  ]);
});

test('batch notifies each changed path once, in first-change order, after the outermost batch', () => {
  const store = new StateStore({});
  const calls = [];
  for (const path of ['a.b', 'a.c', 'a', '*']) store.subscribe(path, (value, p) => calls.push([p, value]));
  store.batch(() => {
    store.set('a.b', 1);
    store.set('a.c', 'x');
    store.batch(() => store.set('a.b', 2));
    store.set('a.b', 3);
    assert.deepEqual(calls, [], 'nothing is notified inside the batch');
  });
  const flat = calls.map(([p, v]) => [p, JSON.stringify(v)]);
  assert.deepEqual(flat, [
    ['a.b', '3'],
    ['a', '{"b":3,"c":"x"}'],
    ['*', '{"a":{"b":3,"c":"x"}}'],
    ['a.c', '"x"'],
    ['a', '{"b":3,"c":"x"}'],
    ['*', '{"a":{"b":3,"c":"x"}}'],
  ]);
});

test('a throwing batch still flushes and lowers the depth; the error reaches the caller', () => {
  const store = new StateStore({});
  const seen = [];
  store.subscribe('k', (v) => seen.push(v));
  assert.throws(() => store.batch(() => { store.set('k', 1); throw new Error('boom'); }), /boom/);
  assert.deepEqual(seen, [1]);
  store.set('k', 2);
  assert.deepEqual(seen, [1, 2], 'later changes notify at once');
});

test('reset calls each * subscriber once; a throwing subscriber does not stop the others', () => {
  const store = new StateStore({ a: 1 });
  const seen = [];
  store.subscribe('*', () => { throw new Error('bad'); });
  store.subscribe('*', (value, path) => seen.push([path, value]));
  const lines = quietConsole(() => store.reset({ b: 2 }));
  assert.deepEqual(seen, [['*', { b: 2 }]]);
  assert.equal(lines.length, 1);
  assert.ok(lines[0].startsWith('[State] Error in subscriber for "*"'), lines[0]);
});

test('unsubscribing works, also from inside a callback', () => {
  const store = new StateStore({});
  const seen = [];
  const off = store.subscribe('p', () => { seen.push('first'); off(); });
  store.subscribe('p', () => seen.push('second'));
  store.set('p', 1);
  store.set('p', 2);
  assert.deepEqual(seen, ['first', 'second', 'second']);
});

test('appState starts with the documented shape', () => {
  assert.equal(appState.get('ui.currentView'), 'live');
  assert.equal(appState.get('ui.privacyMode'), false);
  assert.equal(appState.get('router.present'), false);
  assert.equal(appState.get('session.recording'), false);
});

test('bus: order, payload, self-unsubscribe during emit, once, throwing handler, off, clear', () => {
  const bus = new EventBus();
  const seen = [];
  const offA = bus.on('x:y', (p) => { seen.push(['a', p]); offA(); });
  bus.on('x:y', (p) => { seen.push(['b', p]); throw new Error('handler broke'); });
  bus.once('x:y', (p) => seen.push(['once', p]));
  const c = (p) => seen.push(['c', p]);
  bus.on('x:y', c);
  const lines = quietConsole(() => {
    bus.emit('x:y', 1);
    bus.emit('x:y', 2);
  });
  assert.deepEqual(seen, [['a', 1], ['b', 1], ['once', 1], ['c', 1], ['b', 2], ['c', 2]]);
  assert.equal(lines.length, 2);
  assert.ok(lines[0].startsWith('[EventBus] Error in handler for "x:y"'), lines[0]);
  assert.equal(bus.listenerCount('x:y'), 2);
  bus.off('x:y', c);
  assert.equal(bus.listenerCount('x:y'), 1);
  bus.on('other', () => {});
  bus.clear('x:y');
  assert.equal(bus.listenerCount('x:y'), 0);
  assert.equal(bus.listenerCount('other'), 1);
  bus.clear();
  assert.equal(bus.listenerCount('other'), 0);
});

test('bus: a handler removed by an earlier one in the same emit is not called', () => {
  const bus = new EventBus();
  const seen = [];
  const second = () => seen.push('second');
  bus.on('e', () => { seen.push('first'); bus.off('e', second); });
  bus.on('e', second);
  bus.emit('e');
  assert.deepEqual(seen, ['first']);
});
