import './support/tables.mjs';
import { test, mock, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { fileURLToPath } from 'node:url';
import * as theme from '../js/features/theme.js';
import * as updates from '../js/features/updates.js';
import { initI18n } from '../js/core/i18n.js';

const bootScript = readFileSync(fileURLToPath(new URL('../js/core/theme-boot.js', import.meta.url)), 'utf8');

// Runs the pre-paint script against a stand-in root element and storage.
function boot({ stored, prefersDark = true, platform = 'Linux x86_64', storageThrows = false, mediaThrows = false }) {
  const classes = new Set();
  const attrs = {};
  const root = {
    classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c) },
    setAttribute: (k, v) => { attrs[k] = v; },
  };
  const window = {
    localStorage: { getItem: (key) => { if (storageThrows) throw new Error('denied'); return key === 'quilm-theme' ? stored ?? null : null; } },
    matchMedia: (q) => { if (mediaThrows) throw new Error('no media'); return { matches: q === '(prefers-color-scheme: dark)' && prefersDark }; },
  };
  runInNewContext(bootScript, { window, document: { documentElement: root }, navigator: { platform, userAgent: 'Mozilla/5.0' } });
  return { classes: [...classes].sort(), theme: attrs['data-theme'] };
}

test('pre-paint script: stored preference, else the system scheme; Mac platform class; failures stay dark', () => {
  const cases = [
    [{ stored: null, prefersDark: false }, ['light'], 'light'],
    [{ stored: null, prefersDark: true }, [], 'dark'],
    [{ stored: 'system', prefersDark: false }, ['light'], 'light'],
    [{ stored: 'dark', prefersDark: false }, [], 'dark'],
    [{ stored: 'light', prefersDark: true }, ['light'], 'light'],
    [{ stored: 'light', platform: 'MacIntel' }, ['light', 'platform-mac'], 'light'],
    [{ storageThrows: true, prefersDark: true }, [], 'dark'],
    [{ stored: 'system', mediaThrows: true }, [], 'dark'],
  ];
  for (const [input, classes, resolved] of cases) {
    const out = boot(input);
    assert.deepEqual(out.classes, classes, JSON.stringify(input));
    assert.equal(out.theme, resolved, JSON.stringify(input));
  }
});

test('theme resolution and unknown preferences', () => {
  const cases = [['system', true, 'dark'], ['system', false, 'light'], ['dark', false, 'dark'], ['light', true, 'light'], ['sepia', true, 'dark'], [undefined, false, 'light']];
  for (const [pref, dark, resolved] of cases) assert.equal(theme.resolveTheme(pref, dark), resolved, String(pref));
  assert.equal(theme.normalisePreference('sepia'), 'system');
  const applied = theme.applyTheme('nonsense', { withTransition: false });
  assert.equal(applied.preference, 'system');
});

test('scale shortcuts clamp to 80..150 and need Ctrl or Cmd', () => {
  const cases = [
    [100, { key: '=', ctrlKey: true }, 105], [100, { key: '+', metaKey: true }, 105], [150, { key: '+', ctrlKey: true }, 150],
    [148, { key: '=', ctrlKey: true }, 150], [80, { key: '-', ctrlKey: true }, 80], [85, { key: '-', ctrlKey: true }, 80],
    [130, { key: '0', ctrlKey: true }, 100], [100, { key: '=' }, null], [100, { key: 'a', ctrlKey: true }, null],
    [200, { key: '-', ctrlKey: true }, 145],
  ];
  for (const [current, event, next] of cases) assert.equal(theme.scaleForKey(current, event), next, `${current} ${JSON.stringify(event)}`);
  for (const [input, clamped] of [[79, 80], [151, 150], ['120', 120], ['x', 100], [99.6, 100]]) assert.equal(theme.clampScale(input), clamped);
});

test('release notes: escaped, headings, bullets, bold, empty lines dropped', () => {
  const notes = '### New\n\n- **Faster** charts\n- <script>alert(1)</script>\nPlain & **bold** line\n   \n### Fixes';
  assert.equal(
    updates.formatReleaseNotes(notes),
    '<strong>New</strong><br>• <strong>Faster</strong> charts<br>• &lt;script&gt;alert(1)&lt;/script&gt;<br>Plain &amp; <strong>bold</strong> line<br><strong>Fixes</strong>',
  );
  assert.equal(updates.formatReleaseNotes(''), '');
  assert.equal(updates.formatReleaseNotes(null), '');
});

test('download progress: whole percent of the announced length, 0 while unknown, 100 when finished', () => {
  const seen = [];
  const track = updates.progressTracker((p) => seen.push(p));
  track({ event: 'Started', data: { contentLength: 1000 } });
  track({ event: 'Progress', data: { chunkLength: 333 } });
  track({ event: 'Progress', data: { chunkLength: 334 } });
  track({ event: 'Finished', data: {} });
  assert.deepEqual(seen.map((p) => p.percent), [0, 33, 67, 100]);
  assert.deepEqual(seen[2], { percent: 67, downloadedBytes: 667, totalBytes: 1000 });
  const unknown = [];
  const t2 = updates.progressTracker((p) => unknown.push(p.percent));
  t2({ event: 'Started', data: { contentLength: null } });
  t2({ event: 'Progress', data: { chunkLength: 50 } });
  assert.deepEqual(unknown, [0, 0]);
});

// A stand-in for the host's script object: the updater facility and its progress events.
function fakeHost({ update = null, fail = null } = {}) {
  const calls = [];
  const listeners = new Map();
  globalThis.__QUILM__ = {
    core: {
      invoke: async (command, args) => {
        calls.push(command);
        if (command === 'plugin:updater|check') {
          if (fail) throw fail;
          return update;
        }
        if (command === 'plugin:updater|download_and_install') {
          const emit = listeners.get('updater:progress');
          emit?.({ payload: JSON.stringify({ event: 'Started', data: { contentLength: 10 } }) });
          emit?.({ payload: { event: 'Progress', data: { chunkLength: 10 } } });
          emit?.({ payload: { event: 'Finished' } });
          return null;
        }
        throw `unknown command ${command}`;
      },
    },
    event: {
      listen: async (name, handler) => {
        listeners.set(name, handler);
        return () => listeners.delete(name);
      },
    },
  };
  return { calls, listeners };
}

afterEach(() => {
  delete globalThis.__QUILM__;
  updates.stopUpdateChecks();
  mock.timers.reset();
});

test('update check: no bridge, none, found, and failures rethrown', async () => {
  assert.deepEqual(await updates.checkForUpdate(), { available: false });
  await assert.rejects(updates.downloadAndInstallUpdate(), /No update available\. Call checkForUpdate\(\) first\./);
  fakeHost({ update: null });
  assert.deepEqual(await updates.checkForUpdate(), { available: false });
  const host = fakeHost({ update: { version: '1.1.0', date: '2026-01-02', body: '- fix' } });
  assert.deepEqual(await updates.checkForUpdate(), { available: true, version: '1.1.0', notes: '- fix', date: '2026-01-02' });
  const progress = [];
  await updates.downloadAndInstallUpdate((p) => progress.push(p.percent));
  assert.deepEqual(progress, [0, 100, 100]);
  assert.equal(host.listeners.size, 0, 'the progress listener is released');
  const logged = [];
  const saved = console.error;
  console.error = (...args) => logged.push(args.join(' '));
  try {
    fakeHost({ fail: 'The updater does not have any endpoints set.' });
    await assert.rejects(updates.checkForUpdate());
    fakeHost({ fail: 'network down' });
    await assert.rejects(updates.checkForUpdate());
  } finally {
    console.error = saved;
  }
  assert.deepEqual(logged, ['[Updater] Check failed: network down']);
});

test('background checks: 10 s after start, then hourly; an update logs and notifies each time', async () => {
  await initI18n('en');
  mock.timers.enable({ apis: ['setTimeout', 'setInterval'] });
  const host = fakeHost({ update: { version: '2.0.0', body: '' } });
  const logs = [];
  const notes = [];
  updates.startUpdateChecks({ addLog: (level, text) => logs.push([level, text]), notify: (key, p) => notes.push([key, p.version]) });
  const settle = () => new Promise((resolve) => setImmediate(resolve));
  mock.timers.tick(9_999);
  await settle();
  assert.equal(host.calls.length, 0);
  mock.timers.tick(1);
  await settle();
  assert.deepEqual(host.calls, ['plugin:updater|check']);
  assert.deepEqual(logs, [['info', 'Checking for updates...'], ['success', 'Update available: v2.0.0']]);
  assert.deepEqual(notes, [['update_available', '2.0.0']]);
  assert.deepEqual(updates.getFoundUpdate(), { version: '2.0.0', notes: '', date: '' });
  mock.timers.tick(3_599_999);
  await settle();
  assert.equal(host.calls.length, 1);
  mock.timers.tick(1);
  await settle();
  assert.equal(host.calls.length, 2);
  assert.equal(notes.length, 2);

  fakeHost({ fail: 'offline' });
  const saved = console.error;
  console.error = () => {};
  try {
    const result = await updates.runBackgroundCheck({ addLog: (level, text) => logs.push([level, text]) });
    assert.deepEqual(result, { available: false }, 'a failed background check is silent');
  } finally {
    console.error = saved;
  }
  assert.equal(logs.at(-1)[1], 'Checking for updates...');
});
