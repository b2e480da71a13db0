// The language picker: a button showing the current language's native name, and a panel with a
// search field over a grid of every language. Choosing one emits `language-picker:change`; the
// listener switches the language. Configured with `autoLabel`, the grid starts with an entry that
// follows the system (its code is null), highlighted while `auto` is set.
import { BaseComponent } from '../core/base-component.js';
import { menuPlacement } from './menu-placement.js';

const GLOBE = 'M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20Zm0 0c2.5 2.7 3.8 6 3.8 10S14.5 19.3 12 22m0-20C9.5 4.7 8.2 8 8.2 12s1.3 7.3 3.8 10M2 12h20';
const CHEVRON = 'm6 9 6 6 6-6';

function icon(path, className) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('width', '16');
  svg.setAttribute('height', '16');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', className);
  const p = document.createElementNS(ns, 'path');
  p.setAttribute('d', path);
  p.setAttribute('fill', 'none');
  p.setAttribute('stroke', 'currentColor');
  p.setAttribute('stroke-width', '2');
  svg.appendChild(p);
  return svg;
}

export class LanguagePicker extends BaseComponent {
  static tagName = 'language-picker';

  #i18n = null;
  #value = 'en';
  #els = null;
  #autoLabel = null;
  #auto = false;

  configure({ i18n, config, autoLabel = null, auto = false } = {}) {
    this.#i18n = i18n ?? null;
    this.#value = i18n?.getCurrentLanguage?.() ?? config?.language ?? 'en';
    this.#autoLabel = autoLabel;
    this.#auto = Boolean(autoLabel && auto);
    this.#render();
  }

  get value() {
    return this.#value;
  }

  set value(code) {
    this.#value = code;
    this.#refreshLabel();
  }

  onMount() {
    if (!this.#els) this.#render();
  }

  #names() {
    return this.#i18n?.LANGUAGE_NAMES ?? {};
  }

  #render() {
    if (!this.isConnected) return;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'language-picker-button';
    button.setAttribute('aria-haspopup', 'listbox');
    button.setAttribute('aria-expanded', 'false');
    const label = document.createElement('span');
    label.className = 'language-picker-label';
    button.append(icon(GLOBE, 'language-picker-globe'), label, icon(CHEVRON, 'language-picker-chevron'));

    const backdrop = document.createElement('div');
    backdrop.className = 'language-picker-backdrop';
    backdrop.hidden = true;
    const panel = document.createElement('div');
    panel.className = 'language-picker-panel';
    panel.hidden = true;
    const search = document.createElement('input');
    search.type = 'search';
    search.className = 'language-picker-search';
    search.placeholder = this.#i18n?.t?.('languagePicker.search') ?? 'Search languages...';
    const grid = document.createElement('div');
    grid.className = 'language-picker-grid';
    grid.setAttribute('role', 'listbox');
    if (this.#autoLabel) {
      const option = document.createElement('button');
      option.type = 'button';
      option.className = 'language-picker-option language-picker-auto';
      option.dataset.code = '';
      option.setAttribute('role', 'option');
      option.textContent = this.#autoLabel;
      grid.appendChild(option);
    }
    for (const code of this.#i18n?.getSupportedLanguages?.() ?? []) {
      const option = document.createElement('button');
      option.type = 'button';
      option.className = 'language-picker-option';
      option.dataset.code = code;
      option.setAttribute('role', 'option');
      option.textContent = this.#names()[code] ?? code;
      grid.appendChild(option);
    }
    // Said when the search matches no language, so the panel is never just empty.
    const empty = document.createElement('p');
    empty.className = 'language-picker-empty';
    empty.setAttribute('role', 'status');
    empty.hidden = true;
    empty.textContent = this.#i18n?.t?.('languagePicker.noMatch') ?? 'No language matches your search';
    panel.append(search, grid, empty);
    this.replaceChildren(button, backdrop, panel);
    this.#els = { button, label, backdrop, panel, search, grid, empty };

    this.listen(button, 'click', () => (panel.hidden ? this.#open() : this.#close()));
    this.listen(backdrop, 'click', () => this.#close());
    this.listen(search, 'input', () => this.#filter());
    this.listen(this, 'keydown', (event) => {
      if (event.key === 'Escape' && !panel.hidden) {
        event.preventDefault();
        this.#close();
      }
    });
    this.listen(grid, 'click', (event) => {
      const option = event.target.closest('.language-picker-option');
      if (option) this.#choose(option.dataset.code);
    });
    this.#refreshLabel();
  }

  #refreshLabel() {
    if (!this.#els) return;
    this.#els.label.textContent = this.#names()[this.#value] ?? this.#value ?? '';
    for (const option of this.#els.grid.children) {
      const current = this.#auto ? option.dataset.code === '' : option.dataset.code === this.#value;
      option.classList.toggle('is-current', current);
      option.setAttribute('aria-selected', String(current));
    }
  }

  #open() {
    const { panel, backdrop, search, button } = this.#els;
    search.value = '';
    this.#filter();
    const rect = button.getBoundingClientRect();
    const place = menuPlacement(rect, window.innerWidth, window.innerHeight);
    panel.style.top = `${place.top}px`;
    panel.style.left = `${place.left}px`;
    panel.style.width = `${place.width}px`;
    panel.style.maxHeight = `${place.maxHeight}px`;
    backdrop.hidden = false;
    panel.hidden = false;
    button.setAttribute('aria-expanded', 'true');
    search.focus();
  }

  #close() {
    const { panel, backdrop, button } = this.#els;
    panel.hidden = true;
    backdrop.hidden = true;
    button.setAttribute('aria-expanded', 'false');
    button.focus();
  }

  #filter() {
    const query = this.#els.search.value.trim().toLowerCase();
    let shown = 0;
    for (const option of this.#els.grid.children) {
      option.hidden = query !== '' && !option.textContent.toLowerCase().includes(query);
      if (!option.hidden) shown += 1;
    }
    this.#els.empty.hidden = shown > 0;
  }

  #choose(picked) {
    const code = picked || null;
    this.#close();
    this.#auto = code === null;
    if (code) this.#value = code;
    this.#refreshLabel();
    this.dispatchEvent(new CustomEvent('language-picker:change', { detail: { code }, bubbles: true }));
  }
}
