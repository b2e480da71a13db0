// The kinds of marker offered while a session records: the "Configure Markers" dialog that adds,
// edits, deletes and resets them, and the session bar's marker buttons drawn from the list.
// Every change is written to the settings file at once.
import { mountTemplate } from '../../core/template-loader.js';
import { createFocusTrap } from '../../core/a11y.js';
import { alertDialog, confirmDialog } from '../../core/dialogs.js';
import { eventBus } from '../../core/event-bus.js';
import { t, translatePage } from '../../core/i18n.js';
import { markerLabel } from '../../core/format.js';
import { addLog as defaultAddLog } from '../../core/activity-log.js';
import {
  MARKER_COLOURS,
  addMarkerType,
  deleteMarkerType,
  getMarkerTypes,
  markerColourName,
  markerHex,
  resetMarkerTypes,
  updateMarkerType,
} from '../../core/config.js';
import { EVENTS } from '../../core/events.js';
import { make as element, byId } from '../../core/dom.js';

const DEFAULT_FORM_COLOUR = 'cyan';

// ---- the session bar's buttons ----

// The bar's buttons of a list of kinds: id, display label and colour value.
export function sessionBarMarkers(kinds) {
  return (Array.isArray(kinds) ? kinds : []).map((kind) => ({
    type: kind.id,
    label: markerLabel(kind),
    colour: markerHex(kind.color),
  }));
}

export async function drawSessionBarMarkers() {
  const bar = globalThis.document?.getElementById('session-bar');
  if (typeof bar?.setMarkers !== 'function') return;
  bar.setMarkers(sessionBarMarkers(await getMarkerTypes()));
}

// The session view may supply its own redraws; by default the bar's buttons are drawn here.
const hooks = {
  redrawBarButtons: drawSessionBarMarkers,
  redrawPalette: null,
  addLog: defaultAddLog,
};

export function setMarkerSettingsHooks({ redrawBarButtons, redrawPalette, addLog } = {}) {
  if (typeof redrawBarButtons === 'function') hooks.redrawBarButtons = redrawBarButtons;
  if (typeof redrawPalette === 'function') hooks.redrawPalette = redrawPalette;
  if (typeof addLog === 'function') hooks.addLog = addLog;
}

async function runHook(name) {
  try {
    await hooks[name]?.();
  } catch (error) {
    console.error(`[Markers] ${name} failed:`, error);
  }
}

// ---- the dialog ----

const form = { mode: 'add', id: '', colour: DEFAULT_FORM_COLOUR };
let modal = null;
let trap = null;


function errorMessage(error) {
  return error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
}

function iconButton(className, title, path) {
  const button = element('button', `markers-row-btn ${className}`);
  button.type = 'button';
  button.title = title;
  button.setAttribute('aria-label', title);
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('width', '14');
  svg.setAttribute('height', '14');
  svg.setAttribute('aria-hidden', 'true');
  const shape = document.createElementNS(ns, 'path');
  shape.setAttribute('d', path);
  shape.setAttribute('fill', 'none');
  shape.setAttribute('stroke', 'currentColor');
  shape.setAttribute('stroke-width', '1.5');
  shape.setAttribute('stroke-linecap', 'round');
  shape.setAttribute('stroke-linejoin', 'round');
  svg.append(shape);
  button.append(svg);
  return button;
}

const EDIT_PATH = 'M10.5 2.5l3 3L6 13H3v-3z';
const DELETE_PATH = 'M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 8.5h5.6l.7-8.5';

function renderList(kinds) {
  const list = byId('markers-settings-list');
  if (list) {
    list.replaceChildren(
      ...kinds.map((kind) => {
        const row = element('li', 'markers-row');
        row.dataset.markerId = kind.id;
        const swatch = element('span', 'markers-swatch', kind.icon ? String(kind.icon) : '');
        swatch.style.background = markerHex(kind.color);
        const label = element('span', 'markers-row-label', markerLabel(kind));
        const actions = element('span', 'markers-row-actions');
        const edit = iconButton('markers-row-edit', t('markerSettings.edit'), EDIT_PATH);
        edit.addEventListener('click', () => openForm('edit', kind));
        const remove = iconButton('markers-row-delete', t('markerSettings.delete'), DELETE_PATH);
        remove.addEventListener('click', () => deleteKind(kind));
        actions.append(edit, remove);
        row.append(swatch, label, actions);
        return row;
      }),
    );
  }
  const count = byId('markers-settings-count');
  if (count) count.textContent = String(kinds.length);
}

async function redrawList() {
  renderList(await getMarkerTypes());
}

function renderColours() {
  const box = byId('markers-settings-form-colors');
  if (!box) return;
  box.replaceChildren(
    ...Object.entries(MARKER_COLOURS).map(([name, hex]) => {
      const button = element('button', 'markers-colour');
      button.type = 'button';
      button.title = name;
      button.setAttribute('aria-label', name);
      button.setAttribute('aria-pressed', String(name === form.colour));
      button.dataset.colour = name;
      button.style.background = hex;
      button.classList.toggle('is-chosen', name === form.colour);
      button.addEventListener('click', () => {
        form.colour = name;
        renderColours();
      });
      return button;
    }),
  );
}

function hideForm() {
  const box = byId('markers-settings-form');
  if (box) box.hidden = true;
  form.mode = 'add';
  form.id = '';
  form.colour = DEFAULT_FORM_COLOUR;
  for (const id of ['markers-settings-form-label', 'markers-settings-form-icon', 'markers-settings-form-id']) {
    const field = byId(id);
    if (field) field.value = '';
  }
}

function openForm(mode, kind = null) {
  form.mode = mode;
  form.id = mode === 'edit' && kind ? kind.id : '';
  form.colour = mode === 'edit' && kind ? markerColourName(kind.color) : DEFAULT_FORM_COLOUR;
  const title = byId('markers-settings-form-title');
  if (title) {
    const key = mode === 'edit' ? 'markerSettings.editTitle' : 'markerSettings.addTitle';
    title.setAttribute('data-i18n', key);
    title.textContent = t(key);
  }
  byId('markers-settings-form-label').value = mode === 'edit' && kind ? markerLabel(kind) : '';
  byId('markers-settings-form-icon').value = mode === 'edit' && kind?.icon ? String(kind.icon) : '';
  byId('markers-settings-form-id').value = form.id;
  renderColours();
  const box = byId('markers-settings-form');
  box.hidden = false;
  // In a small window the form opens below the list: bring all of it, Save included, into view.
  box.scrollIntoView({ block: 'nearest' });
  byId('markers-settings-form-label').focus({ preventScroll: true });
}

async function saveForm() {
  const label = String(byId('markers-settings-form-label')?.value ?? '').trim();
  if (!label) {
    await alertDialog(t('markerSettings.labelRequired'));
    return;
  }
  const icon = String(byId('markers-settings-form-icon')?.value ?? '').trim();
  const kind = { label, color: form.colour };
  if (icon) kind.icon = icon;
  try {
    if (form.mode === 'edit') {
      // An icon cleared in the form is cleared in the kind too.
      await updateMarkerType(form.id, icon ? kind : { ...kind, icon: undefined });
      hooks.addLog('success', t('markerSettings.updated', { label }));
    } else {
      await addMarkerType(kind);
      hooks.addLog('success', t('markerSettings.added', { label }));
    }
  } catch (error) {
    await alertDialog(errorMessage(error));
    return;
  }
  hideForm();
  await redrawList();
  await runHook('redrawBarButtons');
}

async function deleteKind(kind) {
  const label = markerLabel(kind);
  const confirmed = await confirmDialog(`"${label}"\n\n${t('markerSettings.cannotUndo')}`, {
    title: t('markerSettings.deleteTitle'),
    confirmLabel: t('markerSettings.delete'),
    danger: true,
  });
  if (!confirmed) return;
  try {
    await deleteMarkerType(kind.id);
  } catch (error) {
    await alertDialog(errorMessage(error));
    return;
  }
  hooks.addLog('info', t('markerSettings.deleted', { label }));
  await redrawList();
  await runHook('redrawBarButtons');
}

async function resetKinds() {
  const confirmed = await confirmDialog(`${t('markerSettings.resetMessage')}\n\n${t('markerSettings.cannotUndo')}`, {
    title: t('markerSettings.resetTitle'),
    confirmLabel: t('markerSettings.reset'),
    danger: true,
  });
  if (!confirmed) return;
  await resetMarkerTypes();
  hooks.addLog('info', t('markerSettings.resetDone'));
  await redrawList();
  await runHook('redrawBarButtons');
}

async function ensureModal() {
  if (modal) return modal;
  const root = await mountTemplate('modals/markers-settings-modal', document.body);
  if (!root) throw new Error('the marker dialog template has no root');
  translatePage(root);
  byId('markers-settings-close')?.addEventListener('click', () => closeMarkerSettings());
  byId('markers-settings-backdrop')?.addEventListener('click', () => closeMarkerSettings());
  byId('btn-markers-add')?.addEventListener('click', () => openForm('add'));
  byId('markers-settings-form-cancel')?.addEventListener('click', () => hideForm());
  byId('markers-settings-form')?.addEventListener('submit', (event) => {
    event.preventDefault();
    saveForm();
  });
  byId('btn-markers-reset')?.addEventListener('click', () => resetKinds());
  trap = createFocusTrap(root.querySelector('.markers-modal-panel') ?? root);
  modal = root;
  return modal;
}

export async function openMarkerSettings() {
  try {
    await ensureModal();
  } catch (error) {
    console.error('[Markers] Could not open the marker dialog:', error);
    return;
  }
  modal.hidden = false;
  hideForm();
  await redrawList();
  trap?.activate();
}

export function closeMarkerSettings() {
  if (!modal || modal.hidden) return;
  trap?.deactivate();
  modal.hidden = true;
  hideForm();
  runHook('redrawPalette');
}

export function isMarkerSettingsOpen() {
  return Boolean(modal) && !modal.hidden;
}

let installed = false;

// Start-up: the bar's buttons, redrawn with the language.
export function initMarkerSettings() {
  if (installed || typeof document === 'undefined') return;
  installed = true;
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    runHook('redrawBarButtons');
    if (modal) {
      translatePage(modal);
      if (!modal.hidden) redrawList();
    }
  });
  runHook('redrawBarButtons');
}
