// One timer for a group of streaming charts. The streaming plugin gives each chart a frame
// loop of its own that asks for every animation frame and draws on its own beat; five charts
// keep the page rendering sixty times a second and repaint it five times per step. Here one
// timer wakes at the pace of the fastest chart on the clock (see scrollPace: a device pixel of
// scroll) and moves and draws all of them in the same task. No chart on the clock, no timer.
// Free of the DOM: the timer functions and the clock are passed in.

// draw(chart, nowMs) moves one chart to `nowMs` and draws it; rate(chart) is its frames a second.
export function createStreamClock({ draw, rate, timers = globalThis, now = () => Date.now() }) {
  const charts = new Set();
  let timer = null;

  function intervalMs() {
    let fps = 0;
    for (const chart of charts) {
      const r = Number(rate(chart));
      if (Number.isFinite(r) && r > fps) fps = r;
    }
    return fps > 0 ? 1000 / fps : null;
  }

  function stop() {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  }

  function schedule() {
    if (timer !== null || !charts.size) return;
    const ms = intervalMs();
    if (ms !== null) timer = timers.setTimeout(tick, ms);
  }

  function tick() {
    timer = null;
    const at = now();
    for (const chart of charts) draw(chart, at);
    schedule();
  }

  return {
    // On the clock, drawn at once (a chart resuming shows what it missed straight away).
    add(chart) {
      if (!chart || charts.has(chart)) return;
      charts.add(chart);
      draw(chart, now());
      stop();
      schedule();
    },
    delete(chart) {
      charts.delete(chart);
      if (!charts.size) stop();
    },
    clear() {
      charts.clear();
      stop();
    },
    // The pace may have changed (another range, another width): the next wake follows it.
    retime() {
      stop();
      schedule();
    },
    has: (chart) => charts.has(chart),
    get size() {
      return charts.size;
    },
    get ticking() {
      return timer !== null;
    },
  };
}
