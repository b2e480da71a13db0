// Section builders of the PDF report: each turns part of a session into the finished texts of
// one payload section (summary tiles, obstruction and alignment, diagnostics, methodology,
// equipment cards, route summary, events, speed-test table, regional latency). Every value is
// a display text except the booleans and a speed test's running number; a section without its
// input is null. Pure logic: no DOM, no backend calls.
import { t } from '../../core/i18n.js';
import { MISSING, attitudeStateLabel, formatNumber, mobilityLabel, serviceClassLabel, toNumber } from '../../core/format.js';
import {
  isNumber,
  isPositioned,
  mean,
  minOf,
  maxOf,
  roundedMeanAboveZero,
  groupedNumber,
  minutesText,
  capitaliseWords,
  obstructionClass,
  obstructionFigure,
  obstructionStatus,
  alignmentDeviation,
  REPORT_LIMITS,
  maskWanIp,
  tracerouteHopCount,
  formatReportTime,
  markerTypeLabel,
  markerDetails,
  metricStats,
  weatherSummary,
  averageSatellites,
  routeLength,
  pingRegionKey,
  peakDropDuration,
  REGION_ORDER,
  SPEED_TEST_REACH_MS,
} from './helpers.js';
import { tempUnitOf, temperatureValue, windUnitOf, windValue } from '../weather/model.js';

const list = (value) => (Array.isArray(value) ? value : []);
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// ---- summary tiles ----

function summaryTile(key, value, unit, meta, color) {
  return { label: t(`reports.pdf.summary.${key}`), value: String(value), unit, meta, color };
}

const OBSTRUCTION_TILE_COLORS = { Excellent: 'green', Good: 'green', Fair: 'amber', Poor: 'red', Unknown: 'muted' };

// `durationMs` is the session's length; `uptimeText` the uptime percentage already formatted.
export function buildSummary({
  samples = [], summary = null, snapshot = null, speedTests = [], outages = 0, uptimeText = MISSING, durationMs = 0,
} = {}) {
  const S = 'reports.pdf.summary.';
  const tests = list(speedTests);
  const minutes = Math.max(1, Math.round(toNumber(durationMs, 0) / 60_000));

  const capability = [];
  if (tests.length) {
    for (const [key, field, color] of [['download', 'download', 'teal'], ['upload', 'upload', 'blue']]) {
      const values = tests.map((test) => test?.[field]);
      const shown = values.filter((v) => isNumber(v) && v > 0).map((v) => Math.round(v));
      const meta = t(`${S}fromTests`, { count: shown.length, values: shown.join(', ') });
      capability.push(summaryTile(key, roundedMeanAboveZero(values), 'Mbps', meta, color));
    }
    const latency = roundedMeanAboveZero(tests.map((test) => test?.latency));
    capability.push(summaryTile('testLatency', latency, 'ms', t(`${S}duringTests`), 'amber'));
  }

  const peakDrop = toNumber(summary?.peakDropRate, 0);
  const dropMeta = peakDrop > 0
    ? t(`${S}dropPeak`, { peak: formatNumber(peakDrop, 1), seconds: peakDropDuration(samples, peakDrop) || 1 })
    : t(`${S}dropNone`);
  const experience = [
    summaryTile('latency', formatNumber(summary?.avgLatency, 0), 'ms',
      t(`${S}toPop`, { best: formatNumber(summary?.bestLatency, 0) }), 'amber'),
    summaryTile('dropRate', formatNumber(summary?.avgDropRate, 2), '%', dropMeta, 'red'),
    summaryTile('uptime', uptimeText ?? MISSING, '%', t(`${S}outagesRecorded`, { count: toNumber(outages, 0) }), 'green'),
  ];

  const satellites = averageSatellites(samples);
  const gpsMeta = satellites !== MISSING && snapshot?.gps?.valid !== false ? 'gpsValid' : 'gpsInvalid';
  const obstruction = obstructionFigure(snapshot, summary);
  const obsClass = obstructionClass(obstruction?.percent);
  const equipment = [
    summaryTile('power', formatNumber(summary?.avgPower, 0), 'W',
      t(`${S}powerMeta`, { peak: formatNumber(summary?.peakPower, 0) }), 'orange'),
    summaryTile('satellites', satellites, '', t(`${S}${gpsMeta}`), 'teal'),
    summaryTile('obstruction', obstruction ? formatNumber(obstruction.percent, 1) : MISSING, obstruction ? '%' : '',
      t(`${S}obs${obsClass}`), OBSTRUCTION_TILE_COLORS[obsClass]),
  ];

  return {
    hasTests: tests.length > 0,
    noTestsLine: t(`${S}noTests`),
    capabilityLabel: t(`${S}capabilityGroup`),
    experienceLabel: t(`${S}experienceGroup`, { minutes }),
    equipmentLabel: t(`${S}equipmentGroup`),
    capability,
    experience,
    equipment,
  };
}

// ---- obstruction and alignment ----

const numberOrNull = (value) => (isNumber(value) ? value : null);

function pointing(actual, intended, deviation) {
  return { actual: numberOrNull(actual), intended: numberOrNull(intended), deviation };
}

// The figures of the snapshot's sky map and alignment; null without a non-empty SNR grid.
export function obstructionSummary(snapshot) {
  const obstruction = snapshot?.obstruction;
  const grid = obstruction?.snrData;
  if (!Array.isArray(grid) || grid.length === 0) return null;
  const coverage = { clear: 0, partial: 0, obstructed: 0, unmapped: 0 };
  const mapped = [];
  for (const cell of grid.flat()) {
    if (!isNumber(cell) || cell < 0) {
      coverage.unmapped += 1;
      continue;
    }
    mapped.push(cell);
    if (cell >= 0.7) coverage.clear += 1;
    else if (cell >= 0.3) coverage.partial += 1;
    else coverage.obstructed += 1;
  }
  const alignment = isObject(snapshot.alignment) ? snapshot.alignment : {};
  const deviation = alignmentDeviation(alignment);
  return {
    fraction: numberOrNull(obstruction.fractionObstructed),
    validS: numberOrNull(obstruction.validS),
    timeObstructed: numberOrNull(obstruction.timeObstructed),
    patchesValid: numberOrNull(obstruction.patchesValid),
    coverage,
    snr: mapped.length
      ? { mean: mean(mapped), min: minOf(mapped), max: maxOf(mapped) }
      : { mean: -1, min: -1, max: -1 },
    azimuth: pointing(alignment.boresightAzimuthDeg, alignment.desiredBoresightAzimuthDeg, deviation.az),
    elevation: pointing(alignment.boresightElevationDeg, alignment.desiredBoresightElevationDeg, deviation.el),
    tilt: numberOrNull(alignment.tiltAngleDeg),
    attitudeState: alignment.attitudeEstimationState ?? null,
    gps: isObject(snapshot.gps) ? snapshot.gps : null,
  };
}

const degrees = (value) => (isNumber(value) ? `${formatNumber(value, 1)}°` : MISSING);
const deltaClass = (deviation) => {
  if (deviation === null) return 'info';
  return deviation <= REPORT_LIMITS.alignmentMaxDeltaDeg ? 'pass' : 'flag';
};

function attitudeWords(state) {
  return attitudeStateLabel(state) ?? t('reports.na');
}

export function buildObstructionSection(snapshot) {
  const s = obstructionSummary(snapshot);
  if (!s) return null;
  const O = 'reports.pdf.obstruction.';
  const cls = obstructionClass(s.fraction);
  const obstructed = s.timeObstructed;
  let timeObstructed;
  if (obstructed === null || obstructed < 1) timeObstructed = t(`${O}underOneSecond`);
  else if (obstructed < 60) timeObstructed = `${Math.round(obstructed)} s`;
  else timeObstructed = minutesText(obstructed);
  const snrText = (value) => (isNumber(value) && value >= 0 ? formatNumber(value, 3) : MISSING);
  const above = snapshot.snrAboveNoiseFloor;
  const gpsGood = s.gps?.valid === true && toNumber(s.gps.satellites, 0) > 0;
  const gpsText = gpsGood ? t(`${O}gpsSats`, { count: toNumber(s.gps.satellites, 0) }) : t(`${O}gpsUnavailable`);
  return {
    headlinePct: s.fraction === null ? MISSING : `${formatNumber(s.fraction, 1)}%`,
    verdictWord: t(`${O}obs${cls}Word`),
    verdictSub: t(`${O}obs${cls}Sub`),
    verdictClass: obstructionStatus(cls),
    observationTime: minutesText(s.validS),
    timeObstructed,
    patchesValid: t(`${O}patchesValidValue`, { count: groupedNumber(s.patchesValid ?? 0) }),
    coverage: [
      t(`${O}coverageClear`, { count: groupedNumber(s.coverage.clear) }),
      t(`${O}coveragePartial`, { count: groupedNumber(s.coverage.partial) }),
      t(`${O}coverageObstructed`, { count: groupedNumber(s.coverage.obstructed) }),
    ],
    snr: t(`${O}snrValue`, { mean: snrText(s.snr.mean), min: snrText(s.snr.min) }),
    snrState: above === null || above === undefined ? '' : t(above ? `${O}snrAbove` : `${O}snrBelow`),
    honestyNote: t(`${O}honestyNote`),
    alignment: {
      azActual: degrees(s.azimuth.actual),
      azIntended: degrees(s.azimuth.intended),
      azDeltaText: degrees(s.azimuth.deviation),
      azDeltaClass: deltaClass(s.azimuth.deviation),
      elActual: degrees(s.elevation.actual),
      elIntended: degrees(s.elevation.intended),
      elDeltaText: degrees(s.elevation.deviation),
      elDeltaClass: deltaClass(s.elevation.deviation),
      tilt: degrees(s.tilt),
      state: `${attitudeWords(s.attitudeState)} · ${gpsText}`,
    },
    gpsNote: gpsGood ? null : t(`${O}gpsNote`),
  };
}

// ---- diagnostics ----

function parseObject(value) {
  if (isObject(value)) return value;
  if (typeof value !== 'string') return null;
  try {
    const parsed = JSON.parse(value);
    return isObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

const round1 = (value) => (isNumber(value) ? Math.round(value * 10) / 10 : null);

// A difference with its sign: "+1.5", "−0.4" (a true minus sign), "0.0".
export function signedDifference(value) {
  const v = round1(value);
  if (v === null) return MISSING;
  const sign = v > 0 ? '+' : v < 0 ? '−' : '';
  return `${sign}${Math.abs(v).toFixed(1)}`;
}

const PING_VERDICTS = {
  healthy: ['pass', '✓ ', 'healthy'],
  'local-network': ['flag', '▲ ', 'localNetwork'],
  upstream: ['flag', '▲ ', 'upstream'],
  inconclusive: ['info', '○ ', 'inconclusive'],
  'router-unavailable': ['info', '○ ', 'routerUnavailable'],
};

function pathFigures(path) {
  return {
    avg: round1(path?.avgMs),
    min: round1(path?.minMs),
    max: round1(path?.maxMs),
    loss: round1(path?.lossPct),
  };
}

const oneDecimal = (value) => formatNumber(value, 1);

function diagPing(row, result, params, time) {
  const D = 'reports.pdf.diagnostics.';
  const device = pathFigures(isObject(result.device) ? result.device : {});
  const router = isObject(result.router) ? pathFigures(result.router) : null;
  const target = result.target || row.target || '';
  const packets = toNumber(params.packets ?? result.device?.samples, 0);
  const [verdictClass, mark, verdictKey] = Object.hasOwn(PING_VERDICTS, result.verdict)
    ? PING_VERDICTS[result.verdict]
    : PING_VERDICTS.inconclusive;
  const ms = (v) => (v === null ? MISSING : `${oneDecimal(v)} ms`);
  const minMax = (p) => `${oneDecimal(p.min)} / ${oneDecimal(p.max)} ms`;
  const pct = (v) => (v === null ? MISSING : `${oneDecimal(v)}%`);
  const delta = (a, b, unit) => (router && a !== null && b !== null ? `${signedDifference(a - b)} ${unit}` : MISSING);
  return {
    title: `${t(`${D}ping`)} · ${target}`,
    meta: `${time} · ${t(`${D}packets`, { count: packets })}`,
    verdictText: mark + t(`${D}verdict.${verdictKey}`),
    verdictClass,
    rows: [
      { label: t(`${D}rowAvg`), device: ms(device.avg), router: router ? ms(router.avg) : MISSING, delta: delta(device.avg, router?.avg, 'ms') },
      { label: t(`${D}rowMinMax`), device: minMax(device), router: router ? minMax(router) : MISSING, delta: MISSING },
      { label: t(`${D}rowLoss`), device: pct(device.loss), router: router ? pct(router.loss) : MISSING, delta: delta(device.loss, router?.loss, 'pp') },
    ],
  };
}

function dnsLine(row, result, params, time) {
  const D = 'reports.pdf.diagnostics.';
  const host = result.hostname || row.target || '';
  const type = params.recordType || result.recordType || '';
  const server = params.server || result.server || t(`${D}systemDefault`);
  const records = Array.isArray(result.records) ? result.records.length : 0;
  let queryMs = 0;
  if (isNumber(result.queryTimeMs) && result.queryTimeMs > 0) queryMs = Math.round(result.queryTimeMs);
  else if (isNumber(result.duration)) queryMs = Math.round(result.duration);
  return {
    label: `${t(`${D}dns`)} · ${host} · ${[type, t(`${D}via`), server].filter((part) => part !== '').join(' ')}`,
    value: `${t(`${D}records`, { count: records })} · ${queryMs} ms · ${time}`,
  };
}

function traceLine(row, result, time) {
  const D = 'reports.pdf.diagnostics.';
  return {
    label: `${t(`${D}trace`)} · ${row.target ?? ''}`,
    value: `${t(`${D}hops`, { count: tracerouteHopCount(result.rawOutput) })} · ${time}`,
  };
}

// The stored diagnostic rows as ping cards and result lines; null when none of them shows.
export function buildDiagnostics(rows) {
  const pings = [];
  const lines = [];
  for (const row of list(rows)) {
    if (!isObject(row)) continue;
    const result = parseObject(row.resultJson);
    if (!result) continue;
    const params = parseObject(row.paramsJson) ?? {};
    const time = formatReportTime(row.timestamp);
    if (row.tool === 'ping') pings.push(diagPing(row, result, params, time));
    else if (row.tool === 'dns') lines.push(dnsLine(row, result, params, time));
    else if (row.tool === 'trace') lines.push(traceLine(row, result, time));
  }
  return pings.length || lines.length ? { pings, lines } : null;
}

// ---- methodology ----

const METHOD_PARAGRAPHS = ['source', 'latency', 'drop', 'obstruction', 'speed', 'dualPath', 'honesty'];

export function buildMethodology(reportRef) {
  const M = 'reports.pdf.methodology.';
  return {
    section: t(`${M}section`),
    paragraphs: METHOD_PARAGRAPHS.map((name) => ({ term: t(`${M}${name}Term`), body: t(`${M}${name}Body`) })),
    productLine: t(`${M}productLine`),
    referenceLine: t(`${M}reference`, { ref: String(reportRef ?? '') }),
  };
}

// ---- equipment ----

// A device detail as text, or null when it is empty, "—" or "UNKNOWN".
function detail(value) {
  if (value === null || value === undefined) return null;
  const text = String(value);
  return text === '' || text === MISSING || text === 'UNKNOWN' ? null : text;
}

function nonZero(value) {
  const n = Array.isArray(value) ? value.length : toNumber(value, 0);
  return n === 0 ? null : String(n);
}

function equipRow(key, value) {
  return { label: t(`reports.pdf.equip.${key}`), value, muted: false };
}

const notReported = (key) => ({ label: t(`reports.pdf.equip.${key}`), value: t('reports.pdf.equip.notReported'), muted: true });

function deviceCard(titleKey, device, rows) {
  if (!isObject(device)) return null;
  const serialValue = detail(device.id);
  const shown = rows.filter(([, value]) => value !== null).map(([key, value]) => equipRow(key, value));
  if (!serialValue && !shown.length) return null;
  return { title: t(titleKey), serial: serialValue ? equipRow('serial', serialValue) : null, rows: shown };
}

function dishCard(dish) {
  const text = (v) => detail(v);
  const mobility = detail(dish?.mobilityClass) === null ? null : mobilityLabel(dish.mobilityClass);
  const eth = nonZero(dish?.ethSpeedMbps);
  return deviceCard('reports.pdf.equipDish', dish, [
    ['hardware', text(dish?.hardwareVersion)],
    ['firmware', text(dish?.softwareVersion)],
    ['uptime', text(dish?.uptime)],
    ['bootCount', nonZero(dish?.bootcount)],
    ['country', text(dish?.country)],
    // Enums in words; the unknown value is left out.
    ['serviceClass', serviceClassLabel(dish?.classOfService)],
    ['mobility', mobility === MISSING ? null : mobility],
    ['ethernet', eth === null ? null : `${eth} Mbps`],
  ]);
}

function routerCard(router) {
  const wan = detail(router?.wanIp);
  return deviceCard('reports.pdf.equipRouter', router, [
    ['hardware', detail(router?.hardwareVersion)],
    ['firmware', detail(router?.softwareVersion)],
    ['wifi', detail(router?.networkName)],
    ['wanIp', wan === null ? null : maskWanIp(wan)],
    ['uptime', detail(router?.uptime)],
    ['clients', nonZero(router?.clients)],
  ]);
}

function powerCard(samples, summary) {
  const sats = metricStats(samples, 'satellites');
  const watts = (v) => (isNumber(v) ? `${formatNumber(v, 0)} W` : null);
  const rows = [];
  for (const [key, value] of [['avgDraw', watts(summary?.avgPower)], ['peakDraw', watts(summary?.peakPower)]]) {
    if (value !== null) rows.push(equipRow(key, value));
  }
  rows.push(sats.avg > 0 ? equipRow('satellitesInView', formatNumber(sats.avg, 0)) : notReported('satellitesInView'));
  rows.push(sats.max > 0
    ? equipRow('satelliteRange', `${formatNumber(sats.min, 0)} – ${formatNumber(sats.max, 0)}`)
    : notReported('satelliteRange'));
  return { title: t('reports.pdf.equip.powerSignal'), serial: null, rows };
}

// Temperatures and wind in the units the settings chose (°C and m/s when none).
function weatherCard(weather, units = {}) {
  if (!isObject(weather)) return null;
  const rows = [];
  const { tempMin, tempMax, humidityAvg, windAvg } = weather;
  const tempUnit = tempUnitOf(units.temp);
  if (isNumber(tempMin) && isNumber(tempMax)) {
    const low = formatNumber(temperatureValue(tempMin, tempUnit), 1);
    const high = formatNumber(temperatureValue(tempMax, tempUnit), 1);
    const temperature = tempMin === tempMax ? `${low} °${tempUnit}` : `${low} – ${high} °${tempUnit}`;
    rows.push(equipRow('temperature', temperature));
  }
  if (isNumber(humidityAvg)) rows.push(equipRow('humidity', `${formatNumber(humidityAvg, 0)} %`));
  if (isNumber(windAvg)) {
    const windUnit = windUnitOf(units.wind);
    rows.push(equipRow('wind', `${formatNumber(windValue(windAvg, windUnit), 1)} ${t(`weather.units.${windUnit}`)}`));
  }
  const sky = list(weather.conditions).find((c) => c !== null && c !== undefined && String(c) !== '');
  if (sky !== undefined) rows.push(equipRow('sky', capitaliseWords(sky)));
  return rows.length ? { title: t('reports.pdf.equip.weather'), serial: null, rows } : null;
}

// The four equipment cards; dish, router and weather are null when they have nothing to show.
export function buildEquipment({ snapshot = null, deviceInfo = null, samples = [], summary = null, hasWeather, units = {} } = {}) {
  const details = isObject(snapshot?.device) ? snapshot.device : deviceInfo;
  const sampled = hasWeather ?? list(samples).some((s) => isObject(s?.weather));
  return {
    dish: dishCard(details?.dish),
    router: routerCard(details?.router),
    power: powerCard(list(samples), summary),
    weather: weatherCard(sampled ? weatherSummary(samples) : snapshot?.weather, units),
  };
}

// ---- route ----

const position = (gps, decimals) => `${formatNumber(gps.lat, decimals)}, ${formatNumber(gps.lon, decimals)}`;

// The journey's figures, or null without GPS. `mobile` defaults to a route longer than 0.5 km.
export function buildRouteSummary({ samples = [], hasGps, mobile } = {}) {
  const positioned = list(samples).filter(isPositioned);
  if (!(hasGps ?? positioned.length > 0) || !positioned.length) return null;
  const moving = mobile ?? routeLength(positioned) > 0.5;
  const altitudes = positioned.map((s) => s.gps.alt).filter((a) => isNumber(a) && a !== 0);
  return {
    startPosition: position(positioned[0].gps, 6),
    endPosition: moving ? position(positioned[positioned.length - 1].gps, 6) : null,
    distance: moving ? `${routeLength(positioned).toFixed(2)} km` : null,
    gpsPoints: groupedNumber(positioned.length),
    altitudeRange: altitudes.length
      ? `${formatNumber(minOf(altitudes), 0)} m – ${formatNumber(maxOf(altitudes), 0)} m`
      : null,
  };
}

// ---- events ----

// The resolved speed test nearest to `timestamp` within the reach (the later of equally near).
function nearestSpeedTest(speedTests, timestamp) {
  let best = null;
  let bestGap = Infinity;
  for (const test of list(speedTests)) {
    const gap = Math.abs(toNumber(test?.timestamp, NaN) - toNumber(timestamp, NaN));
    if (!(gap <= SPEED_TEST_REACH_MS)) continue;
    if (gap < bestGap || (gap === bestGap && toNumber(test.timestamp, 0) > toNumber(best.timestamp, 0))) {
      best = test;
      bestGap = gap;
    }
  }
  return best;
}

export function buildEvents({ markers = [], samples = [], speedTests = [] } = {}) {
  return list(markers).filter(isObject).map((marker) => {
    const eventType = marker.type ? String(marker.type) : 'other';
    let details = null;
    if (eventType === 'speed-test') {
      const test = nearestSpeedTest(speedTests, marker.timestamp);
      if (test) {
        details = `↓${formatNumber(test.download, 0)} ↑${formatNumber(test.upload, 0)} Mbps ${formatNumber(test.latency, 0)}ms`;
      }
    }
    // A recorded marker holds {gps: {lat, lon}}; one read back from the store, gpsLat and gpsLon.
    const gps = isObject(marker.gps) ? marker.gps : { lat: marker.gpsLat, lon: marker.gpsLon };
    return {
      time: formatReportTime(marker.timestamp),
      eventType,
      label: markerTypeLabel(eventType),
      details: details ?? markerDetails(marker, samples),
      location: isNumber(gps?.lat) && isNumber(gps?.lon) ? position(gps, 4) : MISSING,
    };
  });
}

// ---- speed tests ----

export function buildSpeedTestTable(speedTests) {
  const tests = list(speedTests).filter(isObject);
  const rate = (v) => (isNumber(v) ? `${formatNumber(v, 1)} Mbps` : MISSING);
  const average = (field) => {
    const values = tests.map((test) => test[field]);
    return values.some(isNumber) ? String(roundedMeanAboveZero(values)) : null;
  };
  return {
    speedTests: tests.map((test, i) => ({
      number: i + 1,
      time: formatReportTime(test.timestamp),
      download: rate(test.download),
      upload: rate(test.upload),
      latency: isNumber(test.latency) ? `${formatNumber(test.latency, 0)} ms` : MISSING,
    })),
    speedAvgDownload: average('download'),
    speedAvgUpload: average('upload'),
    speedAvgLatency: average('latency'),
  };
}

// ---- regional latency ----

function isLocalTarget(result) {
  const service = String(result?.service ?? '').toLowerCase();
  return service.includes('your starlink') || service.includes('starlink router');
}

// `pingData`: the ping results by target (a Map or a plain object).
export function buildRegionalLatency(pingData) {
  const results = pingData instanceof Map ? [...pingData.values()] : isObject(pingData) ? Object.values(pingData) : [];
  if (!results.length) return { pingRegions: [], pingSummary: null };
  const answered = results.filter((r) => isObject(r) && isNumber(r.latencyMs));
  const local = answered.filter(isLocalTarget);
  const remote = answered.filter((r) => !isLocalTarget(r));

  const byRegion = new Map(REGION_ORDER.map((key) => [key, []]));
  for (const r of remote) byRegion.get(pingRegionKey(r)).push(r.latencyMs);
  const pingRegions = REGION_ORDER.filter((key) => byRegion.get(key).length).map((key) => {
    const latencies = byRegion.get(key);
    return {
      region: t(`reports.regions.${key}`),
      avg: `${formatNumber(mean(latencies), 0)} ms`,
      best: `${formatNumber(minOf(latencies), 0)} ms`,
      reachable: String(latencies.length),
    };
  });

  let pingSummary = t('reports.targetsReachable', { count: remote.length });
  if (remote.length) {
    const best = remote.reduce((a, b) => (b.latencyMs < a.latencyMs ? b : a));
    pingSummary += ` · ${t('ping.summary.best')} ${formatNumber(best.latencyMs, 0)}ms (${String(best.service ?? '')})`;
  }
  if (local.length) pingSummary += ` · Starlink: ${formatNumber(minOf(local.map((r) => r.latencyMs)), 0)}ms`;
  return { pingRegions, pingSummary };
}
