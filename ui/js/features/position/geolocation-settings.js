// The Geolocation section of the settings view: the saved location with place search and the
// picker map, the list of GPS sources (add form, cards with connect, disconnect, reorder and
// remove), auto-fallback, the live block and the console of raw sentences.
import { eventBus } from '../../core/event-bus.js';
import { loadTemplateFragment } from '../../core/template-loader.js';
import { copyText } from '../../core/clipboard.js';
import { t, translatePage } from '../../core/i18n.js';
import { invoke } from '../../core/bridge.js';
import {
  currentConfig,
  saveConfig,
  setActiveSourceId,
  setAutoFallback,
  setGeolocationSources,
  setLocation,
} from '../../core/config.js';
import {
  clearPendingPosition,
  clearPickerLiveFix,
  initPositionPicker,
  pendingPosition,
  positionPickerMap,
} from '../../map/index.js';
import { degreesText, fixFromUpdate } from '../../map/position-fix.js';
import { SOURCE_ICONS } from '../../components/location-card.js';
import {
  ADDABLE_TYPES,
  BAUD_RATES,
  SOURCE_TYPES,
  cardState,
  clockText,
  convertFieldValue,
  debugCopyText,
  entryMatches,
  fieldsOf,
  newSourceRecord,
  buildSourceConfig,
  sourceNameForType,
  sourceSummary,
  typeLabel,
} from './sources.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';

const MISSING = '—';
const DEBUG_REFRESH_MS = 500;
const FOLLOW_SLACK_PX = 60;

let controller = null;
let telemetry = () => null;
let mounted = false;
const debug = { timer: null, paused: false, drawnRevision: -1, filter: 'all' };

function geo() {
  const g = currentConfig?.geolocation;
  return g && typeof g === 'object' ? g : { sources: [], activeSourceId: null, autoFallback: false };
}

function sources() {
  return Array.isArray(geo().sources) ? geo().sources : [];
}

async function storeSources(list) {
  await setGeolocationSources(list);
  await saveConfig();
}

function node(tag, attributes = {}, children = []) {
  const el = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'text') el.textContent = value;
    else if (name === 'className') el.className = value;
    else el.setAttribute(name, value === true ? '' : value);
  }
  el.append(...children);
  return el;
}

// ---- fields ----

function portOptions(select, ports, previous) {
  select.replaceChildren(node('option', { value: '', text: t('geolocation.field.selectPort') }));
  for (const port of ports) {
    const name = String(port?.name ?? '');
    if (!name) continue;
    select.append(node('option', { value: name, text: `${name} (${port?.port_type ?? 'Unknown'})` }));
  }
  // A stored port that is not plugged in now stays choosable.
  if (previous && ![...select.options].some((o) => o.value === previous)) {
    select.append(node('option', { value: previous, text: previous }));
  }
  select.value = previous ?? '';
}

async function refreshPorts(select) {
  const previous = select.value;
  try {
    const ports = await controller.listSerialPorts();
    portOptions(select, Array.isArray(ports) ? ports : [], previous);
  } catch (error) {
    console.error('[Geolocation] Failed to list ports:', error);
  }
}

// One field's control with its label; `value` is the stored value (the default when none).
function fieldControl(field, value, prefix) {
  const id = `${prefix}-${field.key}`;
  const shown = value === undefined || value === null ? field.default : value;
  let control;
  const extra = [];
  if (field.control === 'port') {
    control = node('select', { id, className: 'settings-select geo-input', 'data-field': field.key });
    portOptions(control, [], shown ? String(shown) : '');
    const refresh = node('button', { type: 'button', className: 'btn btn-secondary btn-sm', text: t('geolocation.field.refresh') });
    refresh.addEventListener('click', (event) => {
      event.stopPropagation();
      refreshPorts(control);
    });
    extra.push(refresh);
    refreshPorts(control);
  } else if (field.control === 'baud') {
    control = node('select', { id, className: 'settings-select geo-input', 'data-field': field.key });
    for (const rate of BAUD_RATES) control.append(node('option', { value: String(rate), text: String(rate) }));
    control.value = String(shown ?? 9600);
  } else {
    control = node('input', {
      id,
      type: 'text',
      className: 'settings-input geo-input',
      autocomplete: 'off',
      spellcheck: 'false',
      placeholder: field.placeholder,
      'data-field': field.key,
    });
    control.value = shown === undefined || shown === null ? '' : String(shown);
  }
  return node('label', { className: 'geo-field', for: id }, [
    node('span', { className: 'geo-field-label', text: t(field.labelKey) }),
    node('span', { className: 'geo-field-control' }, [control, ...extra]),
  ]);
}

function readFields(container) {
  const values = {};
  for (const el of container.querySelectorAll('[data-field]')) values[el.dataset.field] = el.value;
  return values;
}

// ---- source list ----

function controllerState() {
  return { activeType: controller?.activeType() ?? null, stale: controller?.isStale() ?? false };
}

function badgeText(badge) {
  if (badge === 'connected') return t('geolocation.card.connected');
  if (badge === 'stale') return t('geolocation.card.stale');
  if (badge === 'disconnected') return t('geolocation.card.disconnected');
  return '';
}

function sourceCard(source, index, count, openIds) {
  const { state, badge } = cardState(source.id, geo().activeSourceId, controllerState());
  const card = node('div', { className: `geo-source-card is-${state}`, 'data-source-id': source.id });
  const icon = node('span', { className: 'geo-source-icon', 'aria-hidden': 'true' });
  if (SOURCE_ICONS[source.type]) icon.innerHTML = SOURCE_ICONS[source.type];
  const summary = sourceSummary(source);
  const header = node('div', { className: 'geo-source-header', role: 'button', tabindex: '0', 'aria-expanded': 'false' }, [
    node('span', { className: 'geo-move' }, [
      node('button', { type: 'button', className: 'geo-move-btn', 'data-action': 'move-up', disabled: index === 0, 'aria-label': t('geolocation.card.moveUp'), text: '▲' }),
      node('button', { type: 'button', className: 'geo-move-btn', 'data-action': 'move-down', disabled: index === count - 1, 'aria-label': t('geolocation.card.moveDown'), text: '▼' }),
    ]),
    icon,
    node('span', { className: 'geo-source-titles' }, [
      node('span', { className: 'geo-source-name-row' }, [
        node('span', { className: 'geo-source-name', 'data-ref': 'name', text: source.name ?? '' }),
        badge ? node('span', { className: `geo-badge geo-badge-${badge}`, text: badgeText(badge) }) : '',
      ]),
      node('span', { className: 'geo-source-sub', text: summary ? `${typeLabel(source.type)} — ${summary}` : typeLabel(source.type) }),
    ]),
    node('span', { className: `geo-dot is-${state === 'connected' ? 'connected' : state === 'warning' ? 'stale' : 'muted'}`, 'aria-hidden': 'true' }),
    node('span', { className: 'geo-chevron-wrap', 'aria-hidden': 'true', text: '›' }),
  ]);
  const nameId = `geo-card-${source.id}-name`;
  const nameInput = node('input', { id: nameId, type: 'text', className: 'settings-input geo-input', autocomplete: 'off', 'data-ref': 'name-input' });
  nameInput.value = source.name ?? '';
  const fields = node('div', { className: 'geo-fields', 'data-ref': 'fields' });
  for (const field of fieldsOf(source.type)) fields.append(fieldControl(field, source.config?.[field.key], `geo-card-${source.id}`));
  const actions = [];
  if (state === 'connected') {
    actions.push(node('button', { type: 'button', className: 'btn btn-secondary btn-sm', 'data-action': 'disconnect', text: t('geolocation.card.disconnect') }));
  } else if (state === 'warning') {
    actions.push(node('button', { type: 'button', className: 'btn btn-primary btn-sm', 'data-action': 'connect', text: t('geolocation.card.reconnect') }));
    actions.push(node('button', { type: 'button', className: 'btn btn-secondary btn-sm', 'data-action': 'disconnect', text: t('geolocation.card.deactivate') }));
  } else {
    actions.push(node('button', { type: 'button', className: 'btn btn-primary btn-sm', 'data-action': 'set-active', text: t('geolocation.card.connect') }));
  }
  const detail = node('div', { className: 'geo-source-detail', 'data-ref': 'detail', hidden: !openIds.has(source.id) }, [
    node('label', { className: 'geo-field', for: nameId }, [
      node('span', { className: 'geo-field-label', text: t('geolocation.form.name') }),
      node('span', { className: 'geo-field-control' }, [nameInput]),
    ]),
    fields,
    node('div', { className: 'geo-card-actions' }, [
      ...actions,
      node('button', { type: 'button', className: 'btn btn-ghost btn-sm geo-remove', 'data-action': 'remove', text: t('geolocation.card.remove') }),
    ]),
  ]);
  if (openIds.has(source.id)) {
    card.classList.add('is-open');
    header.setAttribute('aria-expanded', 'true');
  }
  card.append(header, detail);
  return card;
}

export function drawSourceList() {
  const list = byId('geo-source-list');
  if (!list) return;
  const openIds = new Set([...list.querySelectorAll('.geo-source-card.is-open')].map((c) => c.dataset.sourceId));
  const all = sources();
  list.replaceChildren(...all.map((source, i) => sourceCard(source, i, all.length, openIds)));
  const empty = byId('geo-sources-empty');
  if (empty) empty.hidden = all.length > 0;
}

function findSource(id) {
  return sources().find((s) => s.id === id) ?? null;
}

async function connectSource(card, source) {
  const active = geo().activeSourceId;
  if (active && active !== source.id) {
    try {
      await controller.stopSource();
    } catch {
      // The backend stops the old source itself when the new one starts.
    }
  }
  const values = readFields(card.querySelector('[data-ref="fields"]'));
  const name = card.querySelector('[data-ref="name-input"]')?.value.trim();
  if (name) source.name = name;
  const converted = {};
  for (const [key, value] of Object.entries(values)) converted[key] = convertFieldValue(key, value);
  source.config = { ...(source.config ?? {}), ...converted };
  await setActiveSourceId(source.id);
  await saveConfig();
  try {
    await controller.startSource(buildSourceConfig(source.type, values));
  } catch (error) {
    console.error('[Geolocation] Connect failed:', error);
  }
  drawSourceList();
}

async function disconnectSource() {
  try {
    await controller.stopSource();
  } catch (error) {
    console.error('[Geolocation] Disconnect failed:', error);
  }
  await setActiveSourceId(null);
  await saveConfig();
  resetLiveBlock();
  drawSourceList();
}

async function removeSource(source) {
  if (geo().activeSourceId === source.id) {
    try {
      await controller.stopSource();
    } catch {
      // Removed either way.
    }
    await setActiveSourceId(null);
  }
  await storeSources(sources().filter((s) => s.id !== source.id));
  drawSourceList();
  if (!sources().length) {
    resetLiveBlock();
    showLiveBlock(false);
  }
}

async function moveSource(source, by) {
  const list = [...sources()];
  const i = list.indexOf(source);
  const j = i + by;
  if (i < 0 || j < 0 || j >= list.length) return;
  [list[i], list[j]] = [list[j], list[i]];
  await storeSources(list);
  drawSourceList();
}

function wireSourceList() {
  const list = byId('geo-source-list');
  list?.addEventListener('click', (event) => {
    const card = event.target.closest?.('.geo-source-card');
    const source = card ? findSource(card.dataset.sourceId) : null;
    if (!source) return;
    const button = event.target.closest('[data-action]');
    const action = button?.dataset.action;
    if (action) {
      event.stopPropagation();
      const run = {
        'move-up': () => moveSource(source, -1),
        'move-down': () => moveSource(source, 1),
        'set-active': () => connectSource(card, source),
        connect: () => connectSource(card, source),
        disconnect: () => disconnectSource(),
        remove: () => removeSource(source),
      }[action];
      run?.().catch((error) => console.error('[Geolocation] Source action failed:', error));
      return;
    }
    const header = event.target.closest('.geo-source-header');
    if (header) toggleCard(card);
  });
  list?.addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && event.target.classList?.contains('geo-source-header')) {
      event.preventDefault();
      toggleCard(event.target.closest('.geo-source-card'));
    }
  });
  list?.addEventListener('change', (event) => {
    const card = event.target.closest?.('.geo-source-card');
    const source = card ? findSource(card.dataset.sourceId) : null;
    if (!source) return;
    const el = event.target;
    if (el.dataset.ref === 'name-input') {
      const name = el.value.trim();
      if (!name || name === source.name) return;
      source.name = name;
      const shown = card.querySelector('[data-ref="name"]');
      if (shown) shown.textContent = name;
    } else if (el.dataset.field) {
      source.config = { ...(source.config ?? {}), [el.dataset.field]: convertFieldValue(el.dataset.field, el.value) };
    } else {
      return;
    }
    saveConfig();
  });
}

function toggleCard(card) {
  if (!card) return;
  const open = !card.classList.contains('is-open');
  card.classList.toggle('is-open', open);
  card.querySelector('.geo-source-header')?.setAttribute('aria-expanded', String(open));
  const detail = card.querySelector('[data-ref="detail"]');
  if (detail) detail.hidden = !open;
}

// ---- add form ----

function buildTypeOptions() {
  const select = byId('geo-source-type');
  if (!select) return;
  select.replaceChildren(
    node('option', { value: '', text: t('geolocation.form.selectType') }),
    ...ADDABLE_TYPES.map((type) => node('option', { value: type, text: SOURCE_TYPES[type].option })),
  );
}

function rebuildFormFields() {
  const box = byId('geo-source-fields');
  const type = byId('geo-source-type')?.value ?? '';
  box?.replaceChildren(...fieldsOf(type).map((field) => fieldControl(field, undefined, 'geo-add')));
  updateAddButton();
}

function updateAddButton() {
  const save = byId('geo-add-source-save');
  if (!save) return;
  save.disabled = !(byId('geo-source-name')?.value.trim() && byId('geo-source-type')?.value);
}

function showForm(on) {
  const form = byId('geo-add-source-form');
  if (form) form.hidden = !on;
  const add = byId('geo-add-source-btn');
  if (add) add.hidden = on;
  if (!on) {
    const name = byId('geo-source-name');
    if (name) name.value = '';
    const type = byId('geo-source-type');
    if (type) type.value = '';
    byId('geo-source-fields')?.replaceChildren();
    updateAddButton();
  }
}

async function addSource() {
  const name = byId('geo-source-name')?.value.trim();
  const type = byId('geo-source-type')?.value;
  if (!name || !type) return;
  const record = newSourceRecord({ name, type, config: readFields(byId('geo-source-fields')) }, sources());
  await setGeolocationSources([...sources(), record]);
  if (!geo().activeSourceId) await setActiveSourceId(record.id);
  await saveConfig();
  showForm(false);
  drawSourceList();
  showLiveBlock(true);
}

// ---- live block ----

function showLiveBlock(on) {
  const block = byId('geo-live-position');
  if (block) block.hidden = !on;
}

function setStatus(dot, labelText) {
  const dotEl = byId('geo-status-dot');
  if (dotEl) dotEl.className = `geo-dot is-${dot}`;
  const label = byId('geo-status-label');
  if (label) label.textContent = labelText;
}

function resetLiveBlock() {
  setStatus('muted', t('geolocation.live.noSource'));
  for (const id of ['geo-lat', 'geo-lon', 'geo-sats', 'geo-accuracy']) {
    const el = byId(id);
    if (el) el.textContent = MISSING;
  }
}

function onLiveUpdate(payload) {
  if (!sources().length || !controller?.activeType()) return;
  const fix = fixFromUpdate(payload);
  if (!fix) return;
  const dish = payload && !('lat' in payload);
  let satellites = dish ? null : payload.satellites ?? null;
  if (satellites === null || satellites === undefined) satellites = telemetry()?.satellites ?? null;
  const source = dish ? 'starlink' : fix.source;
  byId('geo-lat').textContent = degreesText(fix.lat);
  byId('geo-lon').textContent = degreesText(fix.lon);
  byId('geo-sats').textContent = typeof satellites === 'number' ? String(satellites) : MISSING;
  byId('geo-accuracy').textContent = typeof fix.accuracy === 'number' ? `±${fix.accuracy.toFixed(1)}m` : MISSING;
  if (source === 'starlink') {
    controller.addDebugEntry({
      raw: JSON.stringify({ class: 'TPV', lat: fix.lat, lon: fix.lon, alt: fix.alt, sigmaM: fix.accuracy, nSat: satellites }),
      source: 'starlink',
    });
  }
  const named = source || controller.activeType();
  setStatus('connected', named ? t('geolocation.live.connected', { source: named }) : t('geolocation.live.receiving'));
  const use = byId('geo-use-gps');
  if (use) use.hidden = false;
}

// ---- saved location ----

function showSavedLocation() {
  const loc = currentConfig?.location;
  const known = loc && typeof loc.lat === 'number' && typeof loc.lon === 'number';
  byId('geo-saved-lat').textContent = known ? degreesText(loc.lat) : MISSING;
  byId('geo-saved-lon').textContent = known ? degreesText(loc.lon) : MISSING;
  byId('geo-saved-badge').hidden = !known;
}

function onPending() {
  byId('geo-saved-badge').hidden = true;
  byId('geo-map-instructions').hidden = true;
}

async function saveLocation() {
  const pending = pendingPosition();
  if (!pending) return;
  const location = { lat: pending.lat, lon: pending.lon, alt: null, source: 'manual' };
  await setLocation(location);
  await saveConfig();
  invoke('set_collector_manual_gps', { lat: pending.lat, lon: pending.lon }).catch(() => {});
  eventBus.emit(EVENTS.LOCATION_MANUAL_SET, { ...location });
  eventBus.emit(EVENTS.GPS_HINT_HIDE);
  clearPendingPosition();
  byId('geo-save-location').hidden = true;
  byId('geo-saved-badge').hidden = false;
}

// ---- debug console ----

function debugLine(entry, list, activeId) {
  const name = entry.source ? sourceNameForType(entry.source, list, activeId) : null;
  const line = node('div', { className: entry.error ? 'geo-debug-line is-error' : 'geo-debug-line' });
  line.append(node('span', { className: 'geo-debug-time', text: clockText(entry.time) }));
  if (name) line.append(node('span', { className: 'geo-debug-source', text: `[${name}]` }));
  line.append(node('span', { className: 'geo-debug-raw', text: entry.raw ?? '' }));
  return line;
}

function drawDebug(force = false) {
  const output = byId('geo-debug-output');
  if (!output || !controller || debug.paused) return;
  const ring = controller.debugRing();
  const revision = controller.debugRevision();
  if (!force && revision === debug.drawnRevision) return;
  debug.drawnRevision = revision;
  const following = output.scrollHeight - output.scrollTop - output.clientHeight <= FOLLOW_SLACK_PX;
  const list = sources();
  const activeId = geo().activeSourceId;
  output.replaceChildren(...ring.filter((e) => entryMatches(e, debug.filter)).map((e) => debugLine(e, list, activeId)));
  if (following) output.scrollTop = output.scrollHeight;
}

function setDebugOpen(open) {
  const panel = byId('geo-debug-panel');
  if (panel) panel.hidden = !open;
  byId('geo-debug-toggle')?.setAttribute('aria-expanded', String(open));
  byId('geo-debug-chevron')?.classList.toggle('is-open', open);
  clearInterval(debug.timer);
  debug.timer = null;
  if (open) {
    drawDebug(true);
    // Only while someone can see it.
    debug.timer = setInterval(() => {
      if (document.visibilityState !== 'hidden' && byId('geo-debug-output')?.getClientRects().length) drawDebug();
    }, DEBUG_REFRESH_MS);
  }
}

// Texts the code sets carry no translation key: the settings view re-translates its panel on
// every show and would put the first text back.
function showPauseText() {
  const button = byId('geo-debug-pause');
  if (button) button.textContent = debug.paused ? t('geolocation.debug.resume') : t('geolocation.debug.pause');
}

function wireDebug() {
  byId('geo-debug-toggle')?.addEventListener('click', () => setDebugOpen(byId('geo-debug-panel')?.hidden ?? false));
  byId('geo-debug-filter')?.addEventListener('change', (event) => {
    debug.filter = event.target.value;
    drawDebug(true);
  });
  byId('geo-debug-pause')?.addEventListener('click', (event) => {
    debug.paused = !debug.paused;
    showPauseText();
    if (!debug.paused) drawDebug(true);
  });
  byId('geo-debug-copy')?.addEventListener('click', () => {
    copyText(debugCopyText(controller.debugRing())).catch((error) => console.error('[Geolocation] Copy failed:', error));
  });
  byId('geo-debug-clear')?.addEventListener('click', () => {
    controller.clearDebugRing();
    debug.drawnRevision = controller.debugRevision();
    byId('geo-debug-output')?.replaceChildren();
  });
}

// ---- section ----

function setSourcesOpen(open) {
  const panel = byId('geo-sources-panel');
  if (panel) panel.hidden = !open;
  byId('geo-sources-toggle')?.setAttribute('aria-expanded', String(open));
  byId('geo-sources-chevron')?.classList.toggle('is-open', open);
}

function wire() {
  byId('geo-sources-toggle')?.addEventListener('click', () => setSourcesOpen(byId('geo-sources-panel')?.hidden ?? false));
  byId('geo-auto-fallback')?.addEventListener('change', async (event) => {
    await setAutoFallback(event.target.checked);
    await saveConfig();
  });
  byId('geo-add-source-btn')?.addEventListener('click', () => {
    buildTypeOptions();
    showForm(true);
  });
  byId('geo-add-source-cancel')?.addEventListener('click', () => showForm(false));
  byId('geo-source-name')?.addEventListener('input', updateAddButton);
  byId('geo-source-type')?.addEventListener('change', rebuildFormFields);
  byId('geo-add-source-save')?.addEventListener('click', () => {
    addSource().catch((error) => console.error('[Geolocation] Could not add the source:', error));
  });
  byId('geo-save-location')?.addEventListener('click', () => {
    saveLocation().catch((error) => console.error('[Geolocation] Could not save the location:', error));
  });
  wireSourceList();
  wireDebug();
  eventBus.on(EVENTS.GPS_SOURCE_STARTED, () => drawSourceList());
  eventBus.on(EVENTS.GPS_SOURCES_CHANGED, () => drawSourceList());
  eventBus.on(EVENTS.GPS_SOURCE_STOPPED, () => {
    drawSourceList();
    clearPickerLiveFix();
    const use = byId('geo-use-gps');
    if (use) use.hidden = true;
  });
  eventBus.on(EVENTS.GPS_STALE, () => {
    drawSourceList();
    setStatus('stale', t('geolocation.live.stale'));
  });
  eventBus.on(EVENTS.GPS_UPDATE, (payload) => {
    try {
      onLiveUpdate(payload);
    } catch (error) {
      console.debug('GPS update handling failed:', error);
    }
  });
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    drawSourceList();
    showPauseText();
  });
}

function load() {
  if (!mounted) return;
  const box = byId('geo-auto-fallback');
  if (box) box.checked = Boolean(geo().autoFallback);
  showSavedLocation();
  drawSourceList();
  setSourcesOpen(sources().length > 0);
  showLiveBlock(sources().length > 0);
  initPositionPicker({ containerId: 'geo-map', onPending });
}

// The settings view's slot: `gps` is the page's GPS controller, `liveTelemetry()` the dish's
// live values (their satellite count fills in for positions that carry none).
export function geolocationSettingsSection(gps, liveTelemetry) {
  controller = gps;
  if (typeof liveTelemetry === 'function') telemetry = liveTelemetry;
  return Object.freeze({
    async mount(container) {
      container.replaceChildren(await loadTemplateFragment('components/geolocation-settings'));
      translatePage(container);
      buildTypeOptions();
      mounted = true;
      wire();
      resetLiveBlock();
      showPauseText();
    },
    load,
    selected() {
      const map = positionPickerMap();
      if (!map) return;
      map.invalidateSize();
      const loc = currentConfig?.location;
      if (!pendingPosition() && loc && typeof loc.lat === 'number' && typeof loc.lon === 'number') {
        map.setView([loc.lat, loc.lon], map.getZoom());
      }
    },
  });
}
