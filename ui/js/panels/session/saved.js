// Stored sessions in the session view: the Saved and Summary tabs of the sessions panel (search,
// list, rename, delete), opening a session with its charts, route and brush zoom, the recovery
// of a session a crash left open, and the JSON, CSV and spreadsheet downloads of the session
// data the session module holds.
import { invoke, errorText } from '../../core/bridge.js';
import { t, formattingLocale, translatePage } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import { rowCount } from '../../core/columns.js';
import { confirmDialog } from '../../core/dialogs.js';
import { showActionBanner } from '../../core/action-banner.js';
import { createFocusTrap } from '../../core/a11y.js';
import { addLog } from '../../core/activity-log.js';
import { announceSavedFile, splitSavedPath } from '../../core/saved-file.js';
import { causeText } from '../../core/error-words.js';
import { trackEvent } from '../../features/analytics.js';
import { displayName, formatElapsed, formatNumber, formatDateTime } from '../../core/format.js';
import {
  loadSessionCharts,
  updateSessionCharts,
  enableSessionBrush,
  disableSessionBrush,
  getSessionCharts,
} from '../../charts/index.js';
import { drawSessionRoute, resetRouteMap, highlightRouteRange, clearRouteHighlight, initRouteMap, hasRouteMap, currentPosition } from '../../map/index.js';
import { computeSummary, dotColour, markerText, markerTimeText } from '../../features/session/model.js';
import {
  sessionStartText,
  filterSessions,
  samplesFromPoints,
  matchTrack,
  routePointsFromTrack,
  exportFileName,
  sessionJson,
  sessionCsv,
  workbookContent,
} from '../../features/session/exports.js';
import { session } from '../../features/session/index.js';
import {
  extendSessionView, setPanelOpen, setSavedRoutePoints, showRouteCover, showSessionView,
} from './view.js';
import { EVENTS } from '../../core/events.js';
import { make as element, byId } from '../../core/dom.js';

const state = {
  list: [],
  search: '',
  overview: null,
  queryMs: null,
  zoomed: false,
  renaming: null,
};


function parsed(answer) {
  if (typeof answer !== 'string') return answer ?? null;
  return answer ? JSON.parse(answer) : null;
}

function startText(ms) {
  return sessionStartText(ms, { locale: formattingLocale(), at: t('session.saved.at') });
}

// ---- the list ----

export async function refreshSessionList() {
  try {
    const list = parsed(await invoke('list_sessions_cmd'));
    state.list = Array.isArray(list) ? list : [];
  } catch (error) {
    console.error('[Session] Could not list the sessions:', errorText(error));
    state.list = [];
  }
  renderSaved();
  return state.list;
}

function dishNameOf(entry) {
  if (!entry?.deviceId && !entry?.terminalHardware) return '';
  return displayName(entry.deviceId ?? '', entry.terminalHardware ?? '') ?? '';
}

function renderSaved() {
  const box = byId('session-list');
  if (!box) return;
  const shown = filterSessions(state.list, state.search, dishNameOf);
  if (!shown.length) {
    box.replaceChildren(element('li', 'session-list-empty', t(state.search.trim() ? 'session.saved.noMatch' : 'session.saved.none')));
    return;
  }
  box.replaceChildren(...shown.map(listItem));
}

// A small icon-only button of a saved session's row, named for screen readers and by its tooltip.
function iconButton(className, label, path, onClick) {
  const button = element('button', `btn btn-ghost btn-icon ${className}`);
  button.type = 'button';
  button.title = label;
  button.setAttribute('aria-label', label);
  button.innerHTML = `<svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true"><path d="${path}" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"/></svg>`;
  button.addEventListener('click', onClick);
  return button;
}

function listItem(entry) {
  const item = element('li', 'session-list-item');
  item.dataset.sessionId = entry.id;
  const recording = entry.status === 'recording';
  const icon = element('span', recording ? 'session-list-icon is-incomplete' : 'session-list-icon', recording ? '!' : '');
  if (!recording) {
    icon.innerHTML = '<svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true"><path d="M7 3h7l5 5v13H7z M14 3v5h5" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"/></svg>';
  }
  const body = element('div', 'session-list-body');
  // The name opens the session, as View does; renaming has its own button.
  const open = () => {
    setPanelOpen(false);
    viewSession(entry.id);
  };
  const name = element('button', 'session-list-name', entry.name || t('session.untitled'));
  name.type = 'button';
  name.title = name.textContent;
  name.addEventListener('click', open);
  body.append(name);
  const meta = element('div', 'session-list-meta');
  meta.append(element('span', 'session-list-start', startText(entry.startTime)));
  if (Number(entry.durationMs) > 0) meta.append(element('span', 'session-list-duration tabular', formatElapsed(entry.durationMs)));
  body.append(meta);
  const dish = dishNameOf(entry);
  if (dish) {
    const dishLine = element('div', 'session-list-dish', dish);
    dishLine.dataset.privacy = 'sensitive';
    body.append(dishLine);
  }
  const actions = element('div', 'session-list-actions');
  const view = element('button', 'btn btn-secondary session-list-view', t('session.saved.view'));
  view.type = 'button';
  view.addEventListener('click', open);
  const rename = iconButton('session-list-rename-btn', t('session.saved.rename'),
    'M4 20h4L19 9l-4-4L4 16z M13 7l4 4', () => renameSession(entry.id));
  const remove = iconButton('session-list-delete', t('session.saved.delete'),
    'M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13', () => confirmDelete(entry.id));
  actions.append(view, rename, remove);
  item.append(icon, body, actions);
  return item;
}

// ---- rename ----

export function renameSession(sessionId) {
  const item = document.querySelector(`.session-list-item[data-session-id="${CSS.escape(String(sessionId))}"]`);
  const button = item?.querySelector('.session-list-name');
  if (!button || state.renaming) return;
  const old = state.list.find((e) => e.id === sessionId)?.name ?? '';
  const input = element('input', 'session-list-rename');
  input.type = 'text';
  input.value = old;
  input.maxLength = 120;
  input.setAttribute('aria-label', t('session.view.nameLabel'));
  button.replaceWith(input);
  input.focus();
  input.select();
  state.renaming = sessionId;
  let done = false;
  // Enter and Escape leave the keyboard on the item's rename button; a click elsewhere keeps it there.
  const finish = async (save, refocus = false) => {
    if (done) return;
    done = true;
    state.renaming = null;
    const name = input.value.trim();
    if (save && name && name !== old) {
      try {
        await invoke('update_session_bookmark', { id: sessionId, name });
        if (session.getLoadedSessionId() === sessionId) {
          session.setSessionName(name);
          renderSummary();
        }
      } catch (error) {
        console.error('[Session] Rename failed:', errorText(error));
      }
    }
    await refreshSessionList();
    if (refocus) {
      document.querySelector(`.session-list-item[data-session-id="${CSS.escape(String(sessionId))}"] .session-list-rename-btn`)?.focus();
    }
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      finish(true, true);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      finish(false, true);
    }
  });
  input.addEventListener('blur', () => finish(true));
}

// ---- delete ----

async function confirmDelete(sessionId) {
  const ok = await confirmDialog(t('session.saved.deleteMessage'), {
    title: t('session.saved.deleteTitle'),
    confirmLabel: t('session.saved.delete'),
    cancelLabel: t('common.cancel'),
    danger: true,
  });
  if (ok) await deleteSession(sessionId);
}

// The recording being deleted is stopped first, so the collector never stamps rows with an id
// that no longer exists.
export async function deleteSession(sessionId) {
  try {
    if (session.getRecordingId() === sessionId) await session.stopRecording(false);
    await invoke('delete_session_cmd', { sessionId });
    addLog('info', t('session.saved.deleted'));
    if (session.forget(sessionId)) {
      state.overview = null;
      setSavedRoutePoints(null);
      showRouteCover(false);
      const bar = byId('session-brush-bar');
      if (bar) bar.hidden = true;
      renderSummary();
    }
    await refreshSessionList();
    return true;
  } catch (error) {
    addLog('error', t('session.saved.deleteFailed', { error: errorText(error) }));
    return false;
  }
}

// ---- viewing ----

function ensureRouteMap() {
  if (!hasRouteMap()) initRouteMap('session-route-map', { position: currentPosition() });
}

export async function viewSession(sessionId) {
  try {
    const began = performance.now();
    const overview = parsed(await invoke('get_session_overview', { sessionId, columns: true }));
    const queryMs = Math.round(performance.now() - began);
    if (!overview || typeof overview !== 'object') throw new Error(`Session '${sessionId}' not found`);
    await showSessionView();
    disableSessionBrush();
    if (session.isRecording()) await session.stopRecording(false);
    let summary = null;
    try {
      summary = parsed(await invoke('get_session_summary', { sessionId }));
    } catch {
      summary = null;
    }
    if (!summary || typeof summary !== 'object') summary = parsed(overview.summary ?? null);
    const samples = matchTrack(samplesFromPoints(overview.chartData), overview.gpsTrack);
    if (!summary || typeof summary !== 'object' || !Number(summary.duration)) summary = computeSummary(samples) ?? summary ?? null;
    const markers = Array.isArray(overview.markers) ? overview.markers : [];
    state.overview = overview;
    state.queryMs = queryMs;
    state.zoomed = false;
    session.loadSaved({ id: sessionId, name: overview.name || t('session.untitled'), samples, markers, summary });
    if (samples.length) {
      loadSessionCharts({ data: samples, markers, timeBounds: { min: samples[0].timestamp, max: samples[samples.length - 1].timestamp } });
    }
    const track = overview.gpsTrack;
    ensureRouteMap();
    const metric = byId('session-route-color-metric');
    if (metric) metric.value = 'performance';
    if (rowCount(track) >= 2) {
      const points = routePointsFromTrack(track);
      drawSessionRoute(points, 'performance');
      setSavedRoutePoints(points);
      showRouteCover(false);
    } else {
      resetRouteMap();
      setSavedRoutePoints([]);
      showRouteCover(true);
    }
    armZoom();
    const bar = byId('session-brush-bar');
    if (bar) bar.hidden = false;
    const reset = byId('btn-session-reset-zoom');
    if (reset) reset.hidden = true;
    setPanelOpen(true, 'summary');
    addLog('info', t('session.saved.viewing', { name: overview.name || t('session.untitled'), count: samples.length }));
    return true;
  } catch (error) {
    addLog('error', t('session.saved.viewFailed', { error: errorText(error) }));
    return false;
  }
}

function armZoom() {
  enableSessionBrush((from, to) => loadSessionRange(from, to), () => resetZoom());
}

export async function loadSessionRange(from, to) {
  const sessionId = session.getLoadedSessionId();
  if (!sessionId) return;
  try {
    const points = samplesFromPoints(parsed(await invoke('get_session_range', {
      sessionId, fromTs: Math.round(from), toTs: Math.round(to), columns: true,
    })));
    const inside = session.getMarkers().filter((m) => Number(m.timestamp) >= from && Number(m.timestamp) <= to);
    for (const chart of Object.values(getSessionCharts())) chart.$brush = null;
    if (points.length) updateSessionCharts({ data: points, markers: inside, timeBounds: { min: from, max: to } });
    highlightRouteRange(from, to);
    state.zoomed = true;
    const reset = byId('btn-session-reset-zoom');
    if (reset) reset.hidden = false;
  } catch (error) {
    addLog('error', t('session.saved.rangeFailed', { error: errorText(error) }));
  }
}

function resetZoom() {
  const samples = session.getSamples();
  if (samples.length) {
    const bounds = { min: samples[0].timestamp, max: samples[samples.length - 1].timestamp };
    if (!updateSessionCharts({ data: samples, markers: session.getMarkers(), timeBounds: bounds })) {
      loadSessionCharts({ data: samples, markers: session.getMarkers(), timeBounds: bounds });
      armZoom();
    }
  }
  clearRouteHighlight();
  state.zoomed = false;
  const reset = byId('btn-session-reset-zoom');
  if (reset) reset.hidden = true;
}

// ---- the summary tab ----

const tileValue = (value, decimals, unit) => (value === null || value === undefined || !Number.isFinite(Number(value))
  ? '—' : `${formatNumber(value, decimals)}${unit}`);

function dateTimeText(ms) {
  const n = Number(ms);
  return ms === null || ms === undefined || !Number.isFinite(n) || n <= 0 ? '—' : formatDateTime(n);
}

function renderSummary() {
  const pane = byId('session-summary-pane');
  if (!pane) return;
  const overview = state.overview;
  if (!overview || !session.isViewing()) {
    pane.replaceChildren();
    return;
  }
  const summary = session.getSummary();
  const head = element('div', 'session-summary-head');
  head.append(element('h3', 'session-summary-name', session.getSessionName() || t('session.untitled')));
  const dish = overview.terminalHardware || overview.deviceId || '';
  if (dish) head.append(element('div', 'session-summary-dish', dish));
  if (overview.deviceId && overview.deviceId !== dish) {
    const id = element('div', 'session-summary-id', overview.deviceId);
    id.dataset.privacy = 'sensitive';
    head.append(id);
  }
  const start = Number(overview.startTime);
  const end = overview.endTime;
  const duration = Number(summary?.duration) > 0 ? Number(summary.duration)
    : Number.isFinite(Number(end)) && Number(end) > 0 && Number.isFinite(start) ? Number(end) - start : 0;
  const rows = element('dl', 'session-summary-times');
  const row = (key, value) => rows.append(element('dt', '', t(key)), element('dd', 'tabular', value));
  row('session.summary.start', dateTimeText(start));
  row('session.summary.end', end === null || end === undefined ? t('session.summary.inProgress') : dateTimeText(end));
  row('session.summary.duration', formatElapsed(duration));
  const grid = element('div', 'session-stat-grid');
  const tile = (key, value) => {
    const box = element('div', 'session-stat');
    box.append(element('span', 'session-stat-label', t(key)), element('span', 'session-stat-value tabular', value));
    grid.append(box);
  };
  tile('session.summary.avgDownload', tileValue(summary?.avgDownload, 1, ' Mbps'));
  tile('session.summary.peakDownload', tileValue(summary?.peakDownload, 1, ' Mbps'));
  tile('session.summary.avgUpload', tileValue(summary?.avgUpload, 1, ' Mbps'));
  tile('session.summary.peakUpload', tileValue(summary?.peakUpload, 1, ' Mbps'));
  tile('session.summary.avgLatency', tileValue(summary?.avgLatency, 0, ' ms'));
  tile('session.summary.bestLatency', tileValue(summary?.bestLatency, 0, ' ms'));
  tile('session.summary.avgDropRate', tileValue(summary?.avgDropRate, 2, '%'));
  tile('session.summary.avgPower', tileValue(summary?.avgPower, 0, ' W'));
  const points = Number(overview.dataPoints ?? summary?.dataPoints ?? 0);
  tile('session.summary.dataPoints', Number.isFinite(points) ? Math.round(points).toLocaleString(formattingLocale()) : '0');
  tile('session.summary.gpsPoints', String(rowCount(overview.gpsTrack)));
  tile('session.summary.queryTime', `${state.queryMs ?? 0} ms`);
  const markers = session.getMarkers();
  const heading = element('h3', 'session-panel-heading');
  heading.append(element('span', '', t('session.panel.markers')), element('span', 'session-count', String(markers.length)));
  const list = element('ol', 'session-timeline');
  if (!markers.length) list.append(element('li', 'session-timeline-empty', t('session.summary.noMarkers')));
  for (const marker of markers) {
    const item = element('li', 'session-timeline-item');
    const dot = element('span', 'session-marker-dot');
    dot.style.background = dotColour(marker.colorName);
    item.append(element('span', 'session-timeline-time tabular', markerTimeText(marker)), dot, element('span', 'session-timeline-label', markerText(marker)));
    list.append(item);
  }
  pane.replaceChildren(head, rows, grid, heading, list);
}

// ---- recovery ----

let recoveryTrap = null;

function recoveryDialog(entry) {
  return new Promise((resolve) => {
    const overlay = element('div', 'dialog-overlay session-recovery');
    const panel = element('div', 'dialog-panel');
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-modal', 'true');
    const title = element('h2', 'dialog-title', t('session.recovery.title'));
    title.id = 'session-recovery-title';
    panel.setAttribute('aria-labelledby', title.id);
    const created = entry.created ? startText(entry.created) : '';
    // The sentence's date is shown in bold; every part goes in as text.
    const message = element('p', 'dialog-message dialog-message-muted');
    const [before, after] = t('session.recovery.message', { date: '\u0000' }).split('\u0000');
    message.append(before ?? '', element('strong', '', created || t('session.recovery.unknownDate')), after ?? '');
    const rows = element('dl', 'session-recovery-rows');
    rows.append(element('dt', '', t('session.recovery.session')), element('dd', '', entry.name || t('session.untitled')));
    rows.append(element('dt', '', t('session.recovery.status')), element('dd', '', entry.status || t('session.recovery.unknown')));
    const buttons = element('div', 'dialog-buttons');
    const make = (key, className, result) => {
      const button = element('button', `dialog-button ${className}`, t(key));
      button.type = 'button';
      button.dataset.recovery = result;
      button.addEventListener('click', () => finish(result));
      buttons.append(button);
      return button;
    };
    make('session.recovery.ignore', 'dialog-cancel', 'ignore');
    make('session.recovery.delete', 'dialog-confirm dialog-danger', 'delete');
    const view = make('session.recovery.view', 'dialog-confirm dialog-accent', 'view');
    panel.append(title, message, rows, buttons);
    overlay.append(panel);
    const onKey = (event) => {
      if (event.key === 'Escape') finish('ignore');
    };
    function finish(result) {
      document.removeEventListener('keydown', onKey, true);
      recoveryTrap?.deactivate();
      overlay.remove();
      resolve(result);
    }
    document.addEventListener('keydown', onKey, true);
    document.body.append(overlay);
    recoveryTrap = createFocusTrap(panel);
    recoveryTrap.activate();
    view.focus();
  });
}

export async function checkIncompleteSessions() {
  let list;
  try {
    list = parsed(await invoke('get_incomplete_sessions_cmd'));
  } catch (error) {
    console.error('[Session] Incomplete-session check failed:', errorText(error));
    return;
  }
  if (!Array.isArray(list) || !list.length) return;
  const newest = list[0];
  const choice = await recoveryDialog(newest);
  if (choice === 'view') {
    await viewSession(newest.id);
    try {
      await invoke('update_session_bookmark', { id: newest.id, status: 'recovered' });
    } catch (error) {
      console.error('[Session] Could not mark the session recovered:', errorText(error));
    }
    await refreshSessionList();
  } else if (choice === 'delete') {
    await deleteSession(newest.id);
  }
}

// ---- exports ----

// Writes the export into the Downloads folder (never over an existing file) and says where it went.
async function saveExport(kind, event, fileName, contents, base64 = false) {
  let path;
  try {
    path = await invoke('save_download', { fileName, contents, base64 });
  } catch (error) {
    const text = t('log.exportFailed', { error: causeText(errorText(error)) });
    addLog('error', text);
    showActionBanner(text, { type: 'error' });
    return false;
  }
  announceSavedFile(t('session.export.savedIn', { done: t(`session.export.done.${kind}`), ...splitSavedPath(path) }));
  trackEvent(event);
  return true;
}

function exportable() {
  if (session.getSamples().length) return true;
  addLog('warn', t('session.export.noData'));
  return false;
}

export function exportSessionJson() {
  if (!exportable()) return Promise.resolve(false);
  const now = Date.now();
  const text = sessionJson({
    name: session.getSessionName(),
    samples: session.getSamples(),
    markers: session.getMarkers(),
    summary: session.isRecording() ? null : session.getSummary(),
    now,
  });
  return saveExport('json', 'session_exported_json', exportFileName(session.getSessionName(), now, 'json'), text);
}

export function exportSessionCsv() {
  if (!exportable()) return Promise.resolve(false);
  const now = Date.now();
  return saveExport('csv', 'session_exported_csv', exportFileName(session.getSessionName(), now, 'csv'), sessionCsv(session.getSamples()));
}

let xlsxLoading = null;
function loadSpreadsheetLibrary() {
  if (globalThis.XLSX) return Promise.resolve(globalThis.XLSX);
  xlsxLoading ??= new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = 'js/vendor/xlsx.min.js';
    script.onload = () => resolve(globalThis.XLSX ?? null);
    script.onerror = () => {
      xlsxLoading = null;
      resolve(null);
    };
    document.head.append(script);
  });
  return xlsxLoading;
}

function styledSheet(XLSX, rows, fills, width) {
  const sheet = XLSX.utils.aoa_to_sheet(rows);
  for (const { row, colour } of fills) {
    for (let c = 0; c < width; c += 1) {
      const ref = XLSX.utils.encode_cell({ r: row, c });
      sheet[ref] ??= { t: 's', v: '' };
      sheet[ref].s = { fill: { patternType: 'solid', fgColor: { rgb: colour } }, font: { bold: true, color: { rgb: 'FFFFFF' } } };
    }
  }
  return sheet;
}

export async function exportSessionExcel() {
  if (!exportable()) return false;
  const XLSX = await loadSpreadsheetLibrary();
  if (!XLSX) {
    addLog('error', t('session.export.noLibrary'));
    return false;
  }
  const content = workbookContent({
    name: session.getSessionName(),
    samples: session.getSamples(),
    markers: session.getMarkers(),
    summary: session.isRecording() ? null : session.getSummary(),
  });
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, styledSheet(XLSX, content.telemetry, content.telemetryFills, 13), 'Telemetry');
  XLSX.utils.book_append_sheet(book, styledSheet(XLSX, content.markers, content.markerFills, 7), 'Markers');
  if (content.summary) XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(content.summary), 'Summary');
  const bytes = XLSX.write(book, { bookType: 'xlsx', type: 'base64' });
  const now = Date.now();
  return saveExport('excel', 'session_exported_xlsx', exportFileName(session.getSessionName(), now, 'xlsx'), bytes, true);
}

// ---- set-up ----

let started = false;

// Start-up: the view's Saved and Summary tabs and Export entries, and the search field.
export function initSavedSessions() {
  if (started) return;
  started = true;
  extendSessionView({
    renderSummary,
    renderSaved,
    reloadList: () => refreshSessionList(),
    onSearch: (text) => {
      state.search = text;
      renderSaved();
    },
    exports: { json: exportSessionJson, csv: exportSessionCsv, excel: exportSessionExcel },
  });
  eventBus.on(EVENTS.SESSION_OPEN_SAVED, () => setTimeout(() => setPanelOpen(true, 'saved'), 0));
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    renderSaved();
    renderSummary();
    const pane = byId('session-panel');
    if (pane) translatePage(pane);
  });
}

// Once the dashboard is up: the list, and the offer to recover a session a crash left open.
export async function startSavedSessions() {
  await refreshSessionList();
  await checkIncompleteSessions();
}
