// Text onto the clipboard: the asynchronous clipboard first, then the older copy command on a
// hidden text area (for web views that refuse the first outside a user gesture). Rejects when
// neither worked.
export async function copyText(text) {
  const value = String(text ?? '');
  try {
    if (globalThis.navigator?.clipboard?.writeText) {
      await globalThis.navigator.clipboard.writeText(value);
      return;
    }
  } catch (error) {
    if (!legacyCopy(value)) throw error;
    return;
  }
  if (!legacyCopy(value)) throw new Error('The clipboard is not available');
}

function legacyCopy(value) {
  if (typeof document === 'undefined' || !document.body) return false;
  const area = document.createElement('textarea');
  area.value = value;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  const focused = document.activeElement;
  area.select();
  let ok = false;
  try {
    ok = document.execCommand('copy');
  } catch {
    ok = false;
  }
  area.remove();
  if (focused && typeof focused.focus === 'function') focused.focus();
  return ok;
}
