// Update check through the framework's updater: the background check (10 s after start, then
// hourly) with the strip's banner, the settings view's update panel, download with progress,
// restart, and the release notes' formatting. Loads without a DOM.
import * as bridge from '../core/bridge.js';
import { escapeHtml } from '../core/dialogs.js';
import { t } from '../core/i18n.js';
import { causeText } from '../core/error-words.js';

export const FIRST_CHECK_MS = 10_000;
export const CHECK_INTERVAL_MS = 3_600_000;
export const UPTODATE_SHOW_MS = 5_000;
export const PANEL_STATES = Object.freeze(['idle', 'checking', 'uptodate', 'available', 'downloading', 'ready', 'error']);

let pending = null;
let found = null;
let firstTimer = null;
let hourlyTimer = null;

// ---- release notes ----

// Markdown-ish notes as HTML: escaped first, then headings, bullets and bold.
export function formatReleaseNotes(text) {
  const escaped = escapeHtml(String(text ?? ''));
  const bold = (line) => line.replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>');
  const lines = [];
  for (const raw of escaped.split(/\r?\n/)) {
    const line = raw.trimEnd();
    if (!line.trim()) continue;
    if (line.startsWith('### ')) lines.push(`<strong>${bold(line.slice(4))}</strong>`);
    else if (line.startsWith('- ')) lines.push(`• ${bold(line.slice(2))}`);
    else lines.push(bold(line));
  }
  return lines.join('<br>');
}

// ---- updater ----

export function getFoundUpdate() {
  return found ? { ...found } : null;
}

export async function checkForUpdate() {
  if (!bridge.hasBridge()) return { available: false };
  try {
    const update = await bridge.updater.check();
    if (!update) {
      pending = null;
      return { available: false };
    }
    pending = update;
    return {
      available: true,
      version: String(update.version ?? ''),
      notes: update.body ? String(update.body) : '',
      date: update.date ? String(update.date) : '',
    };
  } catch (error) {
    const text = bridge.errorText(error);
    if (!text.includes('does not have any endpoints')) console.error('[Updater] Check failed:', text);
    throw error;
  }
}

// Progress from the updater's events: downloaded over announced bytes, whole percent.
export function progressTracker(onProgress) {
  let total = 0;
  let downloaded = 0;
  return (message) => {
    const kind = message?.event;
    const data = message?.data ?? {};
    if (kind === 'Started') {
      total = Number(data.contentLength) || 0;
      downloaded = 0;
    } else if (kind === 'Progress') {
      downloaded += Number(data.chunkLength) || 0;
    } else if (kind !== 'Finished') {
      return;
    }
    const percent = kind === 'Finished' ? 100 : total > 0 ? Math.min(100, Math.round((downloaded / total) * 100)) : 0;
    onProgress?.({ percent, downloadedBytes: downloaded, totalBytes: total });
  };
}

export async function downloadAndInstallUpdate(onProgress) {
  if (!pending) throw new Error('No update available. Call checkForUpdate() first.');
  try {
    await bridge.updater.downloadAndInstall(progressTracker(onProgress));
  } catch (error) {
    console.error('[Updater] Download/install failed:', bridge.errorText(error));
    throw error;
  }
}

export async function relaunchApp() {
  try {
    await bridge.processControl.restart();
  } catch (error) {
    console.error('[Updater] Relaunch failed:', bridge.errorText(error));
    throw error;
  }
}

// ---- strip banner ----

function showBanner(version) {
  if (typeof document === 'undefined') return;
  const banner = document.getElementById('update-banner');
  if (!banner) return;
  const text = document.getElementById('update-banner-text') ?? banner.querySelector('[data-ref="text"]');
  if (text) text.textContent = t('update.available', { version });
  banner.hidden = false;
}

function remember(result, addLog) {
  found = { version: result.version, notes: result.notes, date: result.date };
  addLog?.('success', t('update.log.available', { version: result.version }));
  showBanner(result.version);
}

// One background check: logged, banner and notification when an update is found; failures
// stay silent.
export async function runBackgroundCheck({ addLog, notify } = {}) {
  addLog?.('info', t('update.log.checking'));
  try {
    const result = await checkForUpdate();
    if (result.available) {
      remember(result, addLog);
      try {
        await notify?.('update_available', { version: result.version });
      } catch {
        // a notification that cannot be shown changes nothing
      }
    } else {
      addLog?.('info', t('update.log.upToDate'));
    }
    return result;
  } catch {
    return { available: false };
  }
}

export function startUpdateChecks(options = {}) {
  stopUpdateChecks();
  firstTimer = setTimeout(() => {
    firstTimer = null;
    void runBackgroundCheck(options);
    hourlyTimer = setInterval(() => void runBackgroundCheck(options), CHECK_INTERVAL_MS);
  }, FIRST_CHECK_MS);
}

export function stopUpdateChecks() {
  if (firstTimer !== null) clearTimeout(firstTimer);
  if (hourlyTimer !== null) clearInterval(hourlyTimer);
  firstTimer = hourlyTimer = null;
}

// ---- the settings view's update panel ----

// Drives the panel whose states are the elements `update-<state>` below `root`. Buttons carry
// `data-update-action` (check, download, restart); texts `data-update-field` (version, notes,
// percent, error) and the bar `data-update-field="bar"`.
export function createUpdatePanel(root, { addLog } = {}) {
  let state = 'idle';
  let uptodateTimer = null;
  const field = (name) => root.querySelector(`[data-update-field="${name}"]`);
  const show = (next) => {
    state = next;
    for (const name of PANEL_STATES) {
      const el = root.querySelector(`#update-${name}`);
      if (el) el.hidden = name !== next;
    }
  };
  const setText = (name, text) => {
    const el = field(name);
    if (el) el.textContent = text;
  };
  const showAvailable = (version, notes) => {
    setText('version', `v${version}`);
    const el = field('notes');
    if (el) el.innerHTML = formatReleaseNotes(notes);
    show('available');
  };
  const setProgress = (percent) => {
    const bar = field('bar');
    if (bar) bar.style.width = `${percent}%`;
    setText('percent', `${percent}%`);
  };

  async function check() {
    if (uptodateTimer !== null) clearTimeout(uptodateTimer);
    uptodateTimer = null;
    show('checking');
    try {
      const result = await checkForUpdate();
      if (result.available) {
        remember(result, addLog);
        showAvailable(result.version, result.notes);
      } else {
        show('uptodate');
        uptodateTimer = setTimeout(() => {
          uptodateTimer = null;
          if (state === 'uptodate') show('idle');
        }, UPTODATE_SHOW_MS);
      }
    } catch (error) {
      const text = causeText(bridge.errorText(error));
      setText('error', text);
      addLog?.('warn', t('update.log.checkFailed', { error: text }));
      show('error');
    }
  }

  async function download() {
    setProgress(0);
    show('downloading');
    addLog?.('info', t('update.log.downloading'));
    try {
      await downloadAndInstallUpdate(({ percent }) => setProgress(percent));
      show('ready');
      addLog?.('success', t('update.log.ready'));
    } catch (error) {
      const text = causeText(bridge.errorText(error));
      setText('error', text);
      addLog?.('warn', t('update.log.downloadFailed', { error: text }));
      show('error');
    }
  }

  const onClick = (event) => {
    const button = event.target.closest?.('[data-update-action]');
    if (!button || !root.contains(button)) return;
    const action = button.dataset.updateAction;
    if (action === 'check') void check();
    else if (action === 'download') void download();
    else if (action === 'restart') void relaunchApp().catch(() => {});
  };
  root.addEventListener('click', onClick);
  show('idle');

  return {
    check,
    download,
    getState: () => state,
    // The banner's path: the update found in the background is shown at once.
    showFound() {
      const update = getFoundUpdate();
      if (update) showAvailable(update.version, update.notes);
    },
    destroy() {
      root.removeEventListener('click', onClick);
      if (uptodateTimer !== null) clearTimeout(uptodateTimer);
    },
  };
}
