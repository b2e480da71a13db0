// Stripping device answers of what could identify a person, a place or a device before anything
// leaves the machine: the diagnostics bundle and the firmware snapshot.
//
// Three layers, applied in this order:
// - sanitiseBundle: the allow list, the sensitive keys and values that are wholly an address;
// - the key and context rules: client lists, their traffic counters, `lla.alt`, contact and
//   secret fields;
// - the text and identity rules: device ids, MAC and public IPv4 addresses inside any text or
//   key, and the values of identity keys (ids, names, SSIDs, Wi-Fi passwords).
// The firmware snapshot also drops the throughput and latency series.
// Keys are compared in snake_case, lower case. Pure functions: no DOM, no bridge.

export const REDACTED = '[REDACTED]';

// An upper-case letter after a lower-case letter or a digit gets an underscore before it.
export function normaliseKey(key) {
  return String(key)
    .replace(/([a-z0-9])([A-Z])/g, '$1_$2')
    .toLowerCase();
}

const ALLOWED_KEYS = new Set([
  'hardware_version',
  'software_version',
  'device_id',
  'board_rev',
  'country_code',
  'utc_offset_s',
  'device_type',
  'class_of_service',
]);

const SENSITIVE_KEYS = new Set([
  'latitude',
  'longitude',
  'lat',
  'lon',
  'altitude',
  'gps_latitude',
  'gps_longitude',
  'ip_address',
  'wan_ip',
  'ipv4_wan_address',
  'ipv6_wan_address',
  'ipv6_prefix',
  'pop_rack_id',
  'mac_address',
  'upstream_mac_address',
  'hostname',
  'given_name',
  'ssid',
  'network_name',
  'device_name',
  'captive_client_id',
]);

export function isAllowedKey(key) {
  return ALLOWED_KEYS.has(normaliseKey(key));
}

export function isRedactedKey(key) {
  const k = normaliseKey(key);
  return (
    SENSITIVE_KEYS.has(k) ||
    k.startsWith('gps_') ||
    k.startsWith('location_') ||
    k.includes('_location') ||
    k.includes('location_') ||
    k.includes('_address')
  );
}

const WHOLE_IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/;
const WHOLE_MAC = /^([0-9a-f]{2}[:-]){5}[0-9a-f]{2}$/i;
const HEX_AND_COLONS = /^[0-9a-f:]{2,39}$/i;

// A text that is wholly an IPv4 or MAC address, or looks like an IPv6 address (hex digits and
// colons, at least one colon).
export function matchesSensitiveValue(value) {
  if (typeof value !== 'string') return false;
  return WHOLE_IPV4.test(value) || WHOLE_MAC.test(value) || (value.includes(':') && HEX_AND_COLONS.test(value));
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export function sanitiseBundle(value) {
  if (Array.isArray(value)) return value.map(sanitiseBundle);
  if (isObject(value)) {
    const out = {};
    for (const [key, v] of Object.entries(value)) {
      if (isAllowedKey(key)) out[key] = structuredClone(v);
      else if (isRedactedKey(key)) out[key] = REDACTED;
      else out[key] = sanitiseBundle(v);
    }
    return out;
  }
  if (typeof value === 'string' && matchesSensitiveValue(value)) return REDACTED;
  return value;
}

// ---- key and context rules ----

const CLIENT_LIST_KEYS = new Set(['clients', 'leases']);
const CLIENT_FIELD_KEYS = new Set(['domain', 'client_id', 'upload_mb', 'download_mb']);
const STATS_OBJECT_KEYS = new Set(['rx_stats', 'tx_stats']);
const STATS_KEY = /^(bytes|success_bytes|wmm_[a-z_]+_bytes(_failed)?|throughput_mbps_last_?(1m|15s)_avg)$/;
const SECRET_FRAGMENTS = ['email', 'phone', 'secret', 'token'];

// ctx: ownKey (the key this object sits under; for an array element, the array's key),
// clientElement (an element of a client list, or an object nested in one without an array in
// between), withinClients (anywhere below an element of a client list).
function contextPass(value, ctx) {
  if (Array.isArray(value)) {
    const listIsClients = CLIENT_LIST_KEYS.has(normaliseKey(ctx.ownKey ?? ''));
    return value.map((item) =>
      contextPass(item, {
        ownKey: ctx.ownKey,
        clientElement: listIsClients,
        withinClients: ctx.withinClients || listIsClients,
      }),
    );
  }
  if (!isObject(value)) return value;
  const own = normaliseKey(ctx.ownKey ?? '');
  const out = {};
  for (const [key, v] of Object.entries(value)) {
    const k = normaliseKey(key);
    const replace =
      (k === 'alt' && own === 'lla') ||
      (ctx.clientElement && CLIENT_FIELD_KEYS.has(k)) ||
      (ctx.withinClients && STATS_OBJECT_KEYS.has(own) && STATS_KEY.test(k)) ||
      (typeof v === 'string' && SECRET_FRAGMENTS.some((f) => k.includes(f)));
    if (replace) {
      out[key] = REDACTED;
    } else {
      out[key] = contextPass(v, {
        ownKey: key,
        clientElement: ctx.clientElement && !Array.isArray(v),
        withinClients: ctx.withinClients,
      });
    }
  }
  return out;
}

export function applyKeyContextRules(value) {
  return contextPass(value, { ownKey: null, clientElement: false, withinClients: false });
}

// ---- text and identity rules ----

const IDENTITY_KEYS = new Set([
  'id',
  'device_id',
  'dish_id',
  'router_id',
  'captive_client_id',
  'hostname',
  'given_name',
  'ssid',
  'bssid',
  'password',
  'psk',
  'passphrase',
  'public_ipv4',
  'public_ipv6',
]);

function isPrivateIpv4(text) {
  const [a, b] = text.split('.').map(Number);
  return (
    a === 10 ||
    a === 127 ||
    (a === 192 && b === 168) ||
    (a === 172 && b >= 16 && b <= 31) ||
    (a === 100 && b >= 64 && b <= 127) ||
    (a === 169 && b === 254)
  );
}

// Dish ids, router ids, MAC addresses and public IPv4 addresses anywhere inside a text.
export function redactText(text) {
  return String(text)
    .replace(/ut[0-9a-f]{8}-[0-9a-f]{8}-[0-9a-f]{8}/gi, REDACTED)
    .replace(/Router-[0-9a-f]{16,}/gi, REDACTED)
    .replace(/\b([0-9a-f]{2}[:-]){5}[0-9a-f]{2}\b/gi, REDACTED)
    .replace(/\b\d{1,3}(\.\d{1,3}){3}\b/g, (ip) => (isPrivateIpv4(ip) ? ip : REDACTED));
}

function identityPass(value, clientElement) {
  if (Array.isArray(value)) return value.map((item) => identityPass(item, false));
  if (!isObject(value)) return typeof value === 'string' ? redactText(value) : value;
  // Elements of a client list are marked by the caller through `clientElement`.
  const out = {};
  let renamed = 0;
  for (const [key, v] of Object.entries(value)) {
    let outKey = redactText(key);
    if (outKey !== key) {
      renamed += 1;
      outKey = `${outKey}-${renamed}`;
    }
    const k = normaliseKey(key);
    if (typeof v === 'string' && (IDENTITY_KEYS.has(k) || (clientElement && k === 'name'))) {
      out[outKey] = REDACTED;
    } else if (Array.isArray(v) && CLIENT_LIST_KEYS.has(k)) {
      out[outKey] = v.map((item) => identityPass(item, true));
    } else {
      out[outKey] = identityPass(v, clientElement && isObject(v));
    }
  }
  return out;
}

export function applyTextIdentityRules(value) {
  return identityPass(value, false);
}

// ---- series ----

const SERIES_KEYS = new Set(['downlink_throughput_bps', 'uplink_throughput_bps', 'pop_ping_latency_ms', 'pop_ping_drop_rate']);

export function redactSeries(value) {
  if (Array.isArray(value)) return value.map(redactSeries);
  if (!isObject(value)) return value;
  const out = {};
  for (const [key, v] of Object.entries(value)) {
    out[key] = SERIES_KEYS.has(normaliseKey(key)) ? REDACTED : redactSeries(v);
  }
  return out;
}

// The firmware snapshot's passes after sanitiseBundle: a deep copy.
export function anonymiseReportPart(value) {
  return redactSeries(applyTextIdentityRules(applyKeyContextRules(value)));
}

// One device answer of the diagnostics bundle: everything but the series rule, which would
// remove the history the bundle is meant to carry.
export function anonymiseDiagnosticsAnswer(value) {
  return applyTextIdentityRules(applyKeyContextRules(sanitiseBundle(value)));
}
