// The lasting banner at the top of the main canvas while the store refuses the collector's
// measurements, naming the cause; gone once they are saved again. It has no dismiss button: the
// fault it reports goes on until it is mended.
import { t } from '../core/i18n.js';

const CAUSE_KEYS = Object.freeze({
  diskFull: 'connection.storeDiskFull',
  readOnly: 'connection.storeReadOnly',
  ioError: 'connection.storeIoError',
});

// The translation key of a cause the collector reports (any other cause reads as a refusal).
export function storeFaultKey(cause) {
  return CAUSE_KEYS[cause] ?? 'connection.storeFailed';
}

// The cause shown, null while the store takes measurements.
export function show(cause) {
  if (typeof document === 'undefined') return;
  const node = document.getElementById('store-banner');
  if (!node) return;
  const text = node.querySelector('.store-banner-text');
  if (cause) {
    const key = storeFaultKey(cause);
    if (text && text.getAttribute('data-i18n') !== key) {
      text.setAttribute('data-i18n', key);
      text.textContent = t(key);
    }
  }
  if (node.hidden !== !cause) node.hidden = !cause;
}
