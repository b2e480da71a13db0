// The position hint some strip cards show when no position is known: its text (each card
// shows its own sentence of the hint), its link, and where the link leads.
import { eventBus } from '../core/event-bus.js';
import { shell } from '../core/bridge.js';
import { EVENTS } from '../core/events.js';

// Shows `hint` in `card`'s hint box with `message`; answers the hint kept for the link.
export function showCardHint(card, hint, message) {
  const box = card.ref('gps-hint');
  if (!box) return null;
  const kept = hint ?? {};
  const text = card.ref('gps-hint-text');
  if (text) text.textContent = message ?? '';
  const link = card.ref('gps-hint-link');
  if (link) {
    link.textContent = kept.linkText ?? '';
    link.hidden = !kept.linkText;
  }
  box.hidden = false;
  return kept;
}

export function hideCardHint(card) {
  const box = card.ref('gps-hint');
  if (box) box.hidden = true;
}

// A location prompt opens the Geolocation settings; any other hint its help page.
export function followCardHint(event, hint, tag) {
  event.preventDefault();
  event.stopPropagation();
  if (!hint) return;
  if (hint.isLocationPrompt) eventBus.emit(EVENTS.SETTINGS_OPEN_GEOLOCATION);
  else if (hint.url) shell.open(String(hint.url)).catch((error) => console.error(`[${tag}] Could not open the link:`, error));
}
