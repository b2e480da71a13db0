// The strip's power card: watts with a bar against 150 W, the peak, the average and the daily
// figure.
import { BaseComponent } from '../core/base-component.js';
import { translatePage } from '../core/i18n.js';
import { parseMax, barPercent, numberOrNull, cardAriaLabel } from './card-rules.js';

export class PowerCard extends BaseComponent {
  static tagName = 'power-card';
  static observedAttributes = ['label', 'value', 'peak', 'avg', 'daily', 'max'];
  static templateName = 'components/power-card';

  onMount() {
    translatePage(this);
    this.#drawBar();
  }

  onAttributeChanged(name) {
    if (this.mounted && (name === 'value' || name === 'max' || name === 'label')) this.#drawBar();
  }

  #drawBar() {
    const max = parseMax(this.getAttribute('max'), 150);
    const value = this.getAttribute('value');
    const bar = this.ref('bar');
    if (bar) {
      bar.style.width = `${barPercent(value, max)}%`;
      bar.setAttribute('aria-valuenow', String(Math.round(numberOrNull(value) ?? 0)));
      bar.setAttribute('aria-valuemax', String(max));
    }
    const wrapper = this.ref('card-wrapper');
    if (wrapper) wrapper.setAttribute('aria-label', cardAriaLabel(this.getAttribute('label'), value ?? '—', 'W'));
  }

  setValue(value) {
    this.setAttribute('value', String(value));
  }

  setPeak(value) {
    this.setAttribute('peak', String(value));
  }

  setAvg(value) {
    this.setAttribute('avg', String(value));
  }

  setDaily(value) {
    this.setAttribute('daily', String(value));
  }

  update({ value, peak, avg, daily } = {}) {
    if (value !== undefined) this.setValue(value);
    if (peak !== undefined) this.setPeak(peak);
    if (avg !== undefined) this.setAvg(avg);
    if (daily !== undefined) this.setDaily(daily);
  }
}
