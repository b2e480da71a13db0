// The page reads the translation tables as JSON files the build writes from the table modules:
// English and the language it shows at start, another language's when the user picks it.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as i18n from '../js/core/i18n.js';
import { RESOURCES } from '../js/i18n/resources.js';
import { SUPPORTED_LANGUAGES } from '../js/i18n/languages.js';
import { tableText } from '../scripts/export-tables.mjs';
import { importsOf } from './support/layers.mjs';

const jsDir = fileURLToPath(new URL('../js/', import.meta.url));

// Every module the page loads from `entry`, following its imports.
function moduleGraph(entry, seen = new Set()) {
  if (seen.has(entry)) return seen;
  seen.add(entry);
  for (const spec of importsOf(readFileSync(entry, 'utf8'))) moduleGraph(resolve(dirname(entry), spec), seen);
  return seen;
}

test('every language\'s table is written as JSON with nothing lost', () => {
  for (const code of SUPPORTED_LANGUAGES) {
    const text = tableText(code);
    assert.equal(typeof text, 'string', code);
    assert.deepEqual(JSON.parse(text), RESOURCES[code], code);
  }
  assert.equal(tableText('zz'), null);
});

test('neither page imports the table modules', () => {
  for (const page of ['app/main.js', 'glance/main.js']) {
    const modules = [...moduleGraph(join(jsDir, page))].map((path) => relative(jsDir, path));
    assert.ok(modules.includes('core/bridge.js'), page);
    assert.deepEqual(modules.filter((path) => path.startsWith('i18n/') && path !== 'i18n/languages.js'), [], page);
  }
});

test('English and the chosen language are read at start, another table when it is chosen', async (t) => {
  const read = [];
  const warn = mock.method(console, 'warn', () => {});
  t.after(() => {
    warn.mock.restore();
    i18n.setTableReader(async (code) => RESOURCES[code] ?? null);
  });
  i18n.setTableReader(async (code) => {
    read.push(code);
    if (code === 'fr') throw new Error('unreadable');
    return JSON.parse(tableText(code));
  });

  assert.equal(await i18n.initI18n('de-AT'), 'de');
  assert.deepEqual(read.splice(0).sort(), ['de', 'en']);
  assert.equal(i18n.t('glance.quit'), RESOURCES.de.glance.quit);
  assert.equal(i18n.tEnglish('glance.quit'), RESOURCES.en.glance.quit);

  assert.equal(await i18n.changeLanguage('ja'), 'ja');
  assert.deepEqual(read.splice(0), ['ja']);
  assert.equal(i18n.t('glance.quit'), RESOURCES.ja.glance.quit);

  // A table already read is not read again.
  assert.equal(await i18n.changeLanguage('de'), 'de');
  assert.deepEqual(read.splice(0), []);
  assert.equal(i18n.t('glance.secondsAgo', { n: 5 }), RESOURCES.de.glance.secondsAgo.replace('{{n}}', '5'));

  // A table that cannot be read leaves that language's texts English, and says why.
  assert.equal(await i18n.changeLanguage('fr'), 'fr');
  assert.deepEqual(read.splice(0), ['fr']);
  assert.equal(i18n.t('glance.quit'), RESOURCES.en.glance.quit);
  assert.equal(warn.mock.callCount(), 1);

  assert.equal(await i18n.initI18n('en'), 'en');
  assert.deepEqual(read.splice(0), ['en']);
});

test('of two languages chosen one after the other, the later stays, however late the first table comes', async (t) => {
  let releaseThai;
  const thaiAsked = new Promise((resolve) => {
    i18n.setTableReader(async (code) => {
      if (code === 'th') {
        resolve();
        await new Promise((release) => { releaseThai = release; });
      }
      return RESOURCES[code] ?? null;
    });
  });
  t.after(() => i18n.setTableReader(async (code) => RESOURCES[code] ?? null));
  await i18n.initI18n('en');

  const first = i18n.changeLanguage('th');
  await thaiAsked;
  assert.equal(await i18n.changeLanguage('ko'), 'ko');
  releaseThai();
  await first;
  assert.equal(i18n.getCurrentLanguage(), 'ko');
  assert.equal(i18n.t('glance.quit'), RESOURCES.ko.glance.quit);
});
