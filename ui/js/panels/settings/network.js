// Settings, Network: interface binding, device addresses, the router-absent switch and the
// connection time-outs.
import * as config from '../../core/config.js';
import * as bridge from '../../core/bridge.js';
import { t } from '../../core/i18n.js';
import { checkDeviceAddresses, selectInteger } from './model.js';
import { byId } from '../../core/dom.js';

const ERROR_MARK = '!border-error';

function network() {
  return config.currentConfig?.network ?? {};
}

function showBindRow(on) {
  const row = byId('bind-interface-select-row');
  if (row) row.hidden = !on;
}

async function onBindSwitch(on) {
  showBindRow(on);
  try {
    await config.setNetworkSettings({ bindInterfaceEnabled: on });
    if (on) {
      const select = byId('setting-bind-interface');
      const name = (select?.value || network().bindInterface || '').trim();
      if (name) await bridge.setBindInterface(name);
    } else {
      await bridge.setBindInterface(null);
    }
  } catch (error) {
    console.error('[Index] Failed to save bind-interface settings:', bridge.errorText(error));
  }
}

async function onBindSelect(name) {
  try {
    await config.setNetworkSettings({ bindInterface: name });
    if (network().bindInterfaceEnabled && name) await bridge.setBindInterface(name);
  } catch (error) {
    console.error('[Index] Failed to save bind-interface selection:', bridge.errorText(error));
  }
}

// Checks both fields; only a valid pair is stored and sent.
async function onAddressChange() {
  const dishField = byId('setting-dish-address');
  const routerField = byId('setting-router-address');
  const check = checkDeviceAddresses(dishField?.value, routerField?.value);
  dishField?.classList.toggle(ERROR_MARK, !check.dishValid);
  routerField?.classList.toggle(ERROR_MARK, !check.routerValid);
  dishField?.setAttribute('aria-invalid', String(!check.dishValid));
  routerField?.setAttribute('aria-invalid', String(!check.routerValid));
  if (!check.ok) return;
  try {
    await config.setNetworkSettings(check.stored);
    await bridge.setDeviceAddresses(check.sent.dishAddress, check.sent.routerAddress);
  } catch (error) {
    console.error('[Index] Failed to save device addresses:', bridge.errorText(error));
  }
}

async function onTimeoutChange() {
  const connect = selectInteger(byId('setting-connect-timeout')?.value, 5);
  const request = selectInteger(byId('setting-request-timeout')?.value, 10);
  try {
    await config.setNetworkSettings({ connectTimeoutSecs: connect, requestTimeoutSecs: request });
    await bridge.setConnectionTimeouts(connect, request);
  } catch (error) {
    console.error('[Index] Failed to save connection timeouts:', bridge.errorText(error));
  }
}

function onRouterAbsent(absent) {
  // The collector hears of it at once; the file write runs alongside.
  config.setNetworkSettings({ routerAbsent: absent }).catch((error) =>
    console.error('[Index] Failed to sync router-absent flag to collector:', error),
  );
  bridge.setRouterAbsent(absent).catch((error) =>
    console.error('[Index] Failed to sync router-absent flag to collector:', bridge.errorText(error)),
  );
}

export function wireNetwork() {
  byId('setting-bind-interface-enabled')?.addEventListener('change', (event) => onBindSwitch(event.target.checked));
  byId('setting-bind-interface')?.addEventListener('change', (event) => onBindSelect(event.target.value));
  for (const id of ['setting-dish-address', 'setting-router-address']) {
    const field = byId(id);
    field?.addEventListener('change', () => onAddressChange());
    field?.addEventListener('input', () => {
      field.classList.remove(ERROR_MARK);
      field.removeAttribute('aria-invalid');
    });
  }
  byId('setting-router-absent')?.addEventListener('change', (event) => onRouterAbsent(event.target.checked));
  byId('setting-connect-timeout')?.addEventListener('change', () => onTimeoutChange());
  byId('setting-request-timeout')?.addEventListener('change', () => onTimeoutChange());
}

async function fillInterfaces(select, wanted) {
  try {
    const list = await bridge.listNetworkInterfaces();
    const entries = Array.isArray(list) ? list : [];
    const options = entries.map((entry) => {
      const option = document.createElement('option');
      option.value = String(entry?.name ?? '');
      option.textContent = `${entry?.name ?? ''} — ${entry?.address ?? ''}`;
      return option;
    });
    if (options.length === 0) {
      const none = document.createElement('option');
      none.value = '';
      none.disabled = true;
      none.textContent = t('settings.network.binding.none');
      options.push(none);
    }
    select.replaceChildren(...options);
  } catch (error) {
    console.error('[Index] Failed to list network interfaces:', bridge.errorText(error));
  }
  // A stored name that is not listed leaves nothing selected.
  select.value = wanted;
  if (select.value !== wanted) select.selectedIndex = -1;
}

export async function loadNetwork() {
  const settings = network();
  const bindOn = Boolean(settings.bindInterfaceEnabled);
  const bindBox = byId('setting-bind-interface-enabled');
  if (bindBox) bindBox.checked = bindOn;
  showBindRow(bindOn);
  const dish = byId('setting-dish-address');
  if (dish && !dish.classList.contains(ERROR_MARK)) dish.value = String(settings.dishAddress ?? '');
  const router = byId('setting-router-address');
  if (router && !router.classList.contains(ERROR_MARK)) router.value = String(settings.routerAddress ?? '');
  const absent = byId('setting-router-absent');
  if (absent) absent.checked = Boolean(settings.routerAbsent);
  const connect = byId('setting-connect-timeout');
  if (connect) connect.value = String(settings.connectTimeoutSecs || 5);
  const request = byId('setting-request-timeout');
  if (request) request.value = String(settings.requestTimeoutSecs || 10);
  const select = byId('setting-bind-interface');
  if (select) await fillInterfaces(select, String(settings.bindInterface ?? ''));
}
