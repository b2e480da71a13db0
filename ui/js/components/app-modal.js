// The modal element `app-modal`: a backdrop and a panel with a header, a scrolling content area
// and an optional footer. Opening and closing are announced on the bus with the element's id.
import { BaseComponent } from '../core/base-component.js';
import { createFocusTrap } from '../core/a11y.js';
import { translatePage } from '../core/i18n.js';
import { EVENTS } from '../core/events.js';

export class AppModal extends BaseComponent {
  static tagName = 'app-modal';
  static observedAttributes = ['title', 'width', 'height'];
  static templateName = 'components/app-modal';

  #open = false;
  #trap = null;
  #onEscape = (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      this.close();
    }
  };

  onMount() {
    translatePage(this);
    this.#applySize();
    const wrapper = this.ref('wrapper');
    if (wrapper) this.#trap = createFocusTrap(wrapper);
  }

  onUnmount() {
    if (this.#open) {
      document.removeEventListener('keydown', this.#onEscape);
      this.#trap?.deactivate();
      this.#open = false;
    }
    this.#trap = null;
  }

  onAttributeChanged(name) {
    if (name === 'width' || name === 'height') this.#applySize();
  }

  #applySize() {
    const panel = this.ref('panel');
    if (!panel) return;
    panel.style.maxWidth = this.getAttribute('width') || '32rem';
    const height = this.getAttribute('height') || '90vh';
    panel.style.maxHeight = height;
    const content = this.ref('content');
    if (content) content.style.maxHeight = `calc(${height} - 8rem)`;
  }

  open() {
    if (this.#open) return;
    const wrapper = this.ref('wrapper');
    if (!wrapper) return;
    this.#open = true;
    wrapper.hidden = false;
    if (!this.hasAttribute('no-escape-close')) document.addEventListener('keydown', this.#onEscape);
    this.emit(EVENTS.APP_MODAL_OPEN, { id: this.id });
    this.#trap?.activate();
  }

  close() {
    if (!this.#open) return;
    this.#open = false;
    const wrapper = this.ref('wrapper');
    if (wrapper) wrapper.hidden = true;
    document.removeEventListener('keydown', this.#onEscape);
    this.#trap?.deactivate();
    this.emit(EVENTS.APP_MODAL_CLOSE, { id: this.id });
  }

  toggle() {
    if (this.#open) this.close();
    else this.open();
  }

  isOpen() {
    return this.#open;
  }

  setTitle(text) {
    this.setAttr('title', text ?? '');
  }

  // The footer's markup comes from the interface's own templates, never from outside text.
  showFooter(html) {
    const footer = this.ref('footer');
    if (!footer) return;
    footer.innerHTML = html ?? '';
    footer.hidden = false;
  }

  hideFooter() {
    const footer = this.ref('footer');
    if (footer) footer.hidden = true;
  }

  getContent() {
    return this.ref('content');
  }

  handleBackdropClick() {
    if (!this.hasAttribute('no-backdrop-close')) this.close();
  }
}
