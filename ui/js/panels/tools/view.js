// The network tools view: ping (this device and the router side by side, with a verdict on
// where a fault lies), traceroute, iPerf (iperf-tool.js), DNS lookup and TCP port check. One busy
// flag covers every tool, so at most one test runs at a time. Results live in memory, newest
// first; completed ping, trace, DNS and iPerf results are also stored as diagnostic results.
// Everything that came from outside (outputs, records, errors, names) goes in as text.
import { t } from '../../core/i18n.js';
import * as bridge from '../../core/bridge.js';
import { session } from '../../features/session/index.js';
import { setInlineStatus, clearInlineStatus } from '../../core/inline-status.js';
import { trackEvent } from '../../features/analytics.js';
import { getTelemetry } from '../../features/feed/telemetry-feed.js';
import { formatClockTime, MISSING } from '../../core/format.js';
import { BUILD_SETTINGS } from '../../core/build-settings.js';
import {
  TOOLS,
  DEFAULT_PING_COUNT,
  PORT_CHECK_TIMEOUT_MS,
  cleanTarget,
  parsePort,
  devicePingRan,
  devicePathStats,
  routerPathStats,
  pathComparisonVerdict,
  verdictInfo,
  signedDifference,
  avgDiffTone,
  lossDiffTone,
  lossTone,
  formatMs,
  friendlyToolError,
  formatToolDuration,
} from './model.js';
import {
  initIperfTool,
  runIperfTest,
  cancelIperfTest,
  openIperfServersModal,
  closeIperfServersModal,
  populateIperfServersDropdown,
  renderIperfHistory,
  iperfShown,
  iperfHidden,
} from './iperf.js';
import { make as node, byId } from '../../core/dom.js';

export {
  runIperfTest,
  cancelIperfTest,
  openIperfServersModal,
  closeIperfServersModal,
  populateIperfServersDropdown,
  renderIperfHistory,
};

const el = {};
const results = { ping: [], trace: [], dns: [], port: [] };
let busy = false;
let currentTool = 'ping';
let initialised = false;


// A translation that carries its own emphasis markup; every inserted value is escaped.
function markupNode(tag, className, key, params) {
  const e = node(tag, className);
  e.innerHTML = t(key, { ...(params ?? {}), interpolation: { escapeValue: true } });
  return e;
}

// ---- shared by every tool ----

export function isBusy() {
  return busy;
}

function runButton(tool) {
  return el.run?.[tool] ?? null;
}

// Marks the tools busy; the tool's Run button shows a spinner and its busy label.
function setBusy(on, tool, busyLabelKey) {
  busy = on;
  const button = runButton(tool);
  if (!button) return;
  const label = button.querySelector('.tools-run-label');
  if (on) {
    button.disabled = true;
    button.classList.add('is-busy');
    button.setAttribute('aria-busy', 'true');
    if (label && busyLabelKey) label.textContent = t(busyLabelKey);
  } else {
    button.disabled = false;
    button.classList.remove('is-busy');
    button.removeAttribute('aria-busy');
    if (label) label.textContent = t(label.dataset.i18n);
  }
}

function notice(tool, type, key, params) {
  const box = el.notice?.[tool];
  if (box) setInlineStatus(box, { type, messageKey: key, messageParams: params });
}

function clearNotice(tool) {
  const box = el.notice?.[tool];
  if (box) clearInlineStatus(box);
}

function count(name) {
  try {
    trackEvent(name);
  } catch {
    // Counting never disturbs a test.
  }
}

// The current dish and the session being recorded (the session module owns the recording and
// its id); nothing is stored without a dish.
export async function storeDiagnostic(tool, target, params, result) {
  const deviceId = getTelemetry()?.device?.id;
  if (!deviceId) return;
  const sessionId = session.getRecordingId() ?? null;
  try {
    await bridge.insertDiagnosticResult({
      deviceId,
      sessionId,
      timestamp: Date.now(),
      tool,
      target,
      paramsJson: params === null || params === undefined ? null : JSON.stringify(params),
      resultJson: JSON.stringify(result),
    });
  } catch (error) {
    console.warn('[Tools] Diagnostic result not stored:', bridge.errorText(error));
  }
}

const shared = Object.freeze({ isBusy, setBusy, notice, clearNotice, count, storeDiagnostic, node });

// ---- result lists ----

function emptyState(tool) {
  const list = el.results[tool];
  return node('p', 'tools-empty', t(list?.dataset.emptyKey || 'tools.emptyGeneric'));
}

function renderList(tool) {
  const list = el.results[tool];
  if (!list) return;
  const entries = results[tool];
  if (!entries.length) {
    list.replaceChildren(emptyState(tool));
    return;
  }
  list.replaceChildren(...entries.map((entry) => renderEntry(tool, entry)));
}

function addEntry(tool, entry) {
  results[tool].unshift(entry);
  renderList(tool);
}

// A card is drawn whole and replaces the entry's previous card.
function updateEntry(tool, entry) {
  const list = el.results[tool];
  const old = list?.querySelector(`[data-entry-id="${CSS.escape(entry.id)}"]`);
  if (old) old.replaceWith(renderEntry(tool, entry));
  else renderList(tool);
}

export function clearResults(tool) {
  if (!results[tool]) return;
  results[tool] = [];
  const list = el.results[tool];
  if (list) list.replaceChildren(node('p', 'tools-empty', t('tools.emptyGeneric')));
}

function renderEntry(tool, entry) {
  switch (tool) {
    case 'ping':
      return pingCard(entry);
    case 'trace':
      return traceCard(entry);
    case 'dns':
      return dnsCard(entry);
    case 'port':
      return portCard(entry);
    default:
      return node('div');
  }
}

const MARKS = { ping: '◎', trace: '⟿', dns: '◈', port: '⬡' };

// The card frame: mark, the target (blurred in blur mode), a sub-line and the start time.
function card(tool, entry, title, subline) {
  const box = node('article', `tools-result tools-result-${entry.status}`);
  box.dataset.entryId = entry.id;
  box.dataset.status = entry.status;
  const head = node('header', 'tools-result-head');
  head.append(node('span', 'tools-result-mark', MARKS[tool]));
  const titles = node('div', 'tools-result-titles');
  const name = node('div', 'tools-result-target', title);
  name.dataset.privacy = 'sensitive';
  titles.append(name, node('div', 'tools-result-sub', subline));
  head.append(titles, node('time', 'tools-result-time', formatClockTime(new Date(entry.timestamp))));
  box.append(head);
  return box;
}

function spinnerLine(key) {
  const line = node('div', 'tools-result-running');
  line.append(node('span', 'tools-spinner is-spinning'), node('span', '', t(key)));
  return line;
}

function errorBox(titleKey, error) {
  const box = node('div', 'tools-error-box');
  box.append(node('div', 'tools-error-box-title', t(titleKey)), node('div', 'tools-error-box-text', friendlyToolError(error)));
  return box;
}

function rawBlock(summaryKey, parts) {
  const details = node('details', 'tools-raw');
  details.append(node('summary', '', t(summaryKey)));
  for (const [labelKey, text] of parts) {
    if (labelKey) details.append(node('div', 'tools-raw-label', t(labelKey)));
    const pre = node('pre', 'tools-raw-output', text);
    pre.dataset.privacy = 'sensitive';
    details.append(pre);
  }
  return details;
}

// ---- ping ----

function routerSampleLines(samples) {
  if (!Array.isArray(samples)) return '';
  return samples
    .map((s) => {
      const latency = typeof s?.latencyMs === 'number' && Number.isFinite(s.latencyMs) ? `${s.latencyMs.toFixed(1)} ms` : t('tools.ping.timeout');
      return `${t('tools.ping.seq')} ${s?.seq ?? ''}  ${latency}`;
    })
    .join('\n');
}

function cell(text, className) {
  return node('td', className, text);
}

function pingTable(device, router, routerPending) {
  const withRouter = Boolean(router) || routerPending;
  const table = node('table', 'tools-ping-table');
  const head = node('tr');
  const headCell = (key, subKey) => {
    const th = node('th');
    th.append(node('div', '', t(key)));
    if (subKey) th.append(node('div', 'tools-ping-sub', t(subKey)));
    return th;
  };
  head.append(node('th'), headCell('tools.ping.table.thisDevice', 'tools.ping.table.thisDeviceSub'));
  if (withRouter) head.append(headCell('tools.ping.table.viaRouter', 'tools.ping.table.viaRouterSub'), headCell('tools.ping.table.delta'));
  const thead = node('thead');
  thead.append(head);
  const body = node('tbody');
  const pending = () => cell(t('tools.running'), 'tools-ping-pending');
  const ms = (v) => (typeof v === 'number' && Number.isFinite(v) ? `${v.toFixed(1)} ms` : MISSING);
  const minMax = (p) => `${formatMs(p.minMs)} / ${formatMs(p.maxMs)} ms`;
  const lossPill = (p) => {
    const td = node('td');
    td.append(node('span', `tools-pill tone-${lossTone(p.lossPct)}`, `${p.lossPct.toFixed(1)}%`));
    return td;
  };
  const row = (labelKey, deviceCell, routerCell, deltaCell) => {
    const tr = node('tr');
    tr.append(node('th', 'tools-ping-row', t(labelKey)), deviceCell);
    if (withRouter) tr.append(routerCell ?? pending(), deltaCell ?? pending());
    body.append(tr);
  };
  const avgDelta = () => {
    const text = signedDifference(device.avgMs, router.avgMs);
    if (text === MISSING) return cell(MISSING);
    return cell(`${text} ms`, `tone-${avgDiffTone(device.avgMs - router.avgMs)}`);
  };
  const lossDelta = () => {
    const text = signedDifference(device.lossPct, router.lossPct);
    if (text === MISSING) return cell(MISSING);
    return cell(`${text} pp`, `tone-${lossDiffTone(device.lossPct - router.lossPct)}`);
  };
  row('tools.ping.table.avg', cell(ms(device.avgMs), 'tools-ping-avg'), router && cell(ms(router.avgMs), 'tools-ping-avg'), router && avgDelta());
  row('tools.ping.table.minMax', cell(minMax(device)), router && cell(minMax(router)), router && cell(''));
  row('tools.ping.table.loss', lossPill(device), router && lossPill(router), router && lossDelta());
  row('tools.ping.table.samples', cell(String(device.samples)), router && cell(String(router.samples)), router && cell(''));
  table.append(thead, body);
  return table;
}

function pingCard(entry) {
  const sent = entry.comparison?.device?.samples ?? entry.devicePath?.samples ?? entry.packets;
  const sentText = t('tools.ping.sent', { count: sent });
  switch (entry.status) {
    case 'running': {
      const box = card('ping', entry, entry.target, `${entry.packets} ${t('tools.ping.packetsLower')}`);
      box.append(spinnerLine('tools.ping.spinner'));
      return box;
    }
    case 'error': {
      const box = card('ping', entry, entry.target, t('tools.failed'));
      box.append(errorBox('tools.ping.unable', entry.error));
      return box;
    }
    case 'partial': {
      const box = card('ping', entry, entry.target, `${sentText} · ${t('tools.running')}`);
      box.append(pingTable(entry.devicePath, null, true));
      return box;
    }
    default: {
      const { device, router, verdict } = entry.comparison;
      const paths = router ? t('tools.ping.bothPaths') : t('tools.ping.deviceOnly');
      const box = card('ping', entry, entry.target, `${sentText} · ${paths} · ${formatToolDuration(entry.duration)}`);
      const info = verdictInfo(verdict);
      const verdictBox = node('div', `tools-verdict tone-${info.tone}`);
      verdictBox.dataset.verdict = verdict;
      verdictBox.append(node('span', 'tools-verdict-mark', info.mark), markupNode('span', 'tools-verdict-text', info.key));
      box.append(verdictBox, pingTable(device, router, false));
      if (entry.deviceError) box.append(node('div', 'tools-result-note', friendlyToolError(entry.deviceError)));
      box.append(
        rawBlock('tools.rawOutput', [
          ['tools.ping.fromDevice', entry.nativeOutput || t('tools.noOutput')],
          ...(router ? [['tools.ping.viaRouter', routerSampleLines(entry.routerSamples)]] : []),
        ]),
      );
      return box;
    }
  }
}

export async function runPingTest() {
  if (busy) return;
  const target = cleanTarget(el.pingTarget?.value);
  if (!target) {
    notice('ping', 'warning', 'tools.enterTarget');
    return;
  }
  const packets = Number(el.pingPackets?.value) || DEFAULT_PING_COUNT;
  setBusy(true, 'ping', 'tools.running');
  notice('ping', 'info', 'tools.ping.started');
  const startedAt = Date.now();
  const entry = {
    id: `ping-${startedAt}`,
    target,
    packets,
    timestamp: new Date(startedAt).toISOString(),
    status: 'running',
    duration: null,
    comparison: null,
    nativeOutput: null,
    routerSamples: null,
    error: null,
  };
  addEntry('ping', entry);
  try {
    let deviceAnswer = null;
    let deviceError = null;
    let routerDone = false;
    const devicePing = bridge
      .nativePingMulti(target, packets)
      .then(
        (answer) => (deviceAnswer = answer),
        (error) => (deviceError = bridge.errorText(error)),
      )
      .then(() => {
        if (routerDone) return;
        entry.status = 'partial';
        entry.devicePath = devicePathStats(deviceAnswer, packets);
        updateEntry('ping', entry);
      });
    const routerPing = bridge
      .routerPingMulti(target, packets)
      .catch(() => null)
      .then((answer) => {
        routerDone = true;
        return answer;
      });
    const [, routerAnswer] = await Promise.all([devicePing, routerPing]);
    const device = devicePathStats(deviceAnswer, packets);
    const router = routerPathStats(routerAnswer);
    const ran = devicePingRan(deviceAnswer);
    const why = deviceError ?? deviceAnswer?.error ?? null;
    if (!ran && !router) {
      // Nothing was measured on either path.
      entry.status = 'error';
      entry.error = why ?? '';
    } else {
      const comparison = {
        target,
        timestamp: new Date().toISOString(),
        device,
        router,
        verdict: pathComparisonVerdict(device, router, ran),
      };
      Object.assign(entry, {
        status: 'complete',
        duration: Date.now() - startedAt,
        comparison,
        nativeOutput: deviceAnswer?.output ?? '',
        routerSamples: router ? routerAnswer.samples : [],
        deviceError: ran ? null : why ?? '',
      });
      storeDiagnostic('ping', target, { packets }, comparison);
    }
  } catch (error) {
    entry.status = 'error';
    entry.error = bridge.errorText(error);
  } finally {
    updateEntry('ping', entry);
    clearNotice('ping');
    setBusy(false, 'ping');
  }
}

// ---- traceroute ----

function traceCard(entry) {
  if (entry.status === 'running') {
    const box = card('trace', entry, entry.target, t('tools.trace.inProgress'));
    box.append(spinnerLine('tools.trace.spinner'));
    return box;
  }
  if (entry.status === 'error') {
    const box = card('trace', entry, entry.target, t('tools.failed'));
    box.append(errorBox('tools.trace.unable', entry.error));
    return box;
  }
  const box = card('trace', entry, entry.target, formatToolDuration(entry.duration));
  const pre = node('pre', 'tools-trace-output', entry.rawOutput || t('tools.noOutput'));
  pre.dataset.privacy = 'sensitive';
  box.append(pre);
  return box;
}

export async function runTracerouteTest() {
  count('traceroute_run');
  if (busy) return;
  const target = cleanTarget(el.traceTarget?.value);
  if (!target) {
    notice('trace', 'warning', 'tools.enterTarget');
    return;
  }
  setBusy(true, 'trace', 'tools.running');
  notice('trace', 'info', 'tools.trace.started');
  const startedAt = Date.now();
  const entry = { id: `trace-${startedAt}`, target, timestamp: new Date(startedAt).toISOString(), status: 'running', duration: null, rawOutput: null, error: null };
  addEntry('trace', entry);
  try {
    const output = await bridge.tracerouteHost(target);
    entry.rawOutput = typeof output === 'string' ? output : String(output ?? '');
    entry.duration = Date.now() - startedAt;
    entry.status = 'complete';
    storeDiagnostic('trace', target, null, { rawOutput: entry.rawOutput, duration: entry.duration });
  } catch (error) {
    entry.status = 'error';
    entry.error = bridge.errorText(error);
  } finally {
    updateEntry('trace', entry);
    clearNotice('trace');
    setBusy(false, 'trace');
  }
}

// ---- DNS ----

function dnsCard(entry) {
  const serverName = entry.server || t('tools.dns.systemDefault');
  const sub = t('tools.dns.via', { type: entry.recordType, server: serverName });
  const box = card('dns', entry, entry.hostname, sub);
  if (entry.status === 'running') {
    box.append(spinnerLine('tools.dns.spinner'));
    return box;
  }
  if (entry.status === 'error') {
    box.append(errorBox('tools.dns.failed', entry.error));
    return box;
  }
  const stats = node('dl', 'tools-stats');
  const stat = (key, value) => {
    const item = node('div');
    item.append(node('dt', '', t(key)), node('dd', '', value));
    stats.append(item);
  };
  const records = Array.isArray(entry.records) ? entry.records : [];
  stat('tools.dns.queryTime', typeof entry.queryTimeMs === 'number' && Number.isFinite(entry.queryTimeMs) ? `${entry.queryTimeMs.toFixed(1)} ms` : '-');
  stat('tools.dns.records', String(records.length));
  box.append(stats);
  if (records.length) {
    const list = node('ul', 'tools-dns-records');
    list.dataset.privacy = 'sensitive';
    for (const record of records) list.append(node('li', 'tools-dns-record', String(record)));
    box.append(list);
  } else {
    box.append(node('p', 'tools-dns-none', t('tools.dns.noRecords')));
  }
  box.append(rawBlock('tools.rawOutput', [[null, entry.rawOutput || t('tools.noOutput')]]));
  return box;
}

export async function runDnsLookup() {
  count('dns_run');
  if (busy) return;
  const hostname = String(el.dnsHostname?.value ?? '').trim();
  if (!hostname) {
    notice('dns', 'warning', 'tools.enterHostname');
    return;
  }
  const recordType = el.dnsType?.value || 'A';
  const server = el.dnsServer?.value ?? '';
  setBusy(true, 'dns', 'tools.running');
  notice('dns', 'info', 'tools.dns.started');
  const startedAt = Date.now();
  const entry = { id: `dns-${startedAt}`, hostname, recordType, server, timestamp: new Date(startedAt).toISOString(), status: 'running', duration: null };
  addEntry('dns', entry);
  try {
    const answer = await bridge.dnsLookup(hostname, recordType, server);
    const duration = Date.now() - startedAt;
    Object.assign(entry, answer ?? {}, { id: entry.id, timestamp: entry.timestamp, server, duration });
    if (answer?.success) {
      entry.status = 'complete';
      storeDiagnostic('dns', hostname, { recordType, server: server || null }, { ...answer, duration });
    } else {
      entry.status = 'error';
      entry.error = answer?.error ?? '';
    }
  } catch (error) {
    entry.status = 'error';
    entry.error = bridge.errorText(error);
  } finally {
    updateEntry('dns', entry);
    clearNotice('dns');
    setBusy(false, 'dns');
  }
}

// ---- port ----

function portCard(entry) {
  const box = card('port', entry, `${entry.host}:${entry.port}`, entry.status === 'error' ? t('tools.errorLabel') : formatToolDuration(entry.duration));
  if (entry.status === 'running') {
    box.append(spinnerLine('tools.port.spinner'));
    return box;
  }
  if (entry.status === 'error') {
    box.append(errorBox('tools.port.failed', entry.error));
    return box;
  }
  const line = node('div', `tools-port-line ${entry.open ? 'tone-good' : 'tone-bad'}`);
  line.dataset.open = entry.open ? 'true' : 'false';
  line.append(
    node('span', 'tools-port-mark', entry.open ? '✓' : '✕'),
    markupNode('span', 'tools-port-text', entry.open ? 'tools.port.open' : 'tools.port.closed', { port: entry.port }),
  );
  box.append(line);
  if (!entry.open && entry.error) box.append(node('div', 'tools-port-error', friendlyToolError(entry.error)));
  if (typeof entry.connectTimeMs === 'number' && Number.isFinite(entry.connectTimeMs)) {
    box.append(node('div', 'tools-port-time', t('tools.port.connectTime', { time: entry.connectTimeMs.toFixed(1) })));
  }
  return box;
}

export async function runPortCheck() {
  count('port_check_run');
  if (busy) return;
  const host = String(el.portHost?.value ?? '').trim();
  if (!host) {
    notice('port', 'warning', 'tools.enterTarget');
    return;
  }
  const port = parsePort(el.portNumber?.value);
  if (port === null) {
    notice('port', 'warning', 'tools.invalidPort');
    return;
  }
  setBusy(true, 'port', 'tools.port.checking');
  notice('port', 'info', 'tools.port.started');
  const startedAt = Date.now();
  const entry = { id: `port-${startedAt}`, host, port, timestamp: new Date(startedAt).toISOString(), status: 'running', duration: null };
  addEntry('port', entry);
  try {
    const answer = await bridge.checkPort(host, port, PORT_CHECK_TIMEOUT_MS);
    Object.assign(entry, answer ?? {}, { id: entry.id, timestamp: entry.timestamp, host, port, duration: Date.now() - startedAt, status: 'complete' });
  } catch (error) {
    entry.status = 'error';
    entry.error = bridge.errorText(error);
  } finally {
    updateEntry('port', entry);
    clearNotice('port');
    setBusy(false, 'port');
  }
}

// ---- tabs ----

export function switchTool(tool) {
  if (!TOOLS.includes(tool)) return;
  const previous = currentTool;
  currentTool = tool;
  for (const tab of el.tabs ?? []) {
    const active = tab.dataset.tool === tool;
    tab.classList.toggle('active', active);
    tab.setAttribute('aria-selected', active ? 'true' : 'false');
    tab.tabIndex = active ? 0 : -1;
  }
  for (const panel of el.panels ?? []) panel.hidden = panel.dataset.toolPanel !== tool;
  if (previous === 'iperf' && tool !== 'iperf') iperfHidden();
  if (tool === 'iperf') iperfShown();
}

function onTabKey(event) {
  const tabs = el.tabs ?? [];
  const index = tabs.indexOf(event.currentTarget);
  let next = -1;
  if (event.key === 'ArrowRight') next = (index + 1) % tabs.length;
  else if (event.key === 'ArrowLeft') next = (index - 1 + tabs.length) % tabs.length;
  else if (event.key === 'Home') next = 0;
  else if (event.key === 'End') next = tabs.length - 1;
  if (next < 0) return;
  event.preventDefault();
  switchTool(tabs[next].dataset.tool);
  tabs[next].focus();
}

// ---- wiring ----

function onEnter(input, run) {
  input?.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      run();
    }
  });
}

export function initTools() {
  if (initialised) return;
  const root = byId('tools-view');
  if (!root) return;
  initialised = true;
  el.tabs = [...root.querySelectorAll('.tools-tab')];
  el.panels = [...root.querySelectorAll('[data-tool-panel]')];
  el.run = { ping: byId('ping-run'), trace: byId('trace-run'), dns: byId('dns-run'), port: byId('port-run'), iperf: byId('iperf-run') };
  el.notice = { ping: byId('ping-notice'), trace: byId('trace-notice'), dns: byId('dns-notice'), port: byId('port-notice'), iperf: byId('iperf-notice') };
  el.results = { ping: byId('ping-results'), trace: byId('trace-results'), dns: byId('dns-results'), port: byId('port-results') };
  el.pingTarget = byId('ping-target');
  el.pingPackets = byId('ping-packets');
  el.traceTarget = byId('trace-target');
  el.dnsHostname = byId('dns-hostname');
  el.dnsType = byId('dns-type');
  el.dnsServer = byId('dns-server');
  el.portHost = byId('port-host');
  el.portNumber = byId('port-number');
  el.portCommon = byId('port-common');

  const host = BUILD_SETTINGS.toolsDefaultHost ?? '';
  for (const input of [el.traceTarget, el.dnsHostname, el.portHost]) if (input && !input.value) input.value = host;

  for (const tab of el.tabs) {
    tab.addEventListener('click', () => switchTool(tab.dataset.tool));
    tab.addEventListener('keydown', onTabKey);
  }
  el.run.ping?.addEventListener('click', () => runPingTest());
  el.run.trace?.addEventListener('click', () => runTracerouteTest());
  el.run.dns?.addEventListener('click', () => runDnsLookup());
  el.run.port?.addEventListener('click', () => runPortCheck());
  onEnter(el.pingTarget, runPingTest);
  onEnter(el.traceTarget, runTracerouteTest);
  onEnter(el.dnsHostname, runDnsLookup);
  onEnter(el.portHost, runPortCheck);
  onEnter(el.portNumber, runPortCheck);
  el.portCommon?.addEventListener('change', () => {
    if (el.portCommon.value) el.portNumber.value = el.portCommon.value;
  });
  for (const button of root.querySelectorAll('[data-clear]')) {
    button.addEventListener('click', () => clearResults(button.dataset.clear));
  }
  for (const tool of Object.keys(results)) renderList(tool);
  initIperfTool(shared);
  switchTool('ping');
}

// The view's entry in the page's view registry.
export const toolsView = Object.freeze({
  id: 'tools',
  init() {
    initTools();
  },
  shown() {
    if (currentTool === 'iperf') iperfShown();
  },
  hidden() {
    iperfHidden();
  },
});
