// The two consent questions (usage analytics, hardware insights): the full-window screens at
// start, the late prompts, and the settings switches that change an answer later.
import * as config from '../core/config.js';
import { loadTemplateFragment } from '../core/template-loader.js';
import { translatePage } from '../core/i18n.js';
import { createFocusTrap } from '../core/a11y.js';
import { startAnalytics, stopAnalytics } from './analytics.js';

export const CONSENT_VERSION = '1.0';
export const LATE_ANALYTICS_MS = 5_000;
export const LATE_HARDWARE_MS = 8_000;

const SCREENS = Object.freeze({
  analytics: { template: 'modals/analytics-consent', id: 'analytics-consent', key: 'analytics' },
  hardware: { template: 'modals/hardware-consent', id: 'hardware-consent', key: 'hardware_insights' },
});

// The firmware-snapshot reporter is started and reset through these (it lives with the debug
// view's code).
let snapshotHooks = { init: null, reset: null };
export function setFirmwareSnapshotHooks({ init = null, reset = null } = {}) {
  snapshotHooks = { init, reset };
}

export function consentRecord(enabled, at = new Date()) {
  return { enabled: Boolean(enabled), consent_asked: true, consent_at: at.toISOString(), consent_version: CONSENT_VERSION };
}

export function isAnswered(settings, key) {
  return Boolean(settings?.[key]?.consent_asked);
}

function settings() {
  return config.currentConfig;
}

// Stored in memory first, so that a failed save still keeps the answer for the page's life.
async function storeAnswer(key, enabled) {
  const record = consentRecord(enabled);
  if (key === 'analytics') await config.setAnalytics(record);
  else await config.setHardwareInsights(record);
  await config.saveConfig();
  return record;
}

async function actOnAnalytics(enabled) {
  if (enabled) startAnalytics();
  else stopAnalytics();
}

async function actOnHardware(enabled) {
  try {
    if (enabled) await snapshotHooks.init?.();
    else await snapshotHooks.reset?.();
  } catch (error) {
    console.error('[Consent] Firmware snapshot reporter failed:', error);
  }
}

async function mountScreen(screen) {
  const existing = document.getElementById(screen.id);
  if (existing) return existing;
  const fragment = await loadTemplateFragment(screen.template);
  document.body.appendChild(fragment);
  return document.getElementById(screen.id);
}

function showScreen(el) {
  translatePage(el);
  el.hidden = false;
  requestAnimationFrame(() => el.classList.add('is-visible'));
  el.querySelector('.btn-primary')?.focus();
}

function removeScreen(el) {
  el?.remove();
}

// Resolves with true (accepted) or false (declined or Escape).
function waitForAnswer(el, id) {
  return new Promise((resolve) => {
    const accept = el.querySelector(`#${id}-accept`);
    const decline = el.querySelector(`#${id}-decline`);
    const controller = new AbortController();
    const trap = createFocusTrap(el, { initialFocus: el.querySelector('.btn-primary') });
    trap.activate();
    const done = (value) => {
      controller.abort();
      trap.deactivate();
      resolve(value);
    };
    accept?.addEventListener('click', () => done(true), { signal: controller.signal });
    decline?.addEventListener('click', () => done(false), { signal: controller.signal });
    document.addEventListener(
      'keydown',
      (event) => {
        if (event.key !== 'Escape' || el.hidden) return;
        event.preventDefault();
        event.stopImmediatePropagation();
        done(false);
      },
      { signal: controller.signal, capture: true },
    );
  });
}

let running = null;

export function runConsentScreens() {
  running ??= consentSequence().finally(() => {
    running = null;
  });
  return running;
}

async function consentSequence() {
  const needAnalytics = !isAnswered(settings(), 'analytics');
  const needHardware = !isAnswered(settings(), 'hardware_insights');
  if (!needAnalytics && !needHardware) return;
  let analyticsEl = null;
  let hardwareEl = null;
  try {
    [analyticsEl, hardwareEl] = await Promise.all([
      needAnalytics ? mountScreen(SCREENS.analytics) : null,
      needHardware ? mountScreen(SCREENS.hardware) : null,
    ]);
  } catch (error) {
    console.error('[Consent] Could not load the consent screens:', error);
    return;
  }
  console.log('[Consent] Templates preloaded');

  if (analyticsEl) {
    showScreen(analyticsEl);
    const accepted = await waitForAnswer(analyticsEl, SCREENS.analytics.id);
    await storeAnswer('analytics', accepted);
    // The next screen is up before this one goes, so that there is no gap between them.
    if (hardwareEl) showScreen(hardwareEl);
    removeScreen(analyticsEl);
    await actOnAnalytics(accepted);
  }
  if (hardwareEl) {
    if (hardwareEl.hidden) showScreen(hardwareEl);
    const accepted = await waitForAnswer(hardwareEl, SCREENS.hardware.id);
    await storeAnswer('hardware_insights', accepted);
    removeScreen(hardwareEl);
    await actOnHardware(accepted);
  }
  console.log('[Consent] All consent screens complete');
}

async function promptOne(screen, act, after) {
  if (isAnswered(settings(), screen.key)) return;
  try {
    const el = await mountScreen(screen);
    if (isAnswered(settings(), screen.key)) return;
    if (el.hidden) showScreen(el);
    const accepted = await waitForAnswer(el, screen.id);
    await storeAnswer(screen.key, accepted);
    removeScreen(el);
    await act(accepted);
    await after?.();
  } catch (error) {
    console.error('[Consent] Prompt failed:', error);
  }
}

export function promptHardwareConsent(callback) {
  return promptOne(SCREENS.hardware, actOnHardware, callback);
}

function later(screen, delay, act) {
  setTimeout(() => {
    if (!isAnswered(settings(), screen.key) && !running) void promptOne(screen, act);
  }, delay);
}

export function promptAnalyticsConsentLater() {
  if (!isAnswered(settings(), 'analytics')) later(SCREENS.analytics, LATE_ANALYTICS_MS, actOnAnalytics);
}

export function promptHardwareConsentLater() {
  if (!isAnswered(settings(), 'hardware_insights')) later(SCREENS.hardware, LATE_HARDWARE_MS, actOnHardware);
}

export function scheduleLateConsentPrompts() {
  promptAnalyticsConsentLater();
  promptHardwareConsentLater();
}

// Start-up step: usage analytics when it was allowed.
export function startAnalyticsIfEnabled(current = settings()) {
  if (current?.analytics?.enabled) startAnalytics();
}

// The settings switches. Each is usable only once the question was answered.
export async function setAnalyticsEnabled(enabled) {
  if (!isAnswered(settings(), 'analytics')) return false;
  await config.setAnalytics({ enabled: Boolean(enabled) });
  await config.saveConfig();
  await actOnAnalytics(Boolean(enabled));
  return true;
}

export async function setHardwareInsightsEnabled(enabled) {
  if (!isAnswered(settings(), 'hardware_insights')) return false;
  await config.setHardwareInsights({ enabled: Boolean(enabled) });
  await config.saveConfig();
  await actOnHardware(Boolean(enabled));
  return true;
}
