// The activity log, drawn as coloured lines, and its dialog with level filters, Copy All and a
// confirmed Clear. The debug view's log tab uses the same drawing.
import { t, translatePage } from '../../core/i18n.js';
import { clearLogs, getLogs } from '../../core/activity-log.js';
import { mountTemplate } from '../../core/template-loader.js';
import { confirmDialog } from '../../core/dialogs.js';
import { copyText } from '../../core/clipboard.js';
import { createFocusTrap } from '../../core/a11y.js';

export const LOG_FILTERS = Object.freeze(['all', 'info', 'success', 'warn', 'error']);
const COPIED_MS = 1500;

export function filterEntries(entries, filter) {
  return filter === 'all' ? entries : entries.filter((e) => e.level === filter);
}

// "[time] [LEVEL] message", one line per entry.
export function copyAllText(entries) {
  return entries.map((e) => `[${e.time}] [${String(e.level).toUpperCase()}] ${e.message}`).join('\n');
}

export function entryCountText(count) {
  return t('debug.log.count', { count });
}

// Every message is set as text: log lines quote device strings and error sentences.
export function renderLogLines(container, entries) {
  if (!container) return;
  if (entries.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'debug-log-empty';
    empty.textContent = t('log.noLogs');
    container.replaceChildren(empty);
    return;
  }
  const lines = entries.map((entry) => {
    const line = document.createElement('div');
    line.className = 'debug-log-line';
    line.dataset.level = entry.level;
    line.style.color = entry.colour;
    line.textContent = `[${entry.time}] ${entry.message}`;
    return line;
  });
  container.replaceChildren(...lines);
  container.scrollTop = container.scrollHeight;
}

// ---- the dialog ----

const dialog = {
  root: null,
  filter: 'all',
  open: false,
  loading: null,
  copiedTimer: null,
  controller: null,
  trap: null,
};

const ref = (name) => dialog.root?.querySelector(`[data-ref="${name}"]`) ?? null;

function drawDialog() {
  if (!dialog.root) return;
  const entries = filterEntries(getLogs(), dialog.filter);
  ref('count').textContent = entryCountText(entries.length);
  renderLogLines(ref('list'), entries);
  for (const button of dialog.root.querySelectorAll('[data-filter]')) {
    const chosen = button.dataset.filter === dialog.filter;
    button.classList.toggle('btn-secondary', chosen);
    button.classList.toggle('btn-ghost', !chosen);
    button.setAttribute('aria-pressed', String(chosen));
  }
}

async function copyAll() {
  const button = ref('copy');
  try {
    await copyText(copyAllText(filterEntries(getLogs(), dialog.filter)));
  } catch (error) {
    console.error('[Index] Failed to copy logs:', error);
    return;
  }
  button.textContent = t('common.copied');
  clearTimeout(dialog.copiedTimer);
  dialog.copiedTimer = setTimeout(() => {
    button.textContent = t('modals.debugLog.copyAll');
  }, COPIED_MS);
}

async function clearAll() {
  const confirmed = await confirmDialog(`${t('modals.debugLog.clearText')}\n\n${t('modals.debugLog.clearWarning')}`, {
    title: t('modals.debugLog.clearTitle'),
    confirmLabel: t('debug.log.clear'),
    danger: true,
  });
  if (!confirmed) return;
  clearLogs();
  drawDialog();
}

async function ensureDialog() {
  if (dialog.root) return dialog.root;
  dialog.loading ??= (async () => {
    const root = await mountTemplate('modals/debug-log-modal', document.body);
    translatePage(root);
    const on = (el, type, fn) => el?.addEventListener(type, fn);
    on(root.querySelector('[data-ref="close"]'), 'click', () => closeActivityLogDialog());
    on(root.querySelector('[data-ref="backdrop"]'), 'click', () => closeActivityLogDialog());
    on(root.querySelector('[data-ref="copy"]'), 'click', () => copyAll());
    on(root.querySelector('[data-ref="clear"]'), 'click', () => clearAll());
    for (const button of root.querySelectorAll('[data-filter]')) {
      on(button, 'click', () => {
        dialog.filter = LOG_FILTERS.includes(button.dataset.filter) ? button.dataset.filter : 'all';
        drawDialog();
      });
    }
    dialog.trap = createFocusTrap(root.querySelector('.debug-modal-panel') ?? root, {
      initialFocus: root.querySelector('[data-ref="close"]'),
    });
    dialog.root = root;
    return root;
  })();
  try {
    return await dialog.loading;
  } finally {
    dialog.loading = null;
  }
}

// Escape closes the dialog unless something above it (a confirmation) took the key.
function onKey(event) {
  if (event.key !== 'Escape' || event.defaultPrevented || !dialog.open) return;
  event.preventDefault();
  closeActivityLogDialog();
}

export async function openActivityLogDialog() {
  const root = await ensureDialog();
  drawDialog();
  if (dialog.open) return;
  dialog.open = true;
  root.hidden = false;
  dialog.controller = new AbortController();
  document.addEventListener('keydown', onKey, { signal: dialog.controller.signal });
  dialog.trap?.activate();
}

export function closeActivityLogDialog() {
  if (!dialog.open || !dialog.root) return;
  dialog.open = false;
  dialog.root.hidden = true;
  dialog.controller?.abort();
  dialog.controller = null;
  dialog.trap?.deactivate();
}

export function isActivityLogDialogOpen() {
  return dialog.open;
}
