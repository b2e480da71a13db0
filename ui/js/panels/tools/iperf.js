// The tools view's iPerf tab: the server list (the user's servers and the public ones), duration
// locks, the port pre-check, a progress bar and two gauges that follow the dish's live
// throughput while iperf3 runs in the backend, the result, the last ten results and the servers
// dialog. Cancel stops the backend's iperf3 as well, so no test runs on unseen.
import { t, translatePage } from '../../core/i18n.js';
import * as bridge from '../../core/bridge.js';
import { failureText } from '../../core/error-words.js';
import { eventBus } from '../../core/event-bus.js';
import { confirmDialog } from '../../core/dialogs.js';
import { createFocusTrap } from '../../core/a11y.js';
import { setInlineStatus, clearInlineStatus } from '../../core/inline-status.js';
import { mountTemplate } from '../../core/template-loader.js';
import { createSpeedGauge } from '../../components/speed-gauge.js';
import { getTelemetry } from '../../features/feed/telemetry-feed.js';
import {
  currentConfig,
  loadConfig,
  addIperfServer,
  updateIperfServer,
  deleteIperfServer,
  addIperfRun,
  clearIperfRuns,
  setShowPublicIperfServers,
  DEFAULT_IPERF_SERVERS,
} from '../../core/config.js';
import {
  IPERF_DURATIONS,
  IPERF_DIRECTIONS,
  IPERF_DEFAULT_DURATION,
  IPERF_DEFAULT_DIRECTION,
  IPERF_DEFAULT_PORT,
  PORT_CHECK_TIMEOUT_MS,
  iperfServerOptions,
  chooseIperfServer,
  parseServerValue,
  parsePort,
  isDurationLocked,
  iperfTestRequest,
  iperfTrafficStarted,
  iperfProgress,
  iperfTransferred,
  iperfHistoryEntry,
  iperfFailure,
  friendlyToolError,
  historyAge,
  formatMbps,
} from './model.js';
import { EVENTS } from '../../core/events.js';
import { make as node, byId } from '../../core/dom.js';

const TICK_MS = 250;
const MODAL_TEMPLATE = 'modals/iperf-servers-modal';

let shared = null;
const el = {};
const state = {
  duration: IPERF_DEFAULT_DURATION,
  direction: IPERF_DEFAULT_DIRECTION,
  isCustom: false,
  // The run on screen: { testId, request, startedAt, trafficSeen, cancelled }.
  run: null,
  shown: false,
};
let timer = null;
let gauges = null;
let selectedHistoryId = null;
let modal = null;
let trap = null;
let editingId = null;


function config() {
  return currentConfig ?? {};
}

function servers() {
  const list = config().iperfServers;
  return Array.isArray(list) ? list : DEFAULT_IPERF_SERVERS;
}

function history() {
  const list = config().iperfHistory;
  return Array.isArray(list) ? list : [];
}

const showPublic = () => config().showPublicIperfServers !== false;

// ---- server list and locks ----

export function populateIperfServersDropdown() {
  const select = el.server;
  if (!select) return;
  const previous = select.value;
  const options = iperfServerOptions(servers(), showPublic());
  const first = node('option', '', t('tools.iperf.selectServer'));
  first.value = '';
  const children = [first];
  const group = (labelKey, items) => {
    if (!items.length) return;
    const g = document.createElement('optgroup');
    g.label = t(labelKey);
    for (const item of items) {
      const option = node('option', '', item.label);
      option.value = item.value;
      g.append(option);
    }
    children.push(g);
  };
  group('tools.iperf.myServers', options.custom);
  group('tools.iperf.publicServers', options.public);
  select.replaceChildren(...children);
  const choice = chooseIperfServer(options, previous);
  select.value = choice.value;
  if (choice.changed) onServerChange();
  else applyDurationLock();
}

function onServerChange() {
  const parsed = parseServerValue(el.server?.value);
  if (parsed && el.port) el.port.value = String(parsed.port);
  applyDurationLock();
}

function applyDurationLock() {
  state.isCustom = Boolean(parseServerValue(el.server?.value)?.isCustom);
  for (const button of el.durations?.querySelectorAll('button') ?? []) {
    const seconds = Number(button.dataset.seconds);
    const locked = isDurationLocked(seconds, state.isCustom);
    button.classList.toggle('is-locked', locked);
    button.setAttribute('aria-disabled', locked ? 'true' : 'false');
    button.title = locked ? t('tools.iperf.locked') : '';
    button.querySelector('.tools-lock').hidden = !locked;
  }
}

function selectSegment(container, attribute, value) {
  for (const button of container?.querySelectorAll('button') ?? []) {
    const active = button.dataset[attribute] === String(value);
    button.classList.toggle('active', active);
    button.setAttribute('aria-pressed', active ? 'true' : 'false');
  }
}

function buildSegments() {
  const durationButtons = IPERF_DURATIONS.map(({ seconds, label }) => {
    const button = node('button', 'tools-segment');
    button.type = 'button';
    button.dataset.seconds = String(seconds);
    const lock = node('span', 'tools-lock', '🔒');
    lock.setAttribute('aria-hidden', 'true');
    lock.hidden = true;
    button.append(node('span', '', label), lock);
    button.addEventListener('click', () => {
      if (isDurationLocked(seconds, state.isCustom)) {
        shared.notice('iperf', 'warning', 'tools.iperf.locked');
        return;
      }
      state.duration = seconds;
      selectSegment(el.durations, 'seconds', seconds);
    });
    return button;
  });
  el.durations.replaceChildren(...durationButtons);
  selectSegment(el.durations, 'seconds', state.duration);
  const directionButtons = IPERF_DIRECTIONS.map(({ value, labelKey }) => {
    const button = node('button', 'tools-segment', t(labelKey));
    button.type = 'button';
    button.dataset.direction = value;
    button.dataset.i18n = labelKey;
    button.addEventListener('click', () => {
      state.direction = value;
      selectSegment(el.directions, 'direction', value);
    });
    return button;
  });
  el.directions.replaceChildren(...directionButtons);
  selectSegment(el.directions, 'direction', state.direction);
}

// ---- result area ----

function showArea(which) {
  el.empty.hidden = which !== 'empty';
  el.live.hidden = which !== 'live';
  el.error.hidden = which !== 'error';
}

function showError(titleKey, message) {
  el.errorTitle.textContent = t(titleKey);
  el.errorText.textContent = message;
  showArea('error');
}

function ensureGauges() {
  if (gauges) return gauges;
  gauges = {
    download: createSpeedGauge(el.gaugeDownload, { metric: 'download', maxValue: 500, showTicks: true }),
    upload: createSpeedGauge(el.gaugeUpload, { metric: 'upload', maxValue: 200, showTicks: true }),
  };
  eventBus.on(EVENTS.THEME_CHANGE, () => {
    gauges.download.applyTheme();
    gauges.upload.applyTheme();
  });
  return gauges;
}

function setProgress(percent, text) {
  el.progress.hidden = false;
  el.progressFill.style.width = `${Math.max(0, Math.min(100, percent))}%`;
  el.progressText.textContent = text;
}

function hideProgress() {
  el.progress.hidden = true;
}

function setButtons(running) {
  el.runButton.hidden = running;
  el.cancelButton.hidden = !running;
}

function showStats({ host, port, duration, transferred, completed }) {
  el.statServer.textContent = `${host}:${port}`;
  el.statDuration.textContent = t('tools.iperf.durationValue', { n: duration });
  el.statTransferred.textContent = transferred;
  el.statCompleted.textContent = completed;
  el.stats.hidden = false;
}

const hoursMinutes = (date) => `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;

// ---- the live row above the history ----

function liveRow(request) {
  const row = node('div', 'iperf-history-row iperf-history-live');
  row.id = 'iperf-live-row';
  const target = node('span', 'iperf-history-target', `${request.host}:${request.port}`);
  target.dataset.privacy = 'sensitive';
  row.append(target, node('span', 'iperf-history-status', t('tools.iperf.connecting')), node('span', 'iperf-history-age', t('tools.iperf.justNow')));
  return row;
}

function setLiveRowError(text) {
  const status = byId('iperf-live-row')?.querySelector('.iperf-history-status');
  if (!status) return;
  status.textContent = text;
  status.classList.add('tone-bad');
}

function removeLiveRow() {
  byId('iperf-live-row')?.remove();
}

// ---- history ----

export function renderIperfHistory() {
  const list = el.history;
  if (!list) return;
  const live = byId('iperf-live-row');
  const entries = history();
  el.historyClear.hidden = entries.length === 0;
  const rows = [];
  if (live) rows.push(live);
  if (!entries.length) {
    rows.push(node('p', 'tools-empty', t('tools.iperf.noHistory')));
    list.replaceChildren(...rows);
    return;
  }
  const now = Date.now();
  for (const entry of entries) {
    const row = node('button', 'iperf-history-row');
    row.type = 'button';
    row.dataset.historyId = String(entry.id);
    row.classList.toggle('selected', entry.id === selectedHistoryId);
    const target = node('span', 'iperf-history-target', `${entry.server}:${entry.port}`);
    target.dataset.privacy = 'sensitive';
    row.append(target);
    if (entry.status === 'error') {
      row.append(node('span', 'iperf-history-status tone-bad', friendlyToolError(entry.error)));
    } else {
      const figures = node('span', 'iperf-history-figures');
      figures.append(node('span', 'iperf-down', `↓ ${formatMbps(entry.download)}`), node('span', 'iperf-up', `↑ ${formatMbps(entry.upload)}`));
      row.append(figures);
    }
    row.append(node('span', 'iperf-history-age', historyAge(entry.timestamp, now)));
    row.addEventListener('click', () => showHistoryEntry(entry));
    rows.push(row);
  }
  list.replaceChildren(...rows);
}

function showHistoryEntry(entry) {
  if (state.run) return;
  selectedHistoryId = entry.id;
  const g = ensureGauges();
  showArea('live');
  hideProgress();
  g.download.hideMax();
  g.upload.hideMax();
  g.download.update(entry.download ?? 0, 400);
  g.upload.update(entry.upload ?? 0, 400);
  showStats({
    host: entry.server,
    port: entry.port,
    duration: entry.duration,
    transferred: '—',
    completed: hoursMinutes(new Date(entry.timestamp)),
  });
  for (const row of el.history.querySelectorAll('[data-history-id]')) {
    row.classList.toggle('selected', row.dataset.historyId === String(entry.id));
  }
}

async function clearHistory() {
  if (!history().length) return;
  const ok = await confirmDialog(t('tools.iperf.clearText'), {
    title: t('tools.iperf.clearTitle'),
    confirmLabel: t('tools.iperf.clearConfirm'),
    danger: true,
  });
  if (!ok) return;
  try {
    await clearIperfRuns();
  } catch (error) {
    console.error('[Tools] Could not clear the iPerf history:', error);
  }
  selectedHistoryId = null;
  renderIperfHistory();
  shared.notice('iperf', 'success', 'tools.iperf.historyCleared');
}

async function recordRun(entry) {
  try {
    await addIperfRun(entry);
  } catch (error) {
    console.error('[Tools] Could not store the iPerf result:', error);
  }
  renderIperfHistory();
}

// ---- the test ----

function stopTimer() {
  if (timer !== null) clearInterval(timer);
  timer = null;
}

function tick() {
  const run = state.run;
  if (!run || run.phase !== 'testing') return;
  const telemetry = getTelemetry() ?? {};
  const { direction, duration } = run.request;
  if (!run.trafficSeen && iperfTrafficStarted(direction, telemetry.download, telemetry.upload)) run.trafficSeen = true;
  const progress = iperfProgress({ started: run.trafficSeen, elapsedMs: Date.now() - run.startedAt, duration, direction });
  setProgress(progress.percent, progress.text);
  const g = ensureGauges();
  if (direction !== 'upload') g.download.update(Number(telemetry.download) || 0, 200);
  if (direction !== 'download') g.upload.update(Number(telemetry.upload) || 0, 200);
}

// The timer runs only while a test runs and the tab can be seen.
function startTimer() {
  stopTimer();
  if (state.run?.phase === 'testing' && state.shown) timer = setInterval(tick, TICK_MS);
}

// The run's own id, so Cancel stops exactly this test in the backend.
function newTestId() {
  return `iperf-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

function finishRun(run) {
  if (state.run !== run) return;
  state.run = null;
  stopTimer();
  setButtons(false);
  shared.setBusy(false, 'iperf');
  shared.clearNotice('iperf');
}

export async function runIperfTest() {
  shared.count('iperf_run');
  if (shared.isBusy()) return;
  const request = iperfTestRequest({
    serverValue: el.server?.value,
    portField: el.port?.value,
    duration: state.duration,
    direction: state.direction,
  });
  if (request.warningKey) {
    shared.notice('iperf', 'warning', request.warningKey);
    return;
  }
  const run = { testId: newTestId(), request, startedAt: 0, trafficSeen: false, cancelled: false, phase: 'checking' };
  state.run = run;
  selectedHistoryId = null;
  shared.setBusy(true, 'iperf');
  shared.clearNotice('iperf');
  setButtons(true);
  setProgress(0, t('tools.iperf.connecting'));
  if (el.live.hidden) showArea('empty');
  removeLiveRow();
  el.history.prepend(liveRow(request));
  el.history.querySelector(':scope > .tools-empty')?.remove();

  try {
    // A server that does not answer is reported before the test starts.
    let check = null;
    try {
      check = await bridge.checkPort(request.host, request.port, PORT_CHECK_TIMEOUT_MS);
    } catch {
      check = null;
    }
    if (run.cancelled) return;
    if (check && check.open === false) {
      const sentence = t('tools.iperf.unreachable');
      showError('tools.iperf.connectionFailed', sentence);
      hideProgress();
      setLiveRowError(check.error ? String(check.error) : sentence);
      return;
    }

    const g = ensureGauges();
    g.download.reset();
    g.upload.reset();
    g.download.showMax();
    g.upload.showMax();
    el.stats.hidden = true;
    showArea('live');
    run.phase = 'testing';
    run.startedAt = Date.now();
    startTimer();

    const result = await bridge.runIperf({
      server: request.host,
      port: request.port,
      duration: request.duration,
      direction: request.direction,
      testId: run.testId,
    });
    if (run.cancelled) return;
    stopTimer();
    run.phase = 'done';
    if (result?.success) {
      setProgress(100, t('tools.iperf.complete'));
      if (request.direction !== 'upload') g.download.update(Number(result.receiverMbps) || 0, 400);
      if (request.direction !== 'download') g.upload.update(Number(result.senderMbps) || 0, 400);
      showStats({
        host: request.host,
        port: request.port,
        duration: request.duration,
        transferred: iperfTransferred(result, request.direction),
        completed: hoursMinutes(new Date()),
      });
      setTimeout(() => {
        if (!state.run) hideProgress();
      }, 1000);
      removeLiveRow();
      const entry = iperfHistoryEntry(result, request);
      await recordRun(entry);
      shared.storeDiagnostic(
        'iperf',
        `${request.host}:${request.port}`,
        { direction: request.direction, duration: request.duration },
        { server: request.host, port: request.port, download: entry.download, upload: entry.upload, duration: request.duration },
      );
    } else {
      const failure = iperfFailure(result?.error);
      hideProgress();
      showError(failure.titleKey, failure.message);
      setLiveRowError(failure.row);
      await recordRun(iperfHistoryEntry(result, request));
    }
  } catch (error) {
    if (run.cancelled) return;
    const friendly = friendlyToolError(bridge.errorText(error));
    hideProgress();
    showError('tools.iperf.bandwidthFailed', friendly);
    setLiveRowError(friendly);
  } finally {
    finishRun(run);
  }
}

// Stops the running test here and in the backend, and frees the tools at once.
export function cancelIperfTest() {
  const run = state.run;
  if (!run || !shared.isBusy()) return;
  run.cancelled = true;
  bridge.cancelIperf(run.testId).catch((error) => console.warn('[Tools] Could not stop iperf3:', bridge.errorText(error)));
  finishRun(run);
  showArea('empty');
  hideProgress();
  removeLiveRow();
  renderIperfHistory();
  shared.notice('iperf', 'info', 'tools.iperf.cancelled');
}

export function iperfShown() {
  state.shown = true;
  startTimer();
}

export function iperfHidden() {
  state.shown = false;
  stopTimer();
}

// ---- servers dialog ----

function modalStatus(type, message) {
  if (el.modalStatus) setInlineStatus(el.modalStatus, { type, message });
}

function resetForm() {
  editingId = null;
  el.formName.value = '';
  el.formHost.value = '';
  el.formPort.value = String(IPERF_DEFAULT_PORT);
  el.formSubmit.textContent = t('tools.iperf.modal.add');
}

function serverItem(server, editable) {
  const item = node('li', 'iperf-server-item');
  item.dataset.serverId = String(server.id);
  const text = node('div', 'iperf-server-text');
  text.append(node('div', 'iperf-server-name', server.name ?? server.server));
  const address = node('div', 'iperf-server-address', `${server.server}:${server.port}`);
  address.dataset.privacy = 'sensitive';
  text.append(address);
  item.append(text);
  if (editable) {
    const actions = node('div', 'iperf-server-actions');
    const edit = node('button', 'btn btn-ghost btn-icon', '✎');
    edit.type = 'button';
    edit.title = t('tools.iperf.modal.edit');
    edit.setAttribute('aria-label', t('tools.iperf.modal.edit'));
    edit.dataset.action = 'edit';
    edit.addEventListener('click', () => startEdit(server));
    const remove = node('button', 'btn btn-ghost btn-icon iperf-server-delete', '🗑');
    remove.type = 'button';
    remove.title = t('tools.iperf.modal.delete');
    remove.setAttribute('aria-label', t('tools.iperf.modal.delete'));
    remove.dataset.action = 'delete';
    remove.addEventListener('click', () => removeServer(server));
    actions.append(edit, remove);
    item.append(actions);
  }
  return item;
}

function renderModalLists() {
  const list = servers();
  const custom = list.filter((s) => !s.isDefault);
  const publicServers = list.filter((s) => s.isDefault);
  el.modalCount.textContent = t('tools.iperf.modal.count', { count: custom.length });
  el.customList.replaceChildren(
    ...(custom.length ? custom.map((s) => serverItem(s, true)) : [node('li', 'tools-empty', t('tools.iperf.modal.noServers'))]),
  );
  el.publicList.replaceChildren(
    ...(publicServers.length ? publicServers.map((s) => serverItem(s, false)) : [node('li', 'tools-empty', t('tools.iperf.modal.noPublic'))]),
  );
  el.showPublic.checked = showPublic();
}

function startEdit(server) {
  editingId = server.id;
  el.formName.value = server.name ?? '';
  el.formHost.value = server.server ?? '';
  el.formPort.value = String(server.port ?? IPERF_DEFAULT_PORT);
  el.formSubmit.textContent = t('tools.iperf.modal.update');
  el.formName.focus();
}

async function saveServer() {
  const name = el.formName.value.trim() || t('tools.iperf.modal.namePlaceholder');
  const host = el.formHost.value.trim();
  if (!host) {
    modalStatus('warning', t('tools.iperf.modal.enterHost'));
    return;
  }
  const portText = el.formPort.value.trim();
  const port = /^\d+$/.test(portText) ? Number(portText) : IPERF_DEFAULT_PORT;
  if (parsePort(String(port)) === null) {
    modalStatus('warning', t('tools.iperf.modal.invalidPort'));
    return;
  }
  try {
    if (editingId) {
      await updateIperfServer(editingId, { name, server: host, port });
      modalStatus('success', t('tools.iperf.modal.updated', { name }));
    } else {
      await addIperfServer({ name, server: host, port });
      modalStatus('success', t('tools.iperf.modal.added', { name }));
    }
  } catch (error) {
    modalStatus('error', failureText(bridge.errorText(error)));
    return;
  }
  resetForm();
  renderModalLists();
}

async function removeServer(server) {
  const name = server.name ?? server.server;
  const ok = await confirmDialog(t('tools.iperf.modal.deleteText', { name }), {
    title: t('tools.iperf.modal.deleteTitle'),
    confirmLabel: t('tools.iperf.modal.deleteConfirm'),
    danger: true,
  });
  if (!ok) return;
  try {
    await deleteIperfServer(server.id);
  } catch (error) {
    modalStatus('error', failureText(bridge.errorText(error)));
    return;
  }
  if (editingId === server.id) resetForm();
  renderModalLists();
  modalStatus('success', t('tools.iperf.modal.deleted', { name }));
}

function onModalKey(event) {
  // A confirmation on top of the dialog takes its own Escape.
  if (event.key === 'Escape' && !document.querySelector('.dialog-overlay')) {
    event.preventDefault();
    closeIperfServersModal();
  }
}

async function ensureModal() {
  if (modal) return modal;
  const found = await mountTemplate(MODAL_TEMPLATE, document.body);
  if (!found) throw new Error('The servers dialog has no root element');
  modal = found;
  translatePage(modal);
  trap = createFocusTrap(modal.querySelector('.iperf-modal-panel'));
  const q = (ref) => modal.querySelector(`[data-ref="${ref}"]`);
  Object.assign(el, {
    modalStatus: q('status'),
    modalCount: q('count'),
    customList: q('custom-list'),
    publicList: q('public-list'),
    showPublic: q('show-public'),
    formName: q('form-name'),
    formHost: q('form-host'),
    formPort: q('form-port'),
    formSubmit: q('form-submit'),
  });
  q('close').addEventListener('click', () => closeIperfServersModal());
  q('backdrop').addEventListener('click', () => closeIperfServersModal());
  q('form-cancel').addEventListener('click', () => {
    resetForm();
    clearInlineStatus(el.modalStatus);
  });
  q('form').addEventListener('submit', (event) => {
    event.preventDefault();
    saveServer();
  });
  el.showPublic.addEventListener('change', () => {
    setShowPublicIperfServers(el.showPublic.checked).catch((error) => console.error('[Tools] Could not store the public-servers switch:', error));
  });
  return modal;
}

export async function openIperfServersModal() {
  try {
    await ensureModal();
  } catch (error) {
    console.error('[Tools] Failed to load iPerf servers modal:', error);
    return;
  }
  resetForm();
  clearInlineStatus(el.modalStatus);
  renderModalLists();
  modal.hidden = false;
  document.addEventListener('keydown', onModalKey, true);
  trap?.activate();
  el.formName.focus();
}

export function closeIperfServersModal() {
  if (!modal || modal.hidden) return;
  modal.hidden = true;
  document.removeEventListener('keydown', onModalKey, true);
  trap?.deactivate();
  populateIperfServersDropdown();
  renderIperfHistory();
  el.manage?.focus();
}

// ---- wiring ----

export function initIperfTool(sharedTools) {
  shared = sharedTools;
  Object.assign(el, {
    server: byId('iperf-server'),
    port: byId('iperf-port'),
    manage: byId('iperf-manage'),
    durations: byId('iperf-durations'),
    directions: byId('iperf-directions'),
    runButton: byId('iperf-run'),
    cancelButton: byId('iperf-cancel'),
    empty: byId('iperf-empty'),
    live: byId('iperf-live'),
    error: byId('iperf-error'),
    errorTitle: byId('iperf-error-title'),
    errorText: byId('iperf-error-text'),
    gaugeDownload: byId('iperf-gauge-download'),
    gaugeUpload: byId('iperf-gauge-upload'),
    progress: byId('iperf-progress'),
    progressFill: byId('iperf-progress-fill'),
    progressText: byId('iperf-progress-text'),
    stats: byId('iperf-stats'),
    statServer: byId('iperf-stat-server'),
    statDuration: byId('iperf-stat-duration'),
    statTransferred: byId('iperf-stat-transferred'),
    statCompleted: byId('iperf-stat-completed'),
    history: byId('iperf-history'),
    historyClear: byId('iperf-history-clear'),
  });
  if (!el.server) return;
  buildSegments();
  el.server.addEventListener('change', onServerChange);
  el.runButton.addEventListener('click', () => runIperfTest());
  el.cancelButton.addEventListener('click', () => cancelIperfTest());
  el.manage.addEventListener('click', () => openIperfServersModal());
  byId('iperf-retry')?.addEventListener('click', () => runIperfTest());
  el.historyClear.addEventListener('click', () => clearHistory());
  showArea('empty');
  hideProgress();
  // The settings may still be loading when the view first shows.
  const fill = () => {
    populateIperfServersDropdown();
    renderIperfHistory();
  };
  if (currentConfig) fill();
  else loadConfig().then(fill, fill);
}
