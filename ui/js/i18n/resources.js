// Every language's table. English, the fallback for any key a table lacks, is always here;
// another language's table is read the first time it is asked for, so the page loads the one
// table it shows rather than all of them.
import en from './locales/en.js';

const LOADERS = Object.freeze({
  de: () => import('./locales/de.js'),
  fr: () => import('./locales/fr.js'),
  es: () => import('./locales/es.js'),
  'pt-BR': () => import('./locales/pt-BR.js'),
  it: () => import('./locales/it.js'),
  pt: () => import('./locales/pt.js'),
  ro: () => import('./locales/ro.js'),
  sv: () => import('./locales/sv.js'),
  nb: () => import('./locales/nb.js'),
  da: () => import('./locales/da.js'),
  fi: () => import('./locales/fi.js'),
  is: () => import('./locales/is.js'),
  pl: () => import('./locales/pl.js'),
  cs: () => import('./locales/cs.js'),
  sk: () => import('./locales/sk.js'),
  uk: () => import('./locales/uk.js'),
  bg: () => import('./locales/bg.js'),
  hr: () => import('./locales/hr.js'),
  sr: () => import('./locales/sr.js'),
  sl: () => import('./locales/sl.js'),
  mk: () => import('./locales/mk.js'),
  nl: () => import('./locales/nl.js'),
  hu: () => import('./locales/hu.js'),
  el: () => import('./locales/el.js'),
  sq: () => import('./locales/sq.js'),
  et: () => import('./locales/et.js'),
  lv: () => import('./locales/lv.js'),
  lt: () => import('./locales/lt.js'),
  mt: () => import('./locales/mt.js'),
  tr: () => import('./locales/tr.js'),
  ja: () => import('./locales/ja.js'),
  ko: () => import('./locales/ko.js'),
  id: () => import('./locales/id.js'),
  th: () => import('./locales/th.js'),
  ms: () => import('./locales/ms.js'),
  fil: () => import('./locales/fil.js'),
});

// The tables read so far, by language code.
export const RESOURCES = { en };

// The table of `code`, read once; null for a language that has none.
export async function loadTable(code) {
  if (RESOURCES[code]) return RESOURCES[code];
  const load = LOADERS[code];
  if (!load) return null;
  const table = (await load()).default;
  RESOURCES[code] ??= table;
  return RESOURCES[code];
}

// Every language's table, for checks that go over them all.
export async function loadAllTables() {
  await Promise.all(Object.keys(LOADERS).map((code) => loadTable(code)));
  return RESOURCES;
}
