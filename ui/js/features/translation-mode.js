// Translation mode: translated texts are marked, a popover over a marked text opens a dialog in
// which the user suggests a better translation, sent to the account server.
import { t, tEnglish, getCurrentLanguage, LANGUAGE_NAMES } from '../core/i18n.js';
import { setTranslationMode } from '../core/config.js';
import { app } from '../core/bridge.js';
import { buildSuggestion, submitTranslationSuggestion } from './translation-suggest.js';
import { escapeHtml } from '../core/dialogs.js';
import { eventBus } from '../core/event-bus.js';
import { EVENTS } from '../core/events.js';

const EMAIL_KEY = 'quilm-translation-email';
const MARK_SOURCES = [
  ['data-i18n', 'text'],
  ['data-i18n-html', 'html'],
  ['data-i18n-js', 'text'],
];
const EXCLUDED = '#translation-bar, #translation-modal, .translation-modal-inline';
const NO_UNDERLINE = 'button, input, select, option';

let enabled = false;
let popover = null;
let hideTimer = null;
let currentTarget = null;
const marked = new Map(); // element -> [enter, leave]

export function isTranslationModeOn() {
  return enabled;
}

function ensurePopover() {
  if (popover) return popover;
  popover = document.createElement('button');
  popover.type = 'button';
  popover.id = 'translation-popover';
  popover.className = 'translation-popover';
  popover.hidden = true;
  const glyph = document.createElement('span');
  glyph.className = 'translation-popover-icon';
  glyph.setAttribute('aria-hidden', 'true');
  glyph.textContent = '文A';
  const label = document.createElement('span');
  label.className = 'translation-popover-label';
  popover.append(glyph, label);
  popover.addEventListener('pointerenter', () => clearTimeout(hideTimer));
  popover.addEventListener('pointerleave', scheduleHide);
  popover.addEventListener('click', () => {
    if (!currentTarget) return;
    document.body.dispatchEvent(
      new CustomEvent('translation:suggest', {
        detail: { key: currentTarget.dataset.translationKey, attrType: currentTarget.dataset.translationAttr },
      }),
    );
    hidePopover();
  });
  document.body.appendChild(popover);
  return popover;
}

function hidePopover() {
  clearTimeout(hideTimer);
  if (popover) popover.hidden = true;
  currentTarget = null;
}

function scheduleHide() {
  clearTimeout(hideTimer);
  hideTimer = setTimeout(hidePopover, 180);
}

function pageZoom() {
  const zoom = Number.parseFloat(getComputedStyle(document.documentElement).zoom);
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}

function showPopover(el) {
  const pop = ensurePopover();
  clearTimeout(hideTimer);
  currentTarget = el;
  pop.querySelector('.translation-popover-label').textContent = t('translationMode.suggestEdit');
  pop.hidden = false;
  const rects = el.getClientRects();
  const line = rects.length ? rects[rects.length - 1] : el.getBoundingClientRect();
  const zoom = pageZoom();
  const width = pop.offsetWidth;
  const height = pop.offsetHeight;
  let left = line.right + 6;
  if (left + width > window.innerWidth - 8) {
    const leftSide = line.left - 6 - width;
    if (leftSide >= 8) left = leftSide;
  }
  pop.style.left = `${left / zoom}px`;
  pop.style.top = `${(line.top + line.height / 2 - height / 2) / zoom}px`;
}

export function markTranslatable(root) {
  if (!enabled || !root) return;
  for (const [attr, type] of MARK_SOURCES) {
    const elements = [...root.querySelectorAll(`[${attr}]`)];
    if (root.nodeType === 1 && root.hasAttribute(attr)) elements.unshift(root);
    for (const el of elements) {
      if (marked.has(el) || el.closest(EXCLUDED)) continue;
      const key = el.getAttribute(attr);
      if (!key) continue;
      el.dataset.translationActive = '1';
      el.dataset.translationKey = key;
      el.dataset.translationAttr = type;
      if (!el.matches(NO_UNDERLINE) && !el.closest('button')) el.classList.add('translation-underline');
      const enter = () => showPopover(el);
      el.addEventListener('pointerenter', enter);
      el.addEventListener('pointerleave', scheduleHide);
      marked.set(el, [enter, scheduleHide]);
    }
  }
}

function showBar(show) {
  let bar = document.getElementById('translation-bar');
  if (!bar && show) {
    bar = document.createElement('div');
    bar.id = 'translation-bar';
    bar.className = 'translation-bar';
    const text = document.createElement('span');
    text.setAttribute('data-i18n', 'translationMode.bar');
    text.textContent = t('translationMode.bar');
    const off = document.createElement('button');
    off.type = 'button';
    off.setAttribute('data-i18n', 'translationMode.disable');
    off.textContent = t('translationMode.disable');
    off.addEventListener('click', () => disableTranslationMode());
    bar.append(text, off);
    document.body.appendChild(bar);
  }
  if (bar) bar.hidden = !show;
}

export function enableTranslationMode() {
  if (getCurrentLanguage() === 'en') return false;
  enabled = true;
  ensurePopover().querySelector('.translation-popover-label').textContent = t('translationMode.suggestEdit');
  showBar(true);
  markTranslatable(document.body);
  return true;
}

export async function disableTranslationMode() {
  enabled = false;
  showBar(false);
  for (const [el, [enter, leave]] of marked) {
    el.removeEventListener('pointerenter', enter);
    el.removeEventListener('pointerleave', leave);
    el.classList.remove('translation-underline');
    delete el.dataset.translationActive;
    delete el.dataset.translationKey;
    delete el.dataset.translationAttr;
  }
  marked.clear();
  hidePopover();
  popover?.remove();
  popover = null;
  await setTranslationMode(false);
  document.dispatchEvent(new CustomEvent('translation-mode:change', { detail: { enabled: false } }));
}

function readStoredEmail() {
  try {
    return sessionStorage.getItem(EMAIL_KEY) ?? '';
  } catch {
    return '';
  }
}

function storeEmail(email) {
  try {
    sessionStorage.setItem(EMAIL_KEY, email);
  } catch {
    // Session storage unavailable: the address is simply not remembered.
  }
}

function field(labelText, control, { optional = false } = {}) {
  const wrap = document.createElement('label');
  wrap.className = 'translation-field';
  const caption = document.createElement('span');
  caption.className = 'translation-field-label';
  caption.textContent = labelText;
  if (optional) {
    const hint = document.createElement('small');
    hint.textContent = ` (${t('common.optional')})`;
    caption.appendChild(hint);
  }
  wrap.append(caption, control);
  return wrap;
}

function textBlock(labelText, value) {
  const wrap = document.createElement('div');
  wrap.className = 'translation-field';
  const caption = document.createElement('div');
  caption.className = 'translation-field-label';
  caption.textContent = labelText;
  const body = document.createElement('div');
  body.className = 'translation-field-value';
  body.textContent = value;
  wrap.append(caption, body);
  return wrap;
}

async function suggestionModal() {
  let modal = document.getElementById('translation-modal');
  if (!modal) {
    modal = document.createElement('app-modal');
    modal.id = 'translation-modal';
    document.body.appendChild(modal);
  }
  await customElements.whenDefined('app-modal');
  for (let i = 0; i < 50 && !modal.getContent?.(); i += 1) {
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
  return modal;
}

function footerButtons(modal, buttons) {
  modal.showFooter(
    buttons.map(([id, key, cls]) => `<button type="button" id="${id}" class="${cls}">${escapeHtml(t(key))}</button>`).join(''),
  );
}

export async function openSuggestionDialog(key) {
  const modal = await suggestionModal();
  const content = modal.getContent();
  if (!content) return;
  const locale = getCurrentLanguage();
  modal.setTitle(t('translationMode.title'));
  const subtitle = document.createElement('p');
  subtitle.className = 'translation-subtitle';
  subtitle.textContent = `文A ${t('translationMode.subtitle')}`;

  const suggestionInput = document.createElement('textarea');
  suggestionInput.rows = 3;
  suggestionInput.placeholder = t('translationMode.suggestionPlaceholder');
  const emailInput = document.createElement('input');
  emailInput.type = 'email';
  emailInput.placeholder = t('translationMode.emailPlaceholder');
  emailInput.value = readStoredEmail();
  const currentValue = t(key);

  content.replaceChildren(
    subtitle,
    textBlock(t('translationMode.original'), tEnglish(key)),
    textBlock(`${t('translationMode.current')} (${LANGUAGE_NAMES[locale] ?? locale})`, currentValue),
    field(t('translationMode.yourSuggestion'), suggestionInput),
    field(t('translationMode.email'), emailInput, { optional: true }),
  );
  footerButtons(modal, [
    ['translation-cancel', 'common.cancel', 'dialog-button'],
    ['translation-send', 'translationMode.send', 'dialog-button dialog-accent'],
  ]);
  const footer = modal.querySelector('.app-modal-footer');
  footer.querySelector('#translation-cancel').addEventListener('click', () => modal.close());
  const send = footer.querySelector('#translation-send');
  send.addEventListener('click', async () => {
    const text = suggestionInput.value.trim();
    if (!text) return;
    const email = emailInput.value.trim();
    if (email) storeEmail(email);
    const suggestion = buildSuggestion({ key, locale, currentValue, suggestion: text, email });
    const label = send.textContent;
    send.textContent = t('translationMode.sending');
    send.disabled = true;
    try {
      await submitTranslationSuggestion(suggestion, { getVersion: () => app.version() });
      const thanks = document.createElement('h3');
      thanks.textContent = t('translationMode.thanksTitle');
      const body = document.createElement('p');
      body.textContent = t('translationMode.thanksBody');
      content.replaceChildren(thanks, body);
      footerButtons(modal, [['translation-close', 'common.close', 'dialog-button dialog-accent']]);
      modal.querySelector('#translation-close').addEventListener('click', () => modal.close());
    } catch (error) {
      send.textContent = label;
      send.disabled = false;
      console.error('[TranslationMode] Submit failed:', error?.message ?? error);
      content.querySelector('.translation-error')?.remove();
      const box = document.createElement('div');
      box.className = 'translation-error';
      box.setAttribute('role', 'alert');
      box.textContent = t('translationMode.failed');
      content.appendChild(box);
    }
  });
  modal.open();
}

// Wires the suggestion event and language changes; switches the mode on when it is stored on
// and the language is not English.
export function initTranslationMode(config) {
  document.body.addEventListener('translation:suggest', (event) => {
    const key = event.detail?.key;
    if (key) openSuggestionDialog(key);
  });
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, ({ language } = {}) => {
    if (!enabled) return;
    if (language === 'en') disableTranslationMode();
    else markTranslatable(document.body);
  });
  if (config?.translationMode) enableTranslationMode();
}
