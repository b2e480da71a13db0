// The session view: the command bar (record, duration, name, scheduled speed tests, GPS
// interval, export), the Charts and Route tabs, the marker palette and the sessions panel.
// The recording itself is the session module's (session/index.js); this view draws its state.
import { t, translatePage } from '../../core/i18n.js';
import { getCurrentView, switchView } from '../../core/navigation.js';
import { eventBus } from '../../core/event-bus.js';
import { confirmDialog } from '../../core/dialogs.js';
import { currentConfig, getMarkerTypesSync, setSessionSettings, setScheduledSpeedTests } from '../../core/config.js';
import { markerLabel, formatElapsed, formatNumber } from '../../core/format.js';
import { setTelemetryHooks } from '../../features/feed/telemetry-feed.js';
import { initMiniCharts, getSessionCharts, showSessionChartsEmpty, initCharts, resetSessionBrush, setSessionChartsSeen } from '../../charts/index.js';
import {
  initRouteMap,
  hasRouteMap,
  startLiveRoute,
  isLiveRouteActive,
  invalidateRouteMapSize,
  fitRouteToLines,
  currentPosition,
} from '../../map/index.js';
import { openMarkerSettings, setMarkerSettingsHooks, drawSessionBarMarkers } from '../../features/markers/marker-settings.js';
import { dotColour, routeStatistics, markerText, markerTimeText } from '../../features/session/model.js';
import { session, initSessionModule } from '../../features/session/index.js';
import { EVENTS } from '../../core/events.js';
import { make as element, byId } from '../../core/dom.js';

const MARKER_CLICK_PAUSE_MS = 700;
const PANEL_SETTLE_MS = 300;

const view = {
  wired: false,
  visible: false,
  tab: 'charts',
  panelOpen: false,
  panelTab: 'saved',
  exportOpen: false,
  sawTelemetry: false,
  busyMarkers: new Set(),
  // The points the route statistics are taken from while a saved session is shown.
  savedRoutePoints: null,
  routeShownAt: 0,
};

// Neighbours filled in by the saved-session module: its tabs, list and exports.
const extensions = {
  renderSummary: null,
  renderSaved: null,
  reloadList: null,
  onSearch: null,
  exports: {},
};

export function extendSessionView(partial) {
  for (const [key, value] of Object.entries(partial ?? {})) {
    if (key === 'exports') Object.assign(extensions.exports, value);
    else if (typeof value === 'function') extensions[key] = value;
  }
}


// Resolves once the view's template is in the page and wired.
let markReady;
const ready = new Promise((resolve) => {
  markReady = resolve;
});

// Shows the session view and waits until it can take a session.
export async function showSessionView() {
  if (getCurrentView() !== 'session') switchView('session');
  await ready;
}

// ---- command bar ----

function drawCommandBar() {
  const recording = session.isRecording();
  const stopping = session.isStopping();
  const viewing = session.isViewing();
  const button = byId('btn-session-record');
  const text = byId('session-record-text');
  if (button && text) {
    const key = recording ? 'session.view.stop' : viewing ? 'session.view.new' : 'session.view.record';
    text.setAttribute('data-i18n', key);
    text.textContent = t(key);
    button.classList.toggle('btn-danger', recording);
    button.classList.toggle('btn-primary', !recording);
    button.classList.toggle('is-recording', recording);
    button.disabled = stopping;
  }
  const timer = byId('session-timer');
  if (timer) {
    timer.hidden = !recording;
    if (recording) timer.textContent = timerText();
  }
  const dot = byId('session-panel-dot');
  if (dot) dot.hidden = !recording;
  const name = byId('session-name-input');
  if (name) {
    name.disabled = recording || stopping || viewing;
    if (document.activeElement !== name) name.value = session.getSessionName();
  }
  for (const id of ['session-duration-select', 'session-speedtest-toggle', 'session-speedtest-interval', 'session-gps-interval']) {
    const control = byId(id);
    if (control) control.disabled = viewing && !recording;
  }
  drawModePill();
}

function timerText() {
  const limit = session.getLimitMs();
  const base = formatElapsed(session.elapsedMs());
  return limit > 0 ? `${base} / ${formatElapsed(limit)}` : base;
}

function drawModePill() {
  const pill = byId('session-mode-pill');
  const text = byId('session-mode-text');
  if (!pill || !text) return;
  let mode = 'ready';
  if (session.isRecording()) mode = 'recording';
  else if (session.isViewing()) mode = 'saved';
  else if (!view.sawTelemetry) mode = 'waiting';
  const key = { recording: 'session.view.modeRecording', saved: 'session.view.modeSaved', ready: 'session.view.modeReady', waiting: 'session.view.modeWaiting' }[mode];
  pill.dataset.mode = mode;
  text.setAttribute('data-i18n', key);
  text.textContent = t(key);
  const strip = byId('session-mini-strip');
  if (strip) strip.hidden = session.isViewing();
  byId('view-session')?.classList.toggle('session-viewing-saved', session.isViewing());
  applyChartsSeen();
}

// The streaming charts run only while on screen: the charts tab's, or the route tab's strip.
function applyChartsSeen() {
  const on = view.visible && view.wired;
  setSessionChartsSeen({
    session: on && view.tab === 'charts',
    mini: on && view.tab === 'route' && !session.isViewing(),
  });
}

async function onRecordClick() {
  if (session.isStopping()) return;
  if (session.isRecording()) {
    await confirmStop();
    return;
  }
  if (session.isViewing()) {
    newSessionView();
    return;
  }
  session.setSessionName(byId('session-name-input')?.value ?? '');
  const minutes = Number(byId('session-duration-select')?.value ?? 0);
  await session.startRecording(Number.isFinite(minutes) && minutes > 0 ? minutes * 60_000 : 0);
}

async function confirmStop() {
  if (!session.isRecording()) return;
  const message = t('session.stop.message', {
    duration: formatElapsed(session.elapsedMs()),
    points: session.getSamples().length,
  });
  const confirmed = await confirmDialog(message, {
    title: t('session.stop.title'),
    confirmLabel: t('session.stop.confirm'),
    cancelLabel: t('common.cancel'),
    danger: true,
  });
  if (confirmed) await session.stopRecording(false);
}

function newSessionView() {
  if (!session.newSession()) return;
  view.savedRoutePoints = null;
  const name = byId('session-name-input');
  if (name) {
    name.value = '';
    name.disabled = false;
    name.focus();
  }
  const bar = byId('session-brush-bar');
  if (bar) bar.hidden = true;
  showRouteCover(false);
}

// ---- settings controls ----

function loadSettingsControls() {
  const stored = currentConfig?.session ?? {};
  const gps = byId('session-gps-interval');
  if (gps) gps.value = String(stored.gpsPollingMs ?? 1000);
  if (gps && !gps.value) gps.value = '1000';
  const speed = stored.scheduledSpeedTests ?? {};
  const toggle = byId('session-speedtest-toggle');
  const interval = byId('session-speedtest-interval');
  if (toggle) toggle.checked = speed.enabled === true;
  if (interval) {
    interval.value = String(speed.intervalMinutes ?? 30);
    if (!interval.value) interval.value = '30';
    interval.hidden = !(speed.enabled === true);
  }
}

function saveSpeedTestSetting() {
  const toggle = byId('session-speedtest-toggle');
  const interval = byId('session-speedtest-interval');
  const on = Boolean(toggle?.checked);
  if (interval) interval.hidden = !on;
  const partial = on ? { enabled: true, intervalMinutes: Number(interval?.value ?? 30) || 30 } : { enabled: false };
  Promise.resolve(setScheduledSpeedTests(partial)).catch((error) => console.error('[Session] Could not save the speed-test setting:', error));
}

// ---- export menu ----

function setExportMenu(open) {
  view.exportOpen = open;
  const menu = byId('session-export-menu');
  if (menu) menu.hidden = !open;
  byId('btn-session-export')?.setAttribute('aria-expanded', String(open));
}

function onExportChoice(kind) {
  setExportMenu(false);
  if (kind === 'pdf') {
    eventBus.emit(EVENTS.SESSION_EXPORT_PDF, {
      samples: session.getSamples(),
      markers: session.getMarkers(),
      summary: session.getSummary(),
      name: session.getSessionName(),
      sessionId: session.getCurrentSessionId(),
    });
    return;
  }
  const run = extensions.exports[kind];
  if (typeof run === 'function') {
    Promise.resolve(run()).catch((error) => console.error(`[Session] Export ${kind} failed:`, error));
  }
}

// ---- marker palette ----

export function renderPalette() {
  const box = byId('session-marker-palette');
  if (!box) return;
  const recording = session.isRecording();
  const buttons = getMarkerTypesSync().map((definition) => {
    const button = element('button', 'session-marker-btn');
    button.type = 'button';
    button.dataset.markerType = definition.id;
    button.disabled = !recording;
    button.title = t(recording ? 'session.view.markerClick' : 'session.view.markerDisabled');
    const dot = element('span', 'session-marker-dot');
    dot.style.background = dotColour(definition.color);
    button.append(dot);
    if (definition.icon) button.append(element('span', 'session-marker-icon', String(definition.icon)));
    button.append(element('span', 'session-marker-label', markerLabel(definition)));
    button.addEventListener('click', () => onPaletteClick(button, definition.id));
    return button;
  });
  box.replaceChildren(...buttons);
}

function onPaletteClick(button, type) {
  if (!session.isRecording() || view.busyMarkers.has(type)) return;
  view.busyMarkers.add(type);
  button.classList.add('is-busy');
  session.addMarker(type);
  setTimeout(() => {
    view.busyMarkers.delete(type);
    button.classList.remove('is-busy');
  }, MARKER_CLICK_PAUSE_MS);
}

// ---- tabs ----

function showTab(name) {
  view.tab = name;
  for (const tab of document.querySelectorAll('[data-session-tab]')) {
    const active = tab.dataset.sessionTab === name;
    tab.classList.toggle('is-active', active);
    tab.setAttribute('aria-selected', String(active));
  }
  for (const pane of document.querySelectorAll('[data-session-pane]')) pane.hidden = pane.dataset.sessionPane !== name;
  applyChartsSeen();
  if (name === 'route') showRoute();
  else requestAnimationFrame(() => resizeSessionCharts());
}

function showRoute() {
  ensureRouteMap();
  const savedWithTrack = session.isViewing() && (view.savedRoutePoints?.length ?? 0) >= 2;
  if (savedWithTrack) showLoadingCover(true);
  const shownAt = Date.now();
  view.routeShownAt = shownAt;
  setTimeout(() => {
    if (view.tab !== 'route' || view.routeShownAt !== shownAt) return;
    document.dispatchEvent(new CustomEvent('session-view:route-active'));
    if (session.isViewing()) {
      invalidateRouteMapSize();
      fitRouteToLines();
      setTimeout(() => showLoadingCover(false), 600);
    }
  }, 100);
  drawRouteStats();
}

function showLoadingCover(on) {
  const cover = byId('session-route-loading');
  if (!cover) return;
  if (on) {
    cover.classList.remove('is-fading');
    cover.hidden = false;
    return;
  }
  if (cover.hidden) return;
  cover.classList.add('is-fading');
  setTimeout(() => {
    cover.hidden = true;
    cover.classList.remove('is-fading');
  }, 400);
}

// The "No GPS data available" cover of a saved session with fewer than two track points.
export function showRouteCover(on) {
  const cover = byId('session-route-empty');
  if (cover) cover.hidden = !on;
}

function ensureRouteMap() {
  if (hasRouteMap()) return;
  initRouteMap('session-route-map', { position: currentPosition() });
}

export function setSavedRoutePoints(points) {
  view.savedRoutePoints = Array.isArray(points) ? points : null;
  drawRouteStats();
}

function drawRouteStats() {
  const points = session.isViewing() ? (view.savedRoutePoints ?? []) : session.getSamples();
  const stats = routeStatistics(points, session.getMarkers().length);
  const set = (id, text) => {
    const el = byId(id);
    if (el) el.textContent = text;
  };
  set('route-stat-distance', stats.distanceText);
  set('route-stat-duration', stats.durationText);
  set('route-stat-markers', String(stats.markers));
}

function resizeSessionCharts() {
  for (const chart of Object.values(getSessionCharts())) {
    try {
      chart.resize();
    } catch {
      // a chart being rebuilt
    }
  }
}

// ---- sessions panel ----

function panelTabAvailable(tab) {
  if (tab === 'current') return session.isRecording();
  if (tab === 'summary') return session.isViewing();
  return true;
}

export function setPanelOpen(open, tab = null) {
  const panel = byId('session-panel');
  if (!panel) return;
  const wasOpen = view.panelOpen;
  view.panelOpen = open;
  panel.classList.toggle('is-open', open);
  panel.setAttribute('aria-hidden', String(!open));
  byId('btn-session-panel')?.setAttribute('aria-expanded', String(open));
  if (open) {
    const chosen = tab ?? (session.isRecording() ? 'current' : session.isViewing() ? 'summary' : 'saved');
    showPanelTab(chosen);
    if (!session.isRecording()) {
      extensions.renderSaved?.();
      extensions.reloadList?.();
    }
  }
  if (open !== wasOpen) {
    setTimeout(() => {
      resizeSessionCharts();
    }, PANEL_SETTLE_MS);
  }
}

export function isPanelOpen() {
  return view.panelOpen;
}

export function showPanelTab(tab) {
  const chosen = panelTabAvailable(tab) ? tab : 'saved';
  view.panelTab = chosen;
  for (const button of document.querySelectorAll('[data-panel-tab]')) {
    const name = button.dataset.panelTab;
    button.hidden = !panelTabAvailable(name);
    const active = name === chosen;
    button.classList.toggle('is-active', active);
    button.setAttribute('aria-selected', String(active));
  }
  for (const pane of document.querySelectorAll('[data-panel-pane]')) pane.hidden = pane.dataset.panelPane !== chosen;
  if (chosen === 'current') drawCurrentTab();
  else if (chosen === 'summary') extensions.renderSummary?.();
  else extensions.renderSaved?.();
}

function timelineItems(markers) {
  return markers.map((marker) => {
    const item = element('li', 'session-timeline-item');
    const dot = element('span', 'session-marker-dot');
    dot.style.background = dotColour(marker.colorName);
    item.append(element('span', 'session-timeline-time tabular', markerTimeText(marker)), dot, element('span', 'session-timeline-label', markerText(marker)));
    return item;
  });
}

export function markerTimeline(markers, emptyKey) {
  const list = element('ol', 'session-timeline');
  if (!markers.length) list.append(element('li', 'session-timeline-empty', t(emptyKey)));
  else list.append(...timelineItems(markers));
  return list;
}

function drawCurrentTab() {
  const recording = session.isRecording();
  const summary = session.getRunningSummary();
  const finished = session.hasFinishedRecording() ? session.getSummary() : null;
  const set = (id, text) => {
    const el = byId(id);
    if (el) el.textContent = text;
  };
  set('session-current-duration', finished && !recording ? formatElapsed(finished.duration ?? 0) : formatElapsed(session.elapsedMs()));
  set('session-current-points', String(session.getSamples().length));
  set('session-current-download', `${formatNumber(summary.avgDown, 1, '0.0')} Mbps`);
  set('session-current-latency', `${formatNumber(summary.avgLatency, 0, '0')} ms`);
  const markers = recording ? session.getMarkers() : [];
  set('session-current-marker-count', String(markers.length));
  const list = byId('session-current-markers');
  if (list) {
    list.replaceChildren(...(markers.length ? timelineItems(markers) : [element('li', 'session-timeline-empty', t('session.panel.noMarkersYet'))]));
  }
}

// ---- following the module ----

function onSessionChange(reason) {
  if (!view.wired) return;
  if (reason === 'tick') {
    const timer = byId('session-timer');
    if (timer && session.isRecording()) timer.textContent = timerText();
    if (view.visible && view.panelOpen && view.panelTab === 'current') drawCurrentTab();
    if (view.visible && view.tab === 'route') drawRouteStats();
    return;
  }
  drawCommandBar();
  if (['starting', 'started', 'stopped', 'stopping', 'start-failed', 'viewing', 'new', 'forgotten'].includes(reason)) renderPalette();
  if (reason === 'started' && view.panelOpen) showPanelTab('current');
  if (reason === 'stopped') {
    if (view.panelOpen) showPanelTab('saved');
    extensions.reloadList?.();
  }
  if (reason === 'viewing' || reason === 'forgotten' || reason === 'new') {
    if (view.panelOpen && !panelTabAvailable(view.panelTab)) showPanelTab('saved');
    if (reason !== 'viewing') view.savedRoutePoints = null;
  }
  if (view.panelOpen && view.panelTab === 'current') drawCurrentTab();
  drawRouteStats();
}

// ---- set-up ----

function wire() {
  byId('btn-session-record')?.addEventListener('click', () => onRecordClick());
  byId('session-name-input')?.addEventListener('input', (event) => session.setSessionName(String(event.target.value ?? '')));
  byId('session-gps-interval')?.addEventListener('change', (event) => {
    const ms = Number(event.target.value);
    Promise.resolve(setSessionSettings({ gpsPollingMs: Number.isFinite(ms) ? ms : 1000 }))
      .catch((error) => console.error('[Session] Could not save the GPS interval:', error));
  });
  byId('session-speedtest-toggle')?.addEventListener('change', saveSpeedTestSetting);
  byId('session-speedtest-interval')?.addEventListener('change', saveSpeedTestSetting);
  byId('btn-session-export')?.addEventListener('click', (event) => {
    event.stopPropagation();
    setExportMenu(!view.exportOpen);
  });
  for (const item of document.querySelectorAll('[data-session-export]')) {
    item.addEventListener('click', () => onExportChoice(item.dataset.sessionExport));
  }
  document.addEventListener('click', (event) => {
    if (view.exportOpen && !byId('session-export')?.contains(event.target)) setExportMenu(false);
  });
  for (const tab of document.querySelectorAll('[data-session-tab]')) {
    tab.addEventListener('click', () => showTab(tab.dataset.sessionTab));
  }
  byId('btn-session-marker-settings')?.addEventListener('click', () => openMarkerSettings());
  byId('btn-session-panel')?.addEventListener('click', () => setPanelOpen(!view.panelOpen));
  byId('btn-session-panel-close')?.addEventListener('click', () => setPanelOpen(false));
  for (const button of document.querySelectorAll('[data-panel-tab]')) {
    button.addEventListener('click', () => showPanelTab(button.dataset.panelTab));
  }
  byId('btn-session-start-new')?.addEventListener('click', () => {
    setPanelOpen(false);
    if (session.isViewing()) newSessionView();
    else if (!session.isRecording()) session.startRecording(0);
  });
  byId('session-search')?.addEventListener('input', (event) => extensions.onSearch?.(String(event.target.value ?? '')));
  byId('btn-session-reset-zoom')?.addEventListener('click', () => resetSessionBrush());
  byId('session-route-color-metric')?.addEventListener('change', (event) => {
    document.dispatchEvent(new CustomEvent('session:route-metric-change', { detail: { metric: event.target.value } }));
  });
}

let moduleListeners = false;
function installListeners() {
  if (moduleListeners) return;
  moduleListeners = true;
  session.subscribe(onSessionChange);
  session.setCallbacks({
    onRecordingStart: () => {
      if (view.tab === 'route' && hasRouteMap() && !isLiveRouteActive()) startLiveRoute();
    },
  });
  eventBus.on(EVENTS.SESSION_CONFIRM_STOP, () => confirmStop());
  eventBus.on(EVENTS.TELEMETRY_UPDATE, () => {
    if (view.sawTelemetry) return;
    view.sawTelemetry = true;
    if (view.wired) drawModePill();
  });
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    if (!view.wired) return;
    renderPalette();
    drawCommandBar();
    if (view.panelOpen) showPanelTab(view.panelTab);
  });
  setMarkerSettingsHooks({
    redrawBarButtons: async () => {
      await drawSessionBarMarkers();
      renderPalette();
    },
    redrawPalette: () => renderPalette(),
  });
}

function init() {
  installListeners();
  initCharts();
  wire();
  view.wired = true;
  loadSettingsControls();
  renderPalette();
  initMiniCharts();
  if (session.getSamples().length === 0 && !session.isRecording()) showSessionChartsEmpty();
  drawCommandBar();
  showPanelTab('saved');
  const panel = byId('view-session');
  if (panel) translatePage(panel);
  markReady();
}

function shown() {
  view.visible = true;
  if (!view.wired) return;
  applyChartsSeen();
  drawCommandBar();
  if (view.tab === 'route') showRoute();
  else requestAnimationFrame(() => resizeSessionCharts());
  if (view.panelOpen && view.panelTab === 'current') drawCurrentTab();
}

function hidden() {
  view.visible = false;
  applyChartsSeen();
  setExportMenu(false);
}

// Start-up: the module's listeners, and the feed's hooks: each processed dish sample is recorded
// while a session runs, and a dish switch stops the recording.
async function start() {
  installListeners();
  initSessionModule();
  await setTelemetryHooks({
    recordSample: (telemetry) => {
      if (session.isRecording()) session.recordSample(telemetry);
    },
    stopRecording: () => session.stopRecording(false),
  });
}

export const sessionView = Object.freeze({ id: 'session', init, shown, hidden, start });

