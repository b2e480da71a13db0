// Translation suggestions sent to the account server. Pure logic over fetch.
import { BUILD_SETTINGS } from '../core/build-settings.js';

export const SUGGEST_TIMEOUT_MS = 15000;
const FALLBACK_VERSION = '1.0.14';

export function buildSuggestion({ key, locale, currentValue, suggestion, email, appVersion, now = new Date() }) {
  const body = {
    key,
    locale,
    currentValue,
    suggestion: String(suggestion ?? '').trim(),
    edition: 'pro',
    source: 'app-pro',
    appVersion: appVersion || FALLBACK_VERSION,
    timestamp: now.toISOString(),
  };
  const trimmedEmail = String(email ?? '').trim();
  if (trimmedEmail) body.email = trimmedEmail;
  return body;
}

// Posts the suggestion; `getVersion` answers the application's version when the framework can
// tell. Fails with "Translation submit failed: <status>" on an answer that is not OK, and when
// no answer came within the time limit.
export async function submitTranslationSuggestion(suggestion, options = {}) {
  const { baseUrl = BUILD_SETTINGS.accountServerUrl, getVersion, timeoutMs = SUGGEST_TIMEOUT_MS } = options;
  const body = { ...suggestion };
  try {
    const version = await getVersion?.();
    if (version) body.appVersion = version;
  } catch {
    // Keeps the version already in the suggestion.
  }
  if (!baseUrl) throw new Error('Translation submit failed: no account server is configured');
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetch(`${baseUrl.replace(/\/+$/, '')}/translations/suggest`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      signal: controller.signal,
    });
    if (!response.ok) throw new Error(`Translation submit failed: ${response.status}`);
    return await response.json();
  } finally {
    clearTimeout(timer);
  }
}
