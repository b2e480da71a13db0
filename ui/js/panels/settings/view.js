// The settings overlay: a navigation column of nine sections and one section shown at a time.
// Every control reads its value from the settings file each time the view is shown and writes it
// back at once, then hands it to the backend where the backend needs it. Other parts of the
// page open the view at a section through the navigation state (`pendingSettingsSection`,
// `showUpdatePanel`), which showing the view consumes. Sections built by other modules plug in
// through ../settings/sections.js.
import { t, translatePage } from '../../core/i18n.js';
import { getLastOrdinaryView } from '../../core/navigation.js';
import { FIRST_SECTION, SECTION_IDS, sectionIdFor } from './model.js';
import {
  loadSettingsSection,
  mountSettingsSections,
  registerSettingsSection,
  settingsSectionSelected,
} from '../../core/settings-sections.js';
import {
  wireGeneral,
  loadLanguage,
  loadConsentSwitches,
  loadTraySwitches,
  loadLaunchAtLogin,
  loadPolling,
} from './general.js';
import { wireDataStorage, loadOverview, loadRetention } from './data-storage.js';
import { wireDisplay, loadThemeCards, loadScaleCards } from './display.js';
import { wireNetwork, loadNetwork } from './network.js';
import { wireAbout, loadAbout, showFoundUpdate } from './about.js';
import { mountDiagnosticsForm } from '../../features/diagnostics.js';
import { pingTargetsSettingsSection } from './ping-targets.js';

export { registerSettingsSection };

// About carries the diagnostics form.
registerSettingsSection('about-diagnostics', { mount: (container) => mountDiagnosticsForm(container) });
// Ping Targets carries the custom target editor.
registerSettingsSection('settings-ping', pingTargetsSettingsSection);

const SELECTED_HOOK_DELAY_MS = 50;

let wiring = null;

function root() {
  return document.getElementById('view-settings');
}

export function selectSettingsSection(id, ctx) {
  const target = SECTION_IDS.includes(id) ? id : FIRST_SECTION;
  for (const sectionId of SECTION_IDS) {
    const section = document.getElementById(sectionId);
    if (section) section.hidden = sectionId !== target;
  }
  for (const button of document.querySelectorAll('#settings-nav [data-target]')) {
    const active = button.dataset.target === target;
    button.classList.toggle('is-active', active);
    if (active) button.setAttribute('aria-current', 'page');
    else button.removeAttribute('aria-current');
  }
  const content = document.getElementById('settings-content');
  if (content) content.scrollTop = 0;
  // The geolocation map measures itself once its section is laid out.
  setTimeout(() => settingsSectionSelected(target, ctx), SELECTED_HOOK_DELAY_MS);
  return target;
}

// Handlers are attached once, when the template is first in the page.
function ensureWired(ctx) {
  if (!wiring) {
    wiring = (async () => {
      const panel = root();
      await panel?.load?.();
      document.getElementById('settings-back')?.addEventListener('click', () => {
        ctx.switchView(getLastOrdinaryView() || 'live');
      });
      document.getElementById('settings-nav')?.addEventListener('click', (event) => {
        const button = event.target.closest?.('[data-target]');
        if (button) selectSettingsSection(button.dataset.target, ctx);
      });
      wireGeneral();
      wireDataStorage();
      wireDisplay();
      wireNetwork();
      await wireAbout({ addLog: ctx.addLog });
      await mountSettingsSections(panel, ctx);
      if (panel) translatePage(panel);
    })().catch((error) => {
      console.error('[Settings] Could not set up the settings view:', error);
    });
  }
  return wiring;
}

async function step(label, fn) {
  try {
    await fn();
  } catch (error) {
    console.error(`[Settings] Loading ${label} failed:`, error);
  }
}

// Every control from the settings file and the backend, in the order the sections read them.
async function loadAll(ctx) {
  selectSettingsSection(FIRST_SECTION, ctx);
  await step('language', () => loadLanguage());
  await step('ping targets', () => loadSettingsSection('settings-ping', ctx));
  await step('weather', () => loadSettingsSection('settings-weather', ctx));
  await step('geolocation', () => loadSettingsSection('settings-geolocation', ctx));
  await step('consent switches', () => loadConsentSwitches());
  await Promise.all([
    step('tray switches', () => loadTraySwitches()),
    step('launch at login', () => loadLaunchAtLogin()),
  ]);
  await step('polling', () => loadPolling());
  await step('retention', () => loadRetention({ t }));
  await step('storage overview', () => loadOverview());
  await step('theme', () => loadThemeCards());
  await step('scale', () => loadScaleCards());
  await step('notifications', () => loadSettingsSection('settings-notifications', ctx));
  await step('network', () => loadNetwork());
  await step('about', () => loadAbout());
  await step('diagnostics', () => loadSettingsSection('about-diagnostics', ctx));
}

async function init(ctx) {
  await ensureWired(ctx);
}

async function shown(ctx, previous) {
  document.body.classList.add('settings-overlay-active');
  // The window coming back with the view current: nothing to reload, the user's place stays.
  if (previous === 'settings') return;
  const nav = ctx.navigation();
  const pending = nav.pendingSettingsSection;
  nav.pendingSettingsSection = null;
  nav.showUpdatePanel = false;
  await ensureWired(ctx);
  await loadAll(ctx);
  if (pending) selectSettingsSection(sectionIdFor(pending), ctx);
  // A found update shows in the panel whether or not the banner led here.
  showFoundUpdate();
  const panel = root();
  if (panel) translatePage(panel);
}

function hidden(_ctx, next) {
  if (next !== 'settings') document.body.classList.remove('settings-overlay-active');
}

export const settingsView = Object.freeze({ id: 'settings', init, shown, hidden });
