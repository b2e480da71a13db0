// Orbital elements for the constellation viewer: OMM records turned into two-line element sets,
// the orbital shells, new launches, launch groups and the age texts of the status bar.
// Pure logic: nothing here touches the page.

// By inclination, first match wins; the last one takes every other inclination.
export const ORBITAL_SHELLS = Object.freeze([
  Object.freeze({ id: '97', label: '97°', above: 80, rgb: [80, 220, 120] }),
  Object.freeze({ id: '70', label: '70°', above: 60, rgb: [80, 160, 255] }),
  Object.freeze({ id: '53', label: '53°', above: 50.5, rgb: [255, 160, 40] }),
  Object.freeze({ id: '48', label: '48°', above: 45.5, rgb: [235, 215, 60] }),
  Object.freeze({ id: '43', label: '43°', above: 40, rgb: [255, 100, 200] }),
  Object.freeze({ id: '38', label: '38°', above: 35, rgb: [40, 210, 190] }),
  Object.freeze({ id: '30', label: '30°', above: -Infinity, rgb: [160, 120, 255] }),
]);

const UNKNOWN_SHELL_RGB = [150, 150, 150];
// Catalogue numbers from here on belong to satellites of launches not yet in the public catalogue.
export const SUPPLEMENTAL_FROM = 799500;

export function shellForInclination(inclinationDeg) {
  const inc = Number(inclinationDeg);
  if (!Number.isFinite(inc)) return ORBITAL_SHELLS[ORBITAL_SHELLS.length - 1].id;
  return ORBITAL_SHELLS.find((shell) => inc > shell.above).id;
}

// The satellites' colour of a shell (85 % opacity); grey for an unknown id.
export function shellColour(id, alpha = 0.85) {
  const rgb = ORBITAL_SHELLS.find((shell) => shell.id === id)?.rgb ?? UNKNOWN_SHELL_RGB;
  return `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${alpha})`;
}

export function isSupplemental(noradId) {
  const n = Number(noradId);
  return Number.isFinite(n) && n >= SUPPLEMENTAL_FROM;
}

// "2024-123" of "2024-123AB"; null when the designator does not start so.
export function launchOf(objectId) {
  const match = /^(\d{4}-\d{3})/.exec(typeof objectId === 'string' ? objectId : '');
  return match ? match[1] : null;
}

// ---- two-line element sets ----

function finiteNumber(value, fallback) {
  if (value === undefined || value === null || value === '') {
    if (fallback === undefined) throw new Error('missing value');
    return fallback;
  }
  const n = Number(value);
  if (!Number.isFinite(n)) throw new Error(`not a number: ${value}`);
  return n;
}

// The epoch as two-digit year and day of year with 8 decimals ("24015.52425142").
export function epochField(epochText) {
  const match = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2}(?:\.\d+)?)Z?$/.exec(String(epochText ?? '').trim());
  if (!match) throw new Error(`bad epoch: ${epochText}`);
  const [year, month, day, hour, minute] = match.slice(1, 6).map(Number);
  const seconds = Number(match[6]);
  const dayStart = Date.UTC(year, month - 1, day);
  if (!Number.isFinite(dayStart) || month < 1 || month > 12 || day < 1 || day > 31) throw new Error(`bad epoch: ${epochText}`);
  const dayOfYear = (dayStart - Date.UTC(year, 0, 1)) / 86400000 + 1 + (hour * 3600 + minute * 60 + seconds) / 86400;
  return String(year % 100).padStart(2, '0') + dayOfYear.toFixed(8).padStart(12, '0');
}

// First derivative of mean motion: sign, ".", 8 decimals (" .00001234").
export function decimalField(value) {
  const digits = Math.abs(value).toFixed(8);
  return (value < 0 ? '-' : ' ') + digits.replace(/^0(?=\.)/, '');
}

// The format's exponent notation: sign, five mantissa digits, exponent sign and digit
// (0.00028976 -> " 28976-3"; 0 -> " 00000-0").
export function exponentField(value) {
  if (!value) return ' 00000-0';
  const [mantissa, exponent] = Math.abs(value).toExponential(4).split('e');
  const exp = Number(exponent) + 1;
  return (value < 0 ? '-' : ' ') + mantissa.replace('.', '') + (exp < 0 ? '-' : '+') + String(Math.abs(exp));
}

// The sum of the digits, each "-" counting 1, modulo 10.
export function tleChecksum(line) {
  let sum = 0;
  for (const c of line) {
    if (c >= '0' && c <= '9') sum += c.charCodeAt(0) - 48;
    else if (c === '-') sum += 1;
  }
  return sum % 10;
}

function finishLine(body) {
  const line = body.length > 68 ? body.slice(0, 68) : body.padEnd(68, ' ');
  return line + String(tleChecksum(line));
}

const angle = (value) => finiteNumber(value).toFixed(4).padStart(8, ' ');

// One OMM record as {name, norad_id, line1, line2, supplemental, launch}; throws when it cannot
// be converted.
export function elementSetFromRecord(record) {
  if (!record || typeof record !== 'object') throw new Error('not a record');
  const catalogue = finiteNumber(record.NORAD_CAT_ID);
  if (!Number.isInteger(catalogue) || catalogue < 0) throw new Error('bad catalogue number');
  const satnum = String(catalogue % 100000).padStart(5, '0');
  const classification = (String(record.CLASSIFICATION_TYPE ?? '').trim()[0] ?? 'U') || 'U';
  const ephemeris = String(Math.trunc(finiteNumber(record.EPHEMERIS_TYPE, 0))).slice(-1);
  const elementSet = String(Math.trunc(finiteNumber(record.ELEMENT_SET_NO, 999))).padStart(4, ' ');
  const line1 =
    `1 ${satnum}${classification} ${' '.repeat(8)} ${epochField(record.EPOCH)} ` +
    `${decimalField(finiteNumber(record.MEAN_MOTION_DOT, 0))} ${exponentField(finiteNumber(record.MEAN_MOTION_DDOT, 0))} ` +
    `${exponentField(finiteNumber(record.BSTAR, 0))} ${ephemeris} ${elementSet}`;
  const eccentricity = Math.round(finiteNumber(record.ECCENTRICITY) * 1e7);
  if (eccentricity < 0 || eccentricity > 9999999) throw new Error('bad eccentricity');
  const line2 =
    `2 ${satnum} ${angle(record.INCLINATION)} ${angle(record.RA_OF_ASC_NODE)} ${String(eccentricity).padStart(7, '0')} ` +
    `${angle(record.ARG_OF_PERICENTER)} ${angle(record.MEAN_ANOMALY)} ` +
    `${finiteNumber(record.MEAN_MOTION, 15).toFixed(8).padStart(11, ' ')}` +
    `${String(Math.trunc(finiteNumber(record.REV_AT_EPOCH, 0))).padStart(5, ' ')}`;
  return {
    name: typeof record.OBJECT_NAME === 'string' && record.OBJECT_NAME.trim() ? record.OBJECT_NAME.trim() : 'UNKNOWN',
    norad_id: String(catalogue),
    line1: finishLine(line1),
    line2: finishLine(line2),
    supplemental: isSupplemental(catalogue),
    launch: launchOf(record.OBJECT_ID),
  };
}

// Every record that converts; the others are left out.
export function parseOMMJSON(records) {
  if (!Array.isArray(records)) return [];
  const out = [];
  for (const record of records) {
    try {
      out.push(elementSetFromRecord(record));
    } catch {
      // a record that cannot be converted is skipped
    }
  }
  return out;
}

// ---- launches ----

// New-launch satellites grouped by launch: newest launch first (as text, descending), the
// group without a launch last.
export function launchGroups(satellites) {
  const groups = new Map();
  for (const sat of satellites) {
    if (!sat.supplemental) continue;
    const key = sat.launch ?? null;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(sat);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => {
      if (a === null) return b === null ? 0 : 1;
      if (b === null) return -1;
      return a < b ? 1 : a > b ? -1 : 0;
    })
    .map(([launch, members]) => ({ launch, satellites: members }));
}

// ---- element age ----

const HOUR_MS = 3600000;

// "3h 5m", "42m", or "—" for an unknown age.
export function ageText(ageMs) {
  if (!Number.isFinite(ageMs) || ageMs < 0) return '—';
  const minutes = Math.floor(ageMs / 60000);
  if (minutes < 60) return `${minutes}m`;
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

// The colour class of the elements' fetch age.
export function ageLevel(ageMs) {
  if (!Number.isFinite(ageMs) || ageMs < 0) return 'unknown';
  if (ageMs < 3.25 * HOUR_MS) return 'success';
  if (ageMs < 6.5 * HOUR_MS) return 'warning';
  return 'error';
}

// Milliseconds since a UTC epoch text (with or without "Z"); NaN when unknown.
export function epochAgeMs(epochText, now) {
  if (typeof epochText !== 'string' || !epochText.trim()) return NaN;
  const text = epochText.trim();
  const parsed = Date.parse(/[zZ]|[+-]\d{2}:?\d{2}$/.test(text) ? text : `${text}Z`);
  return Number.isFinite(parsed) ? now - parsed : NaN;
}

// ---- performance modes ----

export const PERFORMANCE_MODES = Object.freeze({
  high: Object.freeze({ propagateMs: 1000, matchMs: 1000, rendering: 'continuous' }),
  balanced: Object.freeze({ propagateMs: 1000, matchMs: 1000, rendering: 'request' }),
  low: Object.freeze({ propagateMs: 5000, matchMs: 2000, rendering: 'request' }),
});

export function performanceMode(value) {
  return Object.hasOwn(PERFORMANCE_MODES, value) ? value : 'balanced';
}
