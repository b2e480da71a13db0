// Promise-based confirm and message dialogs. Every text is set as text, never as markup.
import { t } from './i18n.js';
import { createFocusTrap } from './a11y.js';
import { make as element } from './dom.js';

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(text) {
  if (text === null || text === undefined) return '';
  return String(text).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

// Builds the overlay and its panel; `buttons` are [label, className, result]. Resolves with the
// result of the button pressed; Escape and a click outside the panel give `dismissResult`.
function openDialog({ title, message, buttons, focusIndex, dismissResult }) {
  return new Promise((resolve) => {
    const overlay = element('div', 'dialog-overlay');
    overlay.setAttribute('role', 'presentation');
    const panel = element('div', 'dialog-panel');
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-modal', 'true');
    if (title) {
      const heading = element('h2', 'dialog-title', title);
      heading.id = `dialog-title-${Date.now()}`;
      panel.setAttribute('aria-labelledby', heading.id);
      panel.append(heading, element('p', 'dialog-message dialog-message-muted', message));
    } else {
      panel.append(element('p', 'dialog-message', message));
    }
    const row = element('div', 'dialog-buttons');
    const buttonEls = buttons.map(([label, className, result]) => {
      const button = element('button', `dialog-button ${className}`, label);
      button.type = 'button';
      button.addEventListener('click', () => finish(result));
      row.appendChild(button);
      return button;
    });
    panel.appendChild(row);
    overlay.appendChild(panel);

    function onKey(event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        finish(dismissResult);
      }
    }
    const trap = createFocusTrap(panel, { initialFocus: buttonEls[focusIndex] });
    function finish(result) {
      document.removeEventListener('keydown', onKey, true);
      overlay.remove();
      trap.deactivate();
      resolve(result);
    }
    overlay.addEventListener('click', (event) => {
      if (event.target === overlay) finish(dismissResult);
    });
    document.addEventListener('keydown', onKey, true);
    document.body.appendChild(overlay);
    trap.activate();
  });
}

export function confirmDialog(message, options = {}) {
  if (typeof document === 'undefined' || !document.body) return Promise.resolve(false);
  const { title = '', confirmLabel = t('common.ok'), cancelLabel = t('common.cancel'), danger = false } = options;
  return openDialog({
    title,
    message: String(message ?? ''),
    buttons: [
      [cancelLabel, 'dialog-cancel', false],
      [confirmLabel, danger ? 'dialog-confirm dialog-danger' : 'dialog-confirm dialog-accent', true],
    ],
    focusIndex: 0,
    dismissResult: false,
  });
}

export function alertDialog(message, options = {}) {
  if (typeof document === 'undefined' || !document.body) return Promise.resolve();
  const { title = '', okLabel = t('common.ok') } = options;
  return openDialog({
    title,
    message: String(message ?? ''),
    buttons: [[okLabel, 'dialog-confirm dialog-accent', undefined]],
    focusIndex: 0,
    dismissResult: undefined,
  });
}
