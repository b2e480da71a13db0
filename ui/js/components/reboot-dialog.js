// The dish reboot confirmation: a warning, then a 5 s countdown that cannot be stopped, the
// request, and its outcome.
import { t } from '../core/i18n.js';
import { createFocusTrap } from '../core/a11y.js';
import { errorText } from '../core/bridge.js';
import { causeText } from '../core/error-words.js';
import { make as el } from '../core/dom.js';

export const COUNTDOWN_SECONDS = 5;
const FADE_MS = 300;
const SUCCESS_CLOSE_MS = 2000;

const WARNING_ICON =
  '<svg viewBox="0 0 24 24" width="28" height="28" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0z"/><path d="M12 9v4M12 17h.01"/></svg>';
const CHECK_ICON =
  '<svg viewBox="0 0 24 24" width="40" height="40" fill="none" stroke="currentColor" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"><path d="M20 6 9 17l-5-5"/></svg>';
const CROSS_ICON =
  '<svg viewBox="0 0 24 24" width="40" height="40" fill="none" stroke="currentColor" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"><path d="M18 6 6 18M6 6l12 12"/></svg>';

// trackUsage(name): the usage counter, when the caller keeps one.
export function createRebootDialog({ onConfirm, onCancel, trackUsage } = {}) {
  let open = false;
  let phase = 'confirm';
  let seconds = COUNTDOWN_SECONDS;
  let ticker = null;
  let closeTimer = null;
  let hideTimer = null;

  const overlay = el('div', 'reboot-overlay');
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-modal', 'true');
  overlay.setAttribute('aria-labelledby', 'reboot-dialog-title');
  overlay.hidden = true;
  const panel = el('div', 'reboot-panel');
  overlay.append(panel);

  const icon = el('div', 'reboot-icon');
  icon.innerHTML = WARNING_ICON;
  const title = el('h2', 'reboot-title', t('reboot.title'));
  title.id = 'reboot-dialog-title';
  const message = el('p', 'reboot-message', t('reboot.message'));
  const warning = el('div', 'reboot-warning');
  warning.append(el('strong', 'reboot-warning-title', t('reboot.warningTitle')), el('span', 'reboot-warning-body', t('reboot.warningBody')));

  const buttons = el('div', 'reboot-buttons');
  const cancelButton = el('button', 'btn btn-secondary', t('reboot.cancel'));
  cancelButton.type = 'button';
  const confirmButton = el('button', 'btn btn-danger', t('reboot.confirm'));
  confirmButton.type = 'button';
  buttons.append(cancelButton, confirmButton);

  const countdown = el('div', 'reboot-countdown');
  const countNumber = el('div', 'reboot-count-number');
  const countText = el('div', 'reboot-count-text');
  const countTrack = el('div', 'reboot-count-track');
  const countBar = el('div', 'reboot-count-bar');
  countTrack.append(countBar);
  countdown.append(countNumber, countText, countTrack);

  const rebooting = el('div', 'reboot-progress');
  rebooting.append(el('span', 'reboot-spinner'), el('span', 'reboot-progress-text', t('reboot.rebooting')));

  const outcome = el('div', 'reboot-outcome');
  const outcomeIcon = el('div', 'reboot-outcome-icon');
  const outcomeTitle = el('div', 'reboot-outcome-title');
  const outcomeText = el('div', 'reboot-outcome-text');
  const closeButton = el('button', 'btn btn-secondary', t('reboot.close'));
  closeButton.type = 'button';
  outcome.append(outcomeIcon, outcomeTitle, outcomeText, closeButton);

  panel.append(icon, title, message, warning, buttons, countdown, rebooting, outcome);
  document.body.appendChild(overlay);

  const trap = createFocusTrap(panel, { initialFocus: cancelButton });

  function showOnly(...shown) {
    for (const part of [buttons, countdown, rebooting, outcome]) part.hidden = !shown.includes(part);
  }

  function drawCountdown() {
    countNumber.textContent = String(seconds);
    countText.textContent = t('reboot.countdown', { seconds });
    countBar.style.width = `${(seconds / COUNTDOWN_SECONDS) * 100}%`;
  }

  function onKey(event) {
    if (event.key === 'Escape' && phase === 'confirm') {
      event.preventDefault();
      cancel();
    }
  }

  function stopTimers() {
    if (ticker !== null) clearInterval(ticker);
    if (closeTimer !== null) clearTimeout(closeTimer);
    ticker = closeTimer = null;
  }

  function cancel() {
    close();
    onCancel?.();
  }

  async function fire() {
    phase = 'rebooting';
    showOnly(rebooting);
    trackUsage?.('reboot_triggered');
    try {
      await onConfirm?.();
      phase = 'done';
      outcome.className = 'reboot-outcome is-success';
      outcomeIcon.innerHTML = CHECK_ICON;
      outcomeTitle.textContent = t('reboot.sent');
      outcomeText.textContent = t('reboot.restarting');
      closeButton.hidden = true;
      showOnly(outcome);
      closeTimer = setTimeout(() => {
        closeTimer = null;
        close();
      }, SUCCESS_CLOSE_MS);
    } catch (error) {
      phase = 'done';
      outcome.className = 'reboot-outcome is-error';
      outcomeIcon.innerHTML = CROSS_ICON;
      outcomeTitle.textContent = t('reboot.failed');
      outcomeText.textContent = causeText(errorText(error));
      closeButton.hidden = false;
      showOnly(outcome);
      closeButton.focus();
    }
  }

  function startCountdown() {
    if (phase !== 'confirm') return;
    phase = 'countdown';
    cancelButton.disabled = true;
    confirmButton.disabled = true;
    seconds = COUNTDOWN_SECONDS;
    drawCountdown();
    showOnly(countdown);
    ticker = setInterval(() => {
      seconds -= 1;
      if (seconds > 0) {
        drawCountdown();
        return;
      }
      clearInterval(ticker);
      ticker = null;
      void fire();
    }, 1000);
  }

  cancelButton.addEventListener('click', () => cancel());
  confirmButton.addEventListener('click', () => startCountdown());
  closeButton.addEventListener('click', () => close());
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay && phase === 'confirm') cancel();
  });

  function close() {
    if (!open) return;
    open = false;
    stopTimers();
    trap.deactivate();
    document.removeEventListener('keydown', onKey);
    overlay.classList.remove('is-open');
    if (hideTimer !== null) clearTimeout(hideTimer);
    hideTimer = setTimeout(() => {
      hideTimer = null;
      if (!open) overlay.hidden = true;
    }, FADE_MS);
  }

  return {
    open() {
      if (open) return;
      open = true;
      phase = 'confirm';
      seconds = COUNTDOWN_SECONDS;
      stopTimers();
      if (hideTimer !== null) clearTimeout(hideTimer);
      hideTimer = null;
      drawCountdown();
      cancelButton.disabled = false;
      confirmButton.disabled = false;
      showOnly(buttons);
      overlay.hidden = false;
      // The fade starts from the hidden look on the next frame.
      requestAnimationFrame(() => {
        if (open) overlay.classList.add('is-open');
      });
      document.addEventListener('keydown', onKey);
      trap.activate();
    },
    close,
    isOpen: () => open,
    // The element, for tests and screenshots.
    element: overlay,
  };
}
