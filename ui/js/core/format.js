// Shared display formatting: safe numbers, durations, relative times, the dish's enumerations as
// readable texts, ratings with their colours, and dish model names. "—" marks a missing value.
// Pure logic: every function takes missing, null, text or non-finite input without failing.
import { t, formattingLocale } from './i18n.js';
import { currentConfig, getDishName } from './config.js';

export const MISSING = '—';

// ---- numbers and structures ----

export function getPath(object, path, fallback = null) {
  let node = object;
  for (const key of String(path ?? '').split('.')) {
    if (node === null || node === undefined || typeof node !== 'object' || !(key in node)) return fallback;
    node = node[key];
  }
  return node === undefined ? fallback : node;
}

function parseNumber(value) {
  if (value === null || value === undefined) return NaN;
  if (typeof value === 'number') return value;
  if (typeof value === 'bigint') return Number(value);
  return Number.parseFloat(String(value).trim());
}

export function toNumber(value, fallback = 0) {
  const n = parseNumber(value);
  return Number.isFinite(n) ? n : fallback;
}

export function formatNumber(value, decimals = 0, fallback = MISSING) {
  const n = parseNumber(value);
  if (!Number.isFinite(n)) return fallback;
  return n.toFixed(decimals);
}

export function isNonEmptyArray(value) {
  return Array.isArray(value) && value.length > 0;
}

export function mapArray(value, fn) {
  return isNonEmptyArray(value) ? value.map(fn) : [];
}

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeText(text) {
  if (text === null || text === undefined || text === '') return '';
  return String(text).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

// ---- times ----

function toDate(value) {
  if (value === null || value === undefined || value === '') return null;
  const date = value instanceof Date ? value : new Date(typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value);
  return Number.isFinite(date.getTime()) ? date : null;
}

const pad2 = (n) => String(n).padStart(2, '0');

export function formatClockTime(date = new Date()) {
  const d = toDate(date);
  if (!d) return MISSING;
  return new Intl.DateTimeFormat(formattingLocale(), {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
  }).format(d);
}

export function formatElapsed(ms) {
  const n = parseNumber(ms);
  if (!Number.isFinite(n)) return MISSING;
  const total = Math.max(0, Math.floor(n / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return `${pad2(h)}:${pad2(m)}:${pad2(s)}`;
}

export function formatDateTime(date) {
  const d = toDate(date);
  if (!d) return MISSING;
  return `${pad2(d.getDate())}/${pad2(d.getMonth() + 1)}/${d.getFullYear()} ${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
}

export function formatUptime(seconds) {
  const n = parseNumber(seconds);
  if (!Number.isFinite(n) || n <= 0) return MISSING;
  const d = Math.floor(n / 86400);
  const h = Math.floor((n % 86400) / 3600);
  const m = Math.floor((n % 3600) / 60);
  const [ud, uh, um] = [t('utils.time.d'), t('utils.time.h'), t('utils.time.m')];
  if (d > 0) return `${d}${ud} ${h}${uh}`;
  if (h > 0) return `${h}${uh} ${m}${um}`;
  return `${m}${um}`;
}

export function formatUptimeText(text) {
  const match = /\d+/.exec(String(text ?? ''));
  return match ? formatUptime(Number(match[0])) : MISSING;
}

export function formatTimeAgo(seconds) {
  const n = parseNumber(seconds);
  if (!Number.isFinite(n)) return MISSING;
  if (n < 0) return '';
  const s = Math.floor(n);
  if (s < 60) return t('utils.timeAgo.seconds', { n: s });
  if (s < 3600) return t('utils.timeAgo.minutes', { n: Math.floor(s / 60) });
  if (s < 86400) return t('utils.timeAgo.hours', { n: Math.floor(s / 3600) });
  return t('utils.timeAgo.days', { n: Math.floor(s / 86400) });
}

export function formatDurationShort(seconds) {
  const n = parseNumber(seconds);
  if (!Number.isFinite(n)) return MISSING;
  const [uh, um, us] = [t('utils.time.h'), t('utils.time.m'), t('utils.time.s')];
  if (n < 1) return `<1${us}`;
  const s = Math.floor(n);
  if (s < 60) return `${s}${us}`;
  if (s < 3600) return `${Math.floor(s / 60)}${um} ${s % 60}${us}`;
  return `${Math.floor(s / 3600)}${uh} ${Math.floor((s % 3600) / 60)}${um}`;
}

// ---- ratings and colours ----

export function obstructionStatusLabel(percent) {
  const p = parseNumber(percent);
  if (!Number.isFinite(p)) return MISSING;
  if (p < 1) return t('obstruction.status.clear');
  if (p <= 5) return t('obstruction.status.minor');
  if (p <= 10) return t('obstruction.status.significant');
  return t('obstruction.status.severe');
}

export function obstructionQuality(percent) {
  const p = parseNumber(percent);
  if (!Number.isFinite(p)) return { label: MISSING, impact: MISSING };
  if (p < 1) return { label: t('obstruction.quality.excellent'), impact: t('obstruction.impact.none') };
  if (p <= 5) return { label: t('obstruction.quality.good'), impact: t('obstruction.impact.minor') };
  if (p <= 10) return { label: t('obstruction.quality.moderate'), impact: t('obstruction.impact.frequent') };
  return { label: t('obstruction.quality.poor'), impact: t('obstruction.impact.severe') };
}

export function healthScore(latencyMs, dropRatePercent) {
  let score = 100;
  const latency = toNumber(latencyMs, 0);
  const drop = toNumber(dropRatePercent, 0);
  if (latency > 50) score -= Math.min(30, (latency - 50) / 2);
  if (drop > 0) score -= Math.min(40, drop * 10);
  return Math.max(0, Math.round(score));
}

export function healthLabel(score) {
  const s = toNumber(score, 0);
  if (s >= 90) return { text: t('live.health.excellent'), colour: '#10b981' };
  if (s >= 75) return { text: t('live.health.good'), colour: '#22d3ee' };
  if (s >= 50) return { text: t('live.health.fair'), colour: '#facc15' };
  if (s >= 25) return { text: t('live.health.poor'), colour: '#f97316' };
  return { text: t('live.health.critical'), colour: '#ef4444' };
}

// Colour families of the badges: [main colour as r,g,b, lighter shade for the text].
const BADGE_FAMILIES = {
  amber: [[245, 158, 11], '#fcd34d'],
  blue: [[59, 130, 246], '#93c5fd'],
  red: [[239, 68, 68], '#fca5a5'],
  grey: [[107, 114, 128], '#d1d5db'],
};

function badge(label, family) {
  const [[r, g, b], light] = BADGE_FAMILIES[family];
  return {
    label,
    colour: family,
    background: `rgba(${r}, ${g}, ${b}, 0.2)`,
    text: light,
    border: `rgba(${r}, ${g}, ${b}, 0.3)`,
  };
}

export function eventSeverityBadge(severity) {
  const name = severity === null || severity === undefined ? '' : String(severity);
  if (name === 'EVENT_SEVERITY_WARNING') return badge('WARNING', 'amber');
  if (name === 'EVENT_SEVERITY_ADVISORY') return badge('ADVISORY', 'blue');
  if (name === 'EVENT_SEVERITY_ERROR') return badge('ERROR', 'red');
  if (name) return badge(underscoresToSpaces(name.replace(/^EVENT_SEVERITY_/, '')), 'grey');
  return badge('INFO', 'grey');
}

// ---- enumerations ----

export function underscoresToSpaces(text) {
  if (text === null || text === undefined) return '';
  return String(text).replace(/_/g, ' ');
}

export function eventReasonLabel(reason) {
  if (!reason) return '';
  return underscoresToSpaces(String(reason).replace(/^EVENT_REASON_/, ''));
}

const HUMANISE_PREFIXES = /^(DISABLEMENT_CODE_|MOBILITY_CLASS_|BANDWIDTH_|EVENT_REASON_|EVENT_SEVERITY_)/;

export function humaniseEnum(name) {
  if (name === null || name === undefined || name === '') return MISSING;
  return String(name)
    .replace(HUMANISE_PREFIXES, '')
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/_/g, ' ')
    .toLowerCase()
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/(^|\s)(\S)/g, (_, space, letter) => space + letter.toUpperCase());
}

export function bandLabel(kind) {
  if (kind === null || kind === undefined || kind === '') return t('utils.band.unknown');
  const upper = String(kind).toUpperCase();
  if (upper === 'ETH') return t('utils.band.ethernet');
  if (['WIFI2G', 'WIFI_2G', 'RA0'].includes(upper)) return t('utils.band.wifi2g');
  if (['WIFI5G', 'WIFI_5G', 'RAX0'].includes(upper)) return t('utils.band.wifi5g');
  return String(kind);
}

const ACTUATOR_KEYS = {
  IDLE: 'utils.actuator.idle',
  FULL_TILT: 'utils.actuator.fullTilt',
  ROTATE: 'utils.actuator.rotating',
  TILT: 'utils.actuator.tilting',
  STUCK: 'utils.actuator.stuck',
};

function bareActuator(state) {
  return String(state ?? '').replace(/^ACTUATOR_STATE_/, '');
}

export function actuatorLabel(state) {
  if (state === null || state === undefined || state === '') return MISSING;
  const bare = bareActuator(state);
  if (bare === 'UNKNOWN') return MISSING;
  const key = Object.hasOwn(ACTUATOR_KEYS, bare) ? ACTUATOR_KEYS[bare] : null;
  return key ? t(key) : String(state);
}

export function isActuatorStuck(state) {
  return state === 'STUCK' || state === 'ACTUATOR_STATE_STUCK';
}

export function isActuatorIdle(state) {
  if (state === null || state === undefined || state === '') return true;
  const bare = bareActuator(state);
  return bare === 'IDLE' || bare === 'UNKNOWN';
}

const BANDWIDTH_KEYS = {
  NETWORK_LIMITED: 'utils.bandwidth.network',
  THERMAL: 'utils.bandwidth.thermal',
  NO_SCHEDULE: 'utils.bandwidth.noSchedule',
  DISABLED: 'utils.bandwidth.disabled',
};

function stripBandwidth(code) {
  return String(code).replace(/^(DL_|UL_|DISABLEMENT_CODE_)/, '');
}

export function bandwidthRestrictionLabel(code) {
  if (code === null || code === undefined || code === '' || code === 'UNKNOWN') return t('utils.bandwidth.unrestricted');
  if (code === 'DISABLEMENT_CODE_NONE' || code === 'DISABLEMENT_CODE_UNKNOWN') return t('utils.bandwidth.unrestricted');
  const stripped = stripBandwidth(code);
  if (Object.hasOwn(BANDWIDTH_KEYS, stripped)) return t(BANDWIDTH_KEYS[stripped]);
  return stripped || String(code);
}

export function isBandwidthRestricted(code) {
  if (code === null || code === undefined || code === '') return false;
  if (['UNKNOWN', 'DISABLEMENT_CODE_NONE', 'DISABLEMENT_CODE_UNKNOWN'].includes(code)) return false;
  const stripped = stripBandwidth(code);
  return !(stripped === '' || stripped === 'NONE' || stripped === 'UNKNOWN');
}

export function mobilityLabel(mobilityClass) {
  switch (mobilityClass) {
    case 'STATIONARY':
    case 'MOBILITY_CLASS_STATIONARY':
      return t('utils.mobility.stationary');
    case 'MOBILE':
    case 'MOBILITY_CLASS_MOBILE':
      return t('utils.mobility.mobile');
    case 'MOBILITY_CLASS_PORTABLE':
      return t('utils.mobility.portable');
    case 'NOMADIC':
    case 'MOBILITY_CLASS_NOMADIC':
      return t('utils.mobility.nomadic');
    case 'UNKNOWN':
      return MISSING;
    default:
      return humaniseEnum(mobilityClass);
  }
}

// A device enum in the user's words: the table's word for a known value, null for the unknown
// (zero) value, and the value's own words (never its raw code) for one newer than the table.
function enumWords(value, prefix, unknown, keys, namespace) {
  if (value === null || value === undefined || value === '') return null;
  const bare = String(value).replace(prefix, '');
  if (unknown.includes(bare)) return null;
  if (Object.hasOwn(keys, bare)) return t(`${namespace}.${keys[bare]}`);
  return humaniseEnum(bare);
}

const SERVICE_CLASS_KEYS = {
  CONSUMER: 'consumer', BUSINESS: 'business', BUSINESS_PLUS: 'businessPlus', COMMERCIAL_AVIATION: 'commercialAviation',
};

export function serviceClassLabel(code) {
  return enumWords(code, /^USER_CLASS_OF_SERVICE_/, ['UNKNOWN_USER_CLASS_OF_SERVICE', 'UNKNOWN', MISSING], SERVICE_CLASS_KEYS, 'utils.serviceClass');
}

const ATTITUDE_KEYS = { RESET: 'reset', UNCONVERGED: 'unconverged', CONVERGED: 'converged', FAULTED: 'faulted', INVALID: 'invalid' };

export function attitudeStateLabel(state) {
  return enumWords(state, /^(ATTITUDE_ESTIMATION_STATE_)?(FILTER_)?/, ['UNKNOWN'], ATTITUDE_KEYS, 'utils.attitude');
}

const OUTAGE_CAUSE_KEYS = {
  BOOTING: 'booting', STOWED: 'stowed', THERMAL_SHUTDOWN: 'thermalShutdown', NO_SCHEDULE: 'noSchedule', NO_SATS: 'noSats',
  OBSTRUCTED: 'obstructed', NO_DOWNLINK: 'noDownlink', NO_PINGS: 'noPings', ACTUATOR_ACTIVITY: 'actuatorActivity',
  CABLE_TEST: 'cableTest', SLEEPING: 'sleeping', SKY_SEARCH: 'skySearch', INHIBIT_RF: 'inhibitRf',
  MOVING_WHILE_NOT_ALLOWED: 'movingWhileNotAllowed', MOVING_WHILE_NOT_PERMITTED: 'movingWhileNotAllowed',
};

// An outage cause, also as the event log names it ("EVENT_REASON_OUTAGE_OBSTRUCTED").
export function outageCauseLabel(cause) {
  return enumWords(cause, /^(EVENT_REASON_)?(OUTAGE_)?/, ['UNKNOWN'], OUTAGE_CAUSE_KEYS, 'utils.outageCause');
}

const EVENT_REASON_KEYS = {
  HIGH_DOWNLINK_PACKET_LOSS: 'highDownlinkPacketLoss', ROUTER_FACTORY_RESET: 'routerFactoryReset',
  ROUTER_REBOOT: 'routerReboot', ROUTER_POWER_CYCLE: 'routerPowerCycle', ROUTER_CONFIG_UPDATE: 'routerConfigUpdate',
  ROUTER_SOFTWARE_UPDATE: 'routerSoftwareUpdate', ROUTER_THERMAL_THROTTLED: 'routerThermalThrottled',
  ROUTER_REBOOT_CONFIG_UPDATE: 'routerRebootConfigUpdate', ROUTER_PUBLIC_IPV4_CHANGE: 'routerPublicIpv4Change',
  UT_ALERT_RAIN_SNR_PERSISTENTLY_LOW: 'rainSnrPersistentlyLow', UT_ALERT_ETH_NO_LINK: 'ethNoLink',
  UT_ALERT_ETH_SLOW_LINK: 'ethSlowLink', UT_ALERT_ETH_SLOW_LINK_100: 'ethSlowLink100',
  ROUTER_POP_IPV4_PING_DROP: 'popIpv4PingDrop', ROUTER_POP_IPV6_PING_DROP: 'popIpv6PingDrop',
  ROUTER_LAN_ETH_HIGH_PACKET_LOSS: 'lanEthHighPacketLoss', ROUTER_WAN_ETH_HIGH_PACKET_LOSS: 'wanEthHighPacketLoss',
  ROUTER_DHCP_SERVER_FAIL_TO_START: 'dhcpServerFailToStart', ROUTER_DHCP_SERVER_EXHAUSTED: 'dhcpServerExhausted',
  ROUTER_DNS_IPV4_SERVER_FAIL_TO_START: 'dnsIpv4ServerFailToStart',
  ROUTER_DNS_IPV6_SERVER_FAIL_TO_START: 'dnsIpv6ServerFailToStart',
  ROUTER_SET_CUSTOM_DNS_DISALLOWED: 'customDnsDisallowed', ROUTER_SET_CUSTOM_DNS_ALLOWED: 'customDnsAllowed',
  ROUTER_MAX_WIRELESS_CLIENTS: 'maxWirelessClients', ROUTER_MAX_5GHIGH_WIRELESS_CLIENTS: 'max5ghighWirelessClients',
  ROUTER_MESH_TOPOLOGY_CHANGING_OFTEN: 'meshTopologyChangingOften', ROUTER_CONNTRACK_FULL: 'conntrackFull',
  ROUTER_DISH_PING_DROP: 'dishPingDrop', ROUTER_UT_CONNECTED_TO_LAN: 'utConnectedToLan',
  CLIENT_RECONNECTING_OFTEN: 'clientReconnectingOften', CLIENT_SWITCHING_BAND: 'clientSwitchingBand',
  CLIENT_SWITCHING_UPSTREAM_MAC: 'clientSwitchingUpstreamMac', ROUTER_MESH_CONNECTION_CHANGING: 'meshConnectionChanging',
  MESH_BACKHAUL_LOW_PHY: 'meshBackhaulLowPhy', ROUTER_HIGH_OVERLAPPING_BSS: 'highOverlappingBss',
  CLIENT_EXCESSIVE_NETWORK_CONNECTIONS: 'clientExcessiveConnections', ROUTER_LAN_ETH_LOW_SPEED: 'lanEthLowSpeed',
  ROUTER_MESH_BACKHAUL_FLAPPING: 'meshBackhaulFlapping', UT_ALERT_USER_REPORTED_ISSUE: 'userReportedIssue',
  ROUTER_WAN_ETH_DOWN_FDIR: 'wanEthDownFdir',
};

// A logged event's reason other than an outage ("EVENT_REASON_ROUTER_REBOOT"); null for the unknown one.
export function eventReasonWords(reason) {
  return enumWords(reason, /^EVENT_REASON_/, ['UNKNOWN'], EVENT_REASON_KEYS, 'utils.eventReason');
}

const SEVERITY_KEYS = { WARNING: 'warning', CAUTION: 'caution', ADVISORY: 'advisory', ERROR: 'error', INFO: 'info' };

export function severityWord(severity) {
  return enumWords(severity, /^EVENT_SEVERITY_/, ['UNKNOWN'], SEVERITY_KEYS, 'utils.severity');
}

const DISABLEMENT_KEYS = {
  NO_ACTIVE_ACCOUNT: 'utils.disablement.noActiveAccount',
  ACCOUNT_DISABLED: 'utils.disablement.accountDisabled',
  UNEXPECTED_LOCATION: 'utils.disablement.unexpectedLocation',
  MOVING_TOO_FAST: 'utils.disablement.movingTooFast',
  BLOCKED_AREA: 'utils.disablement.blockedArea',
  UNSUPPORTED_VERSION: 'utils.disablement.unsupportedVersion',
  CELL_IS_DISABLED: 'utils.disablement.cellDisabled',
};

// Null when the dish is not disabled.
export function disablementLabel(state) {
  if (state === null || state === undefined || state === '' || state === 'OKAY' || state === 'UNKNOWN') return null;
  if (Object.hasOwn(DISABLEMENT_KEYS, state)) return t(DISABLEMENT_KEYS[state]);
  return humaniseEnum(state);
}

export function snowMeltLabel(mode) {
  if (mode === null || mode === undefined || mode === '') return MISSING;
  if (mode === 'AUTO') return t('utils.snowMelt.auto');
  if (mode === 'ALWAYS_ON') return t('utils.snowMelt.on');
  if (mode === 'ALWAYS_OFF') return t('utils.snowMelt.off');
  return String(mode);
}

const ALERT_SEVERITIES = {
  motorsStuck: 'error',
  thermalShutdown: 'error',
  thermalThrottle: 'warning',
  unexpectedLocation: 'warning',
  mastNotNearVertical: 'warning',
  powerSupplyThermalThrottle: 'warning',
  dbfTelemStale: 'warning',
  lowMotorCurrent: 'warning',
  lowerSignalThanPredicted: 'warning',
  dishWaterDetected: 'warning',
  routerWaterDetected: 'warning',
  noEthernetLink: 'warning',
  slowEthernetSpeeds: 'info',
  slowEthernetSpeeds100: 'info',
  roaming: 'info',
  installPending: 'info',
  isHeating: 'info',
  isPowerSaveIdle: 'info',
  obstructionMapReset: 'info',
  upsuRouterPortSlow: 'info',
};

export function snakeCase(name) {
  return String(name)
    .replace(/([a-z0-9])([A-Z])/g, '$1_$2')
    .replace(/([a-zA-Z])(\d)/g, '$1_$2')
    .toLowerCase();
}

// Flag name (camelCase and snake_case) -> {key, severity}; texts are looked up when used.
export const DISH_ALERTS = Object.freeze(
  Object.fromEntries(
    Object.entries(ALERT_SEVERITIES).flatMap(([camel, severity]) => {
      const entry = Object.freeze({ key: `utils.alerts.${camel}`, severity });
      return [[camel, entry], [snakeCase(camel), entry]];
    }),
  ),
);

export const DISH_SUBSYSTEMS = Object.freeze([
  { id: 'cady', label: 'CADY', tipKey: 'utils.subsystems.cady' },
  { id: 'scp', label: 'SCP', tipKey: 'utils.subsystems.scp' },
  { id: 'l1l2', label: 'L1L2', tipKey: 'utils.subsystems.l1l2' },
  { id: 'xphy', label: 'XPHY', tipKey: 'utils.subsystems.xphy' },
  { id: 'aap', label: 'AAP', tipKey: 'utils.subsystems.aap' },
  { id: 'rf', label: 'RF', tipKey: 'utils.subsystems.rf' },
].map((s) => Object.freeze(s)));

export function dishAlertList(alerts) {
  const list = [];
  if (!alerts || typeof alerts !== 'object') return list;
  const seen = new Set();
  for (const [name, value] of Object.entries(alerts)) {
    if (value !== true) continue;
    const known = Object.hasOwn(DISH_ALERTS, name) ? DISH_ALERTS[name] : null;
    const label = known ? t(known.key) : humaniseEnum(name);
    if (seen.has(label)) continue;
    seen.add(label);
    list.push({ label, severity: known ? known.severity : 'warning' });
  }
  return list;
}

export function markerLabel(marker) {
  if (!marker || typeof marker !== 'object') return '';
  if (marker.labelKey) return t(marker.labelKey);
  return marker.label ? String(marker.label) : '';
}

// ---- dish models ----

const MODEL_PREFIXES = [
  ['mini1', 'utils.terminal.mini'],
  ['hp1_aviation', 'utils.terminal.hpAviation'],
  ['hp1', 'utils.terminal.highPerformance'],
  ['rev4_hp', 'utils.terminal.highPerformance'],
  ['rev4', 'utils.terminal.standard'],
  ['rev3', 'utils.terminal.standardActuated'],
  ['rev2', 'utils.terminal.round'],
  ['rev1', 'utils.terminal.round'],
];

function hardwareText(hardware) {
  if (hardware === null || hardware === undefined) return '';
  const text = String(hardware).trim();
  return text === MISSING ? '' : text;
}

export function terminalModelKey(hardware) {
  const lower = hardwareText(hardware).toLowerCase();
  if (!lower) return null;
  return MODEL_PREFIXES.find(([prefix]) => lower.startsWith(prefix))?.[1] ?? null;
}

export function terminalModelLabel(hardware) {
  const text = hardwareText(hardware);
  if (!text) return t('common.unknown');
  const key = terminalModelKey(text);
  return key ? t(key) : text;
}

export function terminalChips(hardware) {
  const lower = hardwareText(hardware).toLowerCase();
  if (!lower) return { fem: MISSING, cpu: MISSING };
  const starts = (...prefixes) => prefixes.some((p) => lower.startsWith(p));
  let cpu = MISSING;
  if (lower.includes('catapult') || starts('mini1', 'rev4_panda', 'rev4_hp')) cpu = 'Catapult';
  else if (starts('rev1', 'rev2', 'rev3', 'rev4', 'hp1')) cpu = 'Catson';
  let fem = MISSING;
  for (const chip of ['panda', 'bamboo', 'pulsar', 'peanut']) {
    if (lower.includes(chip)) {
      fem = chip[0].toUpperCase() + chip.slice(1);
      break;
    }
  }
  return { fem, cpu };
}

export function displayName(dishId, hardware, config = currentConfig) {
  return getDishName(dishId, config) ?? terminalModelLabel(hardware);
}
