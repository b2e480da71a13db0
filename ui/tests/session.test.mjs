import './support/tables.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { initI18n, t } from '../js/core/i18n.js';
import { fakeClock } from './support/fake-clock.mjs';
import { createSessionRecorder } from '../js/features/session/recorder.js';
import { routeStatistics, speedTestOutcome, computeSummary, buildSample, makeSessionId } from '../js/features/session/model.js';
import { DEFAULT_MARKERS, SESSION_START_MARKER } from '../js/core/config.js';

await initI18n('en');

// A recorder over the fake clock and a command log that answers like the store would.
function recorderWith({ clock = fakeClock(Date.UTC(2026, 0, 5, 10, 0, 0)), answers = {}, telemetry = { download: 100, upload: 10, latency: 30, dropRate: 0, power: 50, satellites: 12 } } = {}) {
  const calls = [];
  const logs = [];
  const events = { autoStop: 0, finished: [] };
  const recorder = createSessionRecorder({
    invoke: async (command, args) => {
      calls.push({ command, args });
      const answer = answers[command];
      if (answer instanceof Error) throw answer.message;
      return typeof answer === 'function' ? answer(args) : (answer ?? null);
    },
    now: clock.now,
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
    sleep: async () => {},
    random: () => 0.123456789,
    t,
    log: (level, message) => logs.push({ level, message }),
    getTelemetry: () => telemetry,
    markerDefinition: (type) => (type === 'session-start' ? SESSION_START_MARKER : DEFAULT_MARKERS.find((m) => m.id === type) ?? null),
    markerDisplayLabel: (definition) => definition.label,
    pollMs: () => 2000,
    callbacks: {
      onAutoStop: () => {
        events.autoStop += 1;
      },
      onSessionFinished: (info) => events.finished.push(info),
    },
  });
  const commands = (name) => calls.filter((c) => c.command === name);
  return { recorder, calls, commands, logs, events, clock };
}

test('a limited recording stops by itself at its limit and leaves the session complete', async () => {
  const clock = fakeClock(Date.UTC(2026, 0, 5, 10, 0, 0));
  const { recorder, commands, logs, events } = recorderWith({ clock });
  assert.equal(await recorder.startRecording(1_800_000), true);
  const id = recorder.getRecordingId();
  assert.match(id, /^sess_\d+_[0-9a-z]{6}$/);
  const created = commands('create_session_bookmark')[0].args;
  assert.equal(created.pollingIntervalMs, 2000, 'the configured telemetry interval is stored');
  assert.equal(created.name, 'Untitled Session');
  assert.deepEqual(commands('set_collector_session')[0].args, { sessionId: id });
  recorder.recordSample({ download: 120, upload: 8, latency: 25, dropRate: 0, power: 40, satellites: 10 });

  await clock.advanceSettling(1_799_000);
  assert.equal(recorder.isRecording(), true, 'still recording a second before the limit');
  assert.equal(commands('update_session_bookmark').filter((c) => c.args.summaryJson && !c.args.status).length, 5,
    'a running summary every five minutes');
  await clock.advanceSettling(1_000);
  await clock.advanceSettling(0);
  assert.equal(recorder.isRecording(), false);
  assert.equal(events.autoStop, 1);
  const final = commands('update_session_bookmark').find((c) => c.args.status === 'complete');
  assert.ok(final, 'the session is marked complete');
  assert.equal(final.args.id, id);
  assert.equal(final.args.endTime, clock.now());
  assert.equal(JSON.parse(final.args.summaryJson).dataPoints, 1, 'in-memory summary when the store has none');
  assert.equal(commands('set_collector_session').at(-1).args.sessionId, null, 'the collector forgets the id');
  assert.deepEqual(events.finished, [{ name: null, durationSeconds: 0, dataPoints: 1, autoStopped: true }]);
  assert.ok(logs.some((l) => l.message === 'Session saved automatically'));
});

test('stopping: the flush comes before the collector forgets the id, and a click meanwhile starts nothing', async () => {
  const clock = fakeClock(Date.UTC(2026, 0, 5, 10, 0, 0));
  const calls = [];
  let releaseFlush;
  const recorder = createSessionRecorder({
    invoke: async (command, args) => {
      calls.push({ command, args });
      if (command === 'collector_flush_now') await new Promise((resolve) => (releaseFlush = resolve));
      return null;
    },
    now: clock.now, setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout,
    setInterval: clock.setInterval, clearInterval: clock.clearInterval, sleep: async () => {},
    t, getTelemetry: () => ({}),
    markerDefinition: (type) => (type === 'session-start' ? SESSION_START_MARKER : null),
  });
  await recorder.startRecording(0);
  const first = recorder.getRecordingId();
  const stopping = recorder.stopRecording();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(recorder.isStopping(), true);
  assert.equal(await recorder.startRecording(0), false, 'no new recording while the stop runs');
  releaseFlush();
  await stopping;
  const names = calls.map((c) => c.command);
  const flushAt = names.indexOf('collector_flush_now');
  const clearAt = calls.findIndex((c) => c.command === 'set_collector_session' && c.args.sessionId === null);
  assert.ok(flushAt >= 0 && clearAt > flushAt, `flush (${flushAt}) before clearing the session (${clearAt})`);
  const complete = calls.filter((c) => c.command === 'update_session_bookmark' && c.args.status === 'complete');
  assert.deepEqual(complete.map((c) => c.args.id), [first]);
  assert.equal(calls.filter((c) => c.command === 'create_session_bookmark').length, 1);
});

test('a failing bookmark aborts the start; a lost dish gives one outage marker and null samples', async () => {
  const failing = recorderWith({ answers: { create_session_bookmark: new Error('UNIQUE constraint failed: sessions.id') } });
  assert.equal(await failing.recorder.startRecording(0), false);
  assert.equal(failing.recorder.isRecording(), false);
  assert.ok(failing.logs.some((l) => l.level === 'error' && l.message === 'Failed to create session folder: UNIQUE constraint failed: sessions.id'));
  assert.equal(failing.commands('set_collector_session').length, 0);

  const { recorder, commands, logs } = recorderWith();
  await recorder.startRecording(0);
  recorder.recordSample({ download: 50 });
  recorder.recordSample(null);
  recorder.recordSample(null);
  recorder.recordSample({ download: 60 });
  const types = recorder.getMarkers().map((m) => m.type);
  assert.deepEqual(types, ['session-start', 'outage']);
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(commands('insert_session_marker').map((c) => c.args.markerType), ['session-start', 'outage']);
  const lost = recorder.getSamples()[1];
  assert.deepEqual([lost.download, lost.upload, lost.latency, lost.dropRate, lost.power, lost.satellites], [null, null, null, null, null, null]);
  assert.equal(recorder.getSamples()[0].upload, 0, 'a missing live value is recorded as 0');
  assert.equal(logs.filter((l) => l.message === 'Connection lost — outage marker added').length, 1);
  assert.equal(logs.filter((l) => l.message === 'Connection restored').length, 1);
  assert.equal(recorder.addMarker('no-such-kind'), null, 'an unknown kind adds nothing');
});

test('speed-test results: another session ignored, window without a start, empty window', async () => {
  const clock = fakeClock(Date.UTC(2026, 0, 5, 10, 0, 0));
  const { recorder, logs } = recorderWith({ clock });
  await recorder.startRecording(0);
  const id = recorder.getRecordingId();
  const base = clock.now();
  const figures = [[5, 1, 40], [30, 2, 35], [180, 20, 28], [220, 25, 31], [40, 3, 0]];
  for (const [download, upload, latency] of figures) {
    await clock.advanceSettling(1000);
    recorder.recordSample({ download, upload, latency, dropRate: 0, power: 40, satellites: 10 });
  }
  assert.equal(recorder.handleSpeedTestResult(JSON.stringify({ sessionId: 'sess_other', timestamp: base + 5000, download: 1, upload: 1 })), null);
  assert.equal(recorder.getMarkers().length, 1, 'nothing added for another session');

  // No start time: the window is the 45 s before the end, here every sample.
  const outcome = recorder.handleSpeedTestResult({ sessionId: id, timestamp: base + 5000, download: 1, upload: 1 });
  // The first sample at a fifth of a peak: 180 ≥ 0.2 × 220 (30 and 2 are below 44 and 5).
  assert.equal(outcome.markerTime, base + 3000);
  assert.deepEqual([outcome.download, outcome.upload, outcome.latency], [220, 25, 28]);
  const marker = recorder.getMarkers().at(-1);
  assert.equal(marker.type, 'speed-test');
  assert.equal(marker.label, '↓220 ↑25 Mbps 28ms');
  assert.equal(marker.timestamp, outcome.markerTime);
  assert.ok(logs.some((l) => l.level === 'success' && l.message === 'Speed test: 220.0↓ 25.0↑ Mbps, 28ms'));

  // A window that holds no sample takes the event's own figures.
  const empty = speedTestOutcome({ timestamp: base + 500_000, startTimestamp: base + 400_000, download: 87.6, upload: 'x' }, {
    samples: recorder.getSamples(), recordingId: id, now: base, liveLatency: 33,
  });
  assert.deepEqual([empty.download, empty.upload, empty.latency, empty.markerTime], [87.6, 0, 33, base + 400_000]);
  assert.equal(empty.label, '↓88 ↑0 Mbps 33ms');
});

test('route statistics, summaries and samples', () => {
  const table = [
    // points, distance text, duration text
    [[], '0 m', '00:00:00'],
    [[{ timestamp: 0, gps: { lat: 51.5, lon: -0.1 } }, { timestamp: 65_000, gps: { lat: 51.5, lon: -0.1 + 0.01 } }], '692 m', '00:01:05'],
    // A point at latitude 0 is not a position: the distance skips it.
    [[{ timestamp: 0, gps: { lat: 51.5, lon: -0.1 } }, { timestamp: 1, gps: { lat: 0, lon: 5 } }, { timestamp: 3_600_000, gps: { lat: 51.6, lon: -0.1 } }], '11.1 km', '01:00:00'],
  ];
  for (const [points, distance, duration] of table) {
    const stats = routeStatistics(points, 3);
    assert.equal(stats.distanceText, distance);
    assert.equal(stats.durationText, duration);
    assert.equal(stats.markers, 3);
  }
  const summary = computeSummary([
    { timestamp: 1000, download: 10, upload: 1, latency: 0, dropRate: 0, power: 40 },
    { timestamp: 4000, download: null, upload: 3, latency: 30, dropRate: 1, power: 60 },
  ]);
  assert.deepEqual(
    [summary.duration, summary.avgDownload, summary.peakDownload, summary.bestLatency, summary.avgLatency, summary.peakDropRate],
    [3000, 5, 10, 30, 15, 1],
  );
  assert.equal(computeSummary([]), null);
  const sample = buildSample({ download: 1 }, { now: 5, position: { lat: 1, lon: 2 } });
  assert.deepEqual(sample.gps, { lat: 1, lon: 2, alt: null, source: 'manual' });
  assert.equal(makeSessionId(7, 0.5).startsWith('sess_7_'), true);
});
