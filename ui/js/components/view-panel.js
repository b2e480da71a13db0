// A view's container: loads its template the first time it shows, and shows itself when
// `view:change` names its view (every other panel hides).
import { BaseComponent } from '../core/base-component.js';
import { createTemplateFragment, loadTemplate } from '../core/template-loader.js';
import { EVENTS } from '../core/events.js';

export class ViewPanel extends BaseComponent {
  static tagName = 'view-panel';

  #loaded = false;
  #loading = null;
  // Whether the panel should be showing: a hide during a slow load wins over the show.
  #wanted = false;

  onMount() {
    const view = this.getViewId();
    this.classList.add('view', 'hidden', 'view-column');
    this.setAttribute('role', 'tabpanel');
    // The page gives each panel its id (`view-<view>`); a panel made without one gets one.
    if (!this.id) this.id = `panel-${view}`;
    this.setAttribute('aria-labelledby', `tab-${view}`);
    this.on(EVENTS.VIEW_CHANGE, (payload) => {
      if (payload?.view === view) this.show();
      else this.hide();
    });
    if (this.hasAttribute('active')) this.show();
  }

  getViewId() {
    return this.getAttribute('view-id') ?? '';
  }

  isLoaded() {
    return this.#loaded;
  }

  isVisible() {
    return !this.classList.contains('hidden');
  }

  // Names inside the loaded template, looked up as they are now.
  ref(name) {
    return this.querySelector(`[data-ref="${CSS.escape(name)}"]`);
  }

  // Loads the template once; concurrent calls share one load. Answers whether it is loaded.
  load() {
    if (this.#loaded) return Promise.resolve(true);
    if (this.#loading) return this.#loading;
    const name = this.getAttribute('template');
    if (!name) {
      this.#loaded = true;
      return Promise.resolve(true);
    }
    this.#loading = (async () => {
      try {
        const text = await loadTemplate(name);
        this.appendChild(createTemplateFragment(text));
        this.#loaded = true;
        this.emit(EVENTS.VIEW_PANEL_READY, { viewId: this.getViewId() });
        return true;
      } catch (error) {
        console.error('[ViewPanel] Failed to load template', name, error);
        return false;
      } finally {
        this.#loading = null;
      }
    })();
    return this.#loading;
  }

  async show() {
    this.#wanted = true;
    await this.load();
    if (!this.#wanted) return;
    this.classList.remove('hidden');
  }

  hide() {
    this.#wanted = false;
    if (this.classList.contains('hidden')) return;
    this.classList.add('hidden');
  }

  async reload() {
    if (this.#loading) await this.#loading;
    this.replaceChildren();
    this.#loaded = false;
    return this.load();
  }
}
