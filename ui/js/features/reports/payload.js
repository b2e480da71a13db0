// The report's content: the fixed-limit assessment and cover verdict, the speed tests from their
// three sources, the chart scales, the report reference and the whole payload the backend
// typesets. Pure logic: no DOM; backend calls come in as functions.
import { t } from '../../core/i18n.js';
import { MISSING, formatElapsed, formatNumber, toNumber } from '../../core/format.js';
import { reportLabels } from './report-texts.js';
import {
  REPORT_LIMITS,
  alignmentDeviation,
  formatReportDateRange,
  formatReportDateTime,
  isNumber,
  isPositioned,
  minutesText,
  nearestSample,
  obstructionClass,
  obstructionFigure,
  obstructionStatus,
  peakDropDuration,
  peakValues,
  rampUpStart,
  roundedMeanAboveZero,
  routeLength,
  speedTestWindow,
  SPEED_TEST_REACH_MS,
} from './helpers.js';
import {
  buildDiagnostics,
  buildEquipment,
  buildEvents,
  buildMethodology,
  buildObstructionSection,
  buildRegionalLatency,
  buildRouteSummary,
  buildSpeedTestTable,
  buildSummary,
} from './sections.js';

export { REPORT_LIMITS };

export const MOBILE_ROUTE_KM = 0.5;
export const REPORT_TYPES = Object.freeze(['installation', 'diagnostic', 'survey']);

const list = (value) => (Array.isArray(value) ? value : []);
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const pad2 = (n) => String(n).padStart(2, '0');

// ---- small texts ----

// "QTP-YYYYMMDD-HHMMSS" of the session's local start (now when there is none).
export function reportRef(start, now = Date.now()) {
  const d = new Date(isNumber(start) ? start : now);
  return `QTP-${d.getFullYear()}${pad2(d.getMonth() + 1)}${pad2(d.getDate())}-${pad2(d.getHours())}${pad2(d.getMinutes())}${pad2(d.getSeconds())}`;
}

// "1h 2m 3s", "4m 0s", "7s".
export function durationCompact(ms) {
  const total = Math.max(0, Math.floor(toNumber(ms, 0) / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const parts = [];
  if (h) parts.push(`${h}h`);
  if (m || h) parts.push(`${m}m`);
  parts.push(`${s}s`);
  return parts.join(' ');
}

// {primary, secondary} of two texts, or null when both are empty.
export function preparedField(first, second) {
  const a = String(first ?? '').trim();
  const b = String(second ?? '').trim();
  if (!a && !b) return null;
  return { primary: a || b, secondary: a && b ? b : null };
}

// ---- chart scales ----

// The y axis of a chart whose largest value is v: maximum and step of 1, 2, 2.5, 5 or 10 times
// a power of ten, with headroom when the maximum would not exceed v.
export function niceScale(v) {
  if (!(v > 0)) return { max: 1, step: 0.2 };
  const raw = v / 5;
  const magnitude = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 2.5, 5, 10].map((k) => k * magnitude).find((s) => s >= raw) ?? 10 * magnitude;
  let max = Math.ceil(v / step) * step;
  if (!(max > v)) max += step;
  return { max, step };
}

export function niceTicks({ max, step }) {
  const ticks = [];
  for (let k = 0; k * step <= max + step / 1e6; k += 1) ticks.push(k * step);
  return ticks;
}

// A y tick label: whole numbers as they are, others to one decimal, padded to five characters.
export function yTickLabel(value) {
  const text = Number.isInteger(value) ? String(value) : value.toFixed(1);
  return text.padStart(5, ' ');
}

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const X_STEPS_MS = [
  SECOND, 2 * SECOND, 5 * SECOND, 10 * SECOND, 15 * SECOND, 30 * SECOND, MINUTE, 2 * MINUTE, 5 * MINUTE, 10 * MINUTE,
  15 * MINUTE, 30 * MINUTE, HOUR, 2 * HOUR, 3 * HOUR, 6 * HOUR, 12 * HOUR, DAY, 2 * DAY, 7 * DAY, 14 * DAY, 28 * DAY,
];

// The local clock's offset from UTC at `ms`, in milliseconds.
const localOffset = (ms) => -new Date(ms).getTimezoneOffset() * MINUTE;

// Time ticks of a chart from start to end: evenly spaced multiples (on the local clock) of the
// first step that is at least a sixth of the span; a single tick for a span of nothing.
export function xTickValues(start, end) {
  const span = end - start;
  if (!(span > 0)) return [start];
  const step = X_STEPS_MS.find((s) => s >= span / 6) ?? X_STEPS_MS[X_STEPS_MS.length - 1];
  const offset = step >= HOUR ? localOffset(start) : 0;
  const ticks = [];
  for (let v = Math.ceil((start + offset) / step) * step - offset; v <= end; v += step) ticks.push(v);
  return ticks.length ? ticks : [start];
}

const pad = (n) => String(n).padStart(2, '0');

// The labels of those ticks, each different from the others: seconds when the ticks are less
// than a minute apart, the day when the span runs over more than one day.
export function xTickLabels(ticks, locale = undefined) {
  const step = ticks.length > 1 ? ticks[1] - ticks[0] : 0;
  const first = new Date(ticks[0]);
  const last = new Date(ticks[ticks.length - 1]);
  const manyDays = first.toDateString() !== last.toDateString();
  const dayText = new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short' });
  return ticks.map((ms) => {
    const d = new Date(ms);
    let clock = `${pad(d.getHours())}:${pad(d.getMinutes())}`;
    if (step > 0 && step < MINUTE) clock += `:${pad(d.getSeconds())}`;
    if (!manyDays) return clock;
    return step >= DAY ? dayText.format(d) : `${dayText.format(d)} ${clock}`;
  });
}

// ---- speed tests ----

const NUMBER = '(\\d+(?:\\.\\d+)?)';
const FULL_LABEL = new RegExp(`↓\\s*${NUMBER}\\s*↑\\s*${NUMBER}\\s*Mbps\\s*${NUMBER}\\s*ms`);

// The complete form "↓212 ↑24.8 Mbps 38ms", or null.
export function parseFullSpeedLabel(label) {
  const m = FULL_LABEL.exec(String(label ?? ''));
  return m ? { download: Number(m[1]), upload: Number(m[2]), latency: Number(m[3]) } : null;
}

// Any of "DL: 212", "↓212", "UL: 24", "↑24", "38 ms"; null without download and upload.
export function parseLooseSpeedLabel(label) {
  const text = String(label ?? '');
  const read = (re) => {
    const m = re.exec(text);
    return m ? Number(m[1]) : null;
  };
  const download = read(/(?:DL:|↓)\s*(\d+(?:\.\d+)?)/);
  const upload = read(/(?:UL:|↑)\s*(\d+(?:\.\d+)?)/);
  if (download === null && upload === null) return null;
  return { download: download ?? 0, upload: upload ?? 0, latency: read(/(\d+(?:\.\d+)?)\s*ms/) ?? 0 };
}

const inWindow = (samples, { from, to }) =>
  samples.filter((s) => toNumber(s?.timestamp, NaN) >= from && toNumber(s?.timestamp, NaN) <= to);

function nearestLatency(samples, timestamp) {
  const withLatency = samples.filter((s) => isNumber(s?.latency));
  return nearestSample(withLatency, timestamp)?.latency ?? null;
}

// The session's speed tests: complete marker labels, else the stored tests, else the markers'
// loose labels with the samples' peaks. `fetchStored` answers the stored rows (or throws).
export async function resolveSpeedTests({ samples = [], markers = [], sessionId = null, fetchStored = null } = {}) {
  const tests = list(markers).filter((m) => isObject(m) && m.type === 'speed-test');
  const full = tests
    .map((m) => ({ marker: m, parsed: parseFullSpeedLabel(m.label) }))
    .filter((x) => x.parsed)
    .map(({ marker, parsed }) => ({ timestamp: marker.timestamp, ...parsed }));
  if (full.length) return full;

  if (sessionId && typeof fetchStored === 'function') {
    let rows = [];
    try {
      const answer = await fetchStored(sessionId);
      rows = list(typeof answer === 'string' ? JSON.parse(answer) : answer);
    } catch (error) {
      console.warn('[PdfReport] Failed to load speed-test results:', error);
    }
    const stored = rows.filter(isObject).map((row) => {
      const end = toNumber(row.timestamp, 0);
      const reach = toNumber(row.durationMs, 0) || SPEED_TEST_REACH_MS;
      const from = end - reach;
      const windowed = inWindow(samples, { from, to: end });
      const peaks = peakValues(windowed);
      const pick = (peak, storedValue) => (peaks ? peak : isNumber(storedValue) ? storedValue : null);
      return {
        timestamp: rampUpStart(windowed, peaks) ?? from,
        download: pick(peaks?.download, row.downloadPeak),
        upload: pick(peaks?.upload, row.uploadPeak),
        latency: peaks?.latency ?? nearestLatency(samples, end),
      };
    });
    if (stored.length) return stored;
  }

  const sorted = [...tests].sort((a, b) => toNumber(a.timestamp, 0) - toNumber(b.timestamp, 0));
  const out = [];
  let previous = -Infinity;
  for (const marker of sorted) {
    const end = toNumber(marker.timestamp, 0);
    const window = speedTestWindow(end, previous);
    previous = end;
    const parsed = parseLooseSpeedLabel(marker.label);
    if (!parsed) continue;
    const peaks = peakValues(inWindow(samples, window));
    out.push({
      timestamp: marker.timestamp,
      download: peaks?.download > 0 ? peaks.download : parsed.download,
      upload: peaks?.upload > 0 ? peaks.upload : parsed.upload,
      latency: parsed.latency || peaks?.latency || nearestLatency(samples, end),
    });
  }
  return out;
}

// ---- assessment ----

const STATUS = {
  pass: { key: 'pass', cls: 'pass' },
  flag: { key: 'flag', cls: 'flag' },
  info: { key: 'recorded', cls: 'info' },
};

// The criteria the session is judged by, each {key, status, label, measured, range, note}.
export function assessCriteria({
  snapshot = null, summary = null, samples = [], outages = 0, uptime = 0, speedTests = [], mobile = false,
  reportType = 'installation',
} = {}) {
  const A = 'reports.pdf.assess.';
  const L = REPORT_LIMITS;
  const rows = [];
  const add = (key, status, measured, note = '') =>
    rows.push({ key, status, label: t(`${A}criterion.${key}`), measured, range: t(`${A}range.${key}`), note });

  const obstruction = obstructionFigure(snapshot, summary);
  if (obstruction) {
    const status = obstructionStatus(obstructionClass(obstruction.percent));
    if (obstruction.source === 'map') {
      const obstructed = toNumber(obstruction.timeObstructed, 0);
      const time = obstructed >= 1 ? formatElapsed(obstructed * 1000) : t(`${A}underOneSecond`);
      add('obstruction', status, `${formatNumber(obstruction.percent, 1)}% · ${time}`,
        t(`${A}obstructionNote`, { observed: minutesText(toNumber(obstruction.validS, 0)) }));
    } else {
      let measured = `${formatNumber(obstruction.percent, 1)}% ${t(`${A}avg`)}`;
      if (obstruction.peak !== null) measured += ` · ${formatNumber(obstruction.peak, 1)}% ${t(`${A}peak`)}`;
      add('obstruction', status, measured, t(`${A}obstructionSamplesNote`));
    }
  }

  if (summary && summary.avgLatency !== null && summary.avgLatency !== undefined) {
    const avg = summary.avgLatency;
    const status = mobile ? 'info' : isNumber(avg) && avg <= L.latencyMaxMs ? 'pass' : 'flag';
    add('latency', status, `${formatNumber(avg, 0)} ms ${t(`${A}avg`)} · ${formatNumber(summary.bestLatency, 0)} ms ${t(`${A}best`)}`,
      mobile ? t(`${A}mobileNote`) : '');
  }

  if (summary && summary.avgDropRate !== null && summary.avgDropRate !== undefined) {
    const avg = summary.avgDropRate;
    const peak = toNumber(summary.peakDropRate, 0);
    const seconds = peakDropDuration(samples, peak);
    const status = mobile ? 'info' : isNumber(avg) && avg <= L.dropRateAvgMaxPct ? 'pass' : 'flag';
    let measured = `${formatNumber(avg, 2)}% ${t(`${A}avg`)} · ${formatNumber(peak, 1)}% ${t(`${A}peak`)}`;
    if (peak > 0) measured += ` (${seconds || 1} s)`;
    let note = '';
    if (peak > 0 && seconds > 0 && seconds <= 1) note = t(`${A}dropSingleSample`);
    else if (mobile) note = t(`${A}mobileNote`);
    add('dropRate', status, measured, note);
  }

  add('eventLog', outages > 0 ? 'flag' : 'pass',
    `${t('alerts.outageCount', { count: outages })} · ${formatNumber(uptime, 1)}% ${t(`${A}uptime`)}`);

  const alignment = alignmentDeviation(snapshot?.alignment);
  if (alignment.status !== 'info') {
    const deg = (d) => (d === null ? MISSING : `${formatNumber(d, 1)}°`);
    add('alignment', alignment.status, `Δ ${deg(alignment.az)} ${t(`${A}az`)} · Δ ${deg(alignment.el)} ${t(`${A}el`)}`);
  }

  const tests = list(speedTests);
  if (tests.length && reportType !== 'survey') {
    const down = roundedMeanAboveZero(tests.map((x) => x?.download));
    const up = roundedMeanAboveZero(tests.map((x) => x?.upload));
    add('throughput', 'info', `${down} ↓ / ${up} ↑ Mbps ${t(`${A}avg`)}`, t(`${A}throughputNote`, { count: tests.length }));
  }
  return rows;
}

// The assessment section and the cover's verdict pill.
export function buildAssessment(criteria, { mobile = false, durationMs = 0, reportType = 'installation', reportedIssue = null, findings = null } = {}) {
  const A = 'reports.pdf.assess.';
  const verdict = criteria.some((c) => c.status === 'flag') ? 'observations' : 'pass';
  const minutes = Math.max(1, Math.round(toNumber(durationMs, 0) / 60_000));
  const text = (value) => {
    const s = String(value ?? '').trim();
    return reportType === 'diagnostic' && s ? s : null;
  };
  return {
    assessment: {
      verdict,
      verdictTitle: t(verdict === 'pass' ? `${A}verdictPass` : `${A}verdictObservations`),
      verdictDetail: t(mobile ? `${A}verdictDetailMobile` : `${A}verdictDetail`, { minutes }),
      reportedIssue: text(reportedIssue),
      findings: text(findings),
      rows: criteria.map((c) => ({
        label: c.label,
        measured: c.measured,
        range: c.range,
        result: t(`${A}${STATUS[c.status].key}`),
        resultClass: STATUS[c.status].cls,
        note: c.note,
      })),
      note: t(reportType === 'survey' ? `${A}surveyNote` : `${A}rangesNote`),
      honesty: t(`${A}honestyBrief`),
    },
    coverVerdict: { label: t(verdict === 'pass' ? `${A}coverPass` : `${A}coverObservations`), pass: verdict === 'pass' },
  };
}

// ---- the payload ----

export function sessionFlags(samples, markers, pingData) {
  const positioned = list(samples).filter(isPositioned);
  const pingCount = pingData instanceof Map ? pingData.size : isObject(pingData) ? Object.keys(pingData).length : 0;
  return {
    hasGps: positioned.length > 0,
    hasWeather: list(samples).some((s) => isObject(s?.weather)),
    hasPing: pingCount > 0,
    speedTestMarkers: list(markers).filter((m) => isObject(m) && m.type === 'speed-test'),
    routeKm: positioned.length ? routeLength(positioned) : 0,
  };
}

export function buildReportPayload({
  sessionName, samples = [], markers = [], summary = null, snapshot = null, speedTests = [], pingData = null,
  diagnostics = null, deviceInfo = null, place = null, options = {}, units = {}, now = Date.now(),
} = {}) {
  const flags = sessionFlags(samples, markers, pingData);
  const start = samples[0]?.timestamp;
  const end = samples[samples.length - 1]?.timestamp;
  const durationMs = isNumber(start) && isNumber(end) ? end - start : 0;
  const reportType = REPORT_TYPES.includes(options.reportType) ? options.reportType : 'installation';
  const ref = reportRef(start, now);
  const offline = samples.filter((s) => s && s.download === null).length;
  const uptime = samples.length ? ((samples.length - offline) / samples.length) * 100 : 0;
  const uptimeText = formatNumber(uptime, 1);
  const outages = list(markers).filter((m) => m?.type === 'outage').length;
  const mobile = flags.hasGps && flags.routeKm > MOBILE_ROUTE_KM;

  const criteria = assessCriteria({ snapshot, summary, samples, outages, uptime, speedTests, mobile, reportType });
  const { assessment, coverVerdict } = buildAssessment(criteria, {
    mobile, durationMs, reportType, reportedIssue: options.reportedIssue, findings: options.findings,
  });
  const table = buildSpeedTestTable(speedTests);
  const regional = flags.hasPing ? buildRegionalLatency(pingData) : { pingRegions: [], pingSummary: null };
  let location = null;
  if (place) location = String(place);
  else if (flags.hasGps) location = t('reports.gpsDataAvailable');

  // The alignment sentence says what the alignment rows show.
  const labels = reportLabels();
  const pointingStatus = alignmentDeviation(snapshot?.alignment).status;
  if (pointingStatus !== 'pass') {
    labels.obsAlignmentNote = t(`reports.pdf.obstruction.${pointingStatus === 'flag' ? 'alignmentNoteOff' : 'alignmentNoteUnknown'}`);
  }

  return {
    labels,
    sessionName: String(sessionName ?? ''),
    dateRange: formatReportDateRange(start, end),
    duration: formatElapsed(durationMs),
    durationCompact: durationCompact(durationMs),
    generatedDate: formatReportDateTime(now),
    reportTypeLabel: t(`reports.pdf.reportType.${reportType}`),
    location,
    reportRef: ref,
    preparedBy: preparedField(options.preparedByName, options.preparedByCompany),
    preparedFor: preparedField(options.preparedForCustomer, options.preparedForRef),
    coverVerdict,
    assessment,
    summary: buildSummary({ samples, summary, snapshot, speedTests, outages, uptimeText, durationMs }),
    obstruction: buildObstructionSection(snapshot),
    diagnostics: buildDiagnostics(diagnostics),
    methodology: buildMethodology(ref),
    equipment: buildEquipment({ snapshot, deviceInfo, samples, summary, hasWeather: flags.hasWeather, units }),
    gpsSummary: buildRouteSummary({ samples, hasGps: flags.hasGps, mobile }),
    events: buildEvents({ markers, samples, speedTests }),
    speedTests: table.speedTests,
    speedAvgDownload: table.speedAvgDownload,
    speedAvgUpload: table.speedAvgUpload,
    speedAvgLatency: table.speedAvgLatency,
    pingRegions: regional.pingRegions,
    pingSummary: regional.pingSummary,
    hasGps: flags.hasGps,
    hasSpeedTests: speedTests.length > 0,
    hasPing: flags.hasPing,
    hasChartLatency: false,
    hasChartDropRate: false,
    hasChartPower: false,
    hasRouteMap: false,
    hasObstructionFov: false,
  };
}

