// Saved sessions and exports, the pure part: list texts and search, positions for loaded samples,
// export file names, and the JSON, CSV and spreadsheet contents. No DOM.
import { formatElapsed, toNumber } from '../../core/format.js';
import { isNumber } from '../reports/helpers.js';
import { markerHexCell } from '../../core/config.js';
import { readsAsFormula, withoutBidiControls } from '../../core/csv-cell.js';
import { columnsOf } from '../../core/columns.js';

export const TRACK_REACH_MS = 60_000;
const pad2 = (n) => String(n).padStart(2, '0');

// "5 Jan at 14:03" in the interface language; empty without a start.
export function sessionStartText(ms, { locale = 'en', at = ' at ' } = {}) {
  const value = typeof ms === 'string' ? Date.parse(ms) : Number(ms);
  if (!Number.isFinite(value) || value <= 0) return '';
  const d = new Date(value);
  let month;
  try {
    month = new Intl.DateTimeFormat(locale, { month: 'short' }).format(d);
  } catch {
    month = new Intl.DateTimeFormat('en', { month: 'short' }).format(d);
  }
  return `${d.getDate()} ${month}${at}${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

// The sessions whose name or dish name holds the search text, ignoring case.
export function filterSessions(list, search, dishName = () => '') {
  const entries = Array.isArray(list) ? list : [];
  const needle = String(search ?? '').trim().toLowerCase();
  if (!needle) return entries;
  return entries.filter((entry) => {
    const name = String(entry?.name ?? '').toLowerCase();
    const dish = String(dishName(entry) ?? '').toLowerCase();
    return name.includes(needle) || dish.includes(needle);
  });
}

// ---- loaded samples ----

const orNull = (value) => (value === null || value === undefined || !Number.isFinite(Number(value)) ? null : Number(value));

const POINT_KEYS = ['timestamp', 'download', 'upload', 'latency', 'dropRate', 'power', 'satellites', 'latencyMin', 'latencyMax'];
const TRACK_KEYS = ['timestamp', 'lat', 'lon', 'alt', 'download', 'upload', 'latency', 'dropRate'];

// The overview's chart points (or a range's samples), as rows or columns, as session samples.
export function samplesFromPoints(points) {
  const c = columnsOf(points, POINT_KEYS);
  const samples = new Array(c.length);
  for (let i = 0; i < c.length; i += 1) {
    samples[i] = {
      timestamp: Number(c.timestamp[i]),
      download: orNull(c.download[i]),
      upload: orNull(c.upload[i]),
      latency: orNull(c.latency[i]),
      dropRate: orNull(c.dropRate[i]),
      power: orNull(c.power[i]),
      satellites: orNull(c.satellites[i]),
      latencyMin: orNull(c.latencyMin[i]),
      latencyMax: orNull(c.latencyMax[i]),
      gps: null,
    };
  }
  return samples;
}

// Gives each sample the position of the track point nearest in time, when that is less than
// a minute away. Both lists are in time order; the track as rows or columns.
export function matchTrack(samples, track) {
  const c = columnsOf(track, TRACK_KEYS);
  if (!c.length) return samples;
  const time = (k) => Number(c.timestamp[k]);
  let i = 0;
  for (const sample of samples) {
    const at = Number(sample.timestamp);
    while (i + 1 < c.length && Math.abs(time(i + 1) - at) < Math.abs(time(i) - at)) i += 1;
    const lat = Number(c.lat[i]);
    const lon = Number(c.lon[i]);
    if (Math.abs(time(i) - at) < TRACK_REACH_MS && isNumber(lat) && isNumber(lon)) {
      sample.gps = { lat, lon, alt: orNull(c.alt[i]) };
    }
  }
  return samples;
}

// The route points of a track (rows or columns), in the shape the route map draws.
export function routePointsFromTrack(track) {
  const c = columnsOf(track, TRACK_KEYS);
  const points = new Array(c.length);
  for (let i = 0; i < c.length; i += 1) {
    points[i] = {
      timestamp: Number(c.timestamp[i]),
      download: orNull(c.download[i]),
      upload: orNull(c.upload[i]),
      latency: orNull(c.latency[i]),
      dropRate: orNull(c.dropRate[i]),
      gps: { lat: Number(c.lat[i]), lon: Number(c.lon[i]) },
    };
  }
  return points;
}

// ---- file names ----

export function exportFileName(name, now, extension) {
  const base = String(name || 'session').replace(/[^A-Za-z0-9_-]/g, '_').slice(0, 50);
  return `${base}-${now}.${extension}`;
}

const iso = (ms) => {
  const d = new Date(Number(ms));
  return Number.isFinite(d.getTime()) ? d.toISOString() : '';
};

// ---- JSON ----

export function sessionJson({ name, samples, markers, summary, now }) {
  return JSON.stringify({
    name: name || 'Untitled Session',
    exportedAt: new Date(now).toISOString(),
    duration: summary?.duration ?? 0,
    markers,
    data: samples,
    summary: summary ?? null,
  }, null, 2);
}

// ---- CSV ----

export const CSV_HEADER = Object.freeze([
  'Timestamp', 'Time', 'Download (Mbps)', 'Upload (Mbps)', 'Latency (ms)', 'Drop Rate (%)', 'Power (W)',
  'Satellites', 'Latitude', 'Longitude', 'Altitude (m)', 'Weather Temp', 'Weather Desc',
]);

// A text field as RFC 4180 wants it, without bidi controls; one that a spreadsheet would read
// as a formula gets a leading apostrophe first (weather descriptions come from an outside
// service).
export function csvText(value) {
  if (value === null || value === undefined) return '';
  const plain = withoutBidiControls(value);
  const text = readsAsFormula(plain) ? `'${plain}` : plain;
  return /[",\r\n]/.test(text) || text !== plain ? `"${text.replaceAll('"', '""')}"` : text;
}

const fixed = (value, decimals) => toNumber(value, 0).toFixed(decimals);
const position = (value, decimals) => (isNumber(value) ? value.toFixed(decimals) : '');

export function sessionCsv(samples) {
  const rows = [CSV_HEADER.join(',')];
  for (const s of Array.isArray(samples) ? samples : []) {
    const temp = s?.weather?.temp;
    rows.push([
      String(s.timestamp),
      iso(s.timestamp),
      fixed(s.download, 2),
      fixed(s.upload, 2),
      fixed(s.latency, 0),
      fixed(s.dropRate, 2),
      fixed(s.power, 0),
      String(isNumber(s.satellites) ? s.satellites : 0),
      position(s.gps?.lat, 6),
      position(s.gps?.lon, 6),
      position(s.gps?.alt, 1),
      temp === null || temp === undefined ? '' : typeof temp === 'number' ? String(temp) : csvText(temp),
      csvText(s?.weather?.description ?? ''),
    ].join(','));
  }
  return rows.join('\n');
}

// ---- spreadsheet ----

// Each marker belongs to the sample nearest in time (the first of equally near ones); answers
// the sample index of every marker and, per sample, the last marker that belongs to it.
export function assignMarkers(samples, markers) {
  const list = Array.isArray(samples) ? samples : [];
  const ofMarker = [];
  const ofSample = new Map();
  (Array.isArray(markers) ? markers : []).forEach((marker, m) => {
    let best = -1;
    let gap = Infinity;
    const at = Number(marker?.timestamp);
    list.forEach((s, i) => {
      const g = Math.abs(Number(s.timestamp) - at);
      if (g < gap) {
        gap = g;
        best = i;
      }
    });
    ofMarker.push(best);
    if (best >= 0) ofSample.set(best, m);
  });
  return { ofMarker, ofSample };
}

const numberOr0 = (value) => (isNumber(value) ? value : 0);
const numberOrEmpty = (value) => (isNumber(value) && value !== 0 ? value : '');
const emptyIfMissing = (value) => (value === null || value === undefined ? '' : value);

// The three sheets as rows of cell values, and the rows to fill with a marker's colour.
export function workbookContent({ name, samples, markers, summary }) {
  const list = Array.isArray(samples) ? samples : [];
  const marks = Array.isArray(markers) ? markers : [];
  const { ofMarker, ofSample } = assignMarkers(list, marks);
  const colourOf = (marker) => markerHexCell(marker?.colorName);
  const telemetry = [['Timestamp', 'Download (Mbps)', 'Upload (Mbps)', 'Latency (ms)', 'Drop Rate (%)', 'Power (W)', 'Satellites',
    'Marker', 'Latitude', 'Longitude', 'Altitude (m)', 'Weather Temp', 'Weather Desc']];
  const telemetryFills = [];
  list.forEach((s, i) => {
    const m = ofSample.has(i) ? marks[ofSample.get(i)] : null;
    telemetry.push([
      iso(s.timestamp), numberOr0(s.download), numberOr0(s.upload), numberOr0(s.latency), numberOr0(s.dropRate),
      numberOr0(s.power), numberOr0(s.satellites), m ? String(m.label ?? '') : '',
      emptyIfMissing(s.gps?.lat), emptyIfMissing(s.gps?.lon), emptyIfMissing(s.gps?.alt),
      emptyIfMissing(s.weather?.temp), emptyIfMissing(s.weather?.description),
    ]);
    if (m) telemetryFills.push({ row: i + 1, colour: colourOf(m) });
  });
  const markerRows = [['Time', 'Label', 'Timestamp', 'Data Row', 'Latitude', 'Longitude', 'Altitude (m)']];
  const markerFills = [];
  marks.forEach((m, i) => {
    markerRows.push([
      m.time ? String(m.time) : '', String(m.label ?? ''), iso(m.timestamp), ofMarker[i] >= 0 ? ofMarker[i] + 2 : '',
      numberOrEmpty(m.gps?.lat), numberOrEmpty(m.gps?.lon), numberOrEmpty(m.gps?.alt),
    ]);
    markerFills.push({ row: i + 1, colour: colourOf(m) });
  });
  let summaryRows = null;
  if (summary) {
    const two = (v) => fixed(v, 2);
    const none = (v) => fixed(v, 0);
    summaryRows = [
      ['Session Name', 'Duration (ms)', 'Duration (formatted)', 'Data Points', 'Avg Download (Mbps)', 'Peak Download (Mbps)',
        'Avg Upload (Mbps)', 'Peak Upload (Mbps)', 'Avg Latency (ms)', 'Best Latency (ms)', 'Avg Drop Rate (%)', 'Peak Drop Rate (%)',
        'Avg Power (W)', 'Peak Power (W)'],
      [name || 'Untitled Session', numberOr0(summary.duration), formatElapsed(numberOr0(summary.duration)), numberOr0(summary.dataPoints),
        two(summary.avgDownload), two(summary.peakDownload), two(summary.avgUpload), two(summary.peakUpload),
        none(summary.avgLatency), none(summary.bestLatency), two(summary.avgDropRate), two(summary.peakDropRate),
        none(summary.avgPower), none(summary.peakPower)],
    ];
  }
  return { telemetry, telemetryFills, markers: markerRows, markerFills, summary: summaryRows };
}
