import './support/tables.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, dirname, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as i18n from '../js/core/i18n.js';
import { RESOURCES } from '../js/i18n/resources.js';
import { eventBus } from '../js/core/event-bus.js';
import { setConfigStorage, loadConfig, currentConfig } from '../js/core/config.js';
import { tempStorage } from './support/node-storage.mjs';

const uiRoot = join(dirname(fileURLToPath(import.meta.url)), '..');

test('language normalisation', () => {
  const cases = [
    ['pt_BR', 'pt-BR'], ['pt-BR', 'pt-BR'], ['pt-PT', 'pt'], ['pt', 'pt'], ['no-NO', 'nb'], ['nn', 'nb'],
    ['nb_NO', 'nb'], ['tl-PH', 'fil'], ['de-AT', 'de'], ['DE', 'de'], ['zz', 'en'], ['', 'en'], [null, 'en'],
    ['sr-Latn-RS', 'sr'], ['fr_CA.UTF-8', 'fr'], ['en-US', 'en'], ['fil', 'fil'], ['zh-CN', 'en'],
  ];
  for (const [tag, expected] of cases) assert.equal(i18n.normaliseLanguage(tag), expected, String(tag));
});

test('language table: 37 languages in order, names and formatting locales', async () => {
  const codes = i18n.getSupportedLanguages();
  assert.equal(codes.length, 37);
  assert.deepEqual(codes.slice(0, 5), ['en', 'de', 'fr', 'es', 'pt-BR']);
  assert.equal(codes.at(-1), 'fil');
  codes.push('mutated');
  assert.equal(i18n.getSupportedLanguages().length, 37, 'a copy is handed out');
  assert.equal(i18n.LANGUAGE_NAMES.nb, 'Norsk bokmål');
  for (const [code, locale] of [['en', 'en-GB'], ['sr', 'sr-Latn-RS'], ['pt', 'pt-PT'], ['fil', 'fil-PH']]) {
    await i18n.initI18n(code);
    assert.equal(i18n.formattingLocale(), locale, code);
  }
});

test('a French system locale with no stored language starts French, English texts fill in, the file keeps null', async () => {
  const files = tempStorage();
  setConfigStorage(files.storage);
  const log = console.log;
  console.log = () => {};
  try {
    await loadConfig();
  } finally {
    console.log = log;
  }
  const changes = [];
  const off = eventBus.on('i18n:languageChanged', (p) => changes.push(p));
  const chosen = await i18n.chooseStartLanguage(currentConfig.language, {
    systemLocale: async () => 'fr-CA',
    browserLanguage: 'de-DE',
  });
  assert.equal(chosen, 'fr');
  await i18n.initI18n(chosen);
  off();
  assert.deepEqual(changes, [{ language: 'fr' }]);
  assert.equal(i18n.getCurrentLanguage(), 'fr');
  assert.equal(i18n.formattingLocale(), 'fr-FR');
  const expectedText = RESOURCES.fr?.glance?.online ?? RESOURCES.en.glance.online;
  assert.equal(i18n.t('glance.online'), expectedText);
  assert.equal(i18n.tEnglish('glance.online'), 'Online');
  assert.equal(JSON.parse(files.read('config.json')).language, null);

  const fallbacks = [
    [null, async () => { throw 'no locale'; }, 'de-AT', 'de'],
    [null, async () => '', undefined, 'en'],
    ['pt_BR', async () => 'fr', 'de', 'pt-BR'],
  ];
  for (const [stored, systemLocale, browserLanguage, expected] of fallbacks) {
    assert.equal(await i18n.chooseStartLanguage(stored, { systemLocale, browserLanguage }), expected);
  }
});

test('lookups: plurals, missing keys, interpolation without escaping, switching', async () => {
  await i18n.initI18n('en');
  assert.equal(i18n.t('dataTable.count', { count: 1 }), '1 item');
  assert.equal(i18n.t('dataTable.count', { count: 0 }), '0 items');
  assert.equal(i18n.t('no.such.key'), 'no.such.key');
  assert.equal(i18n.t('utils.timeAgo.seconds', { n: '<b>&' }), '<b>&s ago');
  assert.equal(await i18n.changeLanguage('de_CH'), 'de');
  assert.equal(i18n.getCurrentLanguage(), 'de');
  await i18n.changeLanguage('en');
});

test('glance texts keep the number placeholder', async () => {
  await i18n.initI18n('en');
  const strings = i18n.glanceStrings();
  assert.deepEqual(Object.keys(strings), [...i18n.GLANCE_KEYS]);
  assert.equal(strings.secondsAgo, '{{n}}s ago');
  assert.equal(strings.terminal, 'Starlink dish');
  assert.equal(strings.open, 'Open Quilm Telemetry');
});

test('the texts the backend shows itself follow the language', async () => {
  await i18n.initI18n('de');
  const strings = i18n.nativeStrings();
  assert.deepEqual(Object.keys(strings), Object.keys(i18n.NATIVE_TEXTS));
  assert.equal(strings.notSaving, 'Speichert nicht');
  // Each found in the table, not its key echoed back.
  for (const [name, key] of Object.entries(i18n.NATIVE_TEXTS)) assert.notEqual(strings[name], key, name);
  await i18n.changeLanguage('en');
});

// ---- the table check ----

function flatten(table, prefix = '', out = new Map()) {
  for (const [key, value] of Object.entries(table)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (value && typeof value === 'object') flatten(value, path, out);
    else out.set(path, value);
  }
  return out;
}

function walk(dir, exts, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (['vendor', 'node_modules', 'tests', 'scripts'].includes(name)) continue;
    if (statSync(path).isDirectory()) walk(path, exts, out);
    else if (exts.some((e) => name.endsWith(e))) out.push(path);
  }
  return out;
}

const PLURAL_SUFFIXES = ['zero', 'one', 'two', 'few', 'many', 'other'];

function baseKey(key) {
  const match = /^(.*)_(zero|one|two|few|many|other)$/.exec(key);
  return match ? match[1] : key;
}

// Literal keys in code: t('a.b'), tEnglish('a.b'), and members named ...Key: 'a.b'.
const CODE_KEY = /\b(?:t|tEnglish)\(\s*(['"`])([A-Za-z0-9_.]+)\1|\b[A-Za-z]*Key\s*:\s*(['"])([A-Za-z0-9_]+\.[A-Za-z0-9_.]+)\3/g;
const MARKUP_KEY = /\bdata-i18n(?:-html|-placeholder|-title|-aria-label|-data-tip|-js)?="([^"]+)"/g;

function usedKeys() {
  const used = new Map();
  const note = (key, file) => {
    if (!used.has(key)) used.set(key, relative(uiRoot, file));
  };
  for (const file of walk(join(uiRoot, 'js'), ['.js'])) {
    const text = readFileSync(file, 'utf8');
    for (const m of text.matchAll(CODE_KEY)) note(m[2] ?? m[4], file);
  }
  const markup = [...walk(join(uiRoot, 'templates'), ['.html']), ...walk(uiRoot, ['.html']).filter((f) => dirname(f) === uiRoot)];
  for (const file of markup) {
    for (const m of readFileSync(file, 'utf8').matchAll(MARKUP_KEY)) note(m[1], file);
  }
  return used;
}

test('translation tables: keys in use exist, no extra keys, placeholders and plural forms match', () => {
  const english = flatten(RESOURCES.en);
  const englishBases = new Set([...english.keys()].map(baseKey));
  const used = usedKeys();
  assert.ok(used.size > 50, `the scan finds the keys in use (${used.size})`);
  const missing = [...used].filter(([key]) => !english.has(key) && !englishBases.has(key));
  assert.deepEqual(missing, [], 'keys used in code or markup that English lacks');

  const placeholders = (text) => [...String(text).matchAll(/\{\{\s*([^}\s]+)\s*\}\}/g)].map((m) => m[1]).sort();
  for (const [code, table] of Object.entries(RESOURCES)) {
    const flat = flatten(table);
    const plural = new Intl.PluralRules(code).resolvedOptions().pluralCategories;
    const extra = [...flat.keys()].filter((key) => !englishBases.has(baseKey(key)));
    assert.deepEqual(extra, [], `${code}: keys English does not have`);
    for (const [key, value] of flat) {
      assert.equal(typeof value, 'string', `${code} ${key} is text`);
      const englishText = english.get(key) ?? english.get(`${baseKey(key)}_other`);
      assert.deepEqual(placeholders(value), placeholders(englishText), `${code} ${key}: placeholders`);
    }
    const pluralBases = new Set([...english.keys()].filter((k) => k !== baseKey(k)).map(baseKey));
    for (const base of pluralBases) {
      const present = PLURAL_SUFFIXES.filter((s) => flat.has(`${base}_${s}`));
      if (present.length === 0) continue; // the whole key falls back to English
      for (const category of plural) assert.ok(flat.has(`${base}_${category}`), `${code} ${base}_${category}`);
    }
  }
});

test('counts read with each language\'s plural forms for 0, 1, 2 and 5', async () => {
  const cases = {
    en: ['0 events', '1 event', '2 events', '5 events'],
    pl: ['0 zdarzeń', '1 zdarzenie', '2 zdarzenia', '5 zdarzeń'],
    cs: ['0 událostí', '1 událost', '2 události', '5 událostí'],
    sl: ['0 dogodkov', '1 dogodek', '2 dogodka', '5 dogodkov'],
    lv: ['0 notikumu', '1 notikums', '2 notikumi', '5 notikumi'],
    ja: ['イベント 0 件', 'イベント 1 件', 'イベント 2 件', 'イベント 5 件'],
  };
  try {
    for (const [lang, expected] of Object.entries(cases)) {
      await i18n.initI18n(lang);
      assert.deepEqual([0, 1, 2, 5].map((count) => i18n.t('alerts.eventCount', { count })), expected, lang);
    }
    await i18n.initI18n('uk');
    assert.deepEqual([1, 2, 5, 21].map((count) => i18n.t('settings.data.retention.days', { count })), ['1 день', '2 дні', '5 днів', '21 день']);
  } finally {
    await i18n.initI18n('en');
  }
});
