// One timer for a group of streaming charts. The streaming plugin gives each chart a frame
// loop of its own that asks for every animation frame and draws on its own beat; five charts
// keep the page rendering sixty times a second and repaint it five times per step. Here one
// timer wakes at the pace of the fastest chart on the clock (see scrollPace: a device pixel of
// scroll) and moves and draws all of them. No chart on the clock, no timer.
// With a sample period, the wakes keep step with the samples: `sync` (a sample has arrived)
// starts a step at once and the wakes in between split the period evenly, so the window is
// painted for each step only, never for an unaligned wake.
// Given `frame` (requestAnimationFrame), a step draws one chart per frame, after a first frame
// left to the rest of what the step changed (texts, the beat). Without compositing the page
// repaints the bounding box of what changed in a frame, and five charts stacked with their
// headers between them make that box most of the view; one chart a frame repaints that chart.
// If no frame comes during a whole step, the next step draws them all at once.
// Free of the DOM: the timer functions and the clock are passed in.

// draw(chart, nowMs) moves one chart to `nowMs` and draws it; rate(chart) is its frames a
// second; period() is the time between samples in ms (none: the wakes follow the rate alone);
// frame(fn) calls fn at the next frame (none: a step draws every chart at once).
export function createStreamClock({ draw, rate, period = () => null, timers = globalThis, now = () => Date.now(), frame = null }) {
  const charts = new Set();
  let timer = null;
  let syncedAt = null;
  // Charts still to draw for the latest step, one per frame, and whether a frame is asked for.
  let queued = [];
  let queuedAt = 0;
  let frameAsked = false;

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

  function drawQueued() {
    frameAsked = false;
    const chart = queued.shift();
    if (chart && charts.has(chart)) draw(chart, queuedAt);
    if (queued.length) askFrame();
  }

  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    frame(drawQueued);
  }

  function drawAll(at) {
    if (!frame || queued.length) {
      queued = [];
      for (const chart of charts) draw(chart, at);
      return;
    }
    queued = [null, ...charts];
    queuedAt = at;
    askFrame();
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
      queued = [];
      stop();
    },
    // A sample has arrived: a step starts now and the wakes start again from here.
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
