// A strip card with a value, a peak, a bar against a maximum and an optional note.
import { BaseComponent } from '../core/base-component.js';
import { setHidden, setText } from '../core/dom.js';
import { translatePage } from '../core/i18n.js';
import { METRIC_COLOURS, metricColour, parseMax, barPercent, peakText, peakBeaten, numberOrNull, cardAriaLabel } from './card-rules.js';

export class MetricCard extends BaseComponent {
  static tagName = 'metric-card';
  static observedAttributes = ['label', 'value', 'peak', 'peak-glyph', 'colour', 'max', 'unit'];
  static templateName = 'components/metric-card';

  #max = 100;
  #unit = '';

  onMount() {
    translatePage(this);
    this.#max = parseMax(this.getAttribute('max'), 100);
    this.#unit = this.getAttribute('unit') ?? '';
    this.#applyColour();
    this.#applyGlyph();
    this.#applyPeak();
    this.#drawBar();
  }

  onAttributeChanged(name) {
    if (!this.mounted) return;
    if (name === 'colour') this.#applyColour();
    else if (name === 'max') {
      this.#max = parseMax(this.getAttribute('max'), 100);
      this.#drawBar();
    } else if (name === 'unit') {
      this.#unit = this.getAttribute('unit') ?? '';
      this.#applyPeak();
      this.#drawBar();
    } else if (name === 'value' || name === 'label') this.#drawBar();
    else if (name === 'peak') this.#applyPeak();
    else if (name === 'peak-glyph') this.#applyGlyph();
  }

  #applyColour() {
    const colour = metricColour(this.getAttribute('colour'));
    for (const el of [this.ref('value'), this.ref('bar')]) {
      if (!el) continue;
      for (const c of METRIC_COLOURS) el.classList.remove(`color-${c}`);
      el.classList.add(`color-${colour}`);
    }
  }

  #applyGlyph() {
    const glyph = this.ref('peak-glyph');
    if (glyph) glyph.textContent = this.getAttribute('peak-glyph') || '▲';
  }

  #applyPeak() {
    const peak = this.ref('peak');
    if (peak) peak.textContent = peakText(this.getAttribute('peak'), this.#unit);
  }

  #drawBar() {
    const value = this.getAttribute('value');
    const bar = this.ref('bar');
    if (bar) {
      bar.style.width = `${barPercent(value, this.#max)}%`;
      bar.setAttribute('aria-valuenow', String(Math.round(numberOrNull(value) ?? 0)));
      bar.setAttribute('aria-valuemax', String(this.#max));
    }
    const wrapper = this.ref('card-wrapper');
    if (wrapper) wrapper.setAttribute('aria-label', cardAriaLabel(this.getAttribute('label'), value ?? '—', this.#unit));
  }

  setValue(value) {
    this.setAttribute('value', String(value));
  }

  setPeak(value) {
    this.setAttribute('peak', String(value));
  }

  setNote(text) {
    const note = this.ref('note');
    if (!note) return;
    setText(note, text ?? '');
    setHidden(note, !text);
  }

  update(value, lowerIsBetter = false) {
    this.setValue(value);
    if (peakBeaten(value, this.getAttribute('peak'), lowerIsBetter)) this.setPeak(value);
  }
}
