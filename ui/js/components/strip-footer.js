// The strip's footer: hardware and software versions, uptime, WAN and public addresses.
import { BaseComponent } from '../core/base-component.js';
import { translatePage } from '../core/i18n.js';

const FIELDS = Object.freeze({ hardware: 'hardware', software: 'software', uptime: 'uptime', wan: 'wan', publicIp: 'public-ip' });

export class StripFooter extends BaseComponent {
  static tagName = 'strip-footer';
  static observedAttributes = ['hardware', 'software', 'uptime', 'wan', 'public-ip'];
  static templateName = 'components/strip-footer';

  onMount() {
    translatePage(this);
  }

  update(values = {}) {
    for (const [key, attr] of Object.entries(FIELDS)) {
      const value = values[key];
      if (value === undefined) continue;
      if (value === null || value === '') this.removeAttribute(attr);
      else this.setAttribute(attr, String(value));
    }
  }

  // A removed attribute shows the dash again.
  onAttributeChanged(name, _old, value) {
    if (value !== null || !this.mounted) return;
    for (const el of this.querySelectorAll(`[data-bind="${name}"]`)) el.textContent = '—';
  }
}
