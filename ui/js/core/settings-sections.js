// Settings sections whose controls come from other modules (notifications, weather,
// geolocation, ping targets, the diagnostics form in About). The settings view's template has
// one container per slot (`[data-settings-slot="<id>"]`, below the section's heading); a module
// registers { mount(container, ctx), load?(ctx), selected?(ctx) }:
// - mount runs once, as soon as the view's template is in the page (at once when it already is);
// - load runs every time the settings view is shown;
// - selected runs when the user opens that section (the geolocation map resizes itself then).
// Nothing here touches the DOM at import time.

export const SECTION_SLOTS = Object.freeze([
  'settings-notifications',
  'settings-weather',
  'settings-geolocation',
  'settings-ping',
  'about-diagnostics',
]);

const registered = new Map();
let mountInto = null;

function report(slot, phase, error) {
  console.error(`[Settings] ${slot} ${phase} failed:`, error);
}

async function mountOne(slot, entry) {
  if (!mountInto || entry.mounted) return;
  const container = mountInto.root.querySelector(`[data-settings-slot="${slot}"]`);
  if (!container) return;
  entry.mounted = true;
  try {
    await entry.section.mount?.(container, mountInto.ctx);
  } catch (error) {
    report(slot, 'mount', error);
  }
}

export function registerSettingsSection(slot, section) {
  if (!SECTION_SLOTS.includes(slot)) throw new Error(`Unknown settings section: ${slot}`);
  if (registered.has(slot)) throw new Error(`Settings section already registered: ${slot}`);
  const entry = { section: section ?? {}, mounted: false };
  registered.set(slot, entry);
  return mountOne(slot, entry);
}

export function isSettingsSectionRegistered(slot) {
  return registered.has(slot);
}

// The view, once its template is in the page: mounts what is registered and remembers where.
export async function mountSettingsSections(root, ctx) {
  mountInto = { root, ctx };
  await Promise.all([...registered].map(([slot, entry]) => mountOne(slot, entry)));
}

export async function loadSettingsSection(slot, ctx) {
  const entry = registered.get(slot);
  if (!entry?.mounted || typeof entry.section.load !== 'function') return;
  try {
    await entry.section.load(ctx);
  } catch (error) {
    report(slot, 'load', error);
  }
}

export function settingsSectionSelected(slot, ctx) {
  const entry = registered.get(slot);
  if (!entry?.mounted || typeof entry.section.selected !== 'function') return;
  try {
    entry.section.selected(ctx);
  } catch (error) {
    report(slot, 'selected', error);
  }
}
