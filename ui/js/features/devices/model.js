// The devices view's rules as plain data: router clients as table rows, their band and uptime,
// and the CSV text of the export. No DOM.
import { readsAsFormula, withoutBidiControls } from '../../core/csv-cell.js';
import { durationText } from '../router/model.js';

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function read(object, camel, snake) {
  if (object[camel] !== undefined && object[camel] !== null) return object[camel];
  return snake ? object[snake] : undefined;
}

function text(value) {
  if (value === undefined || value === null) return '';
  return String(value);
}

// The band key of a client's interface, or its own text: {key} | {text}.
export function clientBand(iface) {
  if (iface === undefined || iface === null || iface === '') return { key: 'utils.band.unknown' };
  const upper = String(iface).toUpperCase();
  if (upper === 'ETH') return { key: 'utils.band.ethernet' };
  if (['WIFI2G', 'WIFI_2G', 'RA0', 'RF_2GHZ'].includes(upper)) return { key: 'utils.band.wifi2g' };
  if (['WIFI5G', 'WIFI_5G', 'RAX0', 'RF_5GHZ', 'RF_5GHZ_HIGH'].includes(upper)) return { key: 'utils.band.wifi5g' };
  return { text: String(iface) };
}

// A client device, not a mesh node: the router reports many clients without a role (or with
// the unknown one), and those are devices too.
const MESH_ROLES = new Set(['REPEATER', 'CONTROLLER', 2, 3, '2', '3']);
function isClientRole(role) {
  return !MESH_ROLES.has(role);
}

// How many client devices the router reports (what the devices view lists).
export function clientCount(clients) {
  return Array.isArray(clients) ? clients.filter((c) => isObject(c) && isClientRole(read(c, 'role'))).length : 0;
}

// Router clients as rows, named ones first in locale order. `names` maps a MAC address to
// {name}; `bandText` turns a band into its label.
export function connectedDevices(clients, names, bandText, collator = new Intl.Collator()) {
  if (!Array.isArray(clients) || clients.length === 0) return [];
  const rows = [];
  for (const c of clients) {
    if (!isObject(c) || !isClientRole(read(c, 'role'))) continue;
    const mac = text(read(c, 'macAddress', 'mac_address'));
    const routerName = text(read(c, 'name')) || text(read(c, 'givenName', 'given_name')) || null;
    const stored = mac && isObject(names?.[mac]) ? names[mac].name : null;
    const signal = Number(read(c, 'signalStrength', 'signal_strength') ?? c.rssi);
    const iface = read(c, 'iface');
    rows.push({
      name: (typeof stored === 'string' && stored) || routerName,
      routerName,
      ip: text(read(c, 'ipAddress', 'ip_address')) || '—',
      mac,
      band: bandText(clientBand(iface)),
      signalStrength: Number.isFinite(signal) && signal !== 0 ? signal : null,
      uptime: durationText(read(c, 'associatedTimeS', 'associated_time_s') ?? c.assocTime) ?? '—',
      iface: iface ?? null,
    });
  }
  return rows.sort((a, b) => {
    if (a.name && b.name) return collator.compare(a.name, b.name);
    if (a.name) return -1;
    if (b.name) return 1;
    return 0;
  });
}

// A field as CSV: quoted, inner quotes doubled, bidi controls left out, and a formula start made
// inert so that a spreadsheet does not run a client name chosen by any device on the LAN.
export function csvField(value) {
  let s = withoutBidiControls(text(value));
  if (readsAsFormula(s) && !/^[-+]?\d+(\.\d+)?$/.test(s)) s = `'${s}`;
  return `"${s.replace(/"/g, '""')}"`;
}

export function devicesCsv(rows, headers, unknownName) {
  const lines = [headers.join(',')];
  for (const r of rows) {
    lines.push([r.name || unknownName, r.ip, r.mac, r.band, r.signalStrength === null ? '' : r.signalStrength, r.uptime].map(csvField).join(','));
  }
  return lines.join('\n');
}

export function signalGrade(dbm) {
  if (dbm === null) return 'muted';
  if (dbm > -50) return 'success';
  if (dbm > -70) return 'amber';
  return 'error';
}

export function shortId(id) {
  const s = text(id);
  return s.length > 20 ? `${s.slice(0, 20)}...` : s;
}
