// The navigation rail: the view tabs, the blur and screenshot actions and the settings item,
// with arrow-key movement inside the tabs and the page-wide shortcut keys.
import { BaseComponent } from '../core/base-component.js';
import { t } from '../core/i18n.js';
import { isTypingTarget, railItemForKey, railNavItems, railTooltip, tabIndexAfterKey } from '../core/navigation.js';
import { EVENTS } from '../core/events.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

function iconElement(path) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('width', '20');
  svg.setAttribute('height', '20');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('focusable', 'false');
  const p = document.createElementNS(SVG_NS, 'path');
  p.setAttribute('d', path ?? '');
  p.setAttribute('fill', 'none');
  p.setAttribute('stroke', 'currentColor');
  p.setAttribute('stroke-width', '1.75');
  p.setAttribute('stroke-linecap', 'round');
  p.setAttribute('stroke-linejoin', 'round');
  svg.appendChild(p);
  return svg;
}

export class RailNav extends BaseComponent {
  static tagName = 'rail-nav';
  static templateName = 'components/rail-nav';

  #items = { ...railNavItems() };
  #active = 'live';
  #privacy = false;
  #capturing = false;

  onMount() {
    this.#active = this.getAttribute('active') || this.#active;
    this.render();
    this.on(EVENTS.I18N_LANGUAGE_CHANGED, () => this.render());
    this.listen(document, 'keydown', (event) => this.#onPageKey(event));
  }

  setItems(views, footer, actions) {
    this.#items = {
      views: Array.isArray(views) ? views : this.#items.views,
      footer: Array.isArray(footer) ? footer : this.#items.footer,
      actions: Array.isArray(actions) ? actions : this.#items.actions,
    };
    this.render();
  }

  getActive() {
    return this.#active;
  }

  setActive(view) {
    this.#active = view;
    this.setAttribute('active', view);
    for (const el of this.querySelectorAll('.rail-item[data-view]')) {
      const on = el.dataset.view === view;
      el.classList.toggle('active', on);
      if (el.getAttribute('role') === 'tab') {
        el.setAttribute('aria-selected', String(on));
        el.tabIndex = on ? 0 : -1;
      } else if (on) {
        el.setAttribute('aria-current', 'page');
      } else {
        el.removeAttribute('aria-current');
      }
    }
  }

  setPrivacyActive(enabled) {
    this.#privacy = Boolean(enabled);
    const blur = this.querySelector('#tab-blur');
    if (blur) {
      blur.classList.toggle('active', this.#privacy);
      blur.setAttribute('aria-pressed', String(this.#privacy));
    }
  }

  // Dims the screenshot item while a capture runs.
  setCapturing(busy) {
    this.#capturing = Boolean(busy);
    const shot = this.querySelector('#tab-screenshot');
    if (shot) {
      shot.classList.toggle('dimmed', this.#capturing);
      shot.setAttribute('aria-busy', String(this.#capturing));
    }
  }

  render() {
    const groups = [
      ['views', this.#items.views, 'tab'],
      ['actions', this.#items.actions, 'action'],
      ['footer', this.#items.footer, 'view'],
    ];
    for (const [ref, items, kind] of groups) {
      const container = this.ref(ref);
      if (!container) continue;
      container.replaceChildren(...items.map((item) => this.#button(item, kind)));
    }
    this.setActive(this.#active);
    this.setPrivacyActive(this.#privacy);
    this.setCapturing(this.#capturing);
  }

  #button(item, kind) {
    const button = document.createElement('button');
    button.type = 'button';
    button.id = `tab-${item.id}`;
    button.className = 'rail-item';
    const label = t(item.labelKey);
    button.setAttribute('aria-label', label);
    button.title = railTooltip(label, item.key);
    button.dataset.tip = button.title;
    if (kind === 'action') {
      button.dataset.action = item.action;
      if (item.action === 'toggle-privacy') button.setAttribute('aria-pressed', 'false');
    } else {
      button.dataset.view = item.id;
    }
    if (kind === 'tab') {
      button.setAttribute('role', 'tab');
      button.setAttribute('aria-controls', `view-${item.id}`);
      button.setAttribute('aria-selected', 'false');
      button.tabIndex = -1;
      button.addEventListener('keydown', (event) => this.#onTabKey(event));
    }
    button.appendChild(iconElement(item.icon));
    button.addEventListener('click', () => this.select(item));
    return button;
  }

  // What a click on an item does (and a shortcut key, which selects as a click does).
  select(item) {
    if (item.action === 'toggle-privacy') {
      this.emit(EVENTS.PRIVACY_TOGGLE, { enabled: !this.#privacy });
    } else if (item.action === 'take-screenshot') {
      this.emit(EVENTS.SCREENSHOT_CAPTURE);
    } else {
      this.setActive(item.id);
      this.emit(EVENTS.RAIL_NAV_CHANGE, { view: item.id });
    }
  }

  #onTabKey(event) {
    const tabs = [...this.querySelectorAll('[role="tab"]')];
    const index = tabs.indexOf(event.currentTarget);
    const next = tabIndexAfterKey(event.key, index, tabs.length);
    if (next < 0) return;
    event.preventDefault();
    event.stopPropagation();
    const tab = tabs[next];
    tab.focus();
    this.setActive(tab.dataset.view);
    this.emit(EVENTS.RAIL_NAV_CHANGE, { view: tab.dataset.view });
  }

  #onPageKey(event) {
    if (event.defaultPrevented || isTypingTarget(event.target)) return;
    const item = railItemForKey(event.key, this.#items);
    if (!item) return;
    this.select(item);
  }
}
