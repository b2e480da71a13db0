// The Weather section of the settings view: the switch, the key (kept in the desktop keyring,
// never in the settings file) with Test, Save and Remove, the units, the position the weather
// is fetched for and the time of the last fetch.
import { eventBus } from '../../core/event-bus.js';
import { loadTemplateFragment } from '../../core/template-loader.js';
import { formattingLocale, t, translatePage } from '../../core/i18n.js';
import { deleteAppSecret, errorText, shell, storeAppSecret, validateWeatherKey } from '../../core/bridge.js';
import { BUILD_SETTINGS } from '../../core/build-settings.js';
import { causeText, keyringFailureText } from '../../core/error-words.js';
import { getTempUnit, getWindUnit, saveConfig, setTempUnit, setWeatherSettings, setWindUnit } from '../../core/config.js';
import { registerSettingsSection } from '../../core/settings-sections.js';
import { shownPosition } from '../position/index.js';
import { WEATHER_KEY_NAME, WEATHER_REFRESH_MS, isPosition, windUnitOf } from './model.js';
import {
  forgetWeather,
  hideWeatherCard,
  isWeatherEnabled,
  lastWeatherFetch,
  onWeatherFetched,
  onWeatherLocationChange,
  readWeatherKey,
  renderWeatherCard,
  startWeather,
  stopWeather,
  weatherLog,
} from './index.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';


function setStatus(text, kind = 'success') {
  const el = byId('weather-key-status');
  if (!el) return;
  el.textContent = text;
  el.classList.toggle('is-error', kind === 'error');
  el.classList.toggle('is-info', kind === 'info');
  el.hidden = !text;
}

async function saveSettingsFile() {
  if ((await saveConfig()) === false) throw new Error('the settings file could not be written');
}

function showFields(on) {
  const fields = byId('weather-fields');
  if (fields) fields.hidden = !on;
}

async function fillKeyField() {
  const key = await readWeatherKey();
  const field = byId('weather-api-key');
  if (field) field.value = key ?? '';
  const remove = byId('btn-remove-weather-key');
  if (remove) remove.hidden = !key;
}

function markUnits() {
  const chosen = { 'weather-temp-unit': getTempUnit() === 'F' ? 'F' : 'C', 'weather-wind-unit': windUnitOf(getWindUnit()) };
  for (const [name, value] of Object.entries(chosen)) {
    for (const input of document.querySelectorAll(`input[name="${name}"]`)) {
      input.checked = input.value === value;
      input.closest('.weather-segment')?.classList.toggle('active', input.checked);
    }
  }
}

export function refreshLocationLine() {
  const coords = byId('weather-location-coords');
  const badge = byId('weather-location-badge');
  if (!coords) return;
  const position = shownPosition();
  if (!isPosition(position)) {
    coords.textContent = t('settings.weather.location.none');
    if (badge) badge.hidden = true;
    return;
  }
  coords.textContent = `${position.lat.toFixed(4)}, ${position.lon.toFixed(4)}`;
  if (!badge) return;
  const text = position.source === 'gps' ? t('location.savedBadge') : position.source === 'manual' ? t('settings.weather.location.manualBadge') : '';
  badge.textContent = text;
  badge.hidden = !text;
}

export function refreshLastFetched() {
  const el = byId('weather-last-fetched');
  if (!el) return;
  const at = lastWeatherFetch();
  const date = Number.isFinite(at)
    ? new Date(at).toLocaleString(formattingLocale(), { dateStyle: 'short', timeStyle: 'short' })
    : '—';
  el.textContent = t('settings.weather.lastFetched', { date });
}

function describeInterval() {
  const el = byId('weather-interval-help');
  if (el) el.textContent = t('settings.weather.apiKey.interval', { minutes: Math.round(WEATHER_REFRESH_MS / 60_000) });
}

// Weather is turned on only by Save: say so when the switch goes on, so that leaving without
// saving does not look like the switch turning itself off.
async function onSwitch(event) {
  const on = event.target.checked;
  showFields(on);
  if (on) {
    await fillKeyField();
    if (!isWeatherEnabled()) {
      const stored = Boolean(byId('weather-api-key')?.value.trim());
      setStatus(t(stored ? 'settings.weather.status.pressSave' : 'settings.weather.status.needKey'), 'info');
    }
    return;
  }
  setStatus('');
  try {
    await setWeatherSettings({ enabled: false });
    await saveSettingsFile();
  } catch (error) {
    console.error('[Weather] Failed to save weather settings:', error);
  }
  stopWeather();
  hideWeatherCard();
  weatherLog('info', t('settings.weather.disabled'));
}

function toggleKeyShown() {
  const field = byId('weather-api-key');
  const button = byId('btn-toggle-weather-key');
  if (!field || !button) return;
  const show = field.type === 'password';
  field.type = show ? 'text' : 'password';
  button.textContent = t(show ? 'settings.weather.apiKey.hide' : 'settings.weather.apiKey.show');
  button.setAttribute('aria-pressed', String(show));
}

async function testKey() {
  const field = byId('weather-api-key');
  const button = byId('btn-test-weather-key');
  const key = field?.value.trim() ?? '';
  if (!key) {
    setStatus(t('settings.weather.status.enterKey'), 'error');
    return;
  }
  if (button) {
    button.disabled = true;
    button.textContent = t('settings.weather.apiKey.testing');
  }
  try {
    const valid = (await validateWeatherKey(key)) === true;
    setStatus(t(valid ? 'settings.weather.status.valid' : 'settings.weather.status.invalid'), valid ? 'success' : 'error');
  } catch (error) {
    setStatus(t('settings.weather.status.testFailed', { error: causeText(errorText(error)) }), 'error');
  } finally {
    if (button) {
      button.disabled = false;
      button.textContent = t('settings.weather.apiKey.test');
    }
  }
}

// A keyring that refused the key is named as such, with what to do.
function saveFailureText(error) {
  return keyringFailureText(error, {
    declined: 'settings.weather.status.keyringDeclined',
    failed: 'settings.weather.status.keyringFailed',
    other: 'settings.weather.status.saveFailed',
  });
}

function chosenUnit(name, fallback) {
  return document.querySelector(`input[name="${name}"]:checked`)?.value ?? fallback;
}

async function save() {
  const field = byId('weather-api-key');
  const button = byId('btn-save-weather');
  const typed = field?.value.trim() ?? '';
  if (button) {
    button.disabled = true;
    button.textContent = t('settings.weather.apiKey.saving');
  }
  try {
    // An empty field never removes a stored key.
    if (typed) {
      if (typed !== (await readWeatherKey())) forgetWeather();
      try {
        await storeAppSecret(WEATHER_KEY_NAME, typed);
      } catch (error) {
        console.error('[Weather] Failed to save API key:', errorText(error));
        throw error;
      }
    }
    const enabled = Boolean(typed) || Boolean(await readWeatherKey());
    await setWeatherSettings({
      enabled,
      tempUnit: chosenUnit('weather-temp-unit', getTempUnit()),
      windUnit: chosenUnit('weather-wind-unit', getWindUnit()),
    });
    await saveSettingsFile();
    // Without a key weather stays off: said with what to do, not as a success.
    if (enabled) setStatus(t('settings.weather.status.saved'));
    else setStatus(t('settings.weather.status.needKey'), 'error');
    const remove = byId('btn-remove-weather-key');
    if (remove) remove.hidden = !enabled;
    stopWeather();
    if (enabled) startWeather().catch((error) => console.error('[Weather] Start failed:', error));
    else hideWeatherCard();
    weatherLog('success', t('settings.weather.status.saved'));
  } catch (error) {
    console.error('[Weather] Failed to save weather settings:', errorText(error));
    setStatus(saveFailureText(errorText(error)), 'error');
  } finally {
    if (button) {
      button.disabled = false;
      button.textContent = t('settings.weather.apiKey.save');
    }
  }
}

// Removing the key also turns weather off: without a key nothing can be fetched.
async function removeKey() {
  const button = byId('btn-remove-weather-key');
  if (button) {
    button.disabled = true;
    button.textContent = t('settings.weather.apiKey.removing');
  }
  try {
    await deleteAppSecret(WEATHER_KEY_NAME);
    const field = byId('weather-api-key');
    if (field) field.value = '';
    stopWeather();
    hideWeatherCard();
    if (isWeatherEnabled()) {
      await setWeatherSettings({ enabled: false });
      await saveSettingsFile();
    }
    setStatus(t('settings.weather.status.removed'));
    if (button) button.hidden = true;
  } catch (error) {
    console.error('[Weather] Failed to remove API key:', errorText(error));
    setStatus(t('settings.weather.status.removeFailed', { error: errorText(error) }), 'error');
  } finally {
    if (button) {
      button.disabled = false;
      button.textContent = t('settings.weather.apiKey.remove');
    }
  }
}

async function onUnitChange(input) {
  try {
    if (input.name === 'weather-temp-unit') await setTempUnit(input.value);
    else await setWindUnit(input.value);
    await saveSettingsFile();
  } catch (error) {
    console.error('[Weather] Failed to save weather settings:', error);
  }
  markUnits();
  renderWeatherCard();
}

function openSignUp() {
  const url = String(BUILD_SETTINGS.weatherSignUpUrl ?? '');
  if (url) shell.open(url).catch((error) => console.error('[Weather] Could not open the link:', error));
}

async function loadSection() {
  const enabled = isWeatherEnabled();
  const box = byId('weather-enabled');
  if (box) box.checked = enabled;
  showFields(enabled);
  markUnits();
  refreshLocationLine();
  refreshLastFetched();
  describeInterval();
  if (enabled) await fillKeyField();
}

const weatherSection = Object.freeze({
  async mount(container) {
    container.replaceChildren(await loadTemplateFragment('components/weather-settings'));
    translatePage(container);
    byId('weather-enabled')?.addEventListener('change', onSwitch);
    byId('btn-toggle-weather-key')?.addEventListener('click', toggleKeyShown);
    byId('btn-test-weather-key')?.addEventListener('click', testKey);
    byId('btn-save-weather')?.addEventListener('click', save);
    byId('btn-remove-weather-key')?.addEventListener('click', removeKey);
    byId('weather-location-edit')?.addEventListener('click', () => eventBus.emit(EVENTS.SETTINGS_OPEN_GEOLOCATION));
    const signUp = byId('weather-signup-link');
    if (signUp) {
      signUp.hidden = !BUILD_SETTINGS.weatherSignUpUrl;
      signUp.addEventListener('click', openSignUp);
    }
    container.addEventListener('change', (event) => {
      if (event.target.matches?.('input[name="weather-temp-unit"], input[name="weather-wind-unit"]')) onUnitChange(event.target);
    });
    describeInterval();
  },
  load: () => loadSection(),
});

let started = false;

export function initWeatherSettings() {
  if (started) return;
  started = true;
  registerSettingsSection('settings-weather', weatherSection);
  onWeatherFetched(() => refreshLastFetched());
  onWeatherLocationChange(() => refreshLocationLine());
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    const field = byId('weather-api-key');
    const toggle = byId('btn-toggle-weather-key');
    if (field && toggle) toggle.textContent = t(field.type === 'password' ? 'settings.weather.apiKey.show' : 'settings.weather.apiKey.hide');
    describeInterval();
    refreshLastFetched();
    refreshLocationLine();
  });
}
