// Sets up the component machinery once per page: the store behind every element, the custom
// elements, the screen-reader regions and the action banner's bus event.
import { appState } from '../core/state-store.js';
import { BaseComponent } from '../core/base-component.js';
import { initAnnouncer } from '../core/a11y.js';
import { initActionBanner } from '../core/action-banner.js';
import { AppModal } from '../components/app-modal.js';
import { LanguagePicker } from '../components/language-picker.js';

let started = false;

export function initFoundation() {
  if (started) return;
  started = true;
  BaseComponent.state = appState;
  AppModal.register();
  LanguagePicker.register();
  initAnnouncer();
  initActionBanner();
}
