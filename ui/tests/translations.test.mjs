import { test } from 'node:test';
import assert from 'node:assert/strict';
import { RESOURCES } from '../js/i18n/resources.js';
import { SUPPORTED_LANGUAGES } from '../js/i18n/languages.js';
import { checkTable, missingKeys, pluralFormsOf } from '../scripts/check-translations.mjs';

const ENGLISH = {
  common: { save: 'Save', greeting: 'Hello {{name}}', link: 'Read <strong>this</strong> first' },
  dataTable: { count_one: '{{count}} item', count_other: '{{count}} items' },
};

const GOOD_POLISH = {
  common: { save: 'Zapisz', greeting: 'Cześć {{name}}', link: 'Najpierw przeczytaj <strong>to</strong>' },
  dataTable: {
    count_one: 'jeden element',
    count_few: '{{count}} elementy',
    count_many: '{{count}} elementów',
    count_other: '{{count}} elementu',
  },
};

function withChange(table, change) {
  const copy = structuredClone(table);
  change(copy);
  return copy;
}

test('the translation check finds each kind of fault in a table', () => {
  assert.deepEqual(checkTable(ENGLISH, GOOD_POLISH, 'pl'), [], 'a complete table passes');
  const cases = [
    ['missing key', (t) => delete t.common.save, /common\.save is missing/],
    ['key English lacks', (t) => { t.common.extra = 'x'; }, /common\.extra is not an English key/],
    ['renamed placeholder', (t) => { t.common.greeting = 'Cześć {{imie}}'; }, /greeting has placeholders/],
    ['dropped placeholder', (t) => { t.common.greeting = 'Cześć'; }, /greeting has placeholders/],
    ['empty text', (t) => { t.common.save = ' '; }, /common\.save is empty/],
    ['missing plural form', (t) => delete t.dataTable.count_few, /count_few is missing \(plural form few\)/],
    ['plural form the language lacks', (t) => { t.dataTable.count_two = '2'; }, /count_two is not an English key/],
    ['count dropped from a form that needs it', (t) => { t.dataTable.count_many = 'elementów'; }, /count_many has placeholders/],
    ['markup dropped', (t) => { t.common.link = 'Najpierw przeczytaj to'; }, /common\.link has markup/],
    ['a group where a text belongs', (t) => { t.common.save = { a: 'b' }; }, /common\.save is missing/],
  ];
  for (const [name, change, expected] of cases) {
    const problems = checkTable(ENGLISH, withChange(GOOD_POLISH, change), 'pl');
    assert.ok(problems.some((line) => expected.test(line)), `${name}: ${problems.join(' | ') || 'no problem found'}`);
  }
});

test('plural forms follow each language and the missing-key list names them', () => {
  assert.deepEqual(pluralFormsOf('ja'), ['other']);
  assert.deepEqual(pluralFormsOf('pl'), ['one', 'few', 'many', 'other']);
  assert.deepEqual(pluralFormsOf('lv'), ['zero', 'one', 'other']);
  const japanese = { common: { save: '保存', greeting: 'こんにちは {{name}}', link: 'まず<strong>これ</strong>を読む' } };
  assert.deepEqual(missingKeys(ENGLISH, japanese, 'ja'), [['dataTable.count_{other}', '{{count}} items']]);
  assert.deepEqual(checkTable(ENGLISH, { ...japanese, dataTable: { count_other: '{{count}} 件' } }, 'ja'), []);
});

test('every language has a table that matches the English one', () => {
  for (const code of SUPPORTED_LANGUAGES.filter((c) => c !== 'en')) {
    const table = RESOURCES[code];
    assert.ok(table && Object.keys(table).length, `${code} has a table`);
    assert.deepEqual(checkTable(RESOURCES.en, table, code), [], code);
  }
});
