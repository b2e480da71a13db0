// Settings, Display: the theme cards and the scale cards with their previews.
import * as config from '../../core/config.js';
import { t } from '../../core/i18n.js';
import { changeThemePreference, getTheme, onScaleChange, setUiScale } from '../../features/theme.js';
import { eventBus } from '../../core/event-bus.js';
import { SCALE_CARDS, THEME_CHOICES, scaleCardFor, scalePreview } from './model.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';

const SVG = 'http://www.w3.org/2000/svg';

function svgElement(name, attrs) {
  const el = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attrs)) el.setAttribute(key, String(value));
  return el;
}

function round(n) {
  return Math.round(n * 100) / 100;
}

function previewSvg(value, theme) {
  const layout = scalePreview(value, theme);
  const svg = svgElement('svg', { viewBox: `0 0 ${layout.width} ${layout.height}`, class: 'scale-card-preview', 'aria-hidden': 'true' });
  for (const r of layout.rects) {
    svg.append(svgElement('rect', { x: round(r.x), y: round(r.y), width: round(r.w), height: round(r.h), fill: r.fill, rx: r.kind === 'card' || r.kind === 'panel' ? 2 : 0 }));
  }
  for (const c of layout.curves) {
    const d = c.points.map(([x, y], i) => `${i ? 'L' : 'M'}${round(x)} ${round(y)}`).join(' ');
    svg.append(svgElement('path', { d, fill: 'none', stroke: c.stroke, 'stroke-width': 1.5, 'stroke-linejoin': 'round' }));
  }
  return svg;
}

// ---- theme ----

function systemPrefersDark() {
  return globalThis.matchMedia?.('(prefers-color-scheme: dark)')?.matches ?? true;
}

function showThemeChoice(choice) {
  for (const value of THEME_CHOICES) {
    const radio = byId(`theme-${value}`);
    if (radio) radio.checked = value === choice;
    radio?.closest('.theme-card')?.classList.toggle('active', value === choice);
  }
  const label = byId('theme-resolved-label');
  if (label) {
    label.hidden = choice !== 'system';
    if (choice === 'system') {
      const name = systemPrefersDark() ? t('settings.display.dark') : t('settings.display.light');
      // Only our own table's text and one of our own words go into the markup.
      label.innerHTML = t('settings.display.resolved', { theme: name, interpolation: { escapeValue: true } });
    }
  }
}

async function chooseTheme(value) {
  showThemeChoice(value);
  try {
    await changeThemePreference(value);
  } catch (error) {
    console.error('[Index] Failed to save appearance settings:', error);
  }
  renderScaleCards();
}

// ---- scale ----

function renderScaleCards() {
  const box = byId('scale-cards');
  if (!box) return;
  const current = scaleCardFor(config.getUiScale());
  const theme = getTheme().resolved;
  const cards = SCALE_CARDS.map((value) => {
    const card = document.createElement('label');
    card.className = 'scale-card';
    card.classList.toggle('active', value === current);
    card.dataset.scale = String(value);
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'ui-scale';
    radio.value = String(value);
    radio.checked = value === current;
    const head = document.createElement('span');
    head.className = 'scale-card-head';
    const name = document.createElement('span');
    name.className = 'scale-card-name';
    name.dataset.i18n = `settings.display.scaleNames.s${value}`;
    name.textContent = t(name.dataset.i18n);
    const percent = document.createElement('span');
    percent.className = 'scale-card-percent';
    percent.textContent = `${value}%`;
    head.append(name, percent);
    const description = document.createElement('span');
    description.className = 'scale-card-description';
    description.dataset.i18n = `settings.display.scaleDescriptions.s${value}`;
    description.textContent = t(description.dataset.i18n);
    card.append(radio, previewSvg(value, theme), head, description);
    return card;
  });
  box.replaceChildren(...cards);
}

export function wireDisplay() {
  for (const value of THEME_CHOICES) {
    const radio = byId(`theme-${value}`);
    radio?.addEventListener('change', () => {
      if (radio.checked) chooseTheme(value);
    });
  }
  byId('scale-cards')?.addEventListener('change', (event) => {
    const value = Number(event.target?.value);
    if (event.target?.name === 'ui-scale' && Number.isFinite(value)) {
      setUiScale(value).catch((error) => console.error('[Index] Failed to save appearance settings:', error));
    }
  });
  onScaleChange(() => renderScaleCards());
  // The system's scheme can change while "System" is chosen.
  eventBus.on(EVENTS.THEME_CHANGE, () => {
    if (byId('theme-resolved-label') && !byId('settings-display')?.hidden) {
      showThemeChoice(config.currentConfig?.appearance?.theme ?? 'dark');
      renderScaleCards();
    }
  });
}

export function loadThemeCards() {
  showThemeChoice(config.currentConfig?.appearance?.theme ?? 'dark');
}

export function loadScaleCards() {
  renderScaleCards();
}
