// Position sources as the settings file keeps them, and the rules the GPS controller and the
// Geolocation settings share: the fields of each source type, the configuration sent to the
// backend, a card's state, the debug console's filter and the order of fallback candidates.
// Pure logic, free of the page.

export const DEFAULT_STARLINK_ADDRESS = '192.168.100.1:9200';
export const DEBUG_RING_SIZE = 200;
export const STALE_AFTER_MS = 10_000;
export const LOST_AFTER_MS = 30_000;
export const WATCHDOG_MS = 2_000;

export const NUMERIC_KEYS = Object.freeze(['baud_rate', 'tcp_port', 'udp_port', 'lat', 'lon']);
export const BAUD_RATES = Object.freeze([4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600]);

// Per type: the label on cards (i18n key and English), the add form's option text, and its
// fields {key, labelKey, label, control: 'port' | 'baud' | 'text', default, placeholder}.
export const SOURCE_TYPES = Object.freeze({
  serial: {
    label: 'Serial USB',
    option: 'Serial (USB Dongle)',
    fields: [
      { key: 'port', labelKey: 'geolocation.field.serialPort', label: 'Serial Port', control: 'port', default: '' },
      { key: 'baud_rate', labelKey: 'geolocation.field.baudRate', label: 'Baud Rate', control: 'baud', default: 9600 },
    ],
  },
  nmea_tcp: {
    label: 'NMEA / TCP',
    option: 'NMEA / TCP',
    fields: [
      { key: 'host', labelKey: 'geolocation.field.host', label: 'Host', control: 'text', default: '', placeholder: '192.168.1.x' },
      { key: 'tcp_port', labelKey: 'geolocation.field.port', label: 'Port', control: 'text', default: 10110, placeholder: '10110' },
    ],
  },
  nmea_udp: {
    label: 'NMEA / UDP',
    option: 'NMEA / UDP',
    fields: [{ key: 'udp_port', labelKey: 'geolocation.field.port', label: 'Port', control: 'text', default: 10110, placeholder: '10110' }],
  },
  gpsd: {
    label: 'gpsd',
    option: 'gpsd',
    fields: [
      { key: 'host', labelKey: 'geolocation.field.host', label: 'Host', control: 'text', default: 'localhost', placeholder: 'localhost' },
      { key: 'tcp_port', labelKey: 'geolocation.field.port', label: 'Port', control: 'text', default: 2947, placeholder: '2947' },
    ],
  },
  starlink: {
    label: 'Starlink gRPC',
    option: 'Starlink gRPC',
    fields: [
      {
        key: 'host',
        labelKey: 'geolocation.field.address',
        label: 'Address',
        control: 'text',
        default: DEFAULT_STARLINK_ADDRESS,
        placeholder: DEFAULT_STARLINK_ADDRESS,
      },
    ],
  },
});

// The types the add form offers, in its order (`manual` is known to labels only).
export const ADDABLE_TYPES = Object.freeze(['serial', 'nmea_tcp', 'nmea_udp', 'gpsd', 'starlink']);

export function typeLabel(type) {
  if (type === 'manual') return 'Manual';
  return SOURCE_TYPES[type]?.label ?? String(type ?? '');
}

export function fieldsOf(type) {
  return SOURCE_TYPES[type]?.fields ?? [];
}

const isEmpty = (value) => value === undefined || value === null || value === '';

// A stored or typed value as the backend receives it: numeric keys with a value become numbers
// (a text that is not a number becomes null, which the backend reads as absent); everything
// else, an empty numeric field included, stays as it is.
export function convertFieldValue(key, value) {
  if (!NUMERIC_KEYS.includes(key) || isEmpty(value)) return value;
  const text = typeof value === 'string' ? value.trim() : value;
  const number = text === '' ? Number.NaN : Number(text);
  return Number.isFinite(number) ? number : null;
}

// The configuration for `gps_set_source`: {source_type} and every field value converted.
export function buildSourceConfig(type, values = {}) {
  const config = { source_type: type };
  for (const [key, value] of Object.entries(values ?? {})) config[key] = convertFieldValue(key, value);
  return config;
}

// The text after the type label on a card; '' for none.
export function sourceSummary(source) {
  const c = source?.config ?? {};
  const has = (v) => !isEmpty(v);
  switch (source?.type) {
    case 'serial':
      return has(c.port) ? String(c.port) : '';
    case 'nmea_tcp':
      return has(c.host) ? `${c.host}:${has(c.tcp_port) ? c.tcp_port : 10110}` : '';
    case 'nmea_udp':
      return has(c.udp_port) ? `:${c.udp_port}` : '';
    case 'gpsd':
      return has(c.host) ? `${c.host}:${has(c.tcp_port) ? c.tcp_port : 2947}` : '';
    case 'starlink':
      return has(c.host) ? String(c.host) : DEFAULT_STARLINK_ADDRESS;
    default:
      return '';
  }
}

// A card's state from the stored active id and the controller: {state: 'connected' | 'warning'
// | 'plain', badge: null | 'connected' | 'stale' | 'disconnected'}.
export function cardState(sourceId, activeSourceId, controller) {
  const active = Boolean(sourceId) && sourceId === activeSourceId;
  const running = Boolean(controller?.activeType);
  const stale = Boolean(controller?.stale);
  if (active && running && !stale) return { state: 'connected', badge: 'connected' };
  if (active) return { state: 'warning', badge: stale && running ? 'stale' : 'disconnected' };
  return { state: 'plain', badge: null };
}

let addedThisRun = 0;

// `gps-`, the count of sources added in this run, `-`, the creation time in ms.
export function newSourceId(now = Date.now()) {
  addedThisRun += 1;
  return `gps-${addedThisRun}-${now}`;
}

// The record a new source is stored as.
export function newSourceRecord({ name, type, config }, sources, now = Date.now()) {
  return {
    id: newSourceId(now),
    name,
    type,
    config: { ...(config ?? {}) },
    priority: Array.isArray(sources) ? sources.length : 0,
    enabled: true,
  };
}

// The sources to try after the active one is lost, in order: the ones after it in the list,
// wrapping round, never the active one itself.
export function fallbackCandidates(sources, activeSourceId) {
  const list = Array.isArray(sources) ? sources : [];
  const n = list.length;
  const i = list.findIndex((s) => s?.id === activeSourceId);
  const out = [];
  for (let step = 1; step <= n; step += 1) {
    const candidate = list[(((i + step) % n) + n) % n];
    if (candidate?.id === activeSourceId) break;
    out.push(candidate);
  }
  return out;
}

// The live position record of a backend fix, or null for a fix without both coordinates.
export function positionFromFix(fix, activeType = null) {
  if (!fix || typeof fix !== 'object') return null;
  const { latitude, longitude } = fix;
  if (typeof latitude !== 'number' || typeof longitude !== 'number') return null;
  const zeroNull = (v) => (typeof v === 'number' && v !== 0 ? v : null);
  const hdop = typeof fix.hdop === 'number' ? fix.hdop : null;
  const knots = typeof fix.speed_knots === 'number' ? fix.speed_knots : null;
  return {
    lat: latitude,
    lon: longitude,
    alt: zeroNull(fix.altitude),
    accuracy: hdop === null ? null : Math.round(hdop * 5 * 10) / 10,
    satellites: zeroNull(fix.satellites),
    speed: knots === null ? null : knots * 1.852,
    heading: zeroNull(fix.heading),
    source: fix.source_type || activeType,
  };
}

// Whether a debug entry passes the console's filter (`all`, `TPV` or a sentence type).
export function entryMatches(entry, filter) {
  if (!filter || filter === 'all') return true;
  const raw = typeof entry?.raw === 'string' ? entry.raw : '';
  if (!raw) return false;
  if (filter === 'TPV') return raw.includes('"class":"TPV"') || raw.includes('"class": "TPV"');
  return ['$GP', '$GN', '$GL', '$GA'].some((talker) => raw.includes(`${talker}${filter}`));
}

// The name shown in brackets for an entry's source type: of the configured sources of that
// type, the active one, else the last one; null when none has that type.
export function sourceNameForType(type, sources, activeSourceId) {
  const ofType = (Array.isArray(sources) ? sources : []).filter((s) => s?.type === type);
  if (!ofType.length) return null;
  return (ofType.find((s) => s.id === activeSourceId) ?? ofType[ofType.length - 1]).name ?? null;
}

export function clockText(ms) {
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

// Everything in the ring, one line each: the ISO time, a blank and the raw text.
export function debugCopyText(ring) {
  return (Array.isArray(ring) ? ring : []).map((e) => `${new Date(e.time).toISOString()} ${e.raw ?? ''}`).join('\n');
}
