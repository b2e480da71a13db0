// The weather at the dish's position: the key in the desktop keyring, the fetch every quarter of
// an hour with its in-memory cache, the 24-hour history in page storage, the strip's card and
// its link risk, and the key handed to the collector so that it stores weather on its own.
import { eventBus } from '../../core/event-bus.js';
import { t } from '../../core/i18n.js';
import { errorText, fetchWeather, readAppSecret, setCollectorWeatherKey } from '../../core/bridge.js';
import { currentConfig, getTempUnit, getWindUnit, setWeatherSettings } from '../../core/config.js';
import { addLog } from '../../core/activity-log.js';
import { shownPosition } from '../position/index.js';
import {
  WEATHER_HISTORY_KEY,
  WEATHER_KEY_NAME,
  WEATHER_REFRESH_MS,
  addHistoryEntry,
  assessWeatherRisk,
  cardView,
  isPosition,
  parseHistory,
} from './model.js';
import { EVENTS } from '../../core/events.js';

const state = {
  card: null,
  cache: null, // { answer, fetchedAt }
  history: [],
  timer: null,
  lastFetchOfRun: null,
  invalidKey: false,
  onLog: (level, message) => addLog(level, message),
};

// Hooks the settings section follows (its location line and last-fetched line).
const listeners = { fetched: new Set(), location: new Set() };
export function onWeatherFetched(fn) {
  listeners.fetched.add(fn);
}
export function onWeatherLocationChange(fn) {
  listeners.location.add(fn);
}
function fire(set) {
  for (const fn of set) {
    try {
      fn();
    } catch (error) {
      console.error('[Weather] Listener failed:', error);
    }
  }
}

export const unitLabel = (unit) => t(`weather.units.${unit}`);

function card() {
  return state.card ?? document.getElementById('weather-widget');
}

function storage() {
  return globalThis.localStorage ?? null;
}

function loadHistory() {
  try {
    state.history = parseHistory(storage()?.getItem(WEATHER_HISTORY_KEY) ?? null, Date.now());
  } catch (error) {
    console.error('[Weather] Failed to load history:', error);
    state.history = [];
  }
}

function addToHistory(answer, now) {
  const next = addHistoryEntry(state.history, answer, now);
  if (!next) return;
  try {
    storage()?.setItem(WEATHER_HISTORY_KEY, JSON.stringify(next));
  } catch (error) {
    console.error('[Weather] Failed to save history:', error);
    return;
  }
  state.history = next;
}

// Any keyring failure counts as no key.
export async function readWeatherKey() {
  try {
    const value = await readAppSecret(WEATHER_KEY_NAME);
    return typeof value === 'string' && value.trim() ? value.trim() : null;
  } catch {
    return null;
  }
}

function handCollectorKey(key) {
  setCollectorWeatherKey(key).catch(() => {});
}

export function isWeatherEnabled() {
  return currentConfig?.weather?.enabled === true;
}

export function currentWeather() {
  return state.cache?.answer ?? null;
}

export function currentWeatherFetchedAt() {
  return state.cache?.fetchedAt ?? null;
}

export function weatherHistory() {
  return state.history;
}

export function lastWeatherFetch() {
  return state.lastFetchOfRun ?? currentConfig?.weather?.lastFetchedAt ?? null;
}

export function currentWeatherRisk() {
  return assessWeatherRisk(currentWeather(), { windUnit: getWindUnit(), unitLabel });
}

// The card from the cached answer; `announce` raises `weather:risk` afterwards.
export function renderWeatherCard({ announce = true } = {}) {
  if (state.invalidKey) {
    showInvalidKey();
    return;
  }
  const el = card();
  if (!state.cache || !el?.update) return;
  const view = cardView(state.cache.answer, {
    fetchedAt: state.cache.fetchedAt,
    tempUnit: getTempUnit(),
    windUnit: getWindUnit(),
    t,
    unitLabel,
  });
  el.setFrame?.(view.riskLevel);
  el.update(view);
  el.setDescKey?.(view.descKey);
  if (announce) {
    eventBus.emit(EVENTS.WEATHER_RISK, { level: view.riskLevel, risks: view.risks, description: view.desc, updatedAt: state.cache.fetchedAt });
  }
}

function showInvalidKey() {
  state.invalidKey = true;
  const el = card();
  if (!el?.update) return;
  el.show?.();
  el.setDescKey?.('weather.invalidKey');
  el.showInvalidKey?.(t('weather.error'), t('weather.invalidKey'));
}

export async function refreshWeather() {
  const key = await readWeatherKey();
  if (!key) return null;
  if (state.cache && Date.now() - state.cache.fetchedAt < WEATHER_REFRESH_MS) return state.cache.answer;
  const position = shownPosition();
  if (!isPosition(position)) {
    console.log('[Weather] No coordinates available');
    return null;
  }
  try {
    const text = await fetchWeather(position.lat, position.lon, key);
    const answer = typeof text === 'string' ? JSON.parse(text) : text;
    if (!answer || typeof answer !== 'object' || Array.isArray(answer)) throw new Error('the answer is not a weather object');
    const fetchedAt = Date.now();
    state.cache = { answer, fetchedAt };
    state.invalidKey = false;
    addToHistory(answer, fetchedAt);
    renderWeatherCard();
    state.lastFetchOfRun = fetchedAt;
    // Written with the next save of the settings file.
    await setWeatherSettings({ lastFetchedAt: fetchedAt });
    fire(listeners.fetched);
    return answer;
  } catch (error) {
    const text = errorText(error);
    console.error('[Weather] Weather fetch failed:', text);
    if (text.includes('Invalid API key')) showInvalidKey();
    return null;
  }
}

function dropCacheAndFetch() {
  if (!isWeatherEnabled()) return;
  state.cache = null;
  refreshWeather();
}

export function stopWeather() {
  if (state.timer !== null) clearInterval(state.timer);
  state.timer = null;
  handCollectorKey(null);
}

export async function startWeather() {
  const el = card();
  if (!isWeatherEnabled()) {
    el?.hide?.();
    handCollectorKey(null);
    return;
  }
  el?.show?.();
  const key = await readWeatherKey();
  if (!key) {
    el?.hide?.();
    handCollectorKey(null);
    return;
  }
  handCollectorKey(key);
  if (state.timer !== null) clearInterval(state.timer);
  state.timer = setInterval(() => refreshWeather(), WEATHER_REFRESH_MS);
  await refreshWeather();
}

// A new key: the next fetch asks the service again instead of answering the cache.
export function forgetWeather() {
  state.cache = null;
  state.invalidKey = false;
}

export function hideWeatherCard() {
  card()?.hide?.();
}

export async function fetchWeatherWhenFirstPosition() {
  if (state.cache || !isWeatherEnabled()) return;
  if (!(await readWeatherKey())) return;
  state.cache = null;
  await refreshWeather();
}

let initialised = false;

export function initWeather(registry, { onLog } = {}) {
  if (initialised) return;
  initialised = true;
  state.card = registry?.weatherWidget ?? null;
  if (typeof onLog === 'function') state.onLog = onLog;
  eventBus.on(EVENTS.WEATHER_CARD_REFRESH, () => dropCacheAndFetch());
  eventBus.on(EVENTS.LOCATION_MANUAL_SET, () => {
    fire(listeners.location);
    dropCacheAndFetch();
  });
  // Condition and risk texts follow the language.
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => renderWeatherCard({ announce: false }));
  loadHistory();
}

export function weatherLog(level, message) {
  state.onLog(level, message);
}
