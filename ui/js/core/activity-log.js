// The in-app activity log: timestamped lines in the page's memory only (never written to disk
// nor sent to the backend), at most MAX_LOG_ENTRIES, with one listener that hears each entry.
import { formattingLocale, t } from './i18n.js';

export const MAX_LOG_ENTRIES = 500;
const SIDEBAR_LINES = 20;

const LEVEL_COLOURS = Object.freeze({
  info: 'var(--color-blue, #60a5fa)',
  success: 'var(--color-success, #10b981)',
  warn: 'var(--color-warning, #f59e0b)',
  error: 'var(--color-error, #ef4444)',
});
const MUTED = 'var(--color-text-muted, #6b7d8f)';

export function levelColour(level) {
  return Object.hasOwn(LEVEL_COLOURS, level) ? LEVEL_COLOURS[level] : MUTED;
}

const entries = [];
let listener = null;
let clock = () => new Date();

export function logTime(date = clock()) {
  try {
    return date.toLocaleTimeString(formattingLocale(), { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  } catch {
    return date.toLocaleTimeString();
  }
}

export function addLog(level, message) {
  const time = logTime();
  const text = String(message ?? '');
  const entry = Object.freeze({ time, level, message: text, line: `[${time}] ${text}`, colour: levelColour(level) });
  entries.push(entry);
  if (entries.length > MAX_LOG_ENTRIES) entries.splice(0, entries.length - MAX_LOG_ENTRIES);
  if (listener) {
    try {
      listener(level, text);
    } catch (error) {
      console.error('[Index] log listener failed:', error);
    }
  }
  renderSidebarLog();
  return entry;
}

export function getLogs() {
  return [...entries];
}

export function clearLogs() {
  entries.length = 0;
  renderSidebarLog();
}

// One listener at a time (the debug view's log); null removes it.
export function setLogListener(fn) {
  listener = typeof fn === 'function' ? fn : null;
}

// For tests: the clock the entries' times come from.
export function setLogClock(fn) {
  clock = typeof fn === 'function' ? fn : () => new Date();
}

// The legacy sidebar's (hidden) log box: the last lines, or a note when there are none.
function renderSidebarLog() {
  if (typeof document === 'undefined') return;
  const box = document.getElementById('activity-log');
  if (!box) return;
  if (entries.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'log-empty';
    empty.textContent = t('log.noLogs');
    box.replaceChildren(empty);
    return;
  }
  box.replaceChildren(
    ...entries.slice(-SIDEBAR_LINES).map((e) => {
      const line = document.createElement('div');
      line.className = 'log-line';
      line.style.color = e.colour;
      line.textContent = e.line;
      return line;
    }),
  );
}
