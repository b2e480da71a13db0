// The strip's obstruction card: status, percentage, quality and impact texts, and a small canvas
// that the obstruction view draws into. A click asks for the details.
import { BaseComponent } from '../core/base-component.js';
import { translatePage } from '../core/i18n.js';
import { obstructionPercentText } from './card-rules.js';
import { setText } from '../core/dom.js';
import { EVENTS } from '../core/events.js';

export class ObstructionCard extends BaseComponent {
  static tagName = 'obstruction-card';
  static observedAttributes = ['label', 'status', 'percent'];
  static templateName = 'components/obstruction-card';

  #context = null;

  onMount() {
    translatePage(this);
    const canvas = this.ref('canvas');
    // Drawn on the CPU: without a GPU an accelerated canvas makes every composed frame of the
    // window dearer, even frames in which it did not change.
    this.#context = canvas?.getContext?.('2d', { willReadFrequently: true }) ?? null;
  }

  onUnmount() {
    this.#context = null;
  }

  handleDetailClick() {
    this.emit(EVENTS.OBSTRUCTION_CARD_DETAIL_CLICK);
  }

  handleKey(event) {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      this.handleDetailClick();
    }
  }

  setStatus(text) {
    this.setAttribute('status', String(text ?? '—'));
  }

  setPercent(value) {
    this.setAttribute('percent', obstructionPercentText(value));
  }

  setQuality({ label, impact } = {}) {
    setText(this.ref('quality'), label || '—');
    setText(this.ref('impact'), impact || '');
  }

  update({ status, percent, quality } = {}) {
    if (status !== undefined) this.setStatus(status);
    if (percent !== undefined) this.setPercent(percent);
    if (quality !== undefined) this.setQuality(quality);
  }

  getCanvas() {
    return this.ref('canvas');
  }

  getCanvasContext() {
    return this.#context;
  }
}
