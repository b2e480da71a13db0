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
