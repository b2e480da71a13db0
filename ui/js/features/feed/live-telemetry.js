// The one live state of the dish and the router in display units (Mbps, ms, percent, W), and the
// pure rules that fill it from the collector's answers. No DOM and no bridge: the feed calls these.
import { MISSING, formatUptime, dishAlertList } from '../../core/format.js';

// A member read camelCase first, snake_case second.
function snake(name) {
  return name.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
}

export function pick(object, name) {
  if (!object || typeof object !== 'object') return undefined;
  if (object[name] !== undefined) return object[name];
  return object[snake(name)];
}

// Numbers may arrive as text (64-bit values are sent as strings); missing or non-finite gives
// the fallback.
export function num(value, fallback = 0) {
  if (value === null || value === undefined || typeof value === 'boolean') return fallback;
  const n = typeof value === 'number' ? value : Number(String(value).trim() || NaN);
  return Number.isFinite(n) ? n : fallback;
}

function bool(value, fallback) {
  if (typeof value === 'boolean') return value;
  if (value === 'true') return true;
  if (value === 'false') return false;
  return fallback;
}

function text(value, fallback) {
  if (value === null || value === undefined) return fallback;
  const s = String(value);
  return s === '' ? fallback : s;
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// "2024.01.02.mr12345.abc" -> "2024.01.02"
export function shortVersion(version) {
  const s = text(version, '');
  if (!s) return MISSING;
  return s.split('.').slice(0, 3).join('.');
}

export function createLiveTelemetry() {
  return {
    dishOnline: false,
    routerOnline: false,
    download: 0,
    upload: 0,
    latency: 0,
    dropRate: 0,
    secondsToFirstSlot: 0,
    satellites: 0,
    gpsValid: true,
    noSatsAfterTtff: false,
    device: { id: null, hardwareVersion: MISSING, softwareVersion: MISSING, uptimeSeconds: 0, uptime: MISSING },
    countryCode: MISSING,
    bootcount: 0,
    obstruction: {
      fractionObstructed: 0,
      currentlyObstructed: false,
      validS: 0,
      timeObstructed: 0,
      avgProlongedDurationS: 0,
      avgProlongedValid: false,
      patchesValid: 0,
      snrData: null,
      numRows: 0,
      numCols: 0,
      minElevationDeg: 0,
      maxThetaDeg: 0,
    },
    subsystems: {},
    snowMeltMode: null,
    actuatorState: 'UNKNOWN',
    disablementCode: '',
    alerts: {},
    activeAlerts: [],
    mobilityClass: 'UNKNOWN',
    ethSpeedMbps: 0,
    stowRequested: false,
    classOfService: MISSING,
    isSnrAboveNoiseFloor: true,
    isSnrPersistentlyLow: false,
    isCellDisabled: false,
    lowerSignalThanPredicted: false,
    alignment: {
      tiltAngleDeg: 0,
      boresightAzimuthDeg: 0,
      boresightElevationDeg: 0,
      desiredBoresightAzimuthDeg: 0,
      desiredBoresightElevationDeg: 0,
      attitudeEstimationState: 'UNKNOWN',
      attitudeUncertaintyDeg: 0,
    },
    softwareUpdate: { softwareUpdateState: 'IDLE', softwareUpdateProgress: 0, updateRequiresReboot: false },
    initDurations: null,
    dlBandwidthRestriction: '',
    ulBandwidthRestriction: '',
    power: 0,
    selfTest: null,
    router: {
      id: null,
      hardwareVersion: MISSING,
      softwareVersion: MISSING,
      networkName: MISSING,
      uptime: MISSING,
      wanIp: MISSING,
      dishPing: MISSING,
      clients: [],
    },
    rawDishData: null,
    rawRouterData: null,
    powerDaily: MISSING,
    powerPeak: MISSING,
    powerAvg: MISSING,
  };
}

export function dishStatusRoot(answer) {
  if (!isObject(answer)) return answer;
  const root = pick(answer, 'dishGetStatus');
  return isObject(root) ? root : answer;
}

const SNOW_MELT_MODES = new Set(['AUTO', 'ALWAYS_ON', 'ALWAYS_OFF']);

// Applies one dish status answer (already parsed) to the telemetry object.
export function applyDishStatus(telemetry, answer) {
  const root = dishStatusRoot(answer);
  const r = isObject(root) ? root : {};
  const t = telemetry;

  t.download = num(pick(r, 'downlinkThroughputBps')) / 1_000_000;
  t.upload = num(pick(r, 'uplinkThroughputBps')) / 1_000_000;
  t.latency = num(pick(r, 'popPingLatencyMs'));
  t.dropRate = num(pick(r, 'popPingDropRate')) * 100;
  t.secondsToFirstSlot = num(pick(r, 'secondsToFirstNonemptySlot'));

  const gps = pick(r, 'gpsStats');
  if (isObject(gps)) {
    t.satellites = num(pick(gps, 'gpsSats'));
    t.gpsValid = bool(pick(gps, 'gpsValid'), true);
    t.noSatsAfterTtff = bool(pick(gps, 'noSatsAfterTtff'), false);
  }

  const info = pick(r, 'deviceInfo');
  const infoObj = isObject(info) ? info : {};
  t.device.id = text(pick(infoObj, 'id'), null);
  t.device.hardwareVersion = text(pick(infoObj, 'hardwareVersion'), MISSING);
  t.device.softwareVersion = shortVersion(pick(infoObj, 'softwareVersion'));
  t.countryCode = text(pick(infoObj, 'countryCode'), MISSING);
  t.bootcount = num(pick(infoObj, 'bootcount'));

  const state = pick(r, 'deviceState');
  const uptime = Math.floor(num(pick(isObject(state) ? state : {}, 'uptimeS')));
  t.device.uptimeSeconds = uptime;
  t.device.uptime = formatUptime(uptime);

  const obs = pick(r, 'obstructionStats');
  const o = isObject(obs) ? obs : {};
  t.obstruction.fractionObstructed = num(pick(o, 'fractionObstructed')) * 100;
  t.obstruction.currentlyObstructed = bool(pick(o, 'currentlyObstructed'), false);
  t.obstruction.validS = num(pick(o, 'validS'));
  t.obstruction.timeObstructed = num(pick(o, 'timeObstructed'));
  t.obstruction.avgProlongedDurationS = num(pick(o, 'avgProlongedObstructionDurationS'));
  t.obstruction.avgProlongedValid = bool(pick(o, 'avgProlongedObstructionValid'), false);
  t.obstruction.patchesValid = num(pick(o, 'patchesValid'));

  const ready = pick(r, 'readyStates');
  const subsystems = isObject(ready) ? { ...ready } : {};
  if (subsystems.cady === false && !String(t.device.hardwareVersion).toLowerCase().startsWith('rev3')) {
    delete subsystems.cady;
  }
  t.subsystems = subsystems;

  const config = pick(r, 'config');
  if (isObject(config)) {
    const mode = text(pick(config, 'snowMeltMode'), 'AUTO');
    t.snowMeltMode = SNOW_MELT_MODES.has(mode) ? mode : null;
  } else {
    t.snowMeltMode = null;
  }

  const alignment = pick(r, 'alignmentStats');
  const a = isObject(alignment) ? alignment : null;
  const hasActuators = a && pick(a, 'hasActuators') !== undefined ? pick(a, 'hasActuators') : pick(r, 'hasActuators');
  let actuator = a && pick(a, 'actuatorState') !== undefined ? pick(a, 'actuatorState') : pick(r, 'actuatorState');
  if (hasActuators === 'HAS_ACTUATORS_NO') actuator = null;
  t.actuatorState = text(actuator, 'UNKNOWN');
  if (a) {
    t.alignment = {
      tiltAngleDeg: num(pick(a, 'tiltAngleDeg')),
      boresightAzimuthDeg: num(pick(a, 'boresightAzimuthDeg')),
      boresightElevationDeg: num(pick(a, 'boresightElevationDeg')),
      desiredBoresightAzimuthDeg: num(pick(a, 'desiredBoresightAzimuthDeg')),
      desiredBoresightElevationDeg: num(pick(a, 'desiredBoresightElevationDeg')),
      attitudeEstimationState: text(pick(a, 'attitudeEstimationState'), 'UNKNOWN'),
      attitudeUncertaintyDeg: num(pick(a, 'attitudeUncertaintyDeg')),
    };
  }

  t.disablementCode = text(pick(r, 'disablementCode'), '');

  const alerts = pick(r, 'alerts');
  t.alerts = isObject(alerts) ? alerts : {};
  t.activeAlerts = dishAlertList(t.alerts);
  t.lowerSignalThanPredicted = bool(pick(t.alerts, 'lowerSignalThanPredicted'), false);

  const mobility = pick(r, 'mobilityClass');
  t.mobilityClass = mobility !== undefined && mobility !== null ? String(mobility) : isObject(root) ? 'STATIONARY' : 'UNKNOWN';
  t.ethSpeedMbps = num(pick(r, 'ethSpeedMbps'));
  t.stowRequested = bool(pick(r, 'stowRequested'), false);
  t.classOfService = text(pick(r, 'classOfService'), MISSING);
  t.isSnrAboveNoiseFloor = bool(pick(r, 'isSnrAboveNoiseFloor'), true);
  t.isSnrPersistentlyLow = bool(pick(r, 'isSnrPersistentlyLow'), false);
  t.isCellDisabled = bool(pick(r, 'isCellDisabled'), false);

  const update = pick(r, 'softwareUpdateStats');
  if (isObject(update)) {
    t.softwareUpdate = {
      softwareUpdateState: text(pick(update, 'softwareUpdateState'), 'IDLE'),
      softwareUpdateProgress: num(pick(update, 'softwareUpdateProgress')),
      updateRequiresReboot: bool(pick(update, 'updateRequiresReboot'), false),
    };
  }
  const durations = pick(r, 'initializationDurationSeconds');
  if (isObject(durations)) t.initDurations = durations;

  t.dlBandwidthRestriction = text(pick(r, 'dlBandwidthRestrictedReason'), '');
  t.ulBandwidthRestriction = text(pick(r, 'ulBandwidthRestrictedReason'), '');
  t.dishOnline = true;
  t.rawDishData = answer;
  return t;
}

// Applies a router status answer; without its status member only routerOnline changes.
export function applyRouterStatus(telemetry, answer) {
  const t = telemetry;
  const root = isObject(answer) ? pick(answer, 'wifiGetStatus') : undefined;
  if (!isObject(root)) {
    t.routerOnline = false;
    return t;
  }
  t.routerOnline = true;
  t.rawRouterData = answer;
  const info = pick(root, 'deviceInfo');
  const i = isObject(info) ? info : {};
  t.router.id = text(pick(i, 'id'), null);
  t.router.hardwareVersion = text(pick(i, 'hardwareVersion'), MISSING);
  t.router.softwareVersion = shortVersion(pick(i, 'softwareVersion'));

  let ssid;
  const config = pick(root, 'config');
  const networks = isObject(config) ? pick(config, 'networks') : undefined;
  if (Array.isArray(networks) && isObject(networks[0])) {
    const sets = networks[0].basic_service_sets ?? networks[0].basicServiceSets;
    if (Array.isArray(sets) && isObject(sets[0])) ssid = sets[0].ssid;
  }
  t.router.networkName = text(ssid, MISSING);

  const state = pick(root, 'deviceState');
  const uptime = isObject(state) ? pick(state, 'uptimeS') : undefined;
  t.router.uptime = uptime === undefined || uptime === null ? MISSING : formatUptime(num(uptime));

  const wan = pick(root, 'ipv4WanAddress');
  t.router.wanIp = wan ? String(wan).split('/')[0] || MISSING : MISSING;

  const ping = num(pick(root, 'dishPingLatencyMs'));
  t.router.dishPing = ping ? `${ping.toFixed(1)}ms` : MISSING;

  const clients = pick(root, 'clients');
  t.router.clients = Array.isArray(clients) ? clients : [];
  return t;
}

// {status, codes} from a diagnostics answer.
export function buildSelfTestState(answer) {
  const root = isObject(answer) && isObject(pick(answer, 'dishGetDiagnostics')) ? pick(answer, 'dishGetDiagnostics') : answer;
  const r = isObject(root) ? root : {};
  const status = pick(r, 'hardwareSelfTest');
  const codes = pick(r, 'hardwareSelfTestCodes');
  return {
    status: status === undefined || status === null ? null : String(status),
    codes: Array.isArray(codes) ? codes.map(String) : [],
  };
}

function sameCodes(a, b) {
  const x = [...(a ?? [])].sort();
  const y = [...(b ?? [])].sort();
  return x.length === y.length && x.every((c, i) => c === y[i]);
}

// 'fault', 'recovery' or null.
export function selfTestEdge(previous, next) {
  const prevStatus = previous?.status ?? null;
  const nextStatus = next?.status ?? null;
  if (nextStatus === 'FAILED') {
    if (prevStatus !== 'FAILED' || !sameCodes(previous?.codes, next?.codes)) return 'fault';
    return null;
  }
  if (nextStatus !== null && prevStatus === 'FAILED') return 'recovery';
  return null;
}

// Two letters become the regional-indicator flag.
export function countryFlag(country) {
  if (typeof country !== 'string' || !/^[A-Za-z]{2}$/.test(country)) return '';
  return [...country.toUpperCase()].map((c) => String.fromCodePoint(0x1f1e6 + c.charCodeAt(0) - 65)).join('');
}

export function publicIpText(answer) {
  const ip = answer && typeof answer === 'object' ? answer.ip : null;
  if (!ip) return null;
  const flag = countryFlag(answer.country);
  return flag ? `${flag} ${ip}` : String(ip);
}

// The `collector:power` payload: a finite number (or its text) or nothing.
export function powerFromPayload(payload) {
  let value = payload;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      return null;
    }
  }
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}
