// The settings overlay. Other parts of the page open it at a section through the navigation
// state (`pendingSettingsSection`, `showUpdatePanel`), which showing it consumes.
import { translatePage } from '../i18n.js';
import { placeholderView } from './placeholder-view.js';

function shown(ctx) {
  const nav = ctx.navigation();
  nav.pendingSettingsSection = null;
  nav.showUpdatePanel = false;
  const panel = document.getElementById('view-settings');
  if (panel) translatePage(panel);
}

export const settingsView = placeholderView('settings', { shown });
