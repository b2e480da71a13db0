// The devices view (`devices`): the dish being watched, with a name the user gives it, and the
// client devices the router reports, with names of the user's, and their export as CSV. Data
// comes from the live telemetry state only. Client names are chosen by any device on the LAN:
// they reach the page as text only.
import { t } from '../../core/i18n.js';
import { causeText } from '../../core/error-words.js';
import { eventBus } from '../../core/event-bus.js';
import { alertDialog } from '../../core/dialogs.js';
import { invoke, errorText, setGlanceIdentity } from '../../core/bridge.js';
import { addLog } from '../../core/activity-log.js';
import { trackEvent } from '../../features/analytics.js';
import { currentConfig, registerTerminal, setClientName, setDishName } from '../../core/config.js';
import { displayName, mobilityLabel, terminalChips, terminalModelLabel, MISSING } from '../../core/format.js';
import { getTelemetry } from '../../features/feed/telemetry-feed.js';
import { byId as el, make, setText, replaceIfChanged } from '../../core/dom.js';
import { connectedDevices, devicesCsv, shortId, signalGrade } from '../../features/devices/model.js';
import { EVENTS } from '../../core/events.js';

const view = { shown: false, wired: false, off: null, rows: [], editing: false, dishId: null, refreshed: false };


function bandText(band) {
  return band.key ? t(band.key) : band.text;
}

function storedClientName(mac) {
  const name = currentConfig?.clientDevices?.[mac]?.name;
  return typeof name === 'string' && name ? name : null;
}

export function getConnectedDevices(clients) {
  return connectedDevices(clients, currentConfig?.clientDevices ?? {}, bandText);
}

export function isEditingDeviceName() {
  return view.editing;
}

export function renderDeviceCount(count) {
  const node = el('devices-count');
  setText(node, t('devices.online', { count }));
}

// The hint to connect the router only while it does not answer; an answering router with no
// client simply has none.
function emptyRow(titleKey, routerOnline) {
  const tr = make('tr', 'devices-empty-row');
  const td = make('td');
  td.colSpan = 6;
  td.append(make('div', 'devices-empty-title', t(titleKey)));
  if (!routerOnline) td.append(make('div', 'devices-empty-hint', t('devices.connectHint')));
  tr.append(td);
  return tr;
}

function bandBadge(row) {
  const cls = row.band === t('utils.band.wifi5g') ? 'is-5g' : row.band === t('utils.band.wifi2g') ? 'is-2g' : '';
  return make('span', `devices-band ${cls}`.trim(), row.band);
}

function putBackName(label, row, name) {
  label.textContent = name || row.routerName || t('devices.unknownDevice');
}

function editName(label, row) {
  if (view.editing || !row.mac) return;
  view.editing = true;
  const input = make('input', 'devices-name-input devices-client-input');
  input.type = 'text';
  input.maxLength = 64;
  input.value = storedClientName(row.mac) ?? '';
  input.placeholder = row.routerName || t('devices.namePlaceholder');
  input.setAttribute('aria-label', t('devices.clientNameLabel'));
  let done = false;
  const finish = async (save) => {
    if (done) return;
    done = true;
    const name = input.value.trim();
    input.replaceWith(label);
    view.editing = false;
    if (!save) {
      putBackName(label, row, storedClientName(row.mac));
      return;
    }
    putBackName(label, row, name);
    try {
      await setClientName(row.mac, name || null);
      if (name) trackEvent('client_device_names_set');
    } catch (error) {
      console.error('[Devices] Saving the name failed:', errorText(error));
    }
    refresh();
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      input.blur();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      finish(false);
    }
  });
  input.addEventListener('blur', () => finish(true));
  label.replaceWith(input);
  input.focus();
  input.select();
}

export function renderDeviceTable(rows, routerOnline = getTelemetry().routerOnline === true) {
  const body = el('devices-table-body');
  if (!body) return;
  if (!rows.length) {
    replaceIfChanged(body, [emptyRow('devices.none', routerOnline)]);
    return;
  }
  replaceIfChanged(body, rows.map((row) => {
    const tr = make('tr', 'devices-row');
    const nameCell = make('td', 'devices-col-name');
    nameCell.dataset.privacy = 'sensitive';
    const label = make('button', 'devices-name', row.name || t('devices.unknownDevice'));
    label.type = 'button';
    label.addEventListener('click', () => editName(label, row));
    const wrap = make('span', 'devices-name-wrap');
    wrap.append(make('span', 'devices-online-dot'), label);
    nameCell.append(wrap);
    const ip = make('td', 'devices-col-ip tabular', row.ip);
    ip.dataset.privacy = 'sensitive';
    const mac = make('td', 'devices-col-mac tabular', row.mac);
    mac.dataset.privacy = 'sensitive';
    const band = make('td', 'devices-col-band');
    band.append(bandBadge(row));
    const grade = signalGrade(row.signalStrength);
    const signal = make('td', `devices-col-signal is-right tabular devices-${grade}`,
      row.signalStrength === null ? MISSING : `${row.signalStrength} dBm`);
    const uptime = make('td', 'devices-col-uptime is-right tabular', row.uptime);
    tr.append(nameCell, ip, mac, band, signal, uptime);
    return tr;
  }));
}

function freshNameField(id, hardware) {
  const old = el('devices-dish-name');
  if (!old) return null;
  const input = old.cloneNode(false);
  input.value = currentConfig?.devices?.[id]?.name ?? '';
  const save = async () => {
    const name = input.value.trim();
    try {
      await setDishName(id, name || null, hardware);
      if (name) trackEvent('device_names_set');
    } catch (error) {
      console.error('[Devices] Saving the dish name failed:', errorText(error));
    }
    setGlanceIdentity(displayName(id, hardware)).catch(() => {});
  };
  input.addEventListener('blur', save);
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      input.blur();
    }
  });
  old.replaceWith(input);
  return input;
}

export function renderTerminalInfo(id, hardware, telemetry) {
  if (!el('devices-dish') || !id) return;
  const entry = currentConfig?.devices?.[id];
  if (!entry || (!entry.hardware && hardware && hardware !== MISSING)) {
    registerTerminal(id, hardware && hardware !== MISSING ? hardware : null).catch((error) => console.error('[Devices]', errorText(error)));
  }
  setText(el('devices-dish-type'), terminalModelLabel(hardware));
  setText(el('devices-dish-hw'), hardware && hardware !== MISSING ? hardware : '');
  const idNode = el('devices-dish-id');
  setText(idNode, shortId(id));
  if (idNode.title !== id) idNode.title = id;
  const chips = terminalChips(hardware);
  setText(el('devices-cpu'), chips.cpu);
  setText(el('devices-fem'), chips.fem);
  setText(el('devices-country'), telemetry.countryCode && telemetry.countryCode !== MISSING ? telemetry.countryCode : MISSING);
  setText(el('devices-mobility'), mobilityLabel(telemetry.mobilityClass));
  setText(el('devices-ethernet'), telemetry.ethSpeedMbps > 0 ? `${telemetry.ethSpeedMbps} Mbps` : MISSING);
  setText(el('devices-tilt'), `${Number(telemetry.alignment?.tiltAngleDeg ?? 0).toFixed(1)}°`);
  setText(el('devices-boots'), telemetry.bootcount > 0 ? String(telemetry.bootcount) : MISSING);
  if (id !== view.dishId) {
    view.dishId = id;
    freshNameField(id, hardware);
    return;
  }
  const input = el('devices-dish-name');
  if (input && document.activeElement !== input) input.value = currentConfig?.devices?.[id]?.name ?? '';
}

export function refresh() {
  const telemetry = getTelemetry();
  view.rows = getConnectedDevices(telemetry.router?.clients);
  view.refreshed = true;
  renderDeviceCount(view.rows.length);
  if (!view.editing) renderDeviceTable(view.rows);
  renderTerminalInfo(telemetry.device?.id, telemetry.device?.hardwareVersion, telemetry);
}

export async function exportDevices(rows) {
  if (!rows.length) {
    await alertDialog(t('devices.noExport'));
    return null;
  }
  const headers = ['devices.columns.name', 'devices.columns.ip', 'devices.columns.mac', 'devices.columns.band',
    'devices.columns.signalDbm', 'devices.columns.uptime'].map((key) => t(key));
  const text = devicesCsv(rows, headers, t('devices.unknownDevice'));
  try {
    const path = await invoke('save_download', { fileName: `quilm-devices-${Date.now()}.csv`, contents: text });
    const sentence = t('devices.exported', { count: rows.length });
    addLog('success', sentence);
    eventBus.emit(EVENTS.ACTION_BANNER, { text: sentence, type: 'success' });
    return path;
  } catch (error) {
    addLog('error', t('devices.exportFailed', { error: causeText(errorText(error)) }));
    return null;
  }
}

function init() {
  el('devices-export')?.addEventListener('click', () => exportDevices(view.rows));
  view.wired = true;
  if (view.shown) refresh();
}

function shown() {
  view.shown = true;
  view.off ??= eventBus.on(EVENTS.TELEMETRY_UPDATE, () => {
    if (view.shown) refresh();
  });
  if (view.wired) refresh();
}

function hidden() {
  view.shown = false;
  view.off?.();
  view.off = null;
}

export const devicesView = Object.freeze({ id: 'devices', init, shown, hidden });
