// The debug view: the dish's and the router's last status answers as JSON, the activity log,
// and a network check that tells why a device cannot be reached. The chosen tab and raw source
// live in the navigation state, so they stay chosen while the page lives.
import { t } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import * as bridge from '../../core/bridge.js';
import { currentConfig } from '../../core/config.js';
import { getTelemetry } from '../../features/feed/telemetry-feed.js';
import { clearLogs, getLogs, setLogListener } from '../../core/activity-log.js';
import { copyText } from '../../core/clipboard.js';
import { entryCountText, renderLogLines } from './log-dialog.js';
import {
  checkTargets,
  interfaceLines,
  isBindEnabled,
  networkHints,
  routeCell,
  vpnDetected,
} from '../../features/network-check.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';

export { openActivityLogDialog, closeActivityLogDialog } from './log-dialog.js';

const TABS = ['telemetry', 'log', 'network'];
const STATUS_MS = 2500;

// Hint keys in the order they are shown.
const HINTS = Object.freeze({
  neitherReachable: { messageKey: 'debug.hints.neitherReachable' },
  vpnTunnel: { messageKey: 'debug.hints.vpnTunnel' },
  dishUnreachable: { messageKey: 'debug.hints.dishUnreachable' },
  routerUnreachable: { messageKey: 'debug.hints.routerUnreachable' },
  macLocalNetwork: { messageKey: 'debug.hints.macLocalNetwork' },
});

const view = {
  ctx: null,
  ready: false,
  visible: false,
  networkShown: false,
  checking: false,
  statusTimer: null,
  offTelemetry: null,
};

const nav = () => view.ctx?.navigation?.() ?? { debugTab: 'telemetry', debugSource: 'dish' };

// ---- raw answers ----

export function showRawAnswer(source) {
  const chosen = source === 'router' ? 'router' : 'dish';
  nav().debugSource = chosen;
  for (const [id, which] of [
    ['raw-data-dish-btn', 'dish'],
    ['raw-data-router-btn', 'router'],
  ]) {
    const button = byId(id);
    if (!button) continue;
    button.classList.toggle('btn-primary', which === chosen);
    button.classList.toggle('btn-secondary', which !== chosen);
    button.setAttribute('aria-pressed', String(which === chosen));
  }
  const box = byId('raw-data-content');
  if (!box) return;
  const live = getTelemetry();
  const raw = chosen === 'router' ? live?.rawRouterData : live?.rawDishData;
  let text = t('debug.raw.noData');
  if (raw !== null && raw !== undefined) {
    try {
      text = JSON.stringify(raw, null, 2);
    } catch {
      text = String(raw);
    }
  }
  writeLines(box, text);
}

// Writes `text` into `box` as one text node per line and touches only the lines that differ:
// an answer a second apart changes a few counters, and rewriting the whole block would lay
// out and paint every line again. The answer stays text: device strings never become markup.
export function writeLines(box, text) {
  const lines = text.split('\n');
  const nodes = box.childNodes;
  if (![...nodes].every((n) => n.nodeType === 3)) box.textContent = '';
  for (let i = 0; i < lines.length; i += 1) {
    const value = i < lines.length - 1 ? `${lines[i]}\n` : lines[i];
    const node = nodes[i];
    if (!node) box.appendChild(box.ownerDocument.createTextNode(value));
    else if (node.nodeValue !== value) node.nodeValue = value;
  }
  while (nodes.length > lines.length) box.removeChild(box.lastChild);
}

// ---- activity log tab ----

function showLogStatus(key) {
  const status = byId('debug-log-status');
  if (!status) return;
  status.textContent = t(key);
  status.dataset.tone = key === 'debug.log.copyFailed' ? 'error' : 'success';
  status.hidden = false;
  clearTimeout(view.statusTimer);
  view.statusTimer = setTimeout(() => {
    status.hidden = true;
  }, STATUS_MS);
}

function renderLogTab() {
  const entries = getLogs();
  const count = byId('debug-log-count');
  if (count) count.textContent = entryCountText(entries.length);
  renderLogLines(byId('debug-log-content'), entries);
}

async function copyLog() {
  try {
    await copyText(getLogs().map((e) => e.line).join('\n'));
    showLogStatus('debug.log.copied');
  } catch (error) {
    console.error('[Index] Failed to copy:', error);
    showLogStatus('debug.log.copyFailed');
  }
}

function clearLog() {
  clearLogs();
  renderLogTab();
  showLogStatus('debug.log.cleared');
}

// ---- network check ----

function setCell(id, text, tone = 'plain') {
  const cell = byId(id);
  if (!cell) return;
  cell.textContent = text;
  cell.dataset.tone = tone;
}

function setStatus(id, reachable) {
  if (reachable === null) setCell(id, t('debug.network.pending'), 'muted');
  else setCell(id, reachable ? t('debug.network.reachable') : t('debug.network.unreachable'), reachable ? 'success' : 'error');
}

function setHints(items) {
  const list = byId('debug-network-hints');
  if (!list) return;
  list.replaceChildren(
    ...items.map(({ text, tone }) => {
      const li = document.createElement('li');
      li.className = 'debug-hint';
      li.dataset.tone = tone;
      li.textContent = text;
      return li;
    }),
  );
}

function setGrpcLabels(targets) {
  for (const [id, port] of [
    ['debug-terminal-grpc-label', targets.dish.port],
    ['debug-router-grpc-label', targets.router.port],
  ]) {
    const label = byId(id);
    if (label) label.textContent = t('debug.networkGrpc', { port });
  }
}

const settled = async (promise, fallback) => {
  try {
    return await promise;
  } catch {
    return fallback;
  }
};

export async function runNetworkCheck() {
  if (view.checking) return null;
  view.checking = true;
  const button = byId('debug-network-run');
  if (button) {
    button.disabled = true;
    button.textContent = t('debug.network.running');
  }
  const network = currentConfig?.network ?? {};
  const targets = checkTargets(network);
  setGrpcLabels(targets);
  setStatus('debug-dish-status', null);
  setStatus('debug-router-status', null);
  for (const id of ['debug-terminal-route', 'debug-terminal-grpc', 'debug-router-route', 'debug-router-grpc', 'debug-bind', 'debug-vpn', 'debug-interfaces']) {
    setCell(id, '—', 'muted');
  }
  setHints([{ text: t('debug.network.pending'), tone: 'muted' }]);
  try {
    const [dishRoute, routerRoute, dishReachable, routerReachable, interfaces] = await Promise.all([
      settled(bridge.checkRoute(targets.dish.host), null),
      settled(bridge.checkRoute(targets.router.host), null),
      settled(bridge.isDishReachable(), false),
      settled(bridge.isRouterReachable(), false),
      settled(bridge.listNetworkInterfaces(), []),
    ]);
    const result = {
      dishRoute,
      routerRoute,
      dishReachable: dishReachable === true,
      routerReachable: routerReachable === true,
      interfaces: Array.isArray(interfaces) ? interfaces : [],
    };
    drawNetworkResult(result, network);
    return result;
  } finally {
    if (button) {
      button.disabled = false;
      button.textContent = t('debug.network.run');
    }
    view.checking = false;
  }
}

function drawNetworkResult(result, network) {
  const dishRoute = routeCell(result.dishRoute);
  const routerRoute = routeCell(result.routerRoute);
  setCell('debug-terminal-route', dishRoute.text, dishRoute.tone);
  setCell('debug-router-route', routerRoute.text, routerRoute.tone);
  const reach = (ok) => [ok ? t('debug.network.reachable') : t('debug.network.unreachable'), ok ? 'success' : 'error'];
  setCell('debug-terminal-grpc', ...reach(result.dishReachable));
  setCell('debug-router-grpc', ...reach(result.routerReachable));
  setStatus('debug-dish-status', result.dishReachable);
  setStatus('debug-router-status', result.routerReachable);

  const bind = isBindEnabled(network);
  const iface = typeof network?.bindInterface === 'string' && network.bindInterface.trim() ? network.bindInterface.trim() : '?';
  setCell('debug-bind', bind ? t('debug.network.bindEnabled', { iface }) : t('debug.network.bindDisabled'));
  const vpn = vpnDetected(result.dishRoute, result.routerRoute);
  setCell('debug-vpn', vpn ? t('debug.network.vpnDetected') : t('debug.network.noVpn'), vpn ? 'warning' : 'plain');
  const lines = interfaceLines(result.interfaces);
  setCell('debug-interfaces', lines.length ? lines.join('\n') : '—', lines.length ? 'plain' : 'muted');

  const isMac = typeof navigator !== 'undefined' && /Macintosh/.test(navigator.userAgent ?? '');
  const hints = networkHints({ ...result, bindEnabled: bind, isMac });
  setHints(
    hints.length
      ? hints.map((key) => ({ text: t(HINTS[key].messageKey), tone: 'warning' }))
      : [{ text: t('debug.network.noIssues'), tone: 'success' }],
  );
}

// ---- tabs ----

export function setDebugTab(tab) {
  const chosen = TABS.includes(tab) ? tab : 'telemetry';
  nav().debugTab = chosen;
  if (!view.ready) return;
  for (const name of TABS) {
    const button = byId(`debug-tab-${name}`);
    if (button) {
      button.classList.toggle('is-active', name === chosen);
      button.setAttribute('aria-selected', String(name === chosen));
      button.tabIndex = name === chosen ? 0 : -1;
    }
  }
  const root = byId('debug-view');
  for (const el of root?.querySelectorAll('[data-controls]') ?? []) el.hidden = el.dataset.controls !== chosen;
  for (const el of root?.querySelectorAll('[data-panel]') ?? []) el.hidden = el.dataset.panel !== chosen;
  refreshTab(chosen);
}

function refreshTab(tab) {
  if (tab === 'telemetry') showRawAnswer(nav().debugSource);
  else if (tab === 'log') renderLogTab();
  else if (tab === 'network' && !view.networkShown) {
    view.networkShown = true;
    runNetworkCheck();
  }
}

function onTelemetry() {
  if (view.visible && view.ready && nav().debugTab === 'telemetry') showRawAnswer(nav().debugSource);
}

function onLogEntry() {
  if (view.visible && view.ready && nav().debugTab === 'log') renderLogTab();
}

// ---- view hooks ----

function init(ctx) {
  view.ctx = ctx;
  const root = byId('debug-view');
  if (!root) return;
  for (const name of TABS) byId(`debug-tab-${name}`)?.addEventListener('click', () => setDebugTab(name));
  root.querySelector('.debug-tabs')?.addEventListener('keydown', (event) => {
    const order = { ArrowRight: 1, ArrowLeft: -1 };
    if (!(event.key in order)) return;
    event.preventDefault();
    const next = TABS[(TABS.indexOf(nav().debugTab) + order[event.key] + TABS.length) % TABS.length];
    setDebugTab(next);
    byId(`debug-tab-${next}`)?.focus();
  });
  byId('raw-data-dish-btn')?.addEventListener('click', () => showRawAnswer('dish'));
  byId('raw-data-router-btn')?.addEventListener('click', () => showRawAnswer('router'));
  byId('debug-log-copy')?.addEventListener('click', () => copyLog());
  byId('debug-log-clear')?.addEventListener('click', () => clearLog());
  byId('debug-network-run')?.addEventListener('click', () => runNetworkCheck());
  setLogListener(onLogEntry);
  // The offline banner's and the router view's "Diagnose": the page has switched here already.
  eventBus.on(EVENTS.DIAGNOSTICS_RUN, () => {
    setDebugTab('network');
    runNetworkCheck();
  });
  setGrpcLabels(checkTargets(currentConfig?.network ?? {}));
  view.ready = true;
  setDebugTab(nav().debugTab);
}

function shown(ctx) {
  view.ctx = ctx;
  view.visible = true;
  view.offTelemetry ??= eventBus.on(EVENTS.TELEMETRY_UPDATE, onTelemetry);
  if (view.ready) setDebugTab(nav().debugTab);
}

function hidden() {
  view.visible = false;
  view.offTelemetry?.();
  view.offTelemetry = null;
}

export const debugView = Object.freeze({ id: 'debug', init, shown, hidden });
