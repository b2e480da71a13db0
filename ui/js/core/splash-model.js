// The start-up splash's decisions, apart from its element: which probes run, what the probe lines
// name, how the outcome follows from the probes, and the four figures of a connected dish.

export const DEFAULT_DISH_ADDRESS = '192.168.100.1:9200';
export const DEFAULT_ROUTER_ADDRESS = '192.168.1.1:9000';
export const DISH_PROBE_TIMEOUT_MS = 5000;
export const ROUTER_PROBE_TIMEOUT_MS = 3000;

// The address a probe line names: the configured one without its scheme or path, else the
// built-in one.
export function displayAddress(configured, fallback) {
  let text = typeof configured === 'string' ? configured.trim() : '';
  if (!text) return fallback;
  text = text.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
  const end = text.search(/[/?#]/);
  if (end >= 0) text = text.slice(0, end);
  return text || fallback;
}

// The probes in order; the router's is left out when the network has no router.
export function probePlan(routerAbsent) {
  return routerAbsent ? ['dish', 'grpc', 'poll'] : ['dish', 'grpc', 'router', 'poll'];
}

// Resolves with the promise's value, or `fallback` when it rejects or takes longer than `ms`.
export function raceTimeout(promise, ms, fallback, timers = globalThis) {
  return new Promise((resolve) => {
    const timer = timers.setTimeout(() => resolve({ value: fallback, timedOut: true }), ms);
    Promise.resolve(promise).then(
      (value) => {
        timers.clearTimeout(timer);
        resolve({ value, timedOut: false });
      },
      () => {
        timers.clearTimeout(timer);
        resolve({ value: fallback, timedOut: false });
      },
    );
  });
}

// {dish, router, failedAt}: connected when the dish answers and the router answers or is marked
// absent; the router's failure when only the router is missing; otherwise the dish's.
export function splashOutcome({ dish, router, routerAbsent }) {
  const dishOk = dish === true;
  const routerOk = router === true;
  if (dishOk && (routerOk || routerAbsent)) return { dish: true, router: routerOk, failedAt: null };
  if (dishOk) return { dish: true, router: false, failedAt: 'router' };
  return { dish: false, router: routerOk, failedAt: 'dish' };
}

function member(obj, camel, snake) {
  if (!obj || typeof obj !== 'object') return undefined;
  return obj[camel] ?? obj[snake];
}

function finite(value) {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

const DASH = '—';

// The connected outcome's figures as texts ("—" when missing), from the dish's status and
// history answers (either may be null).
export function connectedFigures(statusAnswer, historyAnswer) {
  const status = member(statusAnswer, 'dishGetStatus', 'dish_get_status') ?? statusAnswer;
  const out = { satellites: DASH, latency: DASH, obstruction: DASH, power: DASH };
  const sats = finite(member(member(status, 'gpsStats', 'gps_stats'), 'gpsSats', 'gps_sats'));
  if (sats !== null) out.satellites = String(Math.round(sats));
  const latency = finite(member(status, 'popPingLatencyMs', 'pop_ping_latency_ms'));
  if (latency !== null) out.latency = `${Math.round(latency)} ms`;
  const fraction = finite(member(member(status, 'obstructionStats', 'obstruction_stats'), 'fractionObstructed', 'fraction_obstructed'));
  if (fraction !== null) out.obstruction = `${(fraction * 100).toFixed(1)}%`;

  const history = member(historyAnswer, 'dishGetHistory', 'dish_get_history') ?? historyAnswer;
  const ring = member(history, 'powerIn', 'power_in');
  const current = finite(member(history, 'current', 'current'));
  if (Array.isArray(ring) && ring.length > 0 && current !== null) {
    const index = (((Math.trunc(current) - 1) % ring.length) + ring.length) % ring.length;
    const watts = finite(ring[index]);
    if (watts !== null && watts > 0) out.power = `${Math.round(watts)} W`;
  }
  return out;
}

// "v" + version + " · " + the OS's display name; the version alone when the OS is unknown.
export function versionLine(version, osType) {
  const names = { linux: 'Linux', macos: 'macOS', windows: 'Windows' };
  const os = names[String(osType ?? '').toLowerCase()];
  const v = `v${version ?? ''}`;
  return os ? `${v} · ${os}` : v;
}
