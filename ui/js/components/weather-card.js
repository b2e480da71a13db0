// The strip's weather card: symbol, temperature, condition, wind, humidity, rain, the link risk
// and the time of the fetch. Every value arrives as text and is shown as text.
import { BaseComponent } from '../core/base-component.js';
import { t, translatePage } from '../core/i18n.js';
import { followCardHint, hideCardHint, showCardHint } from './card-hint.js';
import { EVENTS } from '../core/events.js';

const RISK_CLASSES = ['is-normal', 'is-warning', 'is-danger'];

export class WeatherCard extends BaseComponent {
  static tagName = 'weather-card';
  static observedAttributes = ['label', 'temp', 'desc', 'wind', 'humidity', 'rain', 'icon', 'updated', 'risk'];
  static templateName = 'components/weather-card';

  #hint = null;
  #riskLevel = null;

  onMount() {
    translatePage(this);
    this.on(EVENTS.GPS_HINT_SHOW, (hint) => this.showGpsHint(hint));
    this.on(EVENTS.GPS_HINT_HIDE, () => this.hideGpsHint());
    this.#showRain(this.getAttribute('rain'));
    if (this.#riskLevel) this.#showRisk(this.#riskLevel);
  }

  onAttributeChanged(name, _old, value) {
    if (name === 'rain') this.#showRain(value);
    if (name === 'updated') this.#titleUpdated(value);
  }

  #titleUpdated(time) {
    const el = this.querySelector('.weather-card-updated');
    if (!el) return;
    if (time) el.title = t('weather.card.updated', { time });
    else el.removeAttribute('title');
  }

  handleClick(event) {
    if (event?.target?.closest?.('[data-ref="gps-hint"], [data-ref="refresh"]')) return;
    this.emit(EVENTS.WEATHER_CARD_DETAIL_CLICK);
  }

  handleKey(event) {
    if (event.target !== this.ref('frame') || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    this.emit(EVENTS.WEATHER_CARD_DETAIL_CLICK);
  }

  handleRefresh(event) {
    event.preventDefault();
    event.stopPropagation();
    this.emit(EVENTS.WEATHER_CARD_REFRESH);
  }

  handleHintClick(event) {
    followCardHint(event, this.#hint, 'Weather');
  }

  // Any of temp, desc, wind, humidity, rain, icon, updated; riskLevel with risk sets the dot.
  update(values = {}) {
    for (const name of ['temp', 'desc', 'wind', 'humidity', 'rain', 'icon', 'updated']) {
      if (values[name] !== undefined && values[name] !== null) this.setAttribute(name, String(values[name]));
    }
    if (values.riskLevel) {
      this.setAttribute('risk', String(values.risk ?? ''));
      this.#showRisk(values.riskLevel);
    }
  }

  // The condition text follows the language when it has a key of its own.
  setDescKey(key) {
    const desc = this.ref('desc');
    if (!desc) return;
    if (key) desc.setAttribute('data-i18n-js', key);
    else desc.removeAttribute('data-i18n-js');
  }

  // The frame's glow: none, amber or red.
  setFrame(level) {
    const frame = this.ref('frame');
    if (!frame) return;
    frame.classList.remove('is-warning', 'is-danger');
    if (level === 'warning' || level === 'danger') frame.classList.add(`is-${level}`);
  }

  // The key was refused: only the error shows; the last conditions would mislead beside it.
  showInvalidKey(temp, desc) {
    this.setFrame('danger');
    for (const name of ['wind', 'humidity']) this.setAttribute(name, '—');
    this.setAttribute('rain', '');
    this.setAttribute('icon', '');
    this.setAttribute('updated', '');
    this.setAttribute('temp', temp);
    this.setAttribute('desc', desc);
    this.#riskLevel = null;
    const row = this.ref('riskRow');
    if (row) row.hidden = true;
  }

  #showRisk(level) {
    this.#riskLevel = level;
    const dot = this.ref('riskDot');
    if (dot) {
      dot.classList.remove(...RISK_CLASSES);
      dot.classList.add(`is-${level}`);
    }
    const row = this.ref('riskRow');
    if (row) row.hidden = false;
  }

  #showRain(value) {
    const row = this.ref('rainRow');
    if (row) row.hidden = !value || value === '—';
  }

  show() {
    this.classList.remove('hidden');
    this.hidden = false;
  }

  hide() {
    this.classList.add('hidden');
    this.hidden = true;
  }

  showGpsHint(hint = {}) {
    this.#hint = showCardHint(this, hint, hint?.weatherMessage);
  }

  hideGpsHint() {
    hideCardHint(this);
    this.#hint = null;
  }
}
