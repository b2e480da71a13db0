// The recording bar: record and stop, the duration choice, the session name, the recording
// indicator with its times, the marker buttons and the route toggle.
import { BaseComponent } from '../core/base-component.js';
import { t, translatePage } from '../core/i18n.js';
import { markerButtonStyle } from './card-rules.js';
import { EVENTS } from '../core/events.js';

export class SessionBar extends BaseComponent {
  static tagName = 'session-bar';
  static observedAttributes = ['recording'];
  static templateName = 'components/session-bar';

  #markers = [];

  onMount() {
    translatePage(this);
    this.on(EVENTS.SESSION_STATE, (state) => this.updateState(state ?? {}));
    this.#applyRecording();
    this.#renderMarkers();
  }

  onAttributeChanged(name) {
    if (name === 'recording' && this.mounted) this.#applyRecording();
  }

  isRecording() {
    return this.getAttribute('recording') === 'true';
  }

  #applyRecording() {
    const recording = this.isRecording();
    const button = this.ref('record-btn');
    if (button) {
      button.classList.toggle('is-recording', recording);
      button.setAttribute('aria-pressed', String(recording));
    }
    const text = this.ref('record-text');
    if (text) {
      const key = recording ? 'session.bar.stop' : 'session.bar.record';
      text.setAttribute('data-i18n', key);
      text.textContent = t(key);
    }
    const indicator = this.ref('indicator');
    if (indicator) indicator.hidden = !recording;
    const duration = this.ref('duration');
    if (duration) duration.disabled = recording;
  }

  handleRecordClick() {
    if (this.isRecording()) this.emit(EVENTS.SESSION_BAR_STOP);
    else this.emit(EVENTS.SESSION_BAR_RECORD, { duration: this.getDuration(), name: this.getName() });
  }

  handleRouteClick() {
    this.emit(EVENTS.SESSION_BAR_ROUTE_TOGGLE);
  }

  updateState({ recording, time, hour, lastSave } = {}) {
    if (recording !== undefined) this.setAttribute('recording', recording ? 'true' : 'false');
    if (time !== undefined) this.setTime(time);
    if (hour !== undefined) this.setHour(hour);
    if (lastSave !== undefined) this.setLastSave(lastSave);
  }

  #setText(ref, text) {
    const el = this.ref(ref);
    if (el) el.textContent = text === null || text === undefined ? '' : String(text);
  }

  setTime(text) {
    this.#setText('time', text);
  }

  setHour(text) {
    this.#setText('hour', text);
  }

  setLastSave(text) {
    this.#setText('last-save', text);
  }

  getDuration() {
    const n = Number.parseInt(this.ref('duration')?.value ?? '', 10);
    return Number.isFinite(n) ? n : 0;
  }

  getName() {
    return this.ref('name-input')?.value ?? '';
  }

  setName(name) {
    const input = this.ref('name-input');
    if (input) input.value = name ?? '';
  }

  setMarkers(markers) {
    this.#markers = Array.isArray(markers) ? markers.map((m) => ({ ...m })) : [];
    this.#renderMarkers();
  }

  #renderMarkers() {
    const box = this.ref('markers');
    if (!box) return;
    box.replaceChildren(
      ...this.#markers.map((marker) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'session-bar-marker';
        button.textContent = marker.label ?? marker.type ?? '';
        const style = markerButtonStyle(marker.colour);
        button.style.color = style.color;
        button.style.background = style.background;
        button.style.borderColor = style.borderColor;
        button.addEventListener('click', () => this.emit(EVENTS.SESSION_BAR_MARKER, { type: marker.type, label: marker.label }));
        return button;
      }),
    );
  }
}
