// The session module: one recording (or one loaded session) per page. Recording hands the id to
// the collector, which stamps every stored sample with it; this module keeps its own copy of the
// samples and markers for the charts, the route and the exports, writes a summary every five
// minutes and the final summary and snapshot at the stop.
//
// `createSessionRecorder(deps)` builds it over its neighbours (commands, clock, live telemetry,
// settings, charts, route map); the page builds one instance in session/index.js. No DOM here.
import {
  SUMMARY_FLUSH_MS,
  SPEED_TEST_BUSY_MS,
  DEFAULT_SPEED_TEST_MINUTES,
  makeSessionId,
  sessionNameOrUntitled,
  timerText,
  buildSample,
  lostSample,
  runningSummary,
  computeSummary,
  buildSnapshot,
  hasObstructionGrid,
  speedTestOutcome,
  recordedMarker,
} from './model.js';
import { EVENTS } from '../../core/events.js';

const STOP_SETTLE_MS = 300;

const noop = () => {};

function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && 'message' in error) return String(error.message);
  return String(error);
}

export function createSessionRecorder(partialDeps = {}) {
  const d = {
    invoke: async () => null,
    now: () => Date.now(),
    random: () => Math.random(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (id) => clearTimeout(id),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (id) => clearInterval(id),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    t: (key) => key,
    log: noop,
    announce: noop,
    getTelemetry: () => null,
    getPosition: () => null,
    getWeather: () => null,
    weatherEnabled: () => false,
    pollMs: () => 1000,
    speedTestSettings: () => ({ enabled: false, intervalMinutes: DEFAULT_SPEED_TEST_MINUTES }),
    markerDefinition: () => null,
    markerDisplayLabel: (definition) => definition?.label ?? '',
    setRecordingFlag: noop,
    emit: noop,
    charts: {},
    route: {},
    callbacks: {},
    ...partialDeps,
  };
  const charts = {
    initSessionCharts: noop, pushSessionChartSample: noop, addSessionChartMarker: noop, loadSessionCharts: noop,
    showSessionChartsEmpty: noop, clearMiniCharts: noop, pushMiniChartSample: noop, disableSessionBrush: noop,
    ...d.charts,
  };
  const route = { resetRouteMap: noop, ...d.route };
  const callbacks = {
    onLogAdded: noop, onSessionView: noop, onRouteUpdate: noop, onRecordingStart: noop, onRecordingStop: noop,
    onAutoStop: noop, onSpeedTestResult: noop, onSessionFinished: noop,
    ...d.callbacks,
  };

  const s = {
    recording: false,
    stopping: false,
    id: null,
    startTime: null,
    limitMs: 0,
    name: '',
    loadedId: null,
    viewing: false,
    samples: [],
    markers: [],
    summary: null,
    unsent: 0,
    dishConnected: true,
    weatherEnabled: false,
    speedTimer: null,
    speedBusy: false,
    speedBusyTimer: null,
    ticker: null,
    flushTimer: null,
    finishedAt: null,
  };
  const listeners = new Set();

  function log(level, message) {
    d.log(level, message);
    callbacks.onLogAdded({ level, message });
  }

  function changed(reason) {
    for (const fn of [...listeners]) {
      try {
        fn(reason);
      } catch (error) {
        console.error('[Session] Listener failed:', error);
      }
    }
  }

  function publishState() {
    d.emit(EVENTS.SESSION_STATE, {
      recording: s.recording,
      time: s.recording ? timerText(d.now() - s.startTime, s.limitMs) : undefined,
    });
  }

  function call(command, args) {
    return Promise.resolve().then(() => d.invoke(command, args));
  }

  // ---- starting ----

  async function startRecording(limitMs = 0) {
    if (s.recording || s.stopping) return false;
    s.recording = true;
    s.startTime = d.now();
    s.limitMs = Number(limitMs) > 0 ? Number(limitMs) : 0;
    s.samples = [];
    s.markers = [];
    s.summary = null;
    s.loadedId = null;
    s.viewing = false;
    s.unsent = 0;
    s.finishedAt = null;
    route.resetRouteMap();
    charts.clearMiniCharts();
    d.setRecordingFlag(true);
    changed('starting');

    const id = makeSessionId(s.startTime, d.random());
    s.id = id;
    s.dishConnected = true;
    try {
      s.weatherEnabled = Boolean(d.weatherEnabled());
    } catch {
      s.weatherEnabled = false;
    }
    const name = sessionNameOrUntitled(s.name, d.t('session.untitled'));
    call('set_glance_session', { sessionName: name }).catch(noop);
    const telemetry = d.getTelemetry() ?? {};
    const hardware = telemetry.device?.hardwareVersion;
    try {
      await call('create_session_bookmark', {
        id,
        deviceId: telemetry.device?.id ?? '',
        name,
        startTime: s.startTime,
        sessionType: 'manual',
        pollingIntervalMs: Number(d.pollMs()) || 1000,
        terminalHardware: typeof hardware === 'string' && hardware !== '—' ? hardware : '',
        settingsJson: JSON.stringify({ weatherEnabled: s.weatherEnabled, gpsEnabled: true }),
      });
    } catch (error) {
      log('error', d.t('session.log.folderFailed', { error: errorText(error) }));
      s.recording = false;
      s.id = null;
      d.setRecordingFlag(false);
      call('set_glance_session', { sessionName: null }).catch(noop);
      changed('start-failed');
      publishState();
      return false;
    }
    log('info', d.t('session.log.folderCreated', { id }));
    try {
      await call('set_collector_session', { sessionId: id });
    } catch (error) {
      log('warn', d.t('session.log.collectorSessionFailed', { error: errorText(error) }));
    }
    // A stop (or a dish switch) may have come while the commands ran.
    if (!s.recording || s.id !== id) return false;

    charts.initSessionCharts();
    charts.disableSessionBrush();
    addMarker('session-start');

    const speed = d.speedTestSettings() ?? {};
    if (speed.enabled === true) {
      const minutes = Number(speed.intervalMinutes) > 0 ? Number(speed.intervalMinutes) : DEFAULT_SPEED_TEST_MINUTES;
      runScheduledSpeedTest();
      s.speedTimer = d.setInterval(runScheduledSpeedTest, minutes * 60_000);
      log('info', d.t('session.log.speedTestsEnabled', { interval: minutes }));
    }
    s.ticker = d.setInterval(tick, 1000);
    s.flushTimer = d.setInterval(() => flushSessionSummary(), SUMMARY_FLUSH_MS);
    changed('started');
    publishState();
    callbacks.onRecordingStart();
    log('success', d.t('session.log.started'));
    d.announce(d.t('session.announce.started'), 'polite');
    return true;
  }

  function tick() {
    if (!s.recording) return;
    if (s.limitMs > 0 && d.now() - s.startTime >= s.limitMs) {
      stopRecording(true);
      return;
    }
    publishState();
    changed('tick');
  }

  // ---- samples and markers ----

  function recordSample(telemetry) {
    if (!s.recording) return null;
    const now = d.now();
    if (!telemetry) {
      if (s.dishConnected) {
        s.dishConnected = false;
        addMarker('outage');
        log('warn', d.t('session.log.connectionLost'));
      }
      const sample = lostSample(now);
      s.samples.push(sample);
      charts.pushSessionChartSample(null);
      charts.pushMiniChartSample(null);
      return sample;
    }
    if (!s.dishConnected) {
      s.dishConnected = true;
      log('success', d.t('session.log.connectionRestored'));
    }
    const sample = buildSample(telemetry, {
      now,
      position: d.getPosition(),
      weather: s.weatherEnabled ? d.getWeather() : null,
    });
    s.samples.push(sample);
    s.unsent += 1;
    if (sample.gps) callbacks.onRouteUpdate(sample);
    charts.pushSessionChartSample(telemetry);
    charts.pushMiniChartSample(telemetry);
    return sample;
  }

  function addMarker(type, label = null, timestamp = d.now()) {
    const definition = d.markerDefinition(type);
    if (!definition) {
      console.warn(`[Session] No marker definition for "${type}"`);
      return null;
    }
    const position = d.getPosition();
    const marker = recordedMarker(definition, {
      label,
      timestamp,
      gps: position,
      displayLabel: d.markerDisplayLabel(definition),
    });
    s.markers.push(marker);
    charts.addSessionChartMarker(marker);
    changed('marker');
    log('info', d.t('session.log.markerAdded', { label: marker.label }));
    if (s.recording && s.id) {
      call('insert_session_marker', {
        sessionId: s.id,
        timestamp: marker.timestamp,
        markerType: marker.type,
        label: marker.label,
        colorName: marker.colorName,
        icon: marker.icon ?? null,
        gpsLat: marker.gps?.lat ?? null,
        gpsLon: marker.gps?.lon ?? null,
      }).catch((error) => log('warn', d.t('session.log.markerSaveFailed', { error: errorText(error) })));
    }
    return marker;
  }

  // ---- summary ----

  async function flushSessionSummary(id = s.id, samples = s.samples) {
    if (!id) return;
    const count = s.unsent;
    s.unsent = 0;
    try {
      await call('update_session_bookmark', { id, summaryJson: JSON.stringify(runningSummary(samples)) });
      if (count > 0) log('info', d.t('session.log.flushed', { count }));
    } catch (error) {
      log('error', d.t('session.log.flushFailed', { error: errorText(error) }));
    }
  }

  // ---- stopping ----

  function clearTimers() {
    if (s.ticker !== null) d.clearInterval(s.ticker);
    if (s.flushTimer !== null) d.clearInterval(s.flushTimer);
    if (s.speedTimer !== null) d.clearInterval(s.speedTimer);
    if (s.speedBusyTimer !== null) d.clearTimeout(s.speedBusyTimer);
    s.ticker = s.flushTimer = s.speedTimer = s.speedBusyTimer = null;
    s.speedBusy = false;
  }

  // The stop works on what it captured when it began: a recording started meanwhile is not
  // overwritten (the record button stays disabled until the stop has finished).
  async function stopRecording(autoStopped = false) {
    if (!s.recording || s.stopping) return false;
    s.recording = false;
    s.stopping = true;
    const id = s.id;
    const name = s.name;
    const samples = s.samples;
    const markers = s.markers;
    clearTimers();
    d.setRecordingFlag(false);
    call('set_glance_session', { sessionName: null }).catch(noop);
    changed('stopping');
    publishState();
    try {
      await flushSessionSummary(id, samples);
      if (samples.length) {
        charts.loadSessionCharts({
          data: samples,
          markers,
          timeBounds: { min: samples[0].timestamp, max: samples[samples.length - 1].timestamp },
        });
      }
      // The collector writes what it holds first, so the last rows still carry the id.
      let summary = null;
      try {
        await call('collector_flush_now');
        await d.sleep(STOP_SETTLE_MS);
      } catch (error) {
        console.warn('[Session] Collector flush failed:', errorText(error));
      }
      await call('set_collector_session', { sessionId: null }).catch(noop);
      try {
        const answer = await call('get_session_summary', { sessionId: id });
        summary = typeof answer === 'string' ? JSON.parse(answer) : answer;
        if (summary && typeof summary === 'object' && !(Number(summary.dataPoints) > 0)) summary = null;
      } catch (error) {
        console.warn('[Session] Stored summary unavailable:', errorText(error));
        summary = null;
      }
      if (!summary || typeof summary !== 'object') summary = computeSummary(samples);
      s.summary = summary;
      try {
        await call('update_session_bookmark', {
          id,
          status: 'complete',
          endTime: d.now(),
          summaryJson: summary ? JSON.stringify(summary) : null,
        });
        log('success', d.t('session.log.saved'));
      } catch (error) {
        log('error', d.t('session.log.metadataFailed', { error: errorText(error) }));
      }
      const telemetry = d.getTelemetry();
      if (id && hasObstructionGrid(telemetry)) {
        try {
          await call('save_session_snapshot', { sessionId: id, snapshotJson: JSON.stringify(buildSnapshot(telemetry, samples, d.now())) });
        } catch (error) {
          console.warn('[Session] Snapshot not saved:', errorText(error));
        }
      }
      s.finishedAt = d.now();
    } finally {
      s.stopping = false;
    }
    changed('stopped');
    callbacks.onRecordingStop();
    callbacks.onSessionFinished({
      name: name || null,
      durationSeconds: s.summary && Number.isFinite(Number(s.summary.duration)) ? Math.round(Number(s.summary.duration) / 1000) : null,
      dataPoints: s.summary?.dataPoints ?? samples.length,
      autoStopped: Boolean(autoStopped),
    });
    if (autoStopped) callbacks.onAutoStop();
    log('info', d.t('session.log.stopped', { count: samples.length }));
    d.announce(d.t('session.announce.stopped'), 'polite');
    return true;
  }

  // ---- speed tests ----

  async function runScheduledSpeedTest() {
    if (s.speedBusy || !s.recording) return;
    s.speedBusy = true;
    log('info', d.t('session.log.speedTestRunning'));
    if (s.speedBusyTimer !== null) d.clearTimeout(s.speedBusyTimer);
    s.speedBusyTimer = d.setTimeout(() => {
      s.speedBusy = false;
      s.speedBusyTimer = null;
    }, SPEED_TEST_BUSY_MS);
    try {
      await call('router_request', { command: 'start_speedtest' });
    } catch (error) {
      log('error', d.t('session.log.speedTestFailed', { error: errorText(error) }));
    }
  }

  function handleSpeedTestResult(payload) {
    let result = payload;
    if (typeof result === 'string') {
      try {
        result = JSON.parse(result);
      } catch (error) {
        console.warn('[Session] Speed-test event could not be read:', errorText(error));
        return null;
      }
    }
    const outcome = speedTestOutcome(result, {
      samples: s.samples,
      recordingId: s.recording ? s.id : null,
      now: d.now(),
      liveLatency: d.getTelemetry()?.latency ?? null,
    });
    if (!outcome) return null;
    if (s.recording) {
      addMarker('speed-test', outcome.label, outcome.markerTime);
      log('success', d.t('session.log.speedTest', {
        down: outcome.download.toFixed(1),
        up: outcome.upload.toFixed(1),
        latency: outcome.latency.toFixed(0),
      }));
      s.speedBusy = false;
      if (s.speedBusyTimer !== null) d.clearTimeout(s.speedBusyTimer);
      s.speedBusyTimer = null;
    }
    callbacks.onSpeedTestResult({ download: outcome.download, upload: outcome.upload, latency: outcome.latency, timestamp: outcome.markerTime });
    return outcome;
  }

  // ---- a fresh view ----

  function newSession() {
    if (s.recording || s.stopping) return false;
    s.loadedId = null;
    s.viewing = false;
    s.summary = null;
    s.markers = [];
    s.samples = [];
    s.name = '';
    s.finishedAt = null;
    charts.disableSessionBrush();
    charts.showSessionChartsEmpty();
    charts.clearMiniCharts();
    route.resetRouteMap();
    changed('new');
    return true;
  }

  // ---- what other modules read and set ----

  return {
    startRecording,
    stopRecording,
    recordSample,
    addMarker,
    flushSessionSummary,
    newSession,
    handleSpeedTestResult,
    runScheduledSpeedTest,
    isRecording: () => s.recording,
    isStopping: () => s.stopping,
    isViewing: () => s.viewing,
    hasFinishedRecording: () => !s.recording && !s.viewing && s.finishedAt !== null,
    getSamples: () => s.samples,
    getMarkers: () => s.markers,
    getSummary: () => s.summary,
    getSessionName: () => s.name,
    setSessionName: (name) => {
      s.name = typeof name === 'string' ? name : '';
    },
    getRecordingId: () => (s.recording ? s.id : null),
    getCurrentSessionId: () => s.loadedId ?? s.id,
    getLoadedSessionId: () => s.loadedId,
    getStartTime: () => s.startTime,
    getLimitMs: () => s.limitMs,
    getRunningSummary: () => runningSummary(s.samples),
    elapsedMs: () => (s.startTime === null ? 0 : d.now() - s.startTime),
    // A saved session takes the place of the recording's data (saved-session module).
    loadSaved({ id, name, samples, markers, summary }) {
      s.loadedId = id;
      s.viewing = true;
      s.id = null;
      s.finishedAt = null;
      s.name = typeof name === 'string' ? name : '';
      s.samples = Array.isArray(samples) ? samples : [];
      s.markers = Array.isArray(markers) ? markers : [];
      s.summary = summary ?? null;
      changed('viewing');
    },
    // The loaded or recorded data is gone (its session was deleted).
    forget(id) {
      if (id !== s.loadedId && id !== s.id) return false;
      s.loadedId = null;
      s.viewing = false;
      if (!s.recording) s.id = null;
      s.samples = [];
      s.markers = [];
      s.summary = null;
      s.finishedAt = null;
      charts.disableSessionBrush();
      charts.showSessionChartsEmpty();
      route.resetRouteMap();
      changed('forgotten');
      return true;
    },
    subscribe(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
    setCallbacks(partial) {
      for (const [key, fn] of Object.entries(partial ?? {})) if (typeof fn === 'function') callbacks[key] = fn;
    },
  };
}
