// Checks every language's table against the English one: the same keys, the plural forms the
// language needs, the same placeholders, the same markup, no empty text.
//
//   node scripts/check-translations.mjs            every language that has a table
//   node scripts/check-translations.mjs de fr      only these
//   node scripts/check-translations.mjs --missing de   list the English keys `de` lacks, with their texts
//
// Exits 1 when a table has a problem.
import { pathToFileURL } from 'node:url';

const PLURAL_SUFFIXES = ['zero', 'one', 'two', 'few', 'many', 'other'];
const PLACEHOLDER = /\{\{\s*([^}\s]+)\s*\}\}/g;
const TAG = /<\/?([a-zA-Z][a-zA-Z0-9-]*)\b[^>]*>/g;

function flatten(table, prefix = '', out = new Map()) {
  for (const [key, value] of Object.entries(table ?? {})) {
    const name = prefix ? `${prefix}.${key}` : key;
    if (value !== null && typeof value === 'object' && !Array.isArray(value)) flatten(value, name, out);
    else out.set(name, value);
  }
  return out;
}

function pluralParts(key) {
  const match = /^(.*)_(zero|one|two|few|many|other)$/.exec(key);
  return match ? { base: match[1], form: match[2] } : null;
}

// English plural groups: a base with an `_other` form. Everything else is a plain key.
function englishShape(english) {
  const plural = new Map();
  const plain = new Map();
  for (const [key, text] of english) {
    const parts = pluralParts(key);
    if (parts && english.has(`${parts.base}_other`)) {
      if (!plural.has(parts.base)) plural.set(parts.base, new Map());
      plural.get(parts.base).set(parts.form, text);
    } else {
      plain.set(key, text);
    }
  }
  return { plural, plain };
}

function placeholders(text) {
  return new Set([...String(text).matchAll(PLACEHOLDER)].map((m) => m[1]));
}

function tags(text) {
  return [...String(text).matchAll(TAG)].map((m) => m[0].startsWith('</') ? `/${m[1].toLowerCase()}` : m[1].toLowerCase())
    .sort();
}

function sameSet(a, b) {
  return a.size === b.size && [...a].every((x) => b.has(x));
}

export function pluralFormsOf(code) {
  const forms = new Intl.PluralRules(code).resolvedOptions().pluralCategories;
  return PLURAL_SUFFIXES.filter((form) => forms.includes(form));
}

function compareText(code, key, englishText, text, problems, { countMayBeImplicit = false } = {}) {
  if (typeof text !== 'string') {
    problems.push(`${code}: ${key} is not a text`);
    return;
  }
  if (text.trim() === '') {
    problems.push(`${code}: ${key} is empty`);
    return;
  }
  const want = placeholders(englishText);
  const have = placeholders(text);
  if (countMayBeImplicit && want.has('count') && !have.has('count')) want.delete('count');
  if (!sameSet(want, have)) {
    problems.push(`${code}: ${key} has placeholders {${[...have].join(', ')}}, English {${[...want].join(', ')}}`);
  }
  const wantTags = tags(englishText).join(' ');
  const haveTags = tags(text).join(' ');
  if (wantTags !== haveTags) problems.push(`${code}: ${key} has markup [${haveTags}], English [${wantTags}]`);
}

// Every problem of one language's table, as sentences.
export function checkTable(englishTable, table, code) {
  const english = flatten(englishTable);
  const own = flatten(table);
  const { plural, plain } = englishShape(english);
  const forms = pluralFormsOf(code);
  const problems = [];
  const expected = new Set();

  for (const [key, englishText] of plain) {
    expected.add(key);
    if (!own.has(key)) problems.push(`${code}: ${key} is missing`);
    else compareText(code, key, englishText, own.get(key), problems);
  }
  for (const [base, variants] of plural) {
    const englishOther = variants.get('other');
    for (const form of forms) {
      const key = `${base}_${form}`;
      expected.add(key);
      if (!own.has(key)) {
        problems.push(`${code}: ${key} is missing (plural form ${form})`);
        continue;
      }
      // "one", "two" and "zero" may name the number in words.
      const implicit = ['zero', 'one', 'two'].includes(form);
      compareText(code, key, englishOther, own.get(key), problems, { countMayBeImplicit: implicit });
    }
  }
  for (const key of own.keys()) {
    if (!expected.has(key)) problems.push(`${code}: ${key} is not an English key${pluralParts(key) ? ' or plural form of this language' : ''}`);
  }
  return problems;
}

// The keys a table still lacks, with the English text to translate (plural bases listed once).
export function missingKeys(englishTable, table, code) {
  const english = flatten(englishTable);
  const own = flatten(table);
  const { plural, plain } = englishShape(english);
  const out = [];
  for (const [key, text] of plain) if (!own.has(key)) out.push([key, text]);
  for (const [base, variants] of plural) {
    const lacking = pluralFormsOf(code).filter((form) => !own.has(`${base}_${form}`));
    if (lacking.length) out.push([`${base}_{${lacking.join(',')}}`, variants.get('other')]);
  }
  return out;
}

async function main(args) {
  const { RESOURCES } = await import('../js/i18n/resources.js');
  const listMissing = args[0] === '--missing';
  const codes = (listMissing ? args.slice(1) : args);
  const chosen = codes.length ? codes : Object.keys(RESOURCES).filter((code) => code !== 'en');
  let failed = false;
  for (const code of chosen) {
    const table = RESOURCES[code];
    if (!table) {
      console.log(`${code}: no table`);
      failed = true;
      continue;
    }
    if (listMissing) {
      for (const [key, text] of missingKeys(RESOURCES.en, table, code)) console.log(`${code}\t${key}\t${JSON.stringify(text)}`);
      continue;
    }
    if (!Object.keys(table).length) {
      console.log(`${code}: not translated`);
      failed = true;
      continue;
    }
    const problems = checkTable(RESOURCES.en, table, code);
    for (const line of problems) console.log(line);
    if (problems.length) failed = true;
    else console.log(`${code}: ok`);
  }
  process.exitCode = failed ? 1 : 0;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) await main(process.argv.slice(2));
