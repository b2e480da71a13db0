// The custom ping target editor that the settings view places in its "Ping Targets" section:
// the count ("n of 10"), the list with Edit and Delete, and the add/edit form.
//
//   const editor = mountPingTargetEditor(container);  // builds the editor inside `container`
//   editor.refresh();                                  // redraws from config.json (on each show)
//   editor.destroy();                                  // removes it and its listeners
//
// Every change saves config.json and raises `ping:targets-changed`, which the dashboard and the
// collector's target list follow.
import { t, translatePage } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import { alertDialog, confirmDialog } from '../../core/dialogs.js';
import { addLog } from '../../core/activity-log.js';
import { trackEvent } from '../../features/analytics.js';
import { addCustomPingTarget, deleteCustomPingTarget, listCustomPingTargets, updateCustomPingTarget } from '../../core/config.js';
import { MAX_CUSTOM_PING_TARGETS } from '../../core/ping-address.js';
import { EVENTS } from '../../core/events.js';

const errorMessage = (error) => (error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error));

function node(tag, attributes = {}, children = []) {
  const el = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'text') el.textContent = value;
    else el.setAttribute(name, value);
  }
  el.append(...children);
  return el;
}

function build() {
  const ref = (name) => ({ 'data-ref': name });
  return node('div', { class: 'ping-editor settings-group' }, [
    node('div', { class: 'ping-editor-head settings-group-head' }, [
      node('h3', { class: 'ping-editor-title settings-group-title', 'data-i18n': 'ping.editor.title', text: 'Custom Targets' }),
      node('span', { class: 'ping-editor-count tabular', id: 'ping-targets-count', ...ref('count') }),
    ]),
    node('ul', { class: 'ping-editor-list', id: 'ping-targets-list', ...ref('list') }),
    node('div', { class: 'ping-editor-form', ...ref('form') }, [
      node('h4', { class: 'ping-editor-form-title', ...ref('form-title') }),
      node('label', { class: 'ping-editor-field' }, [
        node('span', { class: 'ping-editor-label', 'data-i18n': 'ping.editor.address', text: 'Address' }),
        node('input', {
          type: 'text',
          class: 'ping-editor-input',
          autocomplete: 'off',
          spellcheck: 'false',
          'data-i18n-placeholder': 'ping.editor.addressPlaceholder',
          ...ref('address'),
        }),
      ]),
      node('label', { class: 'ping-editor-field' }, [
        node('span', { class: 'ping-editor-label', 'data-i18n': 'ping.editor.label', text: 'Label' }),
        node('input', {
          type: 'text',
          class: 'ping-editor-input',
          autocomplete: 'off',
          'data-i18n-placeholder': 'ping.editor.labelPlaceholder',
          ...ref('label'),
        }),
      ]),
      node('div', { class: 'ping-editor-actions' }, [
        node('button', { type: 'button', class: 'btn btn-primary', ...ref('save') }),
        node('button', { type: 'button', class: 'btn btn-ghost', 'data-i18n': 'ping.editor.cancel', text: 'Cancel', hidden: '', ...ref('cancel') }),
      ]),
    ]),
  ]);
}

// The settings view's "Ping Targets" section: the editor, redrawn each time the view shows.
let settingsEditor = null;
export const pingTargetsSettingsSection = Object.freeze({
  mount(container) {
    settingsEditor = mountPingTargetEditor(container);
  },
  load() {
    return settingsEditor?.refresh();
  },
});

export function mountPingTargetEditor(container) {
  const root = build();
  container.append(root);
  translatePage(root);
  const part = (name) => root.querySelector(`[data-ref="${name}"]`);
  const controls = new AbortController();
  const on = (target, type, handler) => target.addEventListener(type, handler, { signal: controls.signal });
  let editingId = null;
  let busy = false;
  let targets = [];

  function drawForm() {
    const editing = editingId !== null;
    part('form-title').textContent = t(editing ? 'ping.editor.editTitle' : 'ping.editor.addTitle');
    part('save').textContent = t(editing ? 'ping.editor.save' : 'ping.editor.add');
    part('cancel').hidden = !editing;
    part('save').disabled = !editing && targets.length >= MAX_CUSTOM_PING_TARGETS;
  }

  function resetForm() {
    editingId = null;
    part('address').value = '';
    part('label').value = '';
    drawForm();
  }

  function entry(target) {
    const text = node('div', { class: 'ping-editor-entry-text' }, [
      node('span', { class: 'ping-editor-address font-mono', 'data-privacy': 'sensitive', text: target.address }),
    ]);
    if (target.label) text.append(node('span', { class: 'ping-editor-entry-label', 'data-privacy': 'sensitive', text: target.label }));
    const edit = node('button', { type: 'button', class: 'btn btn-secondary', text: t('ping.editor.edit') });
    const remove = node('button', { type: 'button', class: 'btn btn-danger', text: t('ping.editor.delete') });
    on(edit, 'click', () => {
      editingId = target.id;
      part('address').value = target.address;
      part('label').value = target.label ?? '';
      drawForm();
      part('address').focus();
    });
    on(remove, 'click', () => removeTarget(target));
    const item = node('li', { class: 'ping-editor-entry' }, [text, node('div', { class: 'ping-editor-entry-actions' }, [edit, remove])]);
    item.dataset.id = target.id;
    return item;
  }

  async function refresh() {
    try {
      targets = [...(await listCustomPingTargets())];
    } catch (error) {
      console.error('[Settings] Could not read the custom ping targets:', error);
      targets = [];
    }
    part('count').textContent = t('ping.editor.count', { n: targets.length, max: MAX_CUSTOM_PING_TARGETS });
    const list = part('list');
    if (targets.length === 0) list.replaceChildren(node('li', { class: 'ping-editor-empty', text: t('ping.editor.empty') }));
    else list.replaceChildren(...targets.map(entry));
    if (editingId !== null && !targets.some((target) => target.id === editingId)) resetForm();
    else drawForm();
  }

  async function save() {
    if (busy) return;
    const address = part('address').value.trim();
    const label = part('label').value.trim();
    if (!address) {
      await alertDialog(t('ping.editor.addressMissing'));
      return;
    }
    busy = true;
    try {
      const fields = label ? { address, label } : { address, label: '' };
      if (editingId === null) {
        await addCustomPingTarget(fields);
        addLog('success', t('ping.editor.added', { address }));
        trackEvent('ping_custom_added');
      } else {
        await updateCustomPingTarget(editingId, fields);
        addLog('success', t('ping.editor.updated', { address }));
      }
      resetForm();
      await refresh();
      eventBus.emit(EVENTS.PING_TARGETS_CHANGED);
    } catch (error) {
      await alertDialog(errorMessage(error));
    } finally {
      busy = false;
    }
  }

  async function removeTarget(target) {
    const name = target.label ? `"${target.address}" (${target.label})` : `"${target.address}"`;
    const confirmed = await confirmDialog(t('ping.editor.deleteMessage', { target: name }), {
      title: t('ping.editor.deleteTitle'),
      confirmLabel: t('ping.editor.delete'),
      danger: true,
    });
    if (!confirmed) return;
    try {
      await deleteCustomPingTarget(target.id);
    } catch (error) {
      await alertDialog(errorMessage(error));
      return;
    }
    addLog('info', t('ping.editor.deleted', { address: target.address }));
    await refresh();
    eventBus.emit(EVENTS.PING_TARGETS_CHANGED);
  }

  on(part('save'), 'click', () => save());
  on(part('cancel'), 'click', () => resetForm());
  on(part('address'), 'keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      save();
    }
  });
  const offLanguage = eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    translatePage(root);
    refresh();
  });

  resetForm();
  refresh();

  return {
    refresh,
    destroy() {
      controls.abort();
      offLanguage();
      root.remove();
    },
  };
}
