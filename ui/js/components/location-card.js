// The strip's position card: latitude and longitude, a map area, the active position source
// with its state, and a hint that asks for a source.
import { BaseComponent } from '../core/base-component.js';
import { translatePage } from '../core/i18n.js';
import { followCardHint, hideCardHint, showCardHint } from './card-hint.js';
import { sourceRow, sourceStateClass } from './card-rules.js';
import { setText } from '../core/dom.js';
import { EVENTS } from '../core/events.js';

const svg = (body) =>
  `<svg viewBox="0 0 16 16" width="12" height="12" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round">${body}</svg>`;

// Fixed markup, never built from outside text.
export const SOURCE_ICONS = Object.freeze({
  serial: svg('<path d="M8 1.5v10"/><path d="M5 4.5 8 1.5l3 3"/><path d="M4.5 8v1.5L8 11.5l3.5-2V8"/><circle cx="8" cy="13.5" r="1.2"/>'),
  nmea_tcp: svg('<rect x="2" y="2.5" width="12" height="8" rx="1.5"/><path d="M5.5 13.5h5M8 10.5v3"/>'),
  nmea_udp: svg('<circle cx="8" cy="8" r="1.5"/><path d="M4.8 4.8a4.5 4.5 0 0 0 0 6.4M11.2 4.8a4.5 4.5 0 0 1 0 6.4M2.6 2.6a7.6 7.6 0 0 0 0 10.8M13.4 2.6a7.6 7.6 0 0 1 0 10.8"/>'),
  gpsd: svg('<circle cx="8" cy="8" r="5.5"/><circle cx="8" cy="8" r="1.8"/><path d="M8 .8v2.4M8 12.8v2.4M.8 8h2.4M12.8 8h2.4"/>'),
  starlink: svg('<path d="M3 13 13 3"/><rect x="5.5" y="5.5" width="5" height="5" rx="1" transform="rotate(45 8 8)"/><path d="M2 6.5 6.5 2M9.5 14 14 9.5"/>'),
});

const STATE_CLASSES = ['is-connected', 'is-stale', 'is-muted'];

export class LocationCard extends BaseComponent {
  static tagName = 'location-card';
  static observedAttributes = ['label', 'lat', 'lon'];
  static templateName = 'components/location-card';

  #hint = null;

  onMount() {
    translatePage(this);
    this.on(EVENTS.GPS_HINT_SHOW, (hint) => this.showGpsHint(hint));
    this.on(EVENTS.GPS_HINT_HIDE, () => this.hideGpsHint());
    this.on(EVENTS.GPS_STALE, () => this.setSourceState('stale'));
    this.on(EVENTS.GPS_SOURCE_DISCONNECTED, () => this.setSourceState('disconnected'));
    this.on(EVENTS.GPS_SOURCE_STARTED, () => this.setSourceState('connected'));
    this.on(EVENTS.GPS_SOURCE_STOPPED, () => this.clearSource());
  }

  handleMapClick(event) {
    if (event?.target?.closest?.('[data-ref="gps-hint"]')) return;
    this.emit(EVENTS.LOCATION_CARD_MAP_CLICK, {
      lat: this.getAttribute('lat'),
      lon: this.getAttribute('lon'),
      alt: this.getAttribute('alt'),
    });
  }

  handleHintClick(event) {
    followCardHint(event, this.#hint, 'Geolocation');
  }

  setLat(value) {
    this.setAttribute('lat', String(value));
  }

  setLon(value) {
    this.setAttribute('lon', String(value));
  }

  update({ lat, lon } = {}) {
    if (lat !== undefined) this.setLat(lat);
    if (lon !== undefined) this.setLon(lon);
  }

  getMapTrigger() {
    return this.ref('map-trigger');
  }

  setSource(type, name) {
    const row = this.ref('sourceRow');
    if (!row) return;
    const shown = sourceRow(type, name);
    if (!shown) {
      row.hidden = true;
      return;
    }
    // Set again with every position: only a change is written (see setText).
    const icon = this.ref('sourceIcon');
    if (icon && icon.$icon !== (shown.icon || '')) {
      icon.$icon = shown.icon || '';
      icon.innerHTML = shown.icon ? SOURCE_ICONS[shown.icon] : '';
      icon.hidden = !shown.icon;
    }
    setText(this.ref('sourceName'), shown.name);
    setText(this.ref('sourceType'), shown.typeLabel);
    this.setSourceState('connected');
    if (row.hidden) row.hidden = false;
  }

  setSourceState(state) {
    const dot = this.ref('sourceDot');
    if (!dot) return;
    const wanted = sourceStateClass(state);
    for (const c of STATE_CLASSES) if (c !== wanted) dot.classList.toggle(c, false);
    dot.classList.toggle(wanted, true);
  }

  clearSource() {
    const row = this.ref('sourceRow');
    if (row) row.hidden = true;
  }

  showGpsHint(hint = {}) {
    this.#hint = showCardHint(this, hint, hint?.message);
  }

  hideGpsHint() {
    hideCardHint(this);
    this.#hint = null;
  }
}
