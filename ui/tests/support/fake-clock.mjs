// A clock with timers that run only when the test moves time on. `advance` runs the due timers
// one after another; `advanceSettling` also lets promises settle after each one (for code that
// awaits inside its timers).
export function fakeClock(start = 1_000_000) {
  let now = start;
  let seq = 0;
  const timers = new Map();
  const add = (fn, ms, every) => {
    seq += 1;
    timers.set(seq, { at: now + ms, fn, every });
    return seq;
  };
  function nextDue(end) {
    return [...timers.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
  }
  function runOne(due) {
    const [id, timer] = due;
    now = timer.at;
    if (timer.every) timer.at += timer.every;
    else timers.delete(id);
    timer.fn();
  }
  return {
    now: () => now,
    setTimeout: (fn, ms) => add(fn, ms, 0),
    clearTimeout: (id) => timers.delete(id),
    setInterval: (fn, ms) => add(fn, ms, ms),
    clearInterval: (id) => timers.delete(id),
    advance(ms) {
      const end = now + ms;
      for (let due = nextDue(end); due; due = nextDue(end)) runOne(due);
      now = end;
    },
    async advanceSettling(ms) {
      const end = now + ms;
      for (let due = nextDue(end); due; due = nextDue(end)) {
        runOne(due);
        await new Promise((resolve) => setImmediate(resolve));
      }
      now = end;
    },
  };
}
