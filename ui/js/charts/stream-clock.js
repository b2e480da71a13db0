// One timer for a group of streaming charts. The streaming plugin gives each chart a frame
// loop of its own that asks for every animation frame and draws on its own beat; five charts
// keep the page rendering sixty times a second and repaint it five times per step. Here one
// timer wakes at the pace of the fastest chart on the clock (see scrollPace: a device pixel of
// scroll) and moves and draws all of them in the same task. No chart on the clock, no timer.
// With a sample period, the wakes keep step with the samples: `sync` (a sample has arrived)
// draws at once, in the same task as everything else the sample changes, and the wakes in
// between split the period evenly, so under software rendering the window is composed once
// per step instead of once for the sample and once more for each unaligned wake.
// Free of the DOM: the timer functions and the clock are passed in.

// draw(chart, nowMs) moves one chart to `nowMs` and draws it; rate(chart) is its frames a
// second; period() is the time between samples in ms (none: the wakes follow the rate alone).
export function createStreamClock({ draw, rate, period = () => null, timers = globalThis, now = () => Date.now() }) {
  const charts = new Set();
  let timer = null;
  let syncedAt = null;

  function fastestRate() {
    let fps = 0;
    for (const chart of charts) {
      const r = Number(rate(chart));
      if (Number.isFinite(r) && r > fps) fps = r;
    }
    return fps;
  }

  // The wait before the next wake: a whole number of steps per sample period (at least one,
  // never faster than the rate), the last of which yields to the sample that is due then.
  function nextWaitMs(at) {
    const fps = fastestRate();
    if (!(fps > 0)) return null;
    const p = Number(period());
    if (!(p > 0) || syncedAt === null) return 1000 / fps;
    const steps = Math.max(1, Math.floor((fps * p) / 1000));
    const step = p / steps;
    const phase = (((at - syncedAt) % p) + p) % p;
    return phase + step > p - step / 2 ? step * 1.5 : step;
  }

  function stop() {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  }

  function schedule(at = now()) {
    if (timer !== null || !charts.size) return;
    const ms = nextWaitMs(at);
    if (ms !== null) timer = timers.setTimeout(tick, ms);
  }

  function drawAll(at) {
    for (const chart of charts) draw(chart, at);
  }

  function tick() {
    timer = null;
    const at = now();
    drawAll(at);
    schedule(at);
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
    // A sample has arrived: every chart is drawn now and the wakes start again from here.
    sync() {
      if (!charts.size) return;
      stop();
      const at = now();
      syncedAt = at;
      drawAll(at);
      schedule(at);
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
