// Settings, About: version and platform, the update panel, the product's links and support
// address, and the connected hardware.
import * as bridge from '../../core/bridge.js';
import { BUILD_SETTINGS } from '../../core/build-settings.js';
import { t, translatePage } from '../../core/i18n.js';
import { loadTemplateFragment } from '../../core/template-loader.js';
import { createUpdatePanel, getFoundUpdate } from '../../features/updates.js';
import { getTelemetry } from '../../features/feed/telemetry-feed.js';
import { MISSING } from '../../core/format.js';
import { byId } from '../../core/dom.js';

const COPIED_MS = 1500;

let updatePanel = null;
let copyTimer = null;

function setText(id, text) {
  const el = byId(id);
  if (el) el.textContent = text;
}

function openAddress(url) {
  if (!url) return;
  bridge.shell.open(url).catch((error) => console.error('[Settings] Could not open link:', bridge.errorText(error)));
}

async function copySupportEmail(button) {
  const address = BUILD_SETTINGS.supportEmail;
  if (!address) return;
  try {
    await navigator.clipboard.writeText(address);
  } catch (error) {
    console.error('[Settings] Could not copy the support address:', error);
    return;
  }
  button.textContent = t('settings.about.copied');
  if (copyTimer !== null) clearTimeout(copyTimer);
  copyTimer = setTimeout(() => {
    copyTimer = null;
    button.textContent = t('settings.about.copy');
  }, COPIED_MS);
}

export async function wireAbout({ addLog } = {}) {
  // Links without an address in this build are not offered.
  for (const link of document.querySelectorAll('[data-about-link]')) {
    const url = BUILD_SETTINGS[link.dataset.aboutLink] ?? '';
    link.hidden = !url;
    link.addEventListener('click', () => openAddress(url));
  }
  const linksGroup = byId('about-links-group');
  if (linksGroup) linksGroup.hidden = ![...linksGroup.querySelectorAll('[data-about-link]')].some((l) => !l.hidden);
  const email = BUILD_SETTINGS.supportEmail ?? '';
  setText('about-support-email', email);
  const emailRow = byId('about-support-email-row');
  if (emailRow) emailRow.hidden = !email;
  const supportGroup = byId('about-support-group');
  if (supportGroup) supportGroup.hidden = !email && !BUILD_SETTINGS.supportUrl;
  const copy = byId('btn-copy-support-email');
  copy?.addEventListener('click', () => copySupportEmail(copy));

  const host = byId('settings-update-panel');
  if (host && !updatePanel) {
    host.replaceChildren(await loadTemplateFragment('components/update-panel'));
    translatePage(host);
    updatePanel = createUpdatePanel(host, { addLog });
    const notes = byId('update-release-notes');
    if (notes) {
      notes.hidden = !BUILD_SETTINGS.releaseNotesUrl;
      notes.addEventListener('click', () => openAddress(BUILD_SETTINGS.releaseNotesUrl));
    }
  }
}

// A known update is shown unless the panel is busy with it (downloading, or ready to restart).
export function showFoundUpdate() {
  if (!updatePanel || !getFoundUpdate()) return;
  if (!['checking', 'downloading', 'ready'].includes(updatePanel.getState())) updatePanel.showFound();
}

function platformText(type, arch) {
  if (type) return arch ? `${type} (${arch})` : String(type);
  return globalThis.navigator?.platform || MISSING;
}

export async function loadAbout() {
  setText('about-year', String(new Date().getFullYear()));
  const telemetry = getTelemetry();
  const value = (v) => (v === null || v === undefined || v === '' ? MISSING : String(v));
  setText('about-terminal-model', value(telemetry?.device?.hardwareVersion));
  setText('about-terminal-firmware', value(telemetry?.device?.softwareVersion));
  setText('about-router-model', value(telemetry?.router?.hardwareVersion));
  setText('about-router-firmware', value(telemetry?.router?.softwareVersion));
  try {
    const [version, type, arch] = await Promise.all([
      bridge.app.version(),
      bridge.os.type().catch(() => null),
      bridge.os.arch().catch(() => null),
    ]);
    setText('about-version', version ? String(version) : MISSING);
    setText('about-platform', platformText(type, arch));
  } catch (error) {
    console.error('[Index] Failed to load about section:', bridge.errorText(error));
  }
}
