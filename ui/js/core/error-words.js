// Failures from the backend in the reader's words. The backend speaks one English sentence; a
// cause the page knows becomes a translated sentence, and any other is shown only after a
// translated lead-in, never bare.
import { t } from './i18n.js';

const KNOWN_CAUSES = Object.freeze([
  [['unknown host', 'could not find host', 'Name or service not known', 'Temporary failure in name resolution'], 'tools.error.unknownHost'],
  [['Network is unreachable'], 'tools.error.networkUnreachable'],
  [['Permission denied', 'Operation not permitted'], 'tools.error.permissionDenied'],
  [['Invalid address'], 'tools.error.invalidAddress'],
  [['No route to host'], 'tools.error.noRoute'],
  [['Connection refused'], 'common.errors.connectionRefused'],
  [['Connection reset'], 'common.errors.connectionReset'],
  [['timed out', 'Timed out', 'Deadline Exceeded', 'deadline exceeded'], 'common.errors.timedOut'],
  [['failed to connect to all addresses'], 'common.errors.unreachable'],
]);

const textOf = (error) => (error === null || error === undefined ? '' : String(error));

// The translated sentence for a cause the page knows, else null.
export function knownCause(error) {
  const text = textOf(error);
  for (const [needles, key] of KNOWN_CAUSES) {
    if (needles.some((needle) => text.includes(needle))) return t(key);
  }
  return null;
}

// For a place that already leads in with its own translated words ("Test failed: …").
export function causeText(error) {
  return knownCause(error) ?? textOf(error);
}

// For a place that shows the failure on its own: an unknown cause after a translated lead-in.
export function failureText(error) {
  const text = textOf(error);
  if (!text) return t('tools.error.unknown');
  return knownCause(text) ?? t('common.errors.reported', { error: text });
}

// The desktop keyring refused or never answered: its prompt was cancelled or dismissed, or it
// has no unlocked default collection to write into.
export function isKeyringDeclined(error) {
  const text = textOf(error);
  return /^keyring_/.test(text) && /cancel|dismiss|does not exist|no such|locked|prompt/i.test(text);
}

// A failure that may come from the keyring, in words: a refused keyring by `declined` (a sentence
// that says what to do), any other keyring failure by `failed` with the keyring's own words and
// without the backend's code, anything else by `other` with its cause.
export function keyringFailureText(error, { declined, failed, other }) {
  const text = textOf(error);
  if (isKeyringDeclined(text)) return t(declined);
  if (/^keyring_/.test(text)) return t(failed, { error: text.replace(/^keyring_[a-z_]+:\s*/, '') });
  return t(other, { error: causeText(text) });
}
