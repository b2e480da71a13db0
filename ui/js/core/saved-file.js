// Where a file the page saved went: its name and folder in the activity log and the banner, with
// a button that opens the folder in the desktop's file manager.
import { errorText, invoke } from './bridge.js';
import { t } from './i18n.js';
import { causeText } from './error-words.js';
import { addLog } from './activity-log.js';
import { showActionBanner } from './action-banner.js';

// "/home/a/Downloads/x.csv" as { folder: "/home/a/Downloads", file: "x.csv" }.
export function splitSavedPath(path) {
  const text = String(path ?? '');
  const cut = text.lastIndexOf('/');
  if (cut < 0) return { folder: '', file: text };
  return { folder: text.slice(0, cut) || '/', file: text.slice(cut + 1) };
}

export async function openDownloadsFolder() {
  try {
    await invoke('open_downloads_folder');
    return true;
  } catch (error) {
    const text = t('common.openFolderFailed', { error: causeText(errorText(error)) });
    addLog('error', text);
    showActionBanner(text, { type: 'error' });
    return false;
  }
}

// Shows `text` (already naming the file) with the "Open folder" button and logs `logText`
// (by default the same words).
export function announceSavedFile(text, logText = text) {
  addLog('success', logText);
  showActionBanner(text, { type: 'success', action: { label: t('common.openFolder'), run: openDownloadsFolder } });
}
