// Screen-reader announcements through two live regions, and a Tab-cycling focus trap.
import { eventBus } from './event-bus.js';

let politeRegion = null;
let assertiveRegion = null;

function makeRegion(id, role, live) {
  const el = document.createElement('div');
  el.id = id;
  el.className = 'sr-only';
  el.setAttribute('role', role);
  el.setAttribute('aria-live', live);
  el.setAttribute('aria-atomic', 'true');
  document.body.appendChild(el);
  return el;
}

export function initAnnouncer() {
  if (politeRegion) return;
  politeRegion = makeRegion('a11y-announcer', 'status', 'polite');
  assertiveRegion = makeRegion('a11y-alert', 'alert', 'assertive');
  eventBus.on('a11y:announce', (payload) => {
    if (!payload?.message) return;
    announce(payload.message, payload.priority);
  });
}

export function announce(message, priority = 'polite') {
  const region = priority === 'assertive' ? assertiveRegion : politeRegion;
  if (!region) return;
  // Emptied first and filled on the next frame, so the same message said twice is read twice.
  region.textContent = '';
  requestAnimationFrame(() => {
    region.textContent = String(message);
  });
}

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
  '[contenteditable]:not([contenteditable="false"])',
].join(',');

export function focusableElements(container) {
  return [...container.querySelectorAll(FOCUSABLE)].filter(
    (el) => el.offsetParent !== null && !el.closest('[aria-hidden="true"]'),
  );
}

export function createFocusTrap(container, options = {}) {
  let previous = null;
  let active = false;

  function onKeyDown(event) {
    if (event.key !== 'Tab') return;
    const items = focusableElements(container);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  }

  return {
    activate() {
      if (active) return;
      active = true;
      previous = document.activeElement;
      container.addEventListener('keydown', onKeyDown);
      requestAnimationFrame(() => {
        if (!active) return;
        const target = options.initialFocus ?? focusableElements(container)[0];
        target?.focus();
      });
    },
    deactivate() {
      if (!active) return;
      active = false;
      container.removeEventListener('keydown', onKeyDown);
      const target = options.returnFocusTo ?? previous;
      if (target && typeof target.focus === 'function') target.focus();
    },
  };
}
