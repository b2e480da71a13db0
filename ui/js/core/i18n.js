// Translations: i18next set up with English as the fallback, the language choice, and the
// markup attributes that carry translation keys. Loads without a DOM; page work happens only in
// the functions that need it.
import i18next from '../vendor/i18next.js';
import { SUPPORTED_LANGUAGES, LANGUAGE_NAMES, formattingLocaleFor, normaliseLanguage } from '../i18n/languages.js';
import { eventBus } from './event-bus.js';
import { setGlanceStrings } from './bridge.js';
import { EVENTS } from './events.js';

export { SUPPORTED_LANGUAGES, LANGUAGE_NAMES, normaliseLanguage };

const i18n = i18next.createInstance();
let english = null;

// The tables are data the build writes beside the page (/i18n/<code>.json): the page reads the
// one it shows and English, not all of them.
async function fetchTable(code) {
  const response = await fetch(new URL(`../../i18n/${encodeURIComponent(code)}.json`, import.meta.url));
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
  return response.json();
}

let tableReader = fetchTable;

// Where the tables come from: the page's own files unless set (the tests read the table modules).
export function setTableReader(reader) {
  tableReader = reader ?? fetchTable;
}

// The table of `code`; null when it cannot be read, which leaves that language's texts English.
async function readTable(code) {
  try {
    const table = await tableReader(code);
    return table && typeof table === 'object' ? table : null;
  } catch (error) {
    console.warn(`[i18n] The ${code} table could not be read:`, error);
    return null;
  }
}

async function resourcesFor(codes) {
  const tables = await Promise.all(codes.map((code) => readTable(code)));
  const resources = {};
  codes.forEach((code, i) => {
    if (tables[i]) resources[code] = { translation: tables[i] };
  });
  return resources;
}

function setRootLanguage(code) {
  if (typeof document !== 'undefined') document.documentElement.lang = code;
}

export async function initI18n(language) {
  const lng = normaliseLanguage(language);
  const resources = await resourcesFor(lng === 'en' ? ['en'] : ['en', lng]);
  await i18n.init({
    lng,
    fallbackLng: 'en',
    supportedLngs: false,
    resources,
    interpolation: { escapeValue: false },
    returnNull: false,
    returnEmptyString: false,
    initAsync: false,
    showSupportNotice: false,
  });
  english = i18n.getFixedT('en');
  setRootLanguage(lng);
  eventBus.emit(EVENTS.I18N_LANGUAGE_CHANGED, { language: lng });
  pushGlanceStrings();
  return lng;
}

export function t(key, options) {
  if (!i18n.isInitialized) return String(key);
  return i18n.t(key, options);
}

export function tEnglish(key, options) {
  if (!english) return String(key);
  return english(key, options);
}

export function getCurrentLanguage() {
  return (i18n.isInitialized && i18n.language) || 'en';
}

export function getSupportedLanguages() {
  return [...SUPPORTED_LANGUAGES];
}

export function formattingLocale() {
  return formattingLocaleFor(getCurrentLanguage());
}

let latestChoice = 0;

export async function changeLanguage(code) {
  const lng = normaliseLanguage(code);
  const choice = ++latestChoice;
  // The table is in before anything changes, so the whole page turns at once.
  if (lng !== getCurrentLanguage() && !i18n.hasResourceBundle(lng, 'translation')) {
    const table = await readTable(lng);
    if (table) i18n.addResourceBundle(lng, 'translation', table);
    // A language chosen while this table was on its way wins.
    if (choice !== latestChoice) return getCurrentLanguage();
  }
  if (lng !== getCurrentLanguage()) await i18n.changeLanguage(lng);
  setRootLanguage(lng);
  if (typeof document !== 'undefined') translatePage(document.body);
  eventBus.emit(EVENTS.I18N_LANGUAGE_CHANGED, { language: lng });
  pushGlanceStrings();
  return lng;
}

// The language at start: the stored choice; else the system's locale; else the browser's
// language; else English. `systemLocale` answers a promise of the system's tag.
export async function chooseStartLanguage(stored, { systemLocale, browserLanguage } = {}) {
  if (stored) return normaliseLanguage(stored);
  try {
    const tag = await systemLocale?.();
    if (tag) return normaliseLanguage(tag);
  } catch {
    // Falls through to the browser's language.
  }
  if (browserLanguage) return normaliseLanguage(browserLanguage);
  return 'en';
}

const ATTRIBUTE_TARGETS = [
  ['data-i18n', (el, text) => { el.textContent = text; }],
  ['data-i18n-html', (el, text) => { el.innerHTML = text; }],
  ['data-i18n-placeholder', (el, text) => el.setAttribute('placeholder', text)],
  ['data-i18n-title', (el, text) => el.setAttribute('title', text)],
  ['data-i18n-aria-label', (el, text) => el.setAttribute('aria-label', text)],
  ['data-i18n-data-tip', (el, text) => el.setAttribute('data-tip', text)],
];

function elementParams(el) {
  const raw = el.getAttribute('data-i18n-params');
  if (!raw) return undefined;
  try {
    const parsed = JSON.parse(raw);
    return parsed && typeof parsed === 'object' ? parsed : undefined;
  } catch {
    return undefined;
  }
}

export function translatePage(root) {
  const base = root ?? document;
  for (const [attr, apply] of ATTRIBUTE_TARGETS) {
    const elements = [...base.querySelectorAll(`[${attr}]`)];
    if (base.nodeType === 1 && base.hasAttribute(attr)) elements.unshift(base);
    for (const el of elements) {
      const key = el.getAttribute(attr);
      if (!key) continue;
      const params = elementParams(el);
      // Inserted values never become markup, even in texts that carry some.
      const options = attr === 'data-i18n-html' ? { ...params, interpolation: { escapeValue: true } } : params;
      apply(el, t(key, options));
    }
  }
}

export const GLANCE_KEYS = Object.freeze([
  'online', 'offline', 'obstructed', 'rebooting', 'disabled', 'terminal', 'justNow', 'secondsAgo',
  'fiveMinutes', 'latency', 'obstruction', 'power', 'dropRate', 'publicIp', 'session', 'clickToCopy',
  'copied', 'waiting', 'open', 'quit',
]);

// The glance card fills in `{{n}}` itself, so the placeholder is kept literally.
export function glanceStrings() {
  return Object.fromEntries(GLANCE_KEYS.map((key) => [key, t(`glance.${key}`, { n: '{{n}}' })]));
}

// Texts the backend shows itself: beside the tray icon (a store that refuses the
// measurements) and in a window whose page keeps crashing; sent with the glance card's.
export const NATIVE_TEXTS = Object.freeze({
  notSaving: 'connection.notSaving',
  pageStopped: 'connection.pageStopped',
  pageStoppedDetail: 'connection.pageStoppedDetail',
  tryAgain: 'splash.tryAgain',
});

export function nativeStrings() {
  return Object.fromEntries(Object.entries(NATIVE_TEXTS).map(([name, key]) => [name, t(key)]));
}

export function pushGlanceStrings() {
  return setGlanceStrings({ ...glanceStrings(), ...nativeStrings() }).catch(() => {});
}
