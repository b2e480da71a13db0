// Base class of every custom element: renders its template into the light tree, wires
// `data-ref`, `data-action` and `data-bind`, and releases every listener and subscription
// when the element leaves the document.
import { eventBus } from './event-bus.js';
import { getCachedTemplate, isTemplateCached, loadTemplate, createTemplateFragment } from './template-loader.js';

export class BaseComponent extends HTMLElement {
  static tagName = 'base-component';
  static observedAttributes = [];
  static templateName = null;
  static state = null;

  #abort = null;
  #refs = new Map();
  #busUnsubs = [];
  #stateUnsubs = [];
  #mounted = false;

  static register() {
    if (!customElements.get(this.tagName)) customElements.define(this.tagName, this);
  }

  get mounted() {
    return this.#mounted;
  }

  onMount() {}
  onUnmount() {}
  onAttributeChanged() {}

  async connectedCallback() {
    this.#abort = new AbortController();
    const signal = this.#abort.signal;
    const name = this.constructor.templateName;
    if (name) {
      try {
        const text = isTemplateCached(name) ? getCachedTemplate(name) : await loadTemplate(name);
        // Disconnected while the template loaded: the next connection renders again.
        if (signal.aborted) return;
        this.replaceChildren(createTemplateFragment(text));
      } catch (error) {
        console.error(`[${this.constructor.tagName}] Failed to render template:`, error);
      }
      if (signal.aborted) return;
    }
    this.#buildRefs();
    this.#wireActions(signal);
    for (const attr of this.constructor.observedAttributes ?? []) {
      if (this.hasAttribute(attr)) this.bind(attr, this.getAttribute(attr));
    }
    this.#mounted = true;
    this.onMount();
  }

  disconnectedCallback() {
    const wasMounted = this.#mounted;
    this.#mounted = false;
    if (wasMounted) this.onUnmount();
    this.#abort?.abort();
    this.#abort = null;
    for (const off of this.#busUnsubs.splice(0)) off();
    for (const off of this.#stateUnsubs.splice(0)) off();
    this.#refs.clear();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (oldValue === newValue) return;
    this.bind(name, newValue);
    this.onAttributeChanged(name, oldValue, newValue);
  }

  #buildRefs() {
    this.#refs.clear();
    for (const el of this.querySelectorAll('[data-ref]')) this.#refs.set(el.dataset.ref, el);
  }

  #wireActions(signal) {
    for (const el of this.querySelectorAll('[data-action]')) {
      for (const pair of el.dataset.action.split(';')) {
        const [event, method] = pair.trim().split(':').map((part) => part?.trim());
        if (!event || !method || typeof this[method] !== 'function') continue;
        el.addEventListener(event, (e) => this[method](e), { signal });
      }
    }
  }

  ref(name) {
    return this.#refs.get(name) ?? null;
  }

  bind(name, value) {
    const text = value === null || value === undefined ? '' : String(value);
    for (const el of this.querySelectorAll(`[data-bind="${CSS.escape(name)}"]`)) el.textContent = text;
  }

  setAttr(name, value) {
    this.setAttribute(name, String(value));
  }

  listen(targetOrEvent, eventOrHandler, maybeHandler) {
    const [target, event, handler] =
      typeof targetOrEvent === 'string'
        ? [this, targetOrEvent, eventOrHandler]
        : [targetOrEvent, eventOrHandler, maybeHandler];
    if (!this.#abort) this.#abort = new AbortController();
    target.addEventListener(event, handler, { signal: this.#abort.signal });
  }

  on(event, handler) {
    const off = eventBus.on(event, handler);
    this.#busUnsubs.push(off);
    return off;
  }

  emit(event, payload) {
    eventBus.emit(event, payload);
  }

  subscribe(path, callback) {
    const store = BaseComponent.state;
    if (!store) {
      console.error('[BaseComponent] State not initialised. Set BaseComponent.state before mounting components.');
      return () => {};
    }
    const off = store.subscribe(path, callback);
    this.#stateUnsubs.push(off);
    return off;
  }

  getState(path, fallback) {
    const store = BaseComponent.state;
    if (!store) {
      console.error('[BaseComponent] State not initialised.');
      return fallback;
    }
    return store.get(path, fallback);
  }

  setState(path, value) {
    const store = BaseComponent.state;
    if (!store) {
      console.error('[BaseComponent] State not initialised.');
      return;
    }
    store.set(path, value);
  }
}
