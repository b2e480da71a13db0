// The collector's alert settings, threshold fields and the texts of the page's notifications.
import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { initI18n, t } from '../js/core/i18n.js';
import { DEFAULT_CONFIG } from '../js/core/config.js';
import {
  buildNotifyConfig,
  createWeatherImpactTracker,
  holdTimeParams,
  notifyTexts,
  riskText,
  sessionDurationText,
  sessionFinishedBody,
  thresholdValue,
} from '../js/features/notifications/model.js';

before(async () => {
  await initI18n('en');
});

const texts = () => notifyTexts(t);

test('the collector gets its settings in its order, with defaults and the value placeholders', () => {
  const config = buildNotifyConfig(DEFAULT_CONFIG.notifications, { windowActive: true, texts: texts() });
  assert.deepEqual(Object.keys(config), [
    'enabled', 'onlyWhenInactive', 'windowActive', 'connectivityOffline', 'connectivityOnline', 'obstructionHigh',
    'latencyHigh', 'downloadSlow', 'obstructionPercent', 'obstructionSustainSeconds', 'latencyMs', 'latencySustainSeconds',
    'downloadMbps', 'downloadSustainSeconds', 'obstructionCooldownMinutes', 'latencyCooldownMinutes',
    'downloadCooldownMinutes', 'onlineConfirmSeconds', 'offlineText', 'onlineText', 'obstructionText', 'latencyText',
    'downloadText',
  ]);
  // The slow-download alert is off by default and watches 10 Mbps held for a minute.
  assert.deepEqual([config.downloadSlow, config.downloadMbps, config.downloadSustainSeconds, config.downloadCooldownMinutes],
    [false, 10, 60, 30]);
  assert.deepEqual(config.downloadText, { title: 'Slow download speed', body: 'Download at {value} Mbps' });
  assert.equal(config.enabled, true);
  assert.equal(config.windowActive, true);
  assert.equal(config.latencySustainSeconds, 120);
  assert.deepEqual(config.obstructionText, { title: 'High obstruction', body: 'Obstruction at {value}' });
  assert.deepEqual(config.latencyText, { title: 'High latency', body: 'Latency at {value} ms' });
  const sparse = buildNotifyConfig({ thresholds: { latencyMs: null } }, { windowActive: false, texts: texts() });
  assert.deepEqual([sparse.enabled, sparse.latencyMs, sparse.onlineConfirmSeconds, sparse.windowActive], [false, 150, 5, false]);
  const slow = buildNotifyConfig({ download: { slow: true }, thresholds: { downloadMbps: 25 } }, { windowActive: false, texts: texts() });
  assert.deepEqual([slow.downloadSlow, slow.downloadMbps], [true, 25]);
});

test('threshold fields: integer part, default for nothing or 0, never below 1', () => {
  for (const [text, stored] of [['0', 150], ['12.9', 12], ['', 150], ['abc', 150], ['-20', 1], [' 200 ', 200]]) {
    assert.equal(thresholdValue(text, 150), stored, JSON.stringify(text));
  }
  assert.deepEqual(holdTimeParams(120), { key: 'minutes', count: 2 });
  assert.deepEqual(holdTimeParams(30), { key: 'seconds', count: 30 });
});

test('session finished: duration texts and the body', () => {
  for (const [s, text] of [[59.6, '1m 0s'], [125, '2m 5s'], [3725, '1h 2m'], [5, '5s'], [-3, '0s']]) assert.equal(sessionDurationText(s), text);
  assert.equal(sessionFinishedBody({}, t), 'Recording complete');
  assert.equal(sessionFinishedBody({ name: 'Harbour run', durationSeconds: 125, points: 120, autoStopped: true }, t), 'Harbour run • Duration 2m 5s • 120 points • Auto-stop');
});

test('weather impact: never the first report, only changes, and the risk texts', () => {
  const on = { enabled: true, impact: true };
  const track = createWeatherImpactTracker();
  assert.equal(track({ level: 'danger' }, on, t), null);
  assert.equal(track({ level: 'danger' }, on, t), null);
  const cleared = track({ level: 'normal' }, on, t);
  assert.deepEqual(cleared, { key: 'weather_normal', title: 'Performance impact cleared', body: 'Weather conditions are back to normal' });
  const warning = track({ level: 'warning', description: 'light rain', risks: [{ type: 'rain', value: 2.34, unit: 'mm/h' }, { type: 'wind', value: 5.0, unit: 'm/s' }, { type: 'snow', value: null }] }, on, t);
  assert.deepEqual(warning, { key: 'weather_warning', title: 'Potential performance impact', body: 'Light rain • Rain 2.3 mm/h, Wind 5 m/s' });
  assert.equal(track({ level: 'danger' }, { enabled: false, impact: true }, t), null);
  assert.equal(track({ level: 'warning' }, on, t).body, 'Weather conditions may impact performance');
  assert.equal(riskText({ type: 'cloud', value: 87.6 }), 'Cloud 88%');
});
