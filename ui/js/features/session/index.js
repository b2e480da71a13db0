// The page's one session module: the recorder built over the bridge, the live telemetry, the
// settings, the session charts and the route map. Other modules (the session view, the saved
// sessions, the report builder) use the operations and accessors exported here.
import { invoke, listen, parseEventPayload, errorText } from '../../core/bridge.js';
import { t } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import { appState } from '../../core/state-store.js';
import { announce } from '../../core/a11y.js';
import { addLog, getLogs } from '../../core/activity-log.js';
import { currentConfig, getTelemetryMs, getMarkerTypesSync, getStoredLocation, SESSION_START_MARKER } from '../../core/config.js';
import { markerLabel } from '../../core/format.js';
import { getTelemetry } from '../feed/telemetry-feed.js';
import {
  initSessionCharts,
  pushSessionChartSample,
  addSessionChartMarker,
  loadSessionCharts,
  showSessionChartsEmpty,
  clearMiniCharts,
  pushMiniChartSample,
  disableSessionBrush,
  SERIES,
  formatSeriesValue,
  telemetryValue,
} from '../../charts/index.js';
import { resetRouteMap, appendLiveRoutePoint, isLiveRouteActive, finishLiveRoute, lastFix } from '../../map/index.js';
import { notifySessionFinished } from '../notifications/index.js';
import { createSessionRecorder } from './recorder.js';
import { EVENTS } from '../../core/events.js';

// The current position: the live fix of this run, else the saved location with its source.
export function sessionPosition() {
  const fix = lastFix();
  if (fix && Number.isFinite(fix.lat) && Number.isFinite(fix.lon)) {
    return { lat: fix.lat, lon: fix.lon, alt: Number.isFinite(fix.alt) ? fix.alt : null, source: fix.source ?? 'gps' };
  }
  const stored = getStoredLocation();
  if (!stored) return null;
  const lat = Number(stored.lat);
  const lon = Number(stored.lon);
  if (!Number.isFinite(lat) || !Number.isFinite(lon)) return null;
  const alt = Number(stored.alt);
  return { lat, lon, alt: stored.alt !== null && stored.alt !== undefined && Number.isFinite(alt) ? alt : null, source: stored.source ?? 'manual' };
}

// The weather answer that samples carry; the weather feature supplies it.
let weatherSource = () => null;
export function setSessionWeatherSource(fn) {
  if (typeof fn === 'function') weatherSource = fn;
}

function markerDefinition(type) {
  if (type === SESSION_START_MARKER.id) return SESSION_START_MARKER;
  return getMarkerTypesSync().find((m) => m?.id === type) ?? null;
}

// The session charts' value labels follow the recording.
function showChartValues(telemetry) {
  for (const s of SERIES) {
    const label = globalThis.document?.getElementById(`session-${s.id}-value`);
    if (label) label.textContent = formatSeriesValue(s, telemetry ? telemetryValue(telemetry, s.key) : null);
  }
}

export const session = createSessionRecorder({
  invoke: (command, args) => invoke(command, args),
  t,
  log: (level, message) => addLog(level, message),
  announce: (message, priority) => announce(message, priority),
  getTelemetry: () => getTelemetry() ?? null,
  getPosition: sessionPosition,
  getWeather: () => weatherSource(),
  weatherEnabled: () => Boolean(currentConfig?.weather?.enabled),
  pollMs: () => (currentConfig ? getTelemetryMs() : 1000),
  speedTestSettings: () => currentConfig?.session?.scheduledSpeedTests ?? null,
  markerDefinition,
  markerDisplayLabel: (definition) => markerLabel(definition),
  setRecordingFlag: (on) => appState.set('session.recording', Boolean(on)),
  emit: (event, payload) => eventBus.emit(event, payload),
  charts: {
    initSessionCharts: () => initSessionCharts(),
    pushSessionChartSample: (telemetry) => {
      pushSessionChartSample(telemetry);
      showChartValues(telemetry);
    },
    addSessionChartMarker,
    loadSessionCharts: (args) => loadSessionCharts(args),
    showSessionChartsEmpty: () => showSessionChartsEmpty(),
    clearMiniCharts,
    pushMiniChartSample,
    disableSessionBrush,
  },
  route: { resetRouteMap },
  callbacks: {
    onRouteUpdate: (sample) => {
      if (isLiveRouteActive()) appendLiveRoutePoint(sample);
    },
    onRecordingStop: () => {
      if (isLiveRouteActive()) finishLiveRoute();
    },
    onAutoStop: () => addLog('info', t('session.log.autoStopped')),
    onSessionFinished: (info) => {
      notifySessionFinished({ name: info.name, durationSeconds: info.durationSeconds, points: info.dataPoints, autoStopped: info.autoStopped })
        .catch((error) => console.warn('[Session] Finished-session notice failed:', error));
    },
  },
});

export const startRecording = (limitMs = 0) => session.startRecording(limitMs);
export const stopRecording = (autoStopped = false) => session.stopRecording(autoStopped);
export const recordSample = (telemetry) => session.recordSample(telemetry);
export const addMarker = (type, label = null, timestamp) =>
  (timestamp === undefined ? session.addMarker(type, label) : session.addMarker(type, label, timestamp));
export const newSession = () => session.newSession();
export const isRecording = () => session.isRecording();
export const getSessionSamples = () => session.getSamples();
export const getSessionMarkers = () => session.getMarkers();
export const getSessionSummary = () => session.getSummary();
export const getSessionName = () => session.getSessionName();
export const getCurrentSessionId = () => session.getCurrentSessionId();
export const getSessionLog = () => Promise.resolve(getLogs());

let started = false;

// Once at start-up: the speed-test results, the dish switch and the session bar's events.
export function initSessionModule() {
  if (started) return;
  started = true;
  listen('collector:speed-test', (event) => {
    const payload = parseEventPayload(event?.payload);
    session.handleSpeedTestResult(payload);
  }).catch((error) => console.error('[Session] Could not listen to speed-test results:', errorText(error)));
  eventBus.on(EVENTS.SESSION_BAR_RECORD, (payload) => {
    if (session.isRecording()) return;
    if (typeof payload?.name === 'string') session.setSessionName(payload.name);
    const minutes = Number(payload?.duration);
    session.startRecording(Number.isFinite(minutes) && minutes > 0 ? minutes * 60_000 : 0);
  });
  eventBus.on(EVENTS.SESSION_BAR_STOP, () => eventBus.emit(EVENTS.SESSION_CONFIRM_STOP));
  eventBus.on(EVENTS.SESSION_BAR_MARKER, (payload) => {
    if (session.isRecording() && payload?.type) session.addMarker(payload.type, payload.label ?? null);
  });
  addLog('info', t('session.log.moduleReady'));
}
