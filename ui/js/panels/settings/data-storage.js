// Settings, Data Storage: the database overview, the two retention choices and the three
// maintenance actions with their result lines.
import * as config from '../../core/config.js';
import * as bridge from '../../core/bridge.js';
import { formattingLocale } from '../../core/i18n.js';
import {
  BACKGROUND_RETENTION_DAYS,
  SESSION_RETENTION_DAYS,
  backgroundRetentionDays,
  cleanupResultText,
  exportResultText,
  maintenanceFailureText,
  optimiseResultText,
  overviewTexts,
  selectInteger,
} from './model.js';
import { byId } from '../../core/dom.js';


function setText(id, text) {
  const el = byId(id);
  if (el) el.textContent = text;
}

export async function loadOverview() {
  try {
    const stats = await bridge.getDbStats();
    const texts = overviewTexts(stats, formattingLocale());
    setText('data-overview-db-size', texts.dbSize);
    setText('data-overview-telemetry', texts.telemetry);
    setText('data-overview-sessions', texts.sessions);
    setText('data-overview-ping', texts.ping);
  } catch (error) {
    console.error('[Index] Failed to load data storage overview:', bridge.errorText(error));
  }
}

// Shows `days` in a retention select, adding a choice for a value the list does not offer
// (the store may hold one set elsewhere).
function showDays(select, days, listed, label) {
  if (!select) return;
  const value = String(days);
  if (!listed.includes(Number(days)) && ![...select.options].some((o) => o.value === value)) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label(days);
    option.dataset.extra = 'true';
    select.append(option);
  }
  select.value = value;
}

// The retention the store uses is what the select shows: the stored file value only stands in
// while the store cannot be asked. The file follows the store when the two differ.
async function storeDays(ask, fallback) {
  try {
    const answer = await ask();
    const days = Number(answer);
    return Number.isInteger(days) ? days : fallback;
  } catch {
    return fallback;
  }
}

export async function loadRetention({ t }) {
  const fileBackground = backgroundRetentionDays(config.currentConfig);
  const fileSessions = Number(config.currentConfig?.retention?.sessionDays ?? 0) || 0;
  const [background, sessions] = await Promise.all([
    storeDays(bridge.getRetentionConfig, fileBackground),
    storeDays(bridge.getSessionRetentionConfig, fileSessions),
  ]);
  showDays(byId('data-retention-background'), background, BACKGROUND_RETENTION_DAYS, (n) =>
    t('settings.data.retention.days', { count: n }),
  );
  showDays(byId('data-retention-sessions'), sessions, SESSION_RETENTION_DAYS, (n) =>
    t('settings.data.retention.days', { count: n }),
  );
  const stored = config.currentConfig?.retention ?? {};
  if (stored.backgroundDays !== background || stored.sessionDays !== sessions || 'days' in stored) {
    await config.setBackgroundDays(background);
    await config.setSessionDays(sessions);
    await config.saveConfig();
  }
}

// One maintenance row: the button is disabled while its command runs; the result line shows
// the outcome, a failure included.
function maintenance(buttonId, resultId, action, run, describe, afterwards) {
  const button = byId(buttonId);
  button?.addEventListener('click', async () => {
    const line = byId(resultId);
    button.disabled = true;
    try {
      const answer = await run();
      if (line) {
        line.textContent = describe(answer);
        line.classList.remove('is-error');
        line.hidden = false;
      }
      afterwards?.();
    } catch (error) {
      const text = bridge.errorText(error);
      console.error(`[Index] ${action} failed:`, text);
      if (line) {
        line.textContent = maintenanceFailureText(action, text);
        line.classList.add('is-error');
        line.hidden = false;
      }
    } finally {
      button.disabled = false;
    }
  });
}

export function wireDataStorage() {
  byId('data-overview-refresh')?.addEventListener('click', () => loadOverview());

  const background = byId('data-retention-background');
  background?.addEventListener('change', async () => {
    const days = selectInteger(background.value, 30);
    try {
      await config.setBackgroundDays(days);
      await config.saveConfig();
      await bridge.setRetentionConfig(days);
    } catch (error) {
      console.error('[Index] Failed to save background retention settings:', bridge.errorText(error));
    }
  });

  const sessions = byId('data-retention-sessions');
  sessions?.addEventListener('change', async () => {
    const days = selectInteger(sessions.value, 0);
    try {
      await config.setSessionDays(days);
      await config.saveConfig();
      await bridge.setSessionRetentionConfig(days);
    } catch (error) {
      console.error('[Index] Failed to save session retention settings:', bridge.errorText(error));
    }
  });

  const locale = () => formattingLocale();
  maintenance('data-btn-cleanup', 'data-cleanup-result', 'Cleanup', () => bridge.runRetentionCleanup(),
    (answer) => cleanupResultText(answer, locale()), loadOverview);
  maintenance('data-btn-optimise', 'data-optimise-result', 'Optimise', () => bridge.vacuumDb(),
    (answer) => optimiseResultText(answer, locale()), loadOverview);
  maintenance('data-btn-export', 'data-export-result', 'Export', () => bridge.exportDbBackup(),
    (answer) => exportResultText(answer));
}
