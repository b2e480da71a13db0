// The drawing rules of the strip cards, kept apart from the elements so that they can be
// checked without a page.

export const METRIC_COLOURS = Object.freeze(['cyan', 'yellow', 'green', 'red', 'blue', 'amber', 'emerald']);

export function metricColour(value) {
  return METRIC_COLOURS.includes(value) ? value : 'cyan';
}

// A usable maximum from an attribute text, else the element's default.
export function parseMax(text, fallback) {
  const n = Number(text);
  return text !== null && text !== undefined && text !== '' && Number.isFinite(n) && n > 0 ? n : fallback;
}

export function numberOrNull(value) {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

// Bar width in percent: value over max, never more than full.
export function barPercent(value, max) {
  const v = numberOrNull(value) ?? 0;
  if (!(max > 0)) return 0;
  return Math.max(0, Math.min((v / max) * 100, 100));
}

// A peak attribute as shown: text that is no number unchanged, a number with its unit.
export function peakText(peak, unit) {
  if (peak === null || peak === undefined) return '—';
  const text = String(peak);
  if (numberOrNull(text) === null) return text;
  return unit ? `${text} ${unit}` : text;
}

// Whether `update` moves the peak to `value`: only for values above 0, when no numeric peak is
// shown yet or the value is beyond it (below it when lower is better).
export function peakBeaten(value, currentPeak, lowerIsBetter = false) {
  const v = numberOrNull(value);
  if (v === null || !(v > 0)) return false;
  const peak = numberOrNull(currentPeak);
  if (peak === null) return true;
  return lowerIsBetter ? v < peak : v > peak;
}

export function cardAriaLabel(label, value, unit) {
  return `${label ?? ''}: ${value ?? ''}${unit ? ` ${unit}` : ''}`;
}

export function obstructionPercentText(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? `${value.toFixed(1)}%` : '—';
  return value === null || value === undefined ? '—' : String(value);
}

export const SOURCE_LABELS = Object.freeze({
  serial: 'USB GPS',
  nmea_tcp: 'TCP',
  nmea_udp: 'UDP',
  gpsd: 'gpsd',
  starlink: 'Starlink',
  manual: 'Manual',
  gps: 'Saved',
});

export const SOURCE_ICON_TYPES = Object.freeze(['serial', 'nmea_tcp', 'nmea_udp', 'gpsd', 'starlink']);

// What the source row shows for a type and a name; null hides the row.
export function sourceRow(type, name) {
  if (!type) return null;
  const label = SOURCE_LABELS[type] ?? type;
  return {
    name: name ? String(name) : label,
    typeLabel: label,
    icon: SOURCE_ICON_TYPES.includes(type) ? type : null,
  };
}

export function sourceStateClass(state) {
  if (state === 'connected') return 'is-connected';
  if (state === 'stale') return 'is-stale';
  return 'is-muted';
}

// A marker button's colours from its hex colour.
export function markerButtonStyle(hex) {
  const base = /^#[0-9a-fA-F]{6}$/.test(String(hex)) ? String(hex) : '#6b7280';
  return { color: base, background: `${base}20`, borderColor: `${base}40` };
}
