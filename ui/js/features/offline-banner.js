// The floating offline banner: "Connection Lost — Dish Offline" with Diagnose and Dismiss, turning
// into "Connection Restored" when the dish returns. The page may already carry the element; it is
// made here when it does not.
import { t } from '../core/i18n.js';

function banner() {
  let node = document.getElementById('offline-banner');
  if (!node) {
    node = document.createElement('div');
    node.id = 'offline-banner';
    node.className = 'offline-banner';
    node.setAttribute('role', 'alert');
    node.hidden = true;
    const text = document.createElement('span');
    text.className = 'offline-banner-text';
    const diagnose = document.createElement('button');
    diagnose.id = 'offline-banner-diagnose';
    diagnose.type = 'button';
    diagnose.setAttribute('data-i18n', 'connection.diagnose');
    diagnose.textContent = t('connection.diagnose');
    const dismiss = document.createElement('button');
    dismiss.id = 'offline-banner-dismiss';
    dismiss.type = 'button';
    dismiss.className = 'offline-banner-dismiss';
    dismiss.setAttribute('aria-label', t('connection.dismiss'));
    dismiss.setAttribute('data-i18n-aria-label', 'connection.dismiss');
    dismiss.textContent = '×';
    node.append(text, diagnose, dismiss);
    document.body.appendChild(node);
  }
  const dismiss = node.querySelector('#offline-banner-dismiss, .offline-banner-dismiss, [data-action-dismiss]');
  if (dismiss && !dismiss.$wired) {
    dismiss.$wired = true;
    dismiss.addEventListener('click', () => hide());
  }
  return node;
}

function textNode(node) {
  let text = node.querySelector('.offline-banner-text, [data-ref="text"]');
  if (!text) {
    text = document.createElement('span');
    text.className = 'offline-banner-text';
    node.prepend(text);
  }
  return text;
}

export function lost() {
  if (typeof document === 'undefined') return;
  const node = banner();
  node.classList.remove('reconnected');
  const text = textNode(node);
  text.setAttribute('data-i18n', 'connection.lost');
  text.textContent = t('connection.lost');
  const diagnose = node.querySelector('#offline-banner-diagnose');
  if (diagnose) diagnose.hidden = false;
  node.hidden = false;
  node.classList.add('visible');
}

export function restored() {
  if (typeof document === 'undefined') return;
  const node = banner();
  node.classList.add('reconnected');
  const text = textNode(node);
  text.setAttribute('data-i18n', 'connection.restored');
  text.textContent = t('connection.restored');
  const diagnose = node.querySelector('#offline-banner-diagnose');
  if (diagnose) diagnose.hidden = true;
  node.hidden = false;
  node.classList.add('visible');
}

export function hide() {
  if (typeof document === 'undefined') return;
  const node = document.getElementById('offline-banner');
  if (!node) return;
  node.classList.remove('visible', 'reconnected');
  node.hidden = true;
}
