// Writes every language's translation table as one JSON file, <out>/i18n/<code>.json, for the
// build to embed beside the page. The tables under js/i18n/locales/ stay the one place texts are
// edited; the page reads these files as data, English and the chosen language only, instead of
// importing the ~1,500 table modules at start.
//
//   node scripts/export-tables.mjs <out>
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { RESOURCES } from '../js/i18n/resources.js';

// The text of `code`'s table file; null for a language that has no table.
export function tableText(code) {
  const table = RESOURCES[code];
  return table ? JSON.stringify(table) : null;
}

function writeIfChanged(path, text) {
  let old = null;
  try {
    old = readFileSync(path, 'utf8');
  } catch {
    // a new file
  }
  if (old !== text) writeFileSync(path, text);
}

function main([out]) {
  if (!out) {
    console.error('usage: node scripts/export-tables.mjs <out>');
    process.exitCode = 2;
    return;
  }
  const dir = join(out, 'i18n');
  mkdirSync(dir, { recursive: true });
  for (const code of Object.keys(RESOURCES)) writeIfChanged(join(dir, `${code}.json`), tableText(code));
  // A table since taken out must not stay embedded.
  for (const name of readdirSync(dir)) {
    if (name.endsWith('.json') && !RESOURCES[name.slice(0, -5)]) rmSync(join(dir, name));
  }
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) main(process.argv.slice(2));
