import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStreamClock } from '../js/charts/stream-clock.js';

// A hand-driven timer: `run()` fires the pending wake and moves the clock to it.
function fakeTimers() {
  const t = { now: 0, pending: null, next: 1, set: 0 };
  t.setTimeout = (fn, ms) => {
    t.set += 1;
    t.pending = { id: t.next++, fn, at: t.now + ms };
    return t.pending.id;
  };
  t.clearTimeout = (id) => {
    if (t.pending?.id === id) t.pending = null;
  };
  t.run = () => {
    const p = t.pending;
    t.pending = null;
    t.now = p.at;
    p.fn();
  };
  return t;
}

function setup() {
  const timers = fakeTimers();
  const draws = [];
  const clock = createStreamClock({
    draw: (chart, at) => draws.push([chart.name, at]),
    rate: (chart) => chart.fps,
    timers,
    now: () => timers.now,
  });
  return { timers, draws, clock };
}

test('one wake draws every chart on the clock at the fastest pace, and nothing runs without charts', () => {
  const { timers, draws, clock } = setup();
  assert.equal(clock.ticking, false);
  const slow = { name: 'slow', fps: 0.5 };
  const fast = { name: 'fast', fps: 4 };
  clock.add(slow);
  assert.deepEqual(draws, [['slow', 0]], 'drawn at once when added');
  assert.equal(timers.pending.at, 2000, 'half a frame a second: a wake in 2 s');
  clock.add(fast);
  clock.add(fast);
  assert.equal(clock.size, 2);
  assert.equal(timers.pending.at, 250, 'the faster chart sets the pace');
  draws.length = 0;
  timers.run();
  timers.run();
  assert.deepEqual(draws, [['slow', 250], ['fast', 250], ['slow', 500], ['fast', 500]]);

  clock.delete(fast);
  clock.retime();
  assert.equal(timers.pending.at, 2500, 'back to the slow pace');
  clock.delete(slow);
  assert.equal(clock.ticking, false);
  assert.equal(timers.pending, null, 'no chart, no timer');
});

test('a chart without a usable rate draws when added but sets no pace; clear stops the clock', () => {
  const { timers, draws, clock } = setup();
  clock.add({ name: 'none', fps: undefined });
  assert.deepEqual(draws, [['none', 0]]);
  assert.equal(clock.ticking, false);
  clock.add({ name: 'ok', fps: 10 });
  assert.equal(timers.pending.at, 100);
  clock.clear();
  assert.equal(clock.size, 0);
  assert.equal(timers.pending, null);
  const setBefore = timers.set;
  clock.delete({ name: 'never added' });
  assert.equal(timers.set, setBefore);
});
