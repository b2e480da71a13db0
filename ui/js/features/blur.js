// Blur mode: the page's figures that tell who and where the user is are blurred (the rail's
// blur button, key 0), kept in the settings across starts.
import { appState } from '../core/state-store.js';
import { eventBus } from '../core/event-bus.js';
import { showActionBanner } from '../core/action-banner.js';
import { saveConfig, setPrivacyEnabled } from '../core/config.js';
import { t } from '../core/i18n.js';
import { EVENTS } from '../core/events.js';

export function applyPrivacyClass(enabled) {
  document.documentElement.classList.toggle('privacy-mode', Boolean(enabled));
}

function markBlurred(on) {
  appState.set('ui.privacyMode', on);
  document.querySelector('rail-nav')?.setPrivacyActive?.(on);
}

// At start, from the stored setting: no banner, nothing stored.
export function restoreBlur(enabled) {
  if (!enabled) return;
  applyPrivacyClass(true);
  markBlurred(true);
}

export function setPrivacy(enabled) {
  const on = Boolean(enabled);
  applyPrivacyClass(on);
  markBlurred(on);
  setPrivacyEnabled(on)
    .then(() => saveConfig())
    .catch((error) => console.error('[Index] Could not store blur mode:', error));
  showActionBanner(on ? t('blur.enabled') : t('blur.disabled'), { type: 'info', duration: 2000 });
}

export function installBlur() {
  eventBus.on(EVENTS.PRIVACY_TOGGLE, (payload) => setPrivacy(Boolean(payload?.enabled)));
}
