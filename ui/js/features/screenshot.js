// The screenshot action (the rail's button, Ctrl+Shift+C): the window is captured blurred, saved
// by the backend, and the user told where.
import { appState } from '../core/state-store.js';
import { eventBus } from '../core/event-bus.js';
import { showActionBanner } from '../core/action-banner.js';
import { captureScreenshot, errorText } from '../core/bridge.js';
import { t } from '../core/i18n.js';
import { applyPrivacyClass } from './blur.js';
import { EVENTS } from '../core/events.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

let capturing = false;

export async function takeScreenshot() {
  if (capturing) return;
  capturing = true;
  const rail = document.querySelector('rail-nav');
  rail?.setCapturing?.(true);
  const wasBlurred = document.documentElement.classList.contains('privacy-mode');
  const root = document.documentElement;
  try {
    // Blur at once, also a blur still easing in (switched on just before): no transition
    // while capturing, then let two frames paint it before the capture.
    root.classList.add('screenshot-capture');
    applyPrivacyClass(true);
    await Promise.race([nextFrame().then(nextFrame), sleep(500)]);
    await sleep(50);
    const filename = await captureScreenshot();
    showActionBanner(t('screenshot.saved', { filename }), { type: 'success' });
  } catch (error) {
    console.error('[Index] Screenshot failed:', errorText(error));
    showActionBanner(t('screenshot.failed'), { type: 'error' });
  } finally {
    if (!wasBlurred) applyPrivacyClass(appState.get('ui.privacyMode', false));
    root.classList.remove('screenshot-capture');
    rail?.setCapturing?.(false);
    capturing = false;
  }
}

export function installScreenshot() {
  eventBus.on(EVENTS.SCREENSHOT_CAPTURE, () => takeScreenshot());
  document.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.shiftKey && String(event.key).toLowerCase() === 'c') {
      event.preventDefault();
      eventBus.emit(EVENTS.SCREENSHOT_CAPTURE);
    }
  });
}
