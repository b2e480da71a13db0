// A text made safe for a CSV cell that a spreadsheet will open: without bidi controls (which
// can make a field read as something it is not), and marked as text when a spreadsheet would
// take it for a formula. No DOM.

const BIDI_CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;

// A formula sign, also in its full-width form, after anything a spreadsheet skips or folds
// first: white space (no-break and ideographic too), controls and zero-width characters.
const FORMULA_START = /^[\s\u0000-\u001F\u007F-\u009F\u200B-\u200D\u2060\uFEFF]*[=+\-@\uFF1D\uFF0B\uFF0D\uFF20]/;

export function withoutBidiControls(text) {
  return String(text).replace(BIDI_CONTROLS, '');
}

// Whether a spreadsheet would read the text as a formula (a leading tab or CR counts too).
export function readsAsFormula(text) {
  return /^[\t\r]/.test(text) || FORMULA_START.test(text);
}
