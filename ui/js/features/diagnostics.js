// The "Submit diagnostics" form: the user describes a problem, the page asks the dish and the
// router a fixed list of requests, strips every answer of locations, addresses, names, ids and
// Wi-Fi secrets, and the backend uploads the bundle to support, answering a reference the user
// can copy.
//
// The settings view places the form: `mountDiagnosticsForm(container)` puts it into the
// container and wires it; the returned object's `destroy()` takes it out again. The rules
// (validation, collection, the bundle) are exported for tests and need no DOM.
import * as bridge from '../core/bridge.js';
import { t, translatePage } from '../core/i18n.js';
import { causeText } from '../core/error-words.js';
import { eventBus } from '../core/event-bus.js';
import { loadTemplateFragment } from '../core/template-loader.js';
import { copyText } from '../core/clipboard.js';
import { trackEvent } from './analytics.js';
import { getTelemetry } from './feed/telemetry-feed.js';
import { MISSING } from '../core/format.js';
import {
  anonymiseDiagnosticsAnswer,
  isAllowedKey,
  isRedactedKey,
  matchesSensitiveValue,
  normaliseKey,
  redactText,
  sanitiseBundle,
} from './anonymise.js';
import { EVENTS } from '../core/events.js';

export { sanitiseBundle, normaliseKey, isAllowedKey, isRedactedKey, matchesSensitiveValue };

export const DESCRIPTION_MIN = 10;
export const DESCRIPTION_MAX = 2000;
export const BUNDLE_VERSION = 2;
const COPIED_MS = 1500;

export const DISH_ENDPOINTS = Object.freeze([
  'get_status',
  'get_device_info',
  'dish_get_config',
  'dish_get_context',
  'get_history',
  'dish_get_history',
  'get_diagnostics',
  'dish_get_diagnostics',
  'get_location',
  'dish_get_obstruction_map',
  'get_network_interfaces',
  'dish_get_emc',
  'dish_get_data',
  'get_persistent_stats',
]);

export const ROUTER_ENDPOINTS = Object.freeze([
  'get_status',
  'get_device_info',
  'wifi_get_status',
  'wifi_get_clients',
  'wifi_get_client_history',
  'wifi_get_config',
  'wifi_get_firewall',
  'wifi_get_diagnostics',
  'wifi_get_ping_metrics',
  'wifi_self_test',
  'wifi_get_history',
  'wifi_get_persistent_stats',
  'get_network_interfaces',
  'get_speedtest_status',
  'wifi_guest_info',
  'transceiver_get_status',
  'transceiver_get_telemetry',
  'wifi_backhaul_stats',
  'wifi_cloud_status',
]);

// {valid, error}: the error is the sentence to show.
export function validateDescription(text) {
  const trimmed = String(text ?? '').trim();
  if (trimmed === '') return { valid: false, error: t('diagnostics.errors.required') };
  if (trimmed.length < DESCRIPTION_MIN) return { valid: false, error: t('diagnostics.errors.tooShort', { min: DESCRIPTION_MIN }) };
  if (trimmed.length > DESCRIPTION_MAX) return { valid: false, error: t('diagnostics.errors.tooLong', { max: DESCRIPTION_MAX }) };
  return { valid: true, error: null };
}

// The button accepts from ten characters on, counted before trimming (the check above trims).
export function canSubmit(text) {
  return String(text ?? '').length >= DESCRIPTION_MIN;
}

function errorObject(error) {
  // Failure sentences may quote an address: public ones and device ids are taken out too.
  return { _error: redactText(bridge.errorText(error)) };
}

async function askAll(request, names) {
  const out = {};
  const answers = await Promise.all(
    names.map(async (name) => {
      try {
        return [name, anonymiseDiagnosticsAnswer(await request(name))];
      } catch (error) {
        return [name, errorObject(error)];
      }
    }),
  );
  for (const [name, value] of answers) out[name] = value;
  return out;
}

// All requests of one device at once; the dish's set before the router's. Nothing is asked of a
// device that is offline: its section stays empty.
export async function collectEndpointData(dishRequest, routerRequest, askDish, askRouter) {
  const dish = askDish ? await askAll(dishRequest, DISH_ENDPOINTS) : {};
  const router = askRouter ? await askAll(routerRequest, ROUTER_ENDPOINTS) : {};
  return { dish, router };
}

function present(value) {
  if (value === null || value === undefined || value === MISSING || value === '') return null;
  if (typeof value === 'number' && !Number.isFinite(value)) return null;
  return value;
}

// The live state's figures, each null when missing; an empty object without a live state.
export function telemetrySummary(live) {
  if (!live || typeof live !== 'object') return {};
  return {
    download: present(live.download),
    upload: present(live.upload),
    latency: present(live.latency),
    dropRate: present(live.dropRate),
    obstructionFraction: present(live.obstruction?.fractionObstructed),
    satellites: present(live.satellites),
    power: present(live.power),
    uptimeSeconds: present(live.device?.uptimeSeconds),
    hardwareVersion: present(live.device?.hardwareVersion),
    softwareVersion: present(live.device?.softwareVersion),
  };
}

export function buildDiagnosticsPayload({ description, deviceId, version, platform, telemetry, endpoints }, now = new Date()) {
  return {
    bundleVersion: BUNDLE_VERSION,
    timestamp: now.toISOString(),
    deviceId: deviceId ?? null,
    description: String(description ?? '').trim().slice(0, DESCRIPTION_MAX),
    app: { version: version ?? null, edition: 'pro', platform: platform ?? null },
    telemetry: {
      dishOnline: Boolean(telemetry?.dishOnline),
      routerOnline: Boolean(telemetry?.routerOnline),
      summary: telemetrySummary(telemetry),
    },
    endpoints: { dish: endpoints?.dish ?? {}, router: endpoints?.router ?? {} },
  };
}

async function orNull(fn) {
  try {
    const value = await fn();
    return value === undefined || value === '' ? null : value;
  } catch {
    return null;
  }
}

async function platformText() {
  const [type, arch] = await Promise.all([orNull(() => bridge.os.type()), orNull(() => bridge.os.arch())]);
  if (!type && !arch) return null;
  return [type, arch].filter(Boolean).join(' ');
}

// ---- the form ----

const COPY_ICON = 'M9 9h10v10H9zM5 15V5h10';
const CHECK_ICON = 'M5 12l5 5 9-10';

export async function mountDiagnosticsForm(container, { live = getTelemetry } = {}) {
  if (!container) throw new Error('mountDiagnosticsForm needs a container');
  const fragment = await loadTemplateFragment('components/diagnostics-form');
  const root = fragment.firstElementChild;
  container.appendChild(fragment);
  translatePage(root);

  const $ = (ref) => root.querySelector(`[data-ref="${ref}"]`);
  const field = $('description');
  const count = $('count');
  const button = $('submit');
  const notice = $('notice');
  const refBox = $('reference');
  const refId = $('reference-id');
  const refHint = $('reference-hint');
  const refIcon = $('reference-icon');
  const controller = new AbortController();
  const on = (el, type, fn) => el?.addEventListener(type, fn, { signal: controller.signal });
  let busy = false;
  let reference = null;
  let copiedTimer = null;

  field.maxLength = DESCRIPTION_MAX;

  function showNotice(type, text) {
    notice.textContent = text;
    notice.dataset.statusType = type;
    notice.hidden = !text;
  }

  function refresh() {
    const text = field.value;
    count.textContent = t('diagnostics.charCount', { n: text.length, max: DESCRIPTION_MAX });
    if (!busy) button.disabled = !canSubmit(text);
  }

  // The label's key follows the state, so that translating the page keeps the right text.
  function setBusy(on) {
    busy = on;
    button.classList.toggle('is-busy', on);
    button.setAttribute('aria-busy', String(on));
    button.setAttribute('data-i18n', on ? 'diagnostics.submitting' : 'diagnostics.submit');
    button.textContent = on ? t('diagnostics.submitting') : t('diagnostics.submit');
    if (on) button.disabled = true;
    else refresh();
  }

  function setHint(key, icon) {
    refHint.setAttribute('data-i18n', key);
    refHint.textContent = t(key);
    refIcon?.setAttribute('d', icon);
  }

  function showReference(id) {
    reference = id;
    refId.textContent = id;
    setHint('diagnostics.clickToCopy', COPY_ICON);
    refBox.hidden = false;
  }

  async function submit() {
    if (busy) return;
    const check = validateDescription(field.value);
    if (!check.valid) {
      showNotice('error', check.error);
      return;
    }
    const state = live();
    if (!state?.dishOnline) {
      showNotice('error', `${t('diagnostics.noTelemetry')} ${t('diagnostics.connectFirst')}`);
      return;
    }
    setBusy(true);
    showNotice('info', t('diagnostics.preparing'));
    try {
      const endpoints = await collectEndpointData(bridge.dishRequest, bridge.routerRequest, Boolean(state.dishOnline), Boolean(state.routerOnline));
      const [deviceId, version, platform] = await Promise.all([
        orNull(() => bridge.getDeviceId()),
        orNull(() => bridge.app.version()),
        platformText(),
      ]);
      const bundle = buildDiagnosticsPayload({ description: field.value, deviceId, version, platform, telemetry: state, endpoints });
      showNotice('info', t('diagnostics.sending'));
      let answer;
      try {
        answer = await bridge.submitDiagnostics(JSON.stringify(bundle));
      } catch (error) {
        showNotice('error', `${t('diagnostics.failed')}: ${causeText(bridge.errorText(error))}`);
        return;
      }
      if (answer?.success === true) {
        trackEvent('diagnostics_submitted');
        const id = typeof answer.bundleId === 'string' && answer.bundleId !== '' ? answer.bundleId : null;
        showNotice('success', id ? `${t('diagnostics.success')} ${t('diagnostics.reference', { id })}` : t('diagnostics.success'));
        if (id) showReference(id);
        field.value = '';
      } else {
        showNotice('error', `${t('diagnostics.failed')}: ${answer?.error || t('diagnostics.unknownError')}`);
      }
    } catch (error) {
      showNotice('error', `${t('diagnostics.failed')}: ${causeText(bridge.errorText(error))}`);
    } finally {
      setBusy(false);
    }
  }

  async function copyReference() {
    if (!reference) return;
    try {
      await copyText(reference);
    } catch (error) {
      console.error('[Index] Failed to copy:', error);
      return;
    }
    setHint('diagnostics.copied', CHECK_ICON);
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => setHint('diagnostics.clickToCopy', COPY_ICON), COPIED_MS);
  }

  on(field, 'input', refresh);
  on(button, 'click', submit);
  on(refBox, 'click', copyReference);
  const offLanguage = eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, refresh);
  controller.signal.addEventListener('abort', offLanguage);
  setBusy(false);

  return {
    element: root,
    destroy() {
      controller.abort();
      clearTimeout(copiedTimer);
      root.remove();
    },
  };
}

// The name the settings view calls it by.
export const initDiagnostics = mountDiagnosticsForm;
