// Screen-reader announcements through two live regions, and a Tab-cycling focus trap.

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

// Open traps, the innermost (last opened) last: only it holds the keyboard, so a confirmation
// opened from a dialog traps Tab in itself and hands focus back to the dialog when it closes.
const openTraps = [];

function focusable(el) {
  return Boolean(el && el.isConnected && typeof el.focus === 'function' && el !== document.body
    && !el.disabled && !el.closest?.('[hidden], [inert], [aria-hidden="true"]') && el.getClientRects?.().length);
}

// Tab and Shift+Tab cycle inside the innermost trap, wherever focus was when the key came.
function onTrapKey(event) {
  if (event.key !== 'Tab' || event.defaultPrevented) return;
  const trap = openTraps[openTraps.length - 1];
  if (!trap) return;
  const items = focusableElements(trap.container);
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const current = document.activeElement;
  const index = items.indexOf(current);
  if (!trap.container.contains(current)) {
    event.preventDefault();
    (event.shiftKey ? items[items.length - 1] : items[0]).focus();
  } else if (event.shiftKey && index === 0) {
    event.preventDefault();
    items[items.length - 1].focus();
  } else if (!event.shiftKey && index === items.length - 1) {
    event.preventDefault();
    items[0].focus();
  }
}

// Focus that lands outside the innermost trap (a Tab from an element the list above does not
// know) is taken back inside.
function onTrapFocus(event) {
  const trap = openTraps[openTraps.length - 1];
  if (!trap || trap.container.contains(event.target)) return;
  focusableElements(trap.container)[0]?.focus();
}

export function createFocusTrap(container, options = {}) {
  const trap = { container, previous: null };
  let active = false;

  return {
    activate() {
      if (active) return;
      active = true;
      trap.previous = document.activeElement;
      if (openTraps.length === 0) {
        document.addEventListener('keydown', onTrapKey, true);
        document.addEventListener('focusin', onTrapFocus, true);
      }
      openTraps.push(trap);
      const focusFirst = () => {
        if (!active || container.contains(document.activeElement)) return;
        const target = options.initialFocus ?? focusableElements(container)[0];
        target?.focus();
      };
      focusFirst();
      requestAnimationFrame(focusFirst);
    },
    deactivate() {
      if (!active) return;
      active = false;
      const at = openTraps.indexOf(trap);
      if (at >= 0) openTraps.splice(at, 1);
      if (openTraps.length === 0) {
        document.removeEventListener('keydown', onTrapKey, true);
        document.removeEventListener('focusin', onTrapFocus, true);
      }
      // Back to the control that opened the dialog; if that is gone, into the dialog below.
      const below = openTraps[openTraps.length - 1];
      const candidates = [options.returnFocusTo, trap.previous];
      const target = candidates.find((el) => focusable(el) && (!below || below.container.contains(el)));
      if (target) target.focus();
      else if (below) focusableElements(below.container)[0]?.focus();
    },
  };
}
