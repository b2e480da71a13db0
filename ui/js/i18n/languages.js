// The interface's languages, their native names and the locales used to format numbers and
// dates. Pure logic.

export const LANGUAGE_TABLE = Object.freeze([
  ['en', 'English', 'en-GB'],
  ['de', 'Deutsch', 'de-DE'],
  ['fr', 'Français', 'fr-FR'],
  ['es', 'Español', 'es-ES'],
  ['pt-BR', 'Português (Brasil)', 'pt-BR'],
  ['it', 'Italiano', 'it-IT'],
  ['pt', 'Português (Europa)', 'pt-PT'],
  ['ro', 'Română', 'ro-RO'],
  ['sv', 'Svenska', 'sv-SE'],
  ['nb', 'Norsk bokmål', 'nb-NO'],
  ['da', 'Dansk', 'da-DK'],
  ['fi', 'Suomi', 'fi-FI'],
  ['is', 'Íslenska', 'is-IS'],
  ['pl', 'Polski', 'pl-PL'],
  ['cs', 'Čeština', 'cs-CZ'],
  ['sk', 'Slovenčina', 'sk-SK'],
  ['uk', 'Українська', 'uk-UA'],
  ['bg', 'Български', 'bg-BG'],
  ['hr', 'Hrvatski', 'hr-HR'],
  ['sr', 'Srpski', 'sr-Latn-RS'],
  ['sl', 'Slovenščina', 'sl-SI'],
  ['mk', 'Македонски', 'mk-MK'],
  ['nl', 'Nederlands', 'nl-NL'],
  ['hu', 'Magyar', 'hu-HU'],
  ['el', 'Ελληνικά', 'el-GR'],
  ['sq', 'Shqip', 'sq-AL'],
  ['et', 'Eesti', 'et-EE'],
  ['lv', 'Latviešu', 'lv-LV'],
  ['lt', 'Lietuvių', 'lt-LT'],
  ['mt', 'Malti', 'mt-MT'],
  ['tr', 'Türkçe', 'tr-TR'],
  ['ja', '日本語', 'ja-JP'],
  ['ko', '한국어', 'ko-KR'],
  ['id', 'Bahasa Indonesia', 'id-ID'],
  ['th', 'ไทย', 'th-TH'],
  ['ms', 'Bahasa Melayu', 'ms-MY'],
  ['fil', 'Filipino', 'fil-PH'],
].map((row) => Object.freeze(row)));

export const SUPPORTED_LANGUAGES = Object.freeze(LANGUAGE_TABLE.map(([code]) => code));
export const LANGUAGE_NAMES = Object.freeze(Object.fromEntries(LANGUAGE_TABLE.map(([code, name]) => [code, name])));
const FORMATTING_LOCALES = Object.freeze(Object.fromEntries(LANGUAGE_TABLE.map(([code, , locale]) => [code, locale])));

export function formattingLocaleFor(code) {
  return FORMATTING_LOCALES[code] ?? code;
}

export function normaliseLanguage(tag) {
  const text = tag === null || tag === undefined ? '' : String(tag);
  if (text === '') return 'en';
  if (SUPPORTED_LANGUAGES.includes(text)) return text;
  const dashed = text.replace('_', '-');
  if (SUPPORTED_LANGUAGES.includes(dashed)) return dashed;
  const base = dashed.split('-')[0].toLowerCase();
  if (base === 'pt') return dashed.startsWith('pt-BR') ? 'pt-BR' : 'pt';
  if (base === 'nb' || base === 'nn' || base === 'no') return 'nb';
  if (base === 'tl') return 'fil';
  if (SUPPORTED_LANGUAGES.includes(base)) return base;
  return 'en';
}
