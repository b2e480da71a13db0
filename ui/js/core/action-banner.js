// The page's one floating message. Its elements live in the page: `action-banner`, its text
// `action-banner-text`, an optional action button `action-banner-action` and the dismiss button
// `action-banner-dismiss`.
import { eventBus } from './event-bus.js';
import { EVENTS } from './events.js';

const TYPES = ['info', 'success', 'error'];
let hideTimer = null;
let wired = false;
let actionRun = null;

function parts() {
  const banner = document.getElementById('action-banner');
  const text = document.getElementById('action-banner-text');
  return banner && text ? { banner, text, action: document.getElementById('action-banner-action') } : null;
}

function wire() {
  if (wired) return;
  const dismiss = document.getElementById('action-banner-dismiss');
  if (!dismiss) return;
  dismiss.addEventListener('click', () => hideActionBanner());
  document.getElementById('action-banner-action')?.addEventListener('click', () => {
    const run = actionRun;
    hideActionBanner();
    run?.();
  });
  wired = true;
}

export function showActionBanner(text, options = {}) {
  const found = parts();
  if (!found) return;
  wire();
  const type = TYPES.includes(options.type) ? options.type : 'info';
  const action = options.action && typeof options.action.run === 'function' ? options.action : null;
  // A message with a button stays until it is used or dismissed: no race to reach it.
  const duration = options.duration ?? (action ? 0 : 5000);
  actionRun = action ? action.run : null;
  if (found.action) {
    found.action.textContent = action ? String(action.label ?? '') : '';
    found.action.hidden = !action;
  }
  clearTimeout(hideTimer);
  hideTimer = null;
  found.text.textContent = String(text ?? '');
  for (const other of TYPES) found.banner.classList.remove(`banner-${other}`);
  found.banner.classList.add(`banner-${type}`);
  found.banner.hidden = false;
  if (duration > 0) hideTimer = setTimeout(hideActionBanner, duration);
}

export function hideActionBanner() {
  clearTimeout(hideTimer);
  hideTimer = null;
  actionRun = null;
  const found = parts();
  if (found) found.banner.hidden = true;
}

export function initActionBanner() {
  wire();
  eventBus.on(EVENTS.ACTION_BANNER, (payload) => {
    if (!payload) return;
    showActionBanner(payload.text, { type: payload.type, duration: payload.duration });
  });
}
