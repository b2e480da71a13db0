// Every language's table. A key missing from a table falls back to English. The page does not
// import this: the build writes each table as JSON (scripts/export-tables.mjs) for it to read.
import en from './locales/en.js';
import de from './locales/de.js';
import fr from './locales/fr.js';
import es from './locales/es.js';
import ptBR from './locales/pt-BR.js';
import it from './locales/it.js';
import pt from './locales/pt.js';
import ro from './locales/ro.js';
import sv from './locales/sv.js';
import nb from './locales/nb.js';
import da from './locales/da.js';
import fi from './locales/fi.js';
import is from './locales/is.js';
import pl from './locales/pl.js';
import cs from './locales/cs.js';
import sk from './locales/sk.js';
import uk from './locales/uk.js';
import bg from './locales/bg.js';
import hr from './locales/hr.js';
import sr from './locales/sr.js';
import sl from './locales/sl.js';
import mk from './locales/mk.js';
import nl from './locales/nl.js';
import hu from './locales/hu.js';
import el from './locales/el.js';
import sq from './locales/sq.js';
import et from './locales/et.js';
import lv from './locales/lv.js';
import lt from './locales/lt.js';
import mt from './locales/mt.js';
import tr from './locales/tr.js';
import ja from './locales/ja.js';
import ko from './locales/ko.js';
import id from './locales/id.js';
import th from './locales/th.js';
import ms from './locales/ms.js';
import fil from './locales/fil.js';

export const RESOURCES = {
  en,
  de,
  fr,
  es,
  'pt-BR': ptBR,
  it,
  pt,
  ro,
  sv,
  nb,
  da,
  fi,
  is,
  pl,
  cs,
  sk,
  uk,
  bg,
  hr,
  sr,
  sl,
  mk,
  nl,
  hu,
  el,
  sq,
  et,
  lv,
  lt,
  mt,
  tr,
  ja,
  ko,
  id,
  th,
  ms,
  fil,
};
