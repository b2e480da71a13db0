// The router's figures as plain data: reading a router status, building history samples, the
// history buffer and rolling window, holes to fill from the store, chart series, hop grades and
// the small text rules of the router view. No DOM, no bridge.

import { columnsOf } from '../../core/columns.js';

// Router answers come camelCase; older or hand-made ones may be snake_case.
export function camelOf(snake) {
  return String(snake).replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// A member by its snake_case name, read camelCase first.
export function member(object, snakeName) {
  if (!isObject(object)) return undefined;
  const camel = camelOf(snakeName);
  if (object[camel] !== undefined) return object[camel];
  return object[snakeName];
}

// A finite number (numeric text accepted), else null.
export function finite(value) {
  if (value === null || value === undefined || typeof value === 'boolean' || value === '') return null;
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : null;
}

export function routerStatusRoot(answer) {
  if (!isObject(answer)) return null;
  const root = member(answer, 'wifi_get_status');
  return isObject(root) ? root : answer;
}

// ---- history id ----

const ID_CLEAN = /[^A-Za-z0-9_-]/g;

export function routerHistoryId(status) {
  if (!isObject(status)) return null;
  const dishId = member(status, 'dish_id');
  if (typeof dishId === 'string' && dishId.replace(ID_CLEAN, '')) return dishId.replace(ID_CLEAN, '');
  const info = member(status, 'device_info');
  const hw = isObject(info) ? member(info, 'hardware_version') : undefined;
  const sw = isObject(info) ? member(info, 'software_version') : undefined;
  const known = (v) => v !== undefined && v !== null && String(v) !== '';
  if (!known(hw) && !known(sw)) return null;
  const id = `router-${known(hw) ? hw : ''}-${known(sw) ? sw : ''}`.replace(ID_CLEAN, '');
  return id || null;
}

// ---- samples ----

export const ALERT_ORDER = Object.freeze([
  'thermal_throttle', 'install_pending', 'freshly_fused', 'lan_eth_slow_link_10', 'lan_eth_slow_link_100',
  'wan_eth_poor_connection', 'mesh_topology_changing_often', 'mesh_unreliable_backhaul', 'radius_missing_process',
  'eth_switch_error', 'poe_on_dish_unreachable', 'poe_fuse_blown', 'poe_router_overcurrent', 'poe_off_current_nominal',
  'poe_vin_overvoltage', 'poe_vin_undervoltage', 'high_cable_ping_drop_rate', 'sandbox_disabled',
  'only_overflight_blocked', 'offline_networks_disabled', 'wired_mesh_not_using_wan_iface',
]);

export function alertMask(alerts) {
  if (!isObject(alerts)) return 0;
  let mask = 0;
  ALERT_ORDER.forEach((name, bit) => {
    if (member(alerts, name) === true) mask |= 1 << bit;
  });
  return mask >>> 0;
}

// The hops the router pings: status key stem, label, type, parent, warn and bad thresholds (ms).
export const HOPS = Object.freeze([
  { id: 'dish', stem: 'dish_ping', labelKey: 'router.waterfall.terminal', typeKey: 'router.hopType.lan', parent: null, warn: 2, bad: 5 },
  { id: 'pop', stem: 'pop_ping', labelKey: 'router.waterfall.pop', typeKey: 'router.hopType.satellite', parent: 'dish', warn: 40, bad: 80 },
  { id: 'popIpv6', stem: 'pop_ipv6_ping', labelKey: 'router.waterfall.popIpv6', typeKey: 'router.hopType.satellite', parent: 'dish', warn: 40, bad: 80 },
  { id: 'internet', stem: 'ping', labelKey: 'router.waterfall.internet', typeKey: 'router.hopType.internet', parent: 'pop', warn: 40, bad: 80 },
]);

const SAMPLE_HOPS = [['dish', 'dish_ping'], ['pop', 'pop_ping'], ['pop_ipv6', 'pop_ipv6_ping'], ['internet', 'ping']];

function latencyOrNull(value) {
  const n = finite(value);
  return n === null || n === 0 ? null : n;
}

function dropOrZero(value) {
  return finite(value) ?? 0;
}

function findJsonText(object, depth) {
  if (!isObject(object) || depth > 4) return null;
  for (const [key, value] of Object.entries(object)) {
    if (key === 'json' && typeof value === 'string') return value;
  }
  for (const value of Object.values(object)) {
    const found = isObject(value) ? findJsonText(value, depth + 1) : null;
    if (found !== null) return found;
  }
  return null;
}

// Radio temperatures (°C) from a self-test answer's object: {t2, t5, t5High}, null where unknown.
export function selfTestTemperatures(selfTest) {
  const out = { t2: null, t5: null, t5High: null };
  if (!isObject(selfTest)) return out;
  const rf = isObject(selfTest.rf) ? selfTest.rf : null;
  if (rf) {
    out.t2 = finite(rf['2ghz_temp_celsius'] ?? rf.temp2ghzCelsius);
    out.t5 = finite(rf['5ghz_temp_celsius'] ?? rf.temp5ghzCelsius);
    out.t5High = finite(rf['5ghz_high_temp_celsius'] ?? rf.temp5ghzHighCelsius);
  }
  if (out.t2 === null) {
    const text = findJsonText(selfTest, 0);
    if (text !== null) {
      try {
        const parsed = JSON.parse(text);
        if (isObject(parsed)) {
          out.t2 ??= finite(parsed.Radio2GhzTemp);
          out.t5 ??= finite(parsed.Radio5GhzTemp);
          out.t5High ??= finite(parsed.Radio5GhzHighTemp);
        }
      } catch {
        // a self-test whose text is not JSON has no temperatures there
      }
    }
  }
  out.t2 ??= finite(selfTest.Radio2GhzTemp ?? selfTest.radio_2ghz_temp);
  out.t5 ??= finite(selfTest.Radio5GhzTemp ?? selfTest.radio_5ghz_temp);
  out.t5High ??= finite(selfTest.Radio5GhzHighTemp ?? selfTest.radio_5ghz_high_temp);
  return out;
}

export function buildRouterSample(status, selfTest, t) {
  const s = { t };
  for (const [name, stem] of SAMPLE_HOPS) {
    s[`${name}_latency`] = latencyOrNull(member(status, `${stem}_latency_ms`));
    s[`${name}_drop`] = dropOrZero(member(status, `${stem}_drop_rate`));
    s[`${name}_drop_5m`] = dropOrZero(member(status, `${stem}_drop_rate_5m`));
  }
  const temps = selfTestTemperatures(selfTest);
  s.radio_2ghz_temp = temps.t2;
  s.radio_5ghz_temp = temps.t5;
  s.radio_5ghz_high_temp = temps.t5High;
  s.alerts = alertMask(member(status, 'alerts'));
  return s;
}

// A sample from the stored figures of one second.
function metricsSample(timestamp, dishLatency, popLatency, popIpv6Latency, internetLatency, dishDrop, popDrop, popIpv6Drop, internetDrop) {
  return {
    t: Number(timestamp),
    dish_latency: finite(dishLatency), pop_latency: finite(popLatency),
    pop_ipv6_latency: finite(popIpv6Latency), internet_latency: finite(internetLatency),
    dish_drop: finite(dishDrop) ?? 0, pop_drop: finite(popDrop) ?? 0,
    pop_ipv6_drop: finite(popIpv6Drop) ?? 0, internet_drop: finite(internetDrop) ?? 0,
    dish_drop_5m: null, pop_drop_5m: null, pop_ipv6_drop_5m: null, internet_drop_5m: null,
    radio_2ghz_temp: null, radio_5ghz_temp: null, radio_5ghz_high_temp: null,
    alerts: 0,
  };
}

// A store row of router metrics as a sample.
export function sampleFromMetricsRow(row) {
  return metricsSample(row.timestamp, row.dishLatency, row.popLatency, row.popIpv6Latency, row.internetLatency,
    row.dishDrop, row.popDrop, row.popIpv6Drop, row.internetDrop);
}

const METRICS_KEYS = ['timestamp', 'dishLatency', 'popLatency', 'popIpv6Latency', 'internetLatency',
  'dishDrop', 'popDrop', 'popIpv6Drop', 'internetDrop'];

// The store's metrics answer (rows or columns) as samples, as sampleFromMetricsRow makes them.
export function samplesFromMetrics(answer) {
  const c = columnsOf(answer, METRICS_KEYS);
  const samples = new Array(c.length);
  for (let i = 0; i < c.length; i += 1) {
    samples[i] = metricsSample(c.timestamp[i], c.dishLatency[i], c.popLatency[i], c.popIpv6Latency[i],
      c.internetLatency[i], c.dishDrop[i], c.popDrop[i], c.popIpv6Drop[i], c.internetDrop[i]);
  }
  return samples;
}

// A stored router snapshot as a sample, or null when its text does not parse.
export function sampleFromSnapshotRow(row) {
  let parsed;
  try {
    parsed = JSON.parse(row.routerJson);
  } catch {
    return null;
  }
  const status = routerStatusRoot(parsed);
  if (!status) return null;
  return buildRouterSample(status, null, Number(row.timestamp));
}

// ---- the history buffer ----

export const HISTORY_MAX = 8640;
export const HISTORY_SPAN_MS = 86_400_000;
// One sample kept per slot: the router answers every poll, the history needs far fewer.
export const HISTORY_SLOT_MS = 10_000;

export function createHistoryBuffer(samples = []) {
  const buffer = {
    samples: [],
    push(sample) {
      const last = buffer.samples.at(-1);
      if (last && Math.floor(last.t / HISTORY_SLOT_MS) === Math.floor(sample.t / HISTORY_SLOT_MS)) return false;
      if (last && sample.t < last.t) return false;
      buffer.samples.push(sample);
      if (buffer.samples.length > HISTORY_MAX) buffer.samples.splice(0, buffer.samples.length - HISTORY_MAX);
      return true;
    },
    prune(windowMs, now) {
      const from = now - windowMs;
      buffer.samples = buffer.samples.filter((s) => s.t >= from);
    },
    merge(samples) {
      const seconds = new Set(buffer.samples.map((s) => Math.round(s.t / 1000)));
      let added = 0;
      for (const s of samples) {
        const key = Math.round(s.t / 1000);
        if (!Number.isFinite(s.t) || seconds.has(key)) continue;
        seconds.add(key);
        buffer.samples.push(s);
        added += 1;
      }
      buffer.samples.sort((a, b) => a.t - b.t);
      if (buffer.samples.length > HISTORY_MAX) buffer.samples.splice(0, buffer.samples.length - HISTORY_MAX);
      return added;
    },
    toJSON() {
      return buffer.samples;
    },
  };
  buffer.samples = samples.filter((s) => isObject(s) && Number.isFinite(s.t)).sort((a, b) => a.t - b.t).slice(-HISTORY_MAX);
  return buffer;
}

export function parseHistory(text) {
  try {
    const parsed = JSON.parse(text);
    return createHistoryBuffer(Array.isArray(parsed) ? parsed : []);
  } catch {
    return createHistoryBuffer();
  }
}

// ---- the rolling window behind the chain's averages ----

export const WINDOW_SPAN_MS = 300_000;
export const WINDOW_BREAK_MS = 25_000;

export function createRollingWindow() {
  const win = {
    samples: [],
    push(sample) {
      const last = win.samples.at(-1);
      if (last && sample.t - last.t > WINDOW_BREAK_MS) win.samples = [];
      win.samples.push(sample);
      const from = sample.t - WINDOW_SPAN_MS;
      while (win.samples.length && win.samples[0].t < from) win.samples.shift();
    },
    clear() {
      win.samples = [];
    },
    refill(samples) {
      win.samples = [];
      for (const s of samples) win.push(s);
    },
    average(field) {
      const values = win.samples.map((s) => s[field]).filter((v) => typeof v === 'number' && Number.isFinite(v));
      return values.length ? values.reduce((a, b) => a + b, 0) / values.length : null;
    },
  };
  return win;
}

// ---- holes to fill from the store ----

export const HOLE_GAP_MS = 90_000;
export const BACKFILL_REACH_MS = 8_640_000;

export function historyHoles(samples, now) {
  const floor = now - BACKFILL_REACH_MS;
  if (samples.length === 0) return [[now - 3_600_000, now]];
  const holes = [];
  for (let i = 1; i < samples.length; i += 1) {
    const prev = samples[i - 1].t;
    const cur = samples[i].t;
    if (cur < now - HISTORY_SPAN_MS) continue;
    if (cur - prev > HOLE_GAP_MS) {
      const from = Math.max(prev + 1000, floor);
      const to = cur - 1000;
      if (from < to) holes.push([from, to]);
    }
  }
  const newest = samples.at(-1).t;
  if (now - newest > HOLE_GAP_MS) holes.push([Math.max(newest + 1000, floor), now]);
  return holes;
}

// ---- chart series ----

export const TREND_RANGES = Object.freeze([1, 6, 12, 24]);
export const MAX_POINTS = 360;
export const GAP_MS = 95_000;

// Points {x, y} of one field over the samples in [from, now]; null values are kept as gaps.
export function seriesPoints(samples, field, from, scale = 1) {
  const out = [];
  for (const s of samples) {
    if (s.t < from) continue;
    const v = s[field];
    out.push({ x: s.t, y: typeof v === 'number' && Number.isFinite(v) ? v * scale : null });
  }
  return out;
}

// More than MAX_POINTS points: slice means, one point in the middle of each slice with values.
export function reducePoints(points) {
  if (points.length <= MAX_POINTS) return { points, reduced: false };
  const first = points[0].x;
  const span = points.at(-1).x - first || 1;
  const width = span / MAX_POINTS;
  const sums = new Array(MAX_POINTS).fill(0);
  const counts = new Array(MAX_POINTS).fill(0);
  const any = new Array(MAX_POINTS).fill(false);
  for (const p of points) {
    const i = Math.min(MAX_POINTS - 1, Math.floor((p.x - first) / width));
    any[i] = true;
    if (p.y !== null) {
      sums[i] += p.y;
      counts[i] += 1;
    }
  }
  const out = [];
  for (let i = 0; i < MAX_POINTS; i += 1) {
    if (!any[i]) continue;
    out.push({ x: first + (i + 0.5) * width, y: counts[i] ? sums[i] / counts[i] : null });
  }
  return { points: out, reduced: true };
}

export function breakGaps(points, gapMs) {
  const out = [];
  for (let i = 0; i < points.length; i += 1) {
    if (i > 0 && points[i].x - points[i - 1].x > gapMs) out.push({ x: points[i - 1].x + 1, y: null });
    out.push(points[i]);
  }
  return out;
}

export function chartSeries(samples, field, from, scale = 1) {
  const { points, reduced } = reducePoints(seriesPoints(samples, field, from, scale));
  let gap = GAP_MS;
  if (reduced && points.length >= 2) gap = Math.max(GAP_MS, 2.5 * ((points.at(-1).x - points[0].x) / points.length));
  return breakGaps(points, gap);
}

// Current, minimum, maximum and average of each line: one line's figures never mix with
// another's. [{label, figures}], figures null for a line without values.
export function lineFigures(datasets) {
  return datasets.map((d) => ({ label: d.label, figures: seriesFigures(d) }));
}

// Current, minimum, maximum and average over one dataset's values, in order.
export function seriesFigures(dataset) {
  const values = [];
  for (const p of dataset?.data ?? []) if (p.y !== null && Number.isFinite(p.y)) values.push(p.y);
  if (!values.length) return null;
  return {
    current: values.at(-1),
    min: Math.min(...values),
    max: Math.max(...values),
    avg: values.reduce((a, b) => a + b, 0) / values.length,
  };
}

// ---- the view's rules ----

export function gradeRouterHop(latency, drop, hop) {
  const d = finite(drop) ?? 0;
  const l = finite(latency);
  if (d >= 0.01 || l === null) return 'bad';
  if (l > hop.bad) return 'bad';
  if (l >= hop.warn || d > 0) return 'warn';
  return 'good';
}

export function hopDelta(latency, parentLatency) {
  if (parentLatency === null || parentLatency === undefined) return latency;
  return Math.max(0, latency - parentLatency);
}

export function isCgnat(address) {
  const parts = String(address ?? '').split('.');
  if (parts.length !== 4) return false;
  const second = Number(parts[1]);
  return parts[0] === '100' && Number.isInteger(second) && second >= 64 && second <= 127;
}

// Seconds left of a lease: seconds given, else from its "YYYY-MM-DD HH:MM:SS[.fff] +0000" expiry.
export function leaseSecondsLeft(lease, now) {
  const given = finite(member(lease, 'seconds_until_dhcp_lease_expires'));
  if (given !== null) return given;
  const text = member(lease, 'expires_time');
  const m = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(\.\d+)? \+0000$/.exec(String(text ?? '').trim());
  if (!m) return null;
  const ms = Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6], m[7] ? Math.round(Number(m[7]) * 1000) : 0);
  return (ms - now) / 1000;
}

const BOOT_REASON_NAMES = {
  UNKNOWN: 0, FORGOTTEN: 1, POWER_CYCLE: 2, COMMAND: 3, SOFTWARE_UPDATE: 4, CONFIG_UPDATE: 5,
  UPTIME_FDIR: 6, REPEATER_FDIR: 7, KERNEL_PANIC: 9, SOFTWARE_WATCHDOG: 13, HARDWARE_WATCHDOG: 15,
};

export const BOOT_REASONS = Object.freeze({
  0: { labelKey: 'router.boot.unknown', colour: 'muted' },
  1: { labelKey: 'router.boot.forgotten', colour: 'blue' },
  2: { labelKey: 'router.boot.powerCycle', colour: 'orange' },
  3: { labelKey: 'router.boot.command', colour: 'accent' },
  4: { labelKey: 'router.boot.softwareUpdate', colour: 'accent' },
  5: { labelKey: 'router.boot.configUpdate', colour: 'purple' },
  6: { labelKey: 'router.boot.uptimeFdir', colour: 'error' },
  7: { labelKey: 'router.boot.repeaterFdir', colour: 'error' },
  9: { labelKey: 'router.boot.kernelPanic', colour: 'error' },
  13: { labelKey: 'router.boot.softwareWatchdog', colour: 'error' },
  15: { labelKey: 'router.boot.hardwareWatchdog', colour: 'error' },
});

// A boot reason given as a code or as its name: {code, labelKey | null, colour}.
export function bootReason(value) {
  let code = finite(value);
  if (code === null && typeof value === 'string') {
    const bare = value.replace(/^BOOT_REASON_/, '');
    code = Object.hasOwn(BOOT_REASON_NAMES, bare) ? BOOT_REASON_NAMES[bare] : null;
  }
  if (code === null) return null;
  const known = Object.hasOwn(BOOT_REASONS, code) ? BOOT_REASONS[code] : null;
  return { code, labelKey: known?.labelKey ?? null, colour: known?.colour ?? 'muted' };
}

// countByReason as a list of entries or as an object keyed by code: [{reason, count}].
export function bootCounts(countByReason) {
  const out = [];
  if (Array.isArray(countByReason)) {
    for (const e of countByReason) {
      if (!isObject(e)) continue;
      const reason = e.key ?? e.reason;
      const count = finite(e.value ?? e.count);
      if (reason !== undefined && count !== null) out.push({ reason, count });
    }
  } else if (isObject(countByReason)) {
    for (const [reason, value] of Object.entries(countByReason)) {
      const count = finite(value);
      if (count !== null) out.push({ reason, count });
    }
  }
  return out;
}

const UPPER_WORDS = { poe: 'PoE', eth: 'ETH', wan: 'WAN', lan: 'LAN', dns: 'DNS', dfs: 'DFS', vin: 'VIN', ip: 'IP' };

export function alertName(key) {
  return String(key)
    .split('_')
    .filter(Boolean)
    .map((w) => UPPER_WORDS[w.toLowerCase()] ?? w[0].toUpperCase() + w.slice(1).toLowerCase())
    .join(' ');
}

export const ALERT_CATEGORIES = Object.freeze([
  { labelKey: 'router.alerts.thermal', alerts: ['thermal_throttle', 'eth_switch_error', 'lan_eth_slow_link_10', 'lan_eth_slow_link_100'] },
  { labelKey: 'router.alerts.mesh', alerts: ['mesh_topology_changing_often', 'mesh_unreliable_backhaul', 'wired_mesh_not_using_wan_iface'] },
  { labelKey: 'router.alerts.connection', alerts: ['wan_eth_poor_connection', 'high_cable_ping_drop_rate'] },
  { labelKey: 'router.alerts.poe', alerts: ['poe_on_dish_unreachable', 'poe_fuse_blown', 'poe_router_overcurrent', 'poe_off_current_nominal', 'poe_vin_overvoltage', 'poe_vin_undervoltage'] },
  { labelKey: 'router.alerts.network', alerts: ['offline_networks_disabled', 'sandbox_disabled', 'only_overflight_blocked'] },
  { labelKey: 'router.alerts.setup', alerts: ['install_pending', 'freshly_fused', 'radius_missing_process'] },
]);

// The alerts object read by snake_case name: {active: count of true entries, categories}.
export function alertSummary(alerts) {
  const entries = Object.entries(alerts).map(([k, v]) => [k.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`).replace(/([a-z])(\d)/g, '$1_$2'), v]);
  const byName = new Map(entries);
  const active = entries.filter(([, v]) => v === true).length;
  const categories = ALERT_CATEGORIES.map((c) => ({
    labelKey: c.labelKey,
    items: c.alerts.filter((a) => byName.has(a)).map((a) => ({ name: a, on: byName.get(a) === true })),
  })).filter((c) => c.items.length > 0);
  return { active, categories };
}

const DISABLEMENT_KEYS = {
  OKAY: 'router.disablement.okay',
  NO_ACTIVE_ACCOUNT: 'router.disablement.noActiveAccount',
  TOO_FAR_FROM_SERVICE_ADDRESS: 'router.disablement.tooFar',
  IN_OCEAN: 'router.disablement.inOcean',
  BLOCKED_COUNTRY: 'router.disablement.blockedCountry',
  DATA_OVERAGE_SANDBOX_POLICY: 'router.disablement.dataOverage',
  CELL_IS_DISABLED: 'router.disablement.cellDisabled',
  ROAM_RESTRICTED: 'router.disablement.roamRestricted',
  UNKNOWN_LOCATION: 'router.disablement.unknownLocation',
  ACCOUNT_DISABLED: 'router.disablement.accountDisabled',
  UNSUPPORTED_VERSION: 'router.disablement.unsupportedVersion',
  MOVING_TOO_FAST_FOR_POLICY: 'router.disablement.movingTooFast',
  UNDER_AVIATION_FLYOVER_LIMITS: 'router.disablement.aviation',
  BLOCKED_AREA: 'router.disablement.blockedArea',
};

// {key} for a known code, else {text}: upper-cased words with spaces.
export function disablementText(code) {
  const s = String(code);
  if (Object.hasOwn(DISABLEMENT_KEYS, s)) return { key: DISABLEMENT_KEYS[s] };
  return {
    text: s.split('_').filter(Boolean).map((w) => w[0].toUpperCase() + w.slice(1).toLowerCase()).join(' '),
  };
}

// Days and hours, hours and minutes, or minutes alone ("2d 3h", "1h 5m", "7m"); null when
// missing or not above 0.
export function durationText(seconds) {
  const n = finite(seconds);
  if (n === null || n <= 0) return null;
  const d = Math.floor(n / 86400);
  const h = Math.floor((n % 86400) / 3600);
  const m = Math.floor((n % 3600) / 60);
  if (d > 0) return `${d}d ${h}h`;
  if (h > 0) return `${h}h ${m}m`;
  return `${m}m`;
}

export function formatBytes(value) {
  const n = finite(value);
  if (n === null) return '—';
  if (n === 0) return '0 B';
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let v = n;
  let i = 0;
  while (v >= 1024 && i < units.length - 1) {
    v /= 1024;
    i += 1;
  }
  return i === 0 ? `${Math.round(v)} B` : `${v.toFixed(1)} ${units[i]}`;
}

export function formatLinkSpeed(mbps) {
  const n = finite(mbps);
  if (!n) return '—';
  if (n >= 1000) {
    const g = n / 1000;
    return `${Number.isInteger(g) ? g : g.toFixed(1)} Gbps`;
  }
  return `${n} Mbps`;
}

// The kind of a network interface: its kind key (ethernet, wifi, bridge), else its interface/type text.
export function interfaceKind(iface) {
  if (!isObject(iface)) return 'unknown';
  for (const kind of ['ethernet', 'wifi', 'bridge']) if (isObject(iface[kind])) return kind;
  const named = iface.interface ?? iface.type;
  return named ? String(named).toLowerCase() : 'unknown';
}

export function groupInterfaces(list) {
  const groups = new Map();
  for (const iface of Array.isArray(list) ? list : []) {
    const kind = interfaceKind(iface);
    if (!groups.has(kind)) groups.set(kind, []);
    groups.get(kind).push(iface);
  }
  const order = ['ethernet', 'bridge', 'wifi'];
  const kinds = [...order.filter((k) => groups.has(k)), ...[...groups.keys()].filter((k) => !order.includes(k))];
  return kinds.map((kind) => ({ kind, items: groups.get(kind) }));
}

// "Full", "Half" or null from a duplex enum or a full-duplex flag.
export function duplexOf(ethernet) {
  if (!isObject(ethernet)) return null;
  const flag = member(ethernet, 'full_duplex');
  if (typeof flag === 'boolean') return flag ? 'full' : 'half';
  const d = String(ethernet.duplex ?? '').toUpperCase();
  if (d === 'FULL') return 'full';
  if (d === 'HALF') return 'half';
  return null;
}

// The band of a basic service set: a label key and whether it is 2.4 GHz, or the band as text.
export function bssBand(band) {
  if (band === undefined || band === null || band === '') return { key: 'router.wifi.bandUnknown', is2g: false };
  const upper = String(band).toUpperCase();
  if (upper.includes('2G')) return { key: 'router.wifi.band24', is2g: true };
  if (upper.includes('5G_HIGH') || upper.includes('5GHIGH') || upper.includes('5GHZ_HIGH')) return { key: 'router.wifi.band5High', is2g: false };
  if (upper.includes('5G')) return { key: 'router.wifi.band5', is2g: false };
  return { text: String(band), is2g: false };
}

// The security type of a basic service set: its authType, else the auth_* member present.
export function bssAuth(bss) {
  const given = member(bss, 'auth_type');
  if (given) {
    if (given === 'WPA2_PERSONAL') return 'WPA2';
    if (given === 'WPA3_PERSONAL') return 'WPA3';
    return String(given);
  }
  const names = { authOpen: 'Open', authWpa2: 'WPA2', authWpa3: 'WPA3', authWpa2Wpa3: 'WPA2/WPA3', authRadius: 'RADIUS',
    authOpenEncrypted: 'OWE', authOnboardRadius: 'RADIUS' };
  for (const [key, text] of Object.entries(names)) {
    if (bss?.[key] !== undefined || bss?.[key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`)] !== undefined) return text;
  }
  return null;
}

export function tempGrade(celsius) {
  if (celsius > 70) return 'error';
  if (celsius >= 55) return 'warning';
  return 'success';
}

// The PoE state without its prefix: {labelKey, colour}.
export function poeState(state) {
  const bare = String(state ?? 'UNKNOWN').replace(/^POE_STATE_/, '') || 'UNKNOWN';
  const table = {
    ON: ['router.poe.on', 'success'],
    DISABLED: ['router.poe.disabled', 'muted'],
    NEGOTIATING: ['router.poe.negotiating', 'warning'],
    ON_RAMPUP: ['router.poe.onRampup', 'warning'],
    WATER_DETECT: ['router.poe.waterDetect', 'error'],
    WATER_DETECT_RAMPUP: ['router.poe.waterDetect', 'error'],
  };
  const [labelKey, colour] = table[bare] ?? ['router.poe.unknown', 'error'];
  return { labelKey, colour };
}

// The update state text of the firmware card: {key?, params?, text?, colour}.
export function updateState(stats) {
  if (!isObject(stats)) return null;
  const state = member(stats, 'software_update_state') ?? stats.state;
  if (state === undefined || state === null) return null;
  const s = String(state);
  const progress = finite(member(stats, 'software_download_progress'));
  if (s === 'NO_UPDATE_REQUIRED' || s === '0') return { key: 'router.firmware.noUpdate', colour: 'success' };
  if (s.includes('DOWNLOADING') && progress !== null) {
    return { key: 'router.firmware.downloading', params: { pct: (progress * 100).toFixed(0) }, colour: 'warning' };
  }
  if (s.includes('REBOOT_PENDING')) return { key: 'router.firmware.rebootPending', colour: 'warning' };
  const text = s.replace(/_/g, ' ');
  if (s.includes('FAIL') || s.includes('ILLEGAL') || s.includes('NO_VALID')) return { text, colour: 'error' };
  return { text, colour: null };
}
