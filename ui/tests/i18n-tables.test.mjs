// The page reads only the translation tables it shows: English, and the chosen language's when
// it is chosen. Its own process, so that no other check has read the tables before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as i18n from '../js/core/i18n.js';
import { RESOURCES } from '../js/i18n/resources.js';
import german from '../js/i18n/locales/de.js';
import french from '../js/i18n/locales/fr.js';

test('a language table is read when its language is chosen, and its texts show', async () => {
  assert.deepEqual(Object.keys(RESOURCES), ['en']);
  assert.notEqual(german.glance.quit, RESOURCES.en.glance.quit);

  assert.equal(await i18n.initI18n('de-AT'), 'de');
  assert.deepEqual(Object.keys(RESOURCES).sort(), ['de', 'en']);
  assert.equal(i18n.t('glance.quit'), german.glance.quit);
  assert.equal(i18n.tEnglish('glance.quit'), RESOURCES.en.glance.quit);

  assert.equal(await i18n.changeLanguage('fr'), 'fr');
  assert.deepEqual(Object.keys(RESOURCES).sort(), ['de', 'en', 'fr']);
  assert.equal(i18n.t('glance.quit'), french.glance.quit);

  assert.equal(await i18n.changeLanguage('de'), 'de');
  assert.equal(i18n.t('glance.quit'), german.glance.quit);
});
