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

test('with a sample period the wakes keep step with the samples and yield to the one that is due', () => {
  const timers = fakeTimers();
  const draws = [];
  let fps = 1.7;
  const clock = createStreamClock({
    draw: (chart, at) => draws.push(at),
    rate: () => fps,
    period: () => 1000,
    timers,
    now: () => timers.now,
  });
  const chart = { name: 'c' };
  clock.add(chart);
  timers.now = 300;
  draws.length = 0;
  clock.sync();
  assert.deepEqual(draws, [300], 'a sample draws at once');
  // 1.7 frames a second is less than two steps per sample: one step, and the wake that would
  // meet the next sample waits half a step longer so the sample draws it instead.
  assert.equal(timers.pending.at, 1800);
  timers.now = 1300;
  clock.sync();
  assert.equal(timers.pending.at, 2800, 'each sample starts the wakes again from itself');

  fps = 10;
  timers.now = 2300;
  clock.sync();
  draws.length = 0;
  for (let i = 0; i < 9; i += 1) timers.run();
  assert.deepEqual(draws, [2400, 2500, 2600, 2700, 2800, 2900, 3000, 3100, 3200], 'ten steps per sample');
  assert.equal(timers.pending.at, 3350, 'the tenth step yields to the sample due at 3300');
  // Samples stop: the clock goes on by itself.
  timers.run();
  timers.run();
  assert.deepEqual(draws.slice(-2), [3350, 3450]);

  clock.delete(chart);
  clock.sync();
  assert.equal(timers.pending, null, 'no chart: a sample starts nothing');
});

test('with frames a step draws one chart per frame after a frame left to the rest, and all at once if frames stall', () => {
  const timers = fakeTimers();
  const draws = [];
  const frames = [];
  const clock = createStreamClock({
    draw: (chart, at) => draws.push([chart.name, at]),
    rate: () => 1,
    period: () => 1000,
    timers,
    now: () => timers.now,
    frame: (fn) => frames.push(fn),
  });
  const runFrame = () => frames.shift()();
  const [a, b, c] = ['a', 'b', 'c'].map((name) => ({ name }));
  for (const chart of [a, b, c]) clock.add(chart);
  assert.deepEqual(draws, [['a', 0], ['b', 0], ['c', 0]], 'a chart put on the clock is drawn at once');
  assert.equal(frames.length, 0);

  draws.length = 0;
  timers.now = 100;
  clock.sync();
  assert.deepEqual(draws, [], 'nothing drawn in the sample task');
  const perFrame = [];
  while (frames.length) {
    runFrame();
    perFrame.push(draws.splice(0));
  }
  assert.deepEqual(perFrame, [[], [['a', 100]], [['b', 100]], [['c', 100]]]);

  // A chart taken off the clock mid-step is skipped; a cleared clock draws nothing more.
  timers.now = 1100;
  clock.sync();
  runFrame();
  clock.delete(b);
  while (frames.length) runFrame();
  assert.deepEqual(draws.splice(0), [['a', 1100], ['c', 1100]]);
  timers.now = 2100;
  clock.sync();
  clock.clear();
  while (frames.length) runFrame();
  assert.deepEqual(draws, []);

  // Frames that never come: the next step draws every chart in its own task.
  clock.add(a);
  clock.add(c);
  draws.length = 0;
  frames.length = 0;
  timers.now = 3100;
  clock.sync();
  timers.now = 4100;
  clock.sync();
  assert.deepEqual(draws, [['a', 4100], ['c', 4100]]);
});
