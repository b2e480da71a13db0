// Theme preference (system, dark, light) resolved against the desktop's colour scheme, its
// mirror in page storage for the pre-paint script, and the interface scale with its keyboard
// shortcuts. Loads without a DOM; page work happens inside the functions.
import { appWindow, app } from '../core/bridge.js';
import { eventBus } from '../core/event-bus.js';
import * as config from '../core/config.js';
import { trackEvent } from './analytics.js';
import { EVENTS } from '../core/events.js';

export const THEME_STORAGE_KEY = 'quilm-theme';
export const THEME_PREFERENCES = Object.freeze(['system', 'dark', 'light']);
export const SCALE_MIN = 80;
export const SCALE_MAX = 150;
export const SCALE_STEP = 5;
const DARK_QUERY = '(prefers-color-scheme: dark)';
const TRANSITION_MS = 250;

let preference = 'dark';
let resolved = 'dark';
let schemeQuery = null;
let schemeListener = null;
let transitionTimer = null;
let fullscreenTimer = null;
let fullscreenResize = null;
let scaleKeyHandler = null;
let scaleChangeHooks = [];

// ---- pure rules ----

export function normalisePreference(value) {
  return THEME_PREFERENCES.includes(value) ? value : 'system';
}

export function resolveTheme(pref, systemPrefersDark) {
  const p = normalisePreference(pref);
  if (p === 'system') return systemPrefersDark ? 'dark' : 'light';
  return p;
}

export function clampScale(percent) {
  return config.clampUiScale(percent);
}

// The scale a key press asks for, or null when the press is not a scale shortcut.
export function scaleForKey(current, { key, ctrlKey = false, metaKey = false } = {}) {
  if (!ctrlKey && !metaKey) return null;
  const base = clampScale(current ?? 100);
  if (key === '=' || key === '+') return clampScale(base + SCALE_STEP);
  if (key === '-') return clampScale(base - SCALE_STEP);
  if (key === '0') return 100;
  return null;
}

// ---- storage ----

function storage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readStoredPreference() {
  try {
    return storage()?.getItem(THEME_STORAGE_KEY) ?? null;
  } catch (error) {
    console.warn('[Theme] Could not read stored preference:', error);
    return null;
  }
}

export function storePreference(pref) {
  try {
    storage()?.setItem(THEME_STORAGE_KEY, pref);
  } catch (error) {
    console.warn('[Theme] Could not persist preference:', error);
  }
}

// ---- theme ----

function root() {
  return typeof document !== 'undefined' ? document.documentElement : null;
}

function systemQuery() {
  if (!schemeQuery && typeof matchMedia === 'function') schemeQuery = matchMedia(DARK_QUERY);
  return schemeQuery;
}

function systemPrefersDark() {
  return systemQuery()?.matches ?? true;
}

function setRootTheme(theme) {
  const el = root();
  if (!el) return;
  el.classList.toggle('light', theme === 'light');
  el.setAttribute('data-theme', theme);
}

async function setWindowTheme(theme) {
  try {
    await appWindow.setTheme(theme);
  } catch (windowError) {
    try {
      await app.setTheme(theme);
    } catch {
      console.warn('[Theme] Could not set the window theme:', windowError);
    }
  }
}

function dropSchemeListener() {
  if (schemeQuery && schemeListener) schemeQuery.removeEventListener('change', schemeListener);
  schemeListener = null;
}

export function getTheme() {
  return { preference, resolved };
}

export function applyTheme(pref, { withTransition = true } = {}) {
  preference = normalisePreference(pref);
  resolved = resolveTheme(preference, systemPrefersDark());
  const el = root();
  if (el && withTransition) {
    el.classList.add('theme-transition');
    if (transitionTimer !== null) clearTimeout(transitionTimer);
    transitionTimer = setTimeout(() => {
      transitionTimer = null;
      el.classList.remove('theme-transition');
    }, TRANSITION_MS);
  }
  setRootTheme(resolved);
  dropSchemeListener();
  if (preference === 'system') {
    void setWindowTheme(null);
    const query = systemQuery();
    if (query) {
      schemeListener = () => {
        if (preference !== 'system') return;
        const next = resolveTheme('system', query.matches);
        if (next === resolved) return;
        resolved = next;
        setRootTheme(resolved);
        eventBus.emit(EVENTS.THEME_CHANGE, { preference, resolved });
      };
      query.addEventListener('change', schemeListener);
    }
  } else {
    void setWindowTheme(resolved);
  }
  eventBus.emit(EVENTS.THEME_CHANGE, { preference, resolved });
  return { preference, resolved };
}

export function initTheme(pref) {
  const chosen = pref ?? readStoredPreference() ?? 'dark';
  startFullscreenTracking();
  return applyTheme(chosen, { withTransition: false });
}

export function setThemePreference(pref) {
  storePreference(normalisePreference(pref));
  return applyTheme(pref, { withTransition: true });
}

// The settings view's theme choice: stored, saved, applied and counted.
export async function changeThemePreference(pref) {
  const p = normalisePreference(pref);
  await config.setAppearance({ theme: p });
  await config.saveConfig();
  const result = setThemePreference(p);
  trackEvent('theme_changed');
  return result;
}

// On a Mac the title-bar inset goes away in full screen; the root class follows the window.
function startFullscreenTracking() {
  const el = root();
  if (!el || !el.classList.contains('platform-mac') || fullscreenTimer !== null) return;
  const check = async () => {
    try {
      el.classList.toggle('fullscreen', Boolean(await appWindow.isFullscreen()));
    } catch {
      // the next tick asks again
    }
  };
  fullscreenResize = () => void check();
  window.addEventListener('resize', fullscreenResize);
  fullscreenTimer = setInterval(() => {
    if (document.visibilityState === 'visible') void check();
  }, 1000);
  void check();
}

// ---- scale ----

export function applyScale(percent) {
  const el = root();
  const value = clampScale(percent);
  if (el) el.style.zoom = String(value / 100);
  return value;
}

// Called with the new scale so that the settings view can refresh its choices.
export function onScaleChange(hook) {
  scaleChangeHooks.push(hook);
  return () => {
    scaleChangeHooks = scaleChangeHooks.filter((h) => h !== hook);
  };
}

export async function setUiScale(percent) {
  const value = applyScale(percent);
  await config.setUiScale(value);
  await config.saveConfig();
  trackEvent('scale_changed');
  for (const hook of scaleChangeHooks) {
    try {
      hook(value);
    } catch (error) {
      console.error('[Theme] Scale listener failed:', error);
    }
  }
  return value;
}

export function installScaleShortcuts() {
  if (scaleKeyHandler || typeof document === 'undefined') return;
  scaleKeyHandler = (event) => {
    const next = scaleForKey(config.getUiScale(), event);
    if (next === null) return;
    event.preventDefault();
    void setUiScale(next);
  };
  document.addEventListener('keydown', scaleKeyHandler);
}
