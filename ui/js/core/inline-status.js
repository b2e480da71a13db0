// Inline status lines inside a container, and buttons that show they are busy.
import { t } from './i18n.js';

const STATUS_REF = 'inline-action-status';

function statusElement(container, create) {
  let el = [...container.children].find((child) => child.dataset?.ref === STATUS_REF) ?? null;
  if (!el && create) {
    el = document.createElement('div');
    el.dataset.ref = STATUS_REF;
    el.className = 'inline-action-status';
    el.hidden = true;
    el.setAttribute('role', 'status');
    el.setAttribute('aria-live', 'polite');
    el.setAttribute('aria-atomic', 'true');
    container.appendChild(el);
  }
  return el;
}

export function setInlineStatus(container, options = {}) {
  if (!container) return;
  const { type = 'info', messageKey, messageParams, message } = options;
  const text = message ?? (messageKey ? t(messageKey, messageParams) : '');
  if (!text) {
    clearInlineStatus(container);
    return;
  }
  const el = statusElement(container, true);
  el.textContent = String(text);
  el.dataset.statusType = ['info', 'success', 'warning', 'error'].includes(type) ? type : 'info';
  el.hidden = false;
}

export function clearInlineStatus(container) {
  const el = container ? statusElement(container, false) : null;
  if (!el) return;
  el.textContent = '';
  el.hidden = true;
  delete el.dataset.statusType;
}

export function setButtonBusy(button, options = {}) {
  if (!button) return;
  const { busy = true, busyLabelKey, busyLabelParams } = options;
  if (button.dataset.labelDefault === undefined) button.dataset.labelDefault = button.textContent;
  if (busy) {
    button.disabled = true;
    button.classList.add('is-busy');
    button.setAttribute('aria-busy', 'true');
    if (busyLabelKey) button.textContent = t(busyLabelKey, busyLabelParams);
  } else {
    button.disabled = false;
    button.classList.remove('is-busy');
    button.removeAttribute('aria-busy');
    button.textContent = button.dataset.labelDefault;
  }
}
