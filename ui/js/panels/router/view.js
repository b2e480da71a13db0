// The router view (`router`): the router's summary, the latency chain and per-poll waterfall,
// the trend charts, WAN, firmware, Wi-Fi, interfaces, DHCP, alerts, traffic shaping, boot
// diagnostics and PoE. Live data comes from the telemetry feed; while the view is shown it also
// asks the router for its interfaces, self-test, device information and Wi-Fi configuration.
// Every router string reaches the page as text.
import { t } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import { routerRequest, errorText } from '../../core/bridge.js';
import { getTelemetry, setTelemetryHooks } from '../../features/feed/telemetry-feed.js';
import { formatUptime } from '../../core/format.js';
import { byId as el, make, setText, setClass, setHidden, replaceIfChanged } from '../../core/dom.js';
import {
  HOPS,
  alertName,
  alertSummary,
  bootCounts,
  bootReason,
  bssAuth,
  bssBand,
  disablementText,
  durationText,
  duplexOf,
  finite,
  formatBytes,
  formatLinkSpeed,
  gradeRouterHop,
  groupInterfaces,
  hopDelta,
  isCgnat,
  leaseSecondsLeft,
  member,
  poeState,
  routerStatusRoot,
  selfTestTemperatures,
  tempGrade,
  updateState,
} from '../../features/router/model.js';
import {
  currentSelfTest,
  noteSelfTestPoll,
  persistRouterHistory,
  recordRouterSample,
  renderTrendState,
  rollingAverage,
  selfTestDue,
  setRouterHistoryListeners,
  setSelfTest,
  setTrendsShown,
  startRouterRecording,
  wireTrendSection,
  backfillRouterTrends,
} from './history.js';
import { EVENTS } from '../../core/events.js';

export const INTERFACES_MS = 15_000;
export const SLOW_DETAILS_MS = 300_000;

const view = {
  shown: false,
  wired: false,
  ctx: null,
  off: null,
  details: { interfaces: null, deviceInfo: null, wifiConfig: null },
  polledAt: { interfaces: null, deviceInfo: null, wifiConfig: null },
  polling: null,
  beatSample: null,
  drawnFor: null,
};


function sensitive(node) {
  node.dataset.privacy = 'sensitive';
  return node;
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function status() {
  const telemetry = getTelemetry();
  if (!telemetry?.routerOnline || !telemetry.rawRouterData) return null;
  return routerStatusRoot(telemetry.rawRouterData);
}

function routerOnline() {
  return Boolean(getTelemetry()?.routerOnline) && status() !== null;
}

const fixed = (n, d = 1) => Number(n).toFixed(d);

// A labelled row: label on the left, value (text or node) on the right.
function row(label, value, colour) {
  const line = make('div', 'router-row');
  line.append(make('span', 'router-row-label', label));
  const v = value instanceof Node ? value : make('span', 'router-row-value', value ?? '—');
  if (!(value instanceof Node)) v.classList.add('tabular');
  if (colour) v.classList.add(`router-fg-${colour}`);
  line.append(v);
  return line;
}

function dot(colour, hollow = false) {
  return make('span', `router-dot router-bg-${colour}${hollow ? ' is-hollow' : ''}`);
}

function note(text) {
  return make('p', 'router-muted', text);
}

// ---- details ----

function hardwareGeneration() {
  const index = view.details.deviceInfo ? member(view.details.deviceInfo, 'hardware_index') : null;
  if (index === null || index === undefined || index === '' || index === 'UNKNOWN_HARDWARE_INDEX') return '';
  return String(index).replace(/^ROUTER_/, '').replace(/_/g, ' ');
}

async function poll(name, command, take) {
  view.polledAt[name] = Date.now();
  try {
    const answer = await routerRequest(command);
    const value = take(answer);
    if (value !== undefined) view.details[name] = value;
  } catch (error) {
    console.error(`[Router] ${command} failed:`, errorText(error));
  }
}

export async function pollRouterDetails(now = Date.now()) {
  if (!routerOnline()) return;
  const due = (name, every) => view.polledAt[name] === null || now - view.polledAt[name] >= every;
  const jobs = [];
  if (due('interfaces', INTERFACES_MS)) {
    jobs.push(poll('interfaces', 'get_network_interfaces', (a) => {
      const list = member(member(a, 'get_network_interfaces'), 'network_interfaces');
      return Array.isArray(list) ? list : [];
    }));
  }
  if (selfTestDue(now)) {
    noteSelfTestPoll(now);
    jobs.push((async () => {
      try {
        const answer = await routerRequest('wifi_self_test');
        const selfTest = member(answer, 'wifi_self_test');
        if (isObject(selfTest)) setSelfTest(selfTest);
      } catch (error) {
        console.error('[Router] wifi_self_test failed:', errorText(error));
      }
    })());
  }
  if (due('deviceInfo', SLOW_DETAILS_MS)) {
    jobs.push(poll('deviceInfo', 'get_device_info', (a) => {
      const info = member(member(a, 'get_device_info'), 'device_info');
      return isObject(info) ? info : undefined;
    }));
  }
  if (due('wifiConfig', SLOW_DETAILS_MS)) {
    jobs.push(poll('wifiConfig', 'wifi_get_config', (a) => {
      const config = member(member(a, 'wifi_get_config'), 'wifi_config');
      return isObject(config) ? config : undefined;
    }));
  }
  if (!jobs.length) return;
  await Promise.all(jobs);
  if (view.shown) draw();
}

// ---- drawing ----

function drawSummary(s) {
  const online = Boolean(s);
  const info = online ? member(s, 'device_info') : null;
  setText(el('router-model'), (online && member(info, 'hardware_version')) || '—');
  const generation = online ? hardwareGeneration() : '';
  setText(el('router-generation'), generation ? `(${generation})` : '');
  setText(el('router-firmware'), (online && member(info, 'software_version')) || '—');
  const uptime = online ? finite(member(member(s, 'device_state'), 'uptime_s')) : null;
  setText(el('router-uptime'), uptime === null ? '—' : formatUptime(uptime));
  const badge = el('router-status');
  badge.classList.toggle('is-online', online);
  const text = el('router-status-text');
  if (text.hasAttribute('data-i18n')) text.removeAttribute('data-i18n');
  setText(text, online ? t('router.online') : t('router.offline'));
  setHidden(el('router-empty'), online);
  setHidden(el('router-cards'), !online);
}

function hopLatency(s, hop) {
  return finite(member(s, `${hop.stem}_latency_ms`));
}

function hopDrop(s, hop) {
  return finite(member(s, `${hop.stem}_drop_rate`)) ?? 0;
}

const GRADE_COLOUR = { good: 'accent', warn: 'warning', bad: 'error' };
const AVG_FIELD = { dish: 'dish_latency', pop: 'pop_latency', internet: 'internet_latency' };

function deltaText(delta) {
  return delta < 1 ? '≈0 ms' : `+${fixed(delta)} ms`;
}

function drawChain(s) {
  const box = el('router-chain');
  const nodes = [];
  const latencies = {};
  for (const hop of HOPS.filter((h) => h.id !== 'popIpv6')) {
    let latency = hopLatency(s, hop);
    const avg = rollingAverage(AVG_FIELD[hop.id]);
    if (avg !== null) latency = avg;
    if (latency === null || latency === 0) continue;
    latencies[hop.id] = latency;
    nodes.push({ hop, latency, grade: gradeRouterHop(latency, hopDrop(s, hop), hop) });
  }
  if (!nodes.length) {
    replaceIfChanged(box, [note(t('router.noPing'))]);
    return;
  }
  const parts = [make('div', 'router-node router-node-client', t('router.chain.client'))];
  for (const n of nodes) {
    const colour = GRADE_COLOUR[n.grade];
    const arrow = make('div', `router-arrow router-fg-${colour}`);
    arrow.append(make('span', 'router-arrow-delta tabular', deltaText(hopDelta(n.latency, latencies[n.hop.parent] ?? null))),
      make('span', 'router-arrow-line', '→'), make('span', 'router-arrow-type', t(n.hop.typeKey)));
    const node = make('div', `router-node router-border-${colour}`);
    node.dataset.hop = n.hop.id;
    node.append(make('span', 'router-node-label', t(n.hop.labelKey)), make('span', `router-node-value tabular router-fg-${colour}`, `${fixed(n.latency)} ms`));
    parts.push(arrow, node);
  }
  replaceIfChanged(box, parts);
}

function drawWaterfall(s) {
  const box = el('router-waterfall');
  const present = HOPS.map((hop) => ({ hop, latency: hopLatency(s, hop) })).filter((h) => h.latency !== null && h.latency !== 0);
  box.querySelector('.router-muted')?.remove();
  const keep = new Set(present.map((h) => h.hop.id));
  for (const old of box.querySelectorAll('.router-wf-row')) if (!keep.has(old.dataset.hop)) old.remove();
  if (!present.length) {
    box.append(note(t('router.noPing')));
    return;
  }
  const latencies = Object.fromEntries(present.map((h) => [h.hop.id, h.latency]));
  for (const { hop, latency } of present) {
    let line = box.querySelector(`.router-wf-row[data-hop="${hop.id}"]`);
    if (!line) {
      line = make('div', 'router-wf-row');
      line.dataset.hop = hop.id;
      const bar = make('div', 'router-wf-track');
      bar.append(make('div', 'router-wf-bar'));
      const delta = make('div', 'router-wf-delta');
      delta.append(make('span', 'router-wf-delta-value tabular'), make('span', 'router-wf-type'));
      line.append(make('span', 'router-wf-label'), bar, delta, make('span', 'router-wf-drop tabular'));
      box.append(line);
    }
    const grade = gradeRouterHop(latency, hopDrop(s, hop), hop);
    setText(line.querySelector('.router-wf-label'), t(hop.labelKey));
    const bar = line.querySelector('.router-wf-bar');
    setClass(bar, `router-wf-bar router-bg-${GRADE_COLOUR[grade]}`);
    const width = `max(46px, ${Math.min(100, (latency / 80) * 100)}%)`;
    if (bar.$width !== width) {
      bar.$width = width;
      bar.style.width = width;
    }
    setText(bar, fixed(latency));
    const delta = hopDelta(latency, latencies[hop.parent] ?? null);
    const deltaNode = line.querySelector('.router-wf-delta-value');
    setText(deltaNode, deltaText(delta));
    setClass(deltaNode, `router-wf-delta-value tabular ${delta < 1 ? 'router-fg-muted' : 'router-fg-accent'}`);
    setText(line.querySelector('.router-wf-type'), t(hop.typeKey));
    const drop = finite(member(s, `${hop.stem}_drop_rate_5m`)) ?? 0;
    const dropNode = line.querySelector('.router-wf-drop');
    setText(dropNode, `${fixed(drop * 100)}%`);
    setClass(dropNode, `router-wf-drop tabular router-fg-${drop >= 0.01 ? 'error' : drop > 0 ? 'warning' : 'success'}`);
  }
  // Rows follow the hop order even when a hop comes back (moved only when out of it).
  const order = HOPS.map((hop) => box.querySelector(`.router-wf-row[data-hop="${hop.id}"]`)).filter(Boolean);
  const rows = [...box.querySelectorAll('.router-wf-row')];
  if (order.some((line, i) => rows[i] !== line)) for (const line of order) box.append(line);
}

function drawWan(s) {
  const box = el('router-wan');
  const rows = [];
  const wan = member(s, 'ipv4_wan_address');
  const address = wan ? String(wan).split('/')[0] : '';
  const v4 = make('span', 'router-row-value tabular');
  v4.append(sensitive(make('span', '', address || '—')));
  if (address && isCgnat(address)) v4.append(make('span', 'router-badge router-badge-warning', t('router.wan.cgnat')));
  rows.push(row(t('router.wan.ipv4'), v4));
  const v6 = member(s, 'ipv6_wan_addresses');
  if (Array.isArray(v6) && v6.length) {
    const value = make('span', 'router-row-value tabular router-v6');
    value.append(sensitive(make('span', '', v6[0])));
    if (v6.length > 1) {
      const more = make('button', 'router-link', `(+${v6.length - 1})`);
      more.type = 'button';
      more.addEventListener('click', () => {
        more.replaceWith(...v6.slice(1).map((a) => sensitive(make('span', 'router-v6-more', a))));
      });
      value.append(more);
    }
    rows.push(row(t('router.wan.ipv6'), value));
  }
  const noWan = member(s, 'no_wan_link');
  rows.push(row(t('router.wan.link'), noWan === true ? t('router.wan.down') : noWan === false ? t('router.wan.active') : '—',
    noWan === true ? 'error' : noWan === false ? 'success' : 'muted'));
  const code = member(s, 'dish_disablement_code');
  // UNKNOWN_STATE is what an answer without the field prints: nothing is known then.
  if (code !== undefined && code !== null && code !== '' && code !== 'UNKNOWN_STATE') {
    const d = disablementText(code);
    rows.push(row(t('router.wan.status'), d.key ? t(d.key) : d.text, code === 'OKAY' || String(code) === '0' ? 'success' : 'error'));
  }
  const since = finite(member(s, 'secs_since_last_public_ipv4_change'));
  if (since !== null) rows.push(row(t('router.wan.unchanged'), since <= 0 ? t('router.wan.justNow') : durationText(since)));
  replaceIfChanged(box, rows);
}

function chip(labelKey, value) {
  const c = make('span', 'router-chip');
  c.append(dot(value ? 'success' : 'muted'), make('span', '', t(labelKey)));
  return c;
}

function drawFirmware(s) {
  const box = el('router-firmware-card');
  const rows = [];
  const boot = member(view.details.deviceInfo, 'boot');
  const side = (version, api) => {
    if (!version) return '—';
    return api !== undefined && api !== null ? `${version} (API ${api})` : String(version);
  };
  rows.push(row(t('router.firmware.even'), side(member(boot, 'even_side_software_version'), member(boot, 'api_version_even_side'))));
  rows.push(row(t('router.firmware.odd'), side(member(boot, 'odd_side_software_version'), member(boot, 'api_version_odd_side'))));
  const update = updateState(member(s, 'software_update_stats'));
  if (update) rows.push(row(t('router.firmware.update'), update.key ? t(update.key, update.params) : update.text, update.colour));
  else rows.push(row(t('router.firmware.update'), '—'));
  const config = view.details.wifiConfig;
  const chips = make('div', 'router-chips');
  for (const [key, labelKey] of [['bypass_mode', 'router.firmware.bypass'], ['ap_mode', 'router.firmware.apMode'],
    ['is_repeater', 'router.firmware.repeater'], ['secure_dns', 'router.firmware.secureDns']]) {
    const value = member(config, key);
    if (typeof value === 'boolean') chips.append(chip(labelKey, value));
  }
  if (chips.childElementCount) rows.push(chips);
  replaceIfChanged(box, rows);
}

function percent(value) {
  const n = finite(value);
  return n === null ? null : `${fixed(n * 100)}%`;
}

function drawWifi(s) {
  const box = el('router-wifi');
  const config = view.details.wifiConfig ?? member(s, 'config');
  const networks = member(config, 'networks');
  const sets = [];
  for (const network of Array.isArray(networks) ? networks : []) {
    const list = member(network, 'basic_service_sets');
    if (Array.isArray(list)) sets.push(...list.filter(isObject));
  }
  if (!sets.length) {
    replaceIfChanged(box, [note(t('router.wifi.none'))]);
    return;
  }
  const temps = selfTestTemperatures(currentSelfTest());
  const grid = make('div', 'router-wifi-grid');
  for (const bss of sets) {
    const band = bssBand(member(bss, 'band'));
    const card = make('div', 'router-bss');
    const title = make('div', `router-bss-band ${band.is2g ? 'router-fg-accent' : 'router-fg-purple'}`, band.key ? t(band.key) : band.text);
    card.append(title, sensitive(make('div', 'router-bss-ssid', member(bss, 'ssid') || '—')));
    // Routers keep channel and power per band on the configuration, not on the set.
    const bandKey = band.is2g ? '2ghz' : band.key === 'router.wifi.band5High' ? '5ghz_high' : '5ghz';
    const channel = member(bss, 'channel') ?? member(config, `channel_${bandKey}`);
    if (channel !== undefined && channel !== null && channel !== 0) {
      card.append(row(t('router.wifi.channel'), member(bss, 'channel_auto') ? `${channel} (${t('router.wifi.auto')})` : String(channel)));
    }
    const auth = bssAuth(bss);
    if (auth) card.append(row(t('router.wifi.auth'), auth));
    if (member(bss, 'hidden') === true) card.append(row(t('router.wifi.hidden'), t('router.wifi.yes')));
    const power = member(bss, 'tx_power_level') ?? member(config, `tx_power_level_${bandKey}`);
    const powerNumber = finite(String(power ?? '').replace(/^TX_POWER_LEVEL_/, ''));
    if (powerNumber !== null) card.append(row(t('router.wifi.txPower'), `${powerNumber}%`));
    const temp = band.is2g ? temps.t2 : temps.t5;
    card.append(temp ? row(t('router.wifi.temp'), `${fixed(temp, 0)}°C`, tempGrade(temp)) : row(t('router.wifi.temp'), '—'));
    const rf = band.is2g ? member(s, 'rf_2ghz_status') ?? s.rf2ghzStatus : member(s, 'rf_5ghz_status') ?? s.rf5ghzStatus;
    if (isObject(rf)) {
      const air = make('div', 'router-airtime');
      air.append(make('div', 'router-airtime-title', t('router.wifi.airtime')));
      for (const [key, labelKey] of [['chan_busy_time_fraction', 'router.wifi.chanBusy'], ['tx_air_time_fraction', 'router.wifi.tx'],
        ['rx_air_time_fraction', 'router.wifi.rx'], ['obss_air_time_fraction', 'router.wifi.obss']]) {
        const p = percent(member(rf, key));
        if (p) air.append(row(t(labelKey), p));
      }
      card.append(air);
    }
    grid.append(card);
  }
  const parts = [grid];
  if (!isObject(s.rf2ghzStatus ?? s.rf_2ghz_status) && !isObject(s.rf5ghzStatus ?? s.rf_5ghz_status)) parts.push(note(t('router.wifi.airtimeNote')));
  replaceIfChanged(box, parts);
}

const KIND_LABEL = {
  ethernet: 'router.interfaces.ethernet', bridge: 'router.interfaces.bridge', wifi: 'router.interfaces.wifi', unknown: 'router.interfaces.unknown',
};

function table(headers, rows) {
  const tableNode = make('table', 'router-table');
  const head = make('tr');
  for (const h of headers) head.append(make('th', '', h));
  const thead = make('thead');
  thead.append(head);
  const body = make('tbody');
  for (const cells of rows) {
    const tr = make('tr');
    for (const c of cells) {
      const td = make('td');
      if (c instanceof Node) td.append(c);
      else td.textContent = c ?? '—';
      tr.append(td);
    }
    body.append(tr);
  }
  tableNode.append(thead, body);
  return tableNode;
}

function bytesOf(iface, dir) {
  const stats = member(iface, `${dir}_stats`);
  return formatBytes(isObject(stats) ? stats.bytes : member(iface, `${dir}_bytes`));
}

function nameCell(iface) {
  const cell = make('span', 'router-iface-name');
  cell.append(dot(member(iface, 'up') === true ? 'success' : 'muted'), make('span', '', member(iface, 'name') || '—'));
  return cell;
}

function firstV4(iface) {
  const list = member(iface, 'ipv4_addresses');
  return Array.isArray(list) && list.length ? String(list[0]) : '—';
}

function drawInterfaces() {
  const box = el('router-interfaces');
  const groups = groupInterfaces(view.details.interfaces ?? []);
  if (!groups.length) {
    replaceIfChanged(box, [note(t('router.interfaces.none'))]);
    return;
  }
  const rx = t('router.interfaces.rx');
  const tx = t('router.interfaces.tx');
  const name = t('router.interfaces.name');
  const parts = [];
  for (const { kind, items } of groups) {
    parts.push(make('h3', 'router-group-title', KIND_LABEL[kind] ? t(KIND_LABEL[kind]) : kind));
    let headers;
    let rows;
    if (kind === 'ethernet') {
      headers = [name, t('router.interfaces.ip'), t('router.interfaces.speed'), t('router.interfaces.duplex'), rx, tx];
      rows = items.map((i) => {
        const eth = i.ethernet ?? {};
        const duplex = duplexOf(eth);
        return [nameCell(i), sensitive(make('span', '', firstV4(i))), formatLinkSpeed(member(eth, 'speed_mbps') ?? member(eth, 'link_speed_mbps')),
          duplex ? t(duplex === 'full' ? 'router.interfaces.full' : 'router.interfaces.half') : '—', bytesOf(i, 'rx'), bytesOf(i, 'tx')];
      });
    } else if (kind === 'wifi') {
      headers = [name, t('router.interfaces.channel'), t('router.interfaces.status'), rx, tx];
      rows = items.map((i) => [nameCell(i), String(member(i.wifi, 'channel') ?? '—'),
        member(i, 'up') === true ? t('router.interfaces.up') : t('router.interfaces.down'), bytesOf(i, 'rx'), bytesOf(i, 'tx')]);
    } else if (kind === 'bridge') {
      headers = [name, t('router.interfaces.subnet'), t('router.interfaces.members'), rx, tx];
      rows = items.map((i) => {
        const members = member(i.bridge, 'member_names') ?? i.bridge?.members;
        return [nameCell(i), sensitive(make('span', '', firstV4(i))), Array.isArray(members) && members.length ? members.join(', ') : '—',
          bytesOf(i, 'rx'), bytesOf(i, 'tx')];
      });
    } else {
      headers = [name, rx, tx];
      rows = items.map((i) => [nameCell(i), bytesOf(i, 'rx'), bytesOf(i, 'tx')]);
    }
    parts.push(table(headers, rows));
  }
  replaceIfChanged(box, parts);
}

const DOMAIN_COLOUR = { lan: 'accent', backhaul: 'warning', hiddenlan: 'purple' };

function leaseLeft(lease) {
  const left = leaseSecondsLeft(lease, Date.now());
  if (left === null) return '—';
  if (left <= 0) return t('router.dhcp.expired');
  const h = Math.floor(left / 3600);
  const m = Math.floor((left % 3600) / 60);
  return h > 0 ? `${h}h ${m}m` : `${m}m`;
}

function drawDhcp(s) {
  const box = el('router-dhcp');
  const servers = member(s, 'dhcp_servers');
  if (!Array.isArray(servers) || !servers.length) {
    replaceIfChanged(box, [note(t('router.dhcp.none'))]);
    return;
  }
  const networks = member(view.details.wifiConfig ?? member(s, 'config'), 'networks');
  const parts = [];
  for (const server of servers.filter(isObject)) {
    const domain = String(server.domain ?? server.domainName ?? member(server, 'domain_name') ?? '');
    const leases = Array.isArray(server.leases) ? server.leases.filter(isObject) : [];
    const head = make('div', 'router-dhcp-head');
    head.append(dot(DOMAIN_COLOUR[domain] ?? 'muted'), make('span', 'router-dhcp-domain', domain || '—'),
      sensitive(make('span', 'router-dhcp-subnet tabular', server.subnet ?? '')));
    const network = Array.isArray(networks) ? networks.find((n) => isObject(n) && member(n, 'domain') === domain) : null;
    const start = network ? member(network, 'dhcpv4_start') : undefined;
    const end = network ? member(network, 'dhcpv4_end') : undefined;
    if (start !== undefined && end !== undefined) head.append(make('span', 'router-dhcp-pool tabular', `(.${start}–.${end})`));
    head.append(make('span', 'router-dhcp-count', t('router.dhcp.leases', { count: leases.length })));
    if (member(server, 'ip_exhausted') === true) head.append(make('span', 'router-fg-error', t('router.dhcp.exhausted')));
    parts.push(head);
    if (leases.length) {
      parts.push(table([t('router.dhcp.host'), t('router.dhcp.ip'), t('router.dhcp.mac'), t('router.dhcp.left')], leases.map((lease) => {
        const active = member(lease, 'dhcp_lease_active') ?? lease.active;
        const host = make('span', 'router-iface-name');
        host.append(dot('success', active !== true), sensitive(make('span', '', lease.hostname || t('router.dhcp.unnamed'))));
        return [host, sensitive(make('span', 'tabular', member(lease, 'ip_address') ?? '—')),
          sensitive(make('span', 'tabular', member(lease, 'mac_address') ?? '—')), leaseLeft(lease)];
      })));
    }
  }
  replaceIfChanged(box, parts);
}

function drawAlerts(s) {
  const box = el('router-alerts');
  const alerts = member(s, 'alerts');
  if (!isObject(alerts)) {
    replaceIfChanged(box, [note('—')]);
    return;
  }
  const summary = alertSummary(alerts);
  const parts = [];
  const ok = make('p', 'router-alerts-ok router-fg-success', `✓ ${t('router.alerts.none')}`);
  if (summary.active > 0) {
    parts.push(make('div', 'router-banner router-banner-warning', t('router.alerts.active', { count: summary.active })));
  } else {
    parts.push(ok);
  }
  const groups = make('div', 'router-alert-groups');
  for (const category of summary.categories) {
    const group = make('div', 'router-alert-group');
    group.append(make('h3', 'router-group-title', t(category.labelKey)));
    for (const item of category.items) {
      const line = make('div', `router-alert ${item.on ? 'router-fg-error' : 'router-fg-muted'}`);
      line.append(dot(item.on ? 'error' : 'muted', !item.on), make('span', '', alertName(item.name)));
      group.append(line);
    }
    groups.append(group);
  }
  if (groups.childElementCount) parts.push(groups);
  replaceIfChanged(box, parts);
}

function tile(label, value, colour) {
  const node = make('div', 'router-tile');
  node.append(make('span', 'router-tile-label', label));
  const v = make('span', 'router-tile-value tabular', value);
  if (colour) v.classList.add(`router-fg-${colour}`);
  node.append(v);
  return node;
}

function drawQos() {
  const box = el('router-qos');
  const config = view.details.wifiConfig;
  const control = member(config, 'wan_traffic_control') ?? member(config, 'wan_ack_suppression') ?? member(config, 'wan_cake_rate_limit');
  const mbps = (v) => (finite(v) === null ? null : `${finite(v)} Mbps`);
  const rtt = (v) => (finite(v) ? `${finite(v)} ms` : t('router.qos.auto'));
  const parts = [];
  const tiles = make('div', 'router-tiles');
  if (isObject(control) && (member(control, 'wan_ack_suppression') !== undefined || member(control, 'htb_ack_queue_rate') !== undefined)) {
    const a = isObject(member(control, 'wan_ack_suppression')) ? member(control, 'wan_ack_suppression') : control;
    parts.push(make('h3', 'router-group-title', t('router.qos.ack')));
    for (const [labelKey, value] of [['router.qos.htbRate', mbps(member(a, 'htb_ack_queue_rate'))], ['router.qos.htbCeil', mbps(member(a, 'htb_ack_queue_ceil'))],
      ['router.qos.cakeBw', mbps(member(a, 'cake_queue_bandwidth'))],
      ['router.qos.ackFilter', member(a, 'cake_ack_filter_aggressive') === undefined ? null : t(member(a, 'cake_ack_filter_aggressive') ? 'router.qos.aggressive' : 'router.qos.normal')],
      ['router.qos.rtt', member(a, 'cake_manual_rtt') === undefined ? null : rtt(member(a, 'cake_manual_rtt'))]]) {
      if (value !== null) tiles.append(tile(t(labelKey), value));
    }
  } else if (isObject(control) && (isObject(member(control, 'cake_rate_limit')) || member(config, 'wan_cake_rate_limit') === control)) {
    const c = isObject(member(control, 'cake_rate_limit')) ? member(control, 'cake_rate_limit') : control;
    parts.push(make('h3', 'router-group-title', t('router.qos.cake')));
    for (const [labelKey, value] of [['router.qos.bandwidth', mbps(c.bandwidth)],
      ['router.qos.priority', member(c, 'priority_queue_parameter') ?? null], ['router.qos.ackFilter', member(c, 'ack_filter') ?? null],
      ['router.qos.rtt', member(c, 'manual_rtt') === undefined ? null : rtt(member(c, 'manual_rtt'))]]) {
      if (value !== null) tiles.append(tile(t(labelKey), String(value)));
    }
  } else {
    replaceIfChanged(box, [note(t('router.qos.none'))]);
    return;
  }
  parts.push(tiles);
  replaceIfChanged(box, parts);
}

function reasonText(reason) {
  if (!reason) return null;
  return reason.labelKey ? t(reason.labelKey) : t('router.boot.other', { n: reason.code });
}

function drawSystem(s) {
  const box = el('router-system');
  const info = view.details.deviceInfo;
  const boot = member(info, 'boot');
  const parts = [];
  const tiles = make('div', 'router-tiles');
  const uptime = finite(member(member(s, 'device_state'), 'uptime_s'));
  tiles.append(tile(t('router.system.uptime'), uptime === null ? '—' : formatUptime(uptime)));
  const boots = finite(member(info, 'bootcount')) ?? finite(member(boot, 'bootcount'));
  const bootsTile = tile(t('router.system.boots'), boots === null ? '—' : String(boots));
  const last = reasonText(bootReason(member(boot, 'last_reason')));
  if (last) bootsTile.append(make('span', 'router-tile-sub', t('router.system.last', { reason: last })));
  tiles.append(bootsTile);
  const crashes = finite(member(boot, 'crash_boot_count')) ?? 0;
  tiles.append(tile(t('router.system.crashes'), String(crashes), crashes > 0 ? 'error' : null));
  tiles.append(tile(t('router.system.hardware'), hardwareGeneration() || '—'));
  parts.push(tiles);
  const counts = bootCounts(member(boot, 'count_by_reason'));
  if (counts.length) {
    parts.push(make('h3', 'router-group-title', t('router.system.reasons')));
    const max = Math.max(1, ...counts.map((c) => c.count));
    for (const c of counts) {
      const reason = bootReason(c.reason) ?? { code: c.reason, labelKey: null, colour: 'muted' };
      const line = make('div', 'router-reason');
      const track = make('div', 'router-reason-track');
      const bar = make('div', `router-reason-bar router-bg-${reason.colour}`);
      bar.style.width = `${(c.count / max) * 100}%`;
      track.append(bar);
      line.append(make('span', 'router-reason-label', reasonText(reason)), track, make('span', 'router-reason-count tabular', String(c.count)));
      parts.push(line);
    }
  }
  const dishId = member(s, 'dish_id');
  if (dishId) {
    const line = row(t('router.system.dish'), sensitive(make('span', 'router-row-value tabular', dishId)));
    parts.push(line);
  }
  replaceIfChanged(box, parts);
}

function drawPoe(s) {
  const card = el('router-poe-card');
  const poe = member(s, 'poe_stats');
  setHidden(card, !isObject(poe));
  if (!isObject(poe)) return;
  const state = poeState(member(poe, 'poe_state'));
  const parts = [make('span', `router-badge router-badge-${state.colour}`, t(state.labelKey))];
  const power = finite(member(poe, 'poe_power'));
  parts.push(row(t('router.poe.power'), power === null ? '—' : `${fixed(power)} W`));
  const vin = finite(member(poe, 'vsns_vin'));
  parts.push(row(t('router.poe.vin'), vin === null ? '—' : `${fixed(vin)} V`));
  const faults = [['poe_faults_fast_overcurrent', 'router.poe.fast'], ['poe_faults_slow_overcurrent', 'router.poe.slow'],
    ['poe_faults_overvoltage', 'router.poe.over'], ['poe_faults_undervoltage', 'router.poe.under']]
    .map(([key, labelKey]) => [labelKey, finite(member(poe, key)) ?? 0]);
  if (faults.reduce((a, [, n]) => a + n, 0) > 0) {
    parts.push(make('h3', 'router-group-title', t('router.poe.faults')));
    for (const [labelKey, n] of faults) if (n > 0) parts.push(row(t(labelKey), String(n), 'error'));
  }
  el('router-poe').replaceChildren(...parts);
}

export function draw() {
  if (!el('router-view')) return;
  const s = status();
  drawSummary(s);
  if (!s) return;
  drawChain(s);
  drawWaterfall(s);
  drawWan(s);
  drawFirmware(s);
  drawWifi(s);
  drawInterfaces();
  drawDhcp(s);
  drawAlerts(s);
  drawQos();
  drawSystem(s);
  drawPoe(s);
  renderTrendState();
}

// ---- the information tooltip ----

function showTip(button) {
  const tip = el('router-tooltip');
  if (!tip) return;
  tip.textContent = t(button.dataset.routerInfo);
  tip.hidden = false;
  const r = button.getBoundingClientRect();
  const w = tip.offsetWidth;
  const h = tip.offsetHeight;
  let left = r.left + r.width / 2 - w / 2;
  left = Math.max(8, Math.min(left, window.innerWidth - w - 8));
  let top = r.top - h - 6;
  if (top < 4) top = r.bottom + 6;
  top = Math.max(8, Math.min(top, window.innerHeight - h - 8));
  tip.style.left = `${left}px`;
  tip.style.top = `${top}px`;
}

function hideTip() {
  const tip = el('router-tooltip');
  if (tip) tip.hidden = true;
}

// ---- lifecycle ----

// Every sample, the dish's too: the view is drawn again only for a new router sample or state.
function onUpdate() {
  if (!view.shown) return;
  if (routerOnline()) pollRouterDetails();
  const telemetry = getTelemetry();
  const key = [telemetry?.rawRouterData ?? null, telemetry?.routerOnline ?? null];
  if (view.drawnFor && key.every((part, i) => part === view.drawnFor[i])) return;
  view.drawnFor = key;
  draw();
  beat();
}

// The online dot beats with the router's samples (not the dish's), in the frame the sample
// draws anyway.
function beat() {
  const sample = getTelemetry()?.rawRouterData ?? null;
  if (!sample || sample === view.beatSample) return;
  view.beatSample = sample;
  el('router-status')?.querySelector('.router-status-dot')?.classList.toggle('is-beat');
}

function init(ctx) {
  view.ctx = ctx;
  wireTrendSection();
  for (const button of document.querySelectorAll('[data-router-info]')) {
    button.addEventListener('mouseenter', () => showTip(button));
    button.addEventListener('focus', () => showTip(button));
    button.addEventListener('mouseleave', hideTip);
    button.addEventListener('blur', hideTip);
  }
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    view.drawnFor = null;
    if (view.shown) draw();
  });
  el('router-diagnose')?.addEventListener('click', () => {
    const navigation = view.ctx?.navigation?.();
    if (navigation) navigation.debugTab = 'network';
    view.ctx?.switchView?.('debug');
    eventBus.emit(EVENTS.DIAGNOSTICS_RUN);
  });
  view.wired = true;
  if (view.shown) displayed();
}

function displayed() {
  recordRouterSample();
  draw();
  setTrendsShown(true);
  if (routerOnline()) pollRouterDetails();
}

function shown(ctx) {
  view.ctx = ctx ?? view.ctx;
  view.shown = true;
  view.drawnFor = null;
  view.off ??= eventBus.on(EVENTS.TELEMETRY_UPDATE, onUpdate);
  if (view.wired) displayed();
}

function hidden() {
  view.shown = false;
  view.off?.();
  view.off = null;
  hideTip();
  setTrendsShown(false);
  persistRouterHistory();
  view.details.interfaces = null;
  view.details.deviceInfo = null;
  view.details.wifiConfig = null;
}

async function start() {
  setRouterHistoryListeners({
    // Another router: its details are fetched afresh.
    onIdChange: () => {
      view.polledAt.interfaces = null;
      view.polledAt.deviceInfo = null;
    },
    onChange: () => {
      if (view.shown) draw();
    },
  });
  startRouterRecording();
  await setTelemetryHooks({ onRouterBackfill: () => backfillRouterTrends() });
}

export const routerView = Object.freeze({ id: 'router', init, shown, hidden, start });
