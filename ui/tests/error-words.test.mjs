// Backend failures in the reader's words: known causes translated, any other after a translated
// lead-in, the keyring's refusals said with what to do.
import './support/tables.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changeLanguage, initI18n } from '../js/core/i18n.js';
import { causeText, failureText, keyringFailureText } from '../js/core/error-words.js';

const WEATHER = {
  declined: 'settings.weather.status.keyringDeclined',
  failed: 'settings.weather.status.keyringFailed',
  other: 'settings.weather.status.saveFailed',
};

test('known causes become sentences, others keep their words after a lead-in', async () => {
  await initI18n('en');
  const rows = [
    // [backend text, after the caller's own lead-in, shown on its own]
    ['connect: Connection refused', 'The connection was refused: nothing is listening at that address and port',
      'The connection was refused: nothing is listening at that address and port'],
    ['14: failed to connect to all addresses; last error: UNKNOWN: ipv4:127.0.0.1:9', 'The device could not be reached',
      'The device could not be reached'],
    ['4: Deadline Exceeded', 'No answer came in time', 'No answer came in time'],
    ['the disk is full', 'the disk is full', 'Unexpected error: the disk is full'],
    ['', '', 'An unknown error occurred'],
  ];
  for (const [raw, cause, alone] of rows) {
    assert.equal(causeText(raw), cause, raw);
    assert.equal(failureText(raw), alone, raw);
  }
  await changeLanguage('de');
  assert.equal(failureText('Connection refused'),
    'Die Verbindung wurde abgelehnt: An dieser Adresse und diesem Port wartet nichts auf Verbindungen');
  assert.equal(failureText('the disk is full'), 'Unerwarteter Fehler: the disk is full');
  await changeLanguage('en');
});

test('keyring failures: a cancelled prompt says what to do, others keep the keyring words without the code', async () => {
  await initI18n('en');
  const declined = [
    'keyring_write_failed: Object does not exist at path “/org/freedesktop/secrets/collection/login”',
    'keyring_write_failed: Prompt was dismissed',
    'keyring_write_failed: The operation was cancelled',
  ];
  for (const raw of declined) {
    const text = keyringFailureText(raw, WEATHER);
    assert.match(text, /^The key was not saved: the desktop keyring was not unlocked/, raw);
    assert.match(text, /Press Save again and unlock the keyring when it asks\.$/, raw);
  }
  assert.equal(keyringFailureText('keyring_write_failed: The name org.freedesktop.secrets was not provided by any .service files', WEATHER),
    'The key was not saved in the desktop keyring, so weather stays off. The keyring said: The name org.freedesktop.secrets was not provided by any .service files');
  assert.equal(keyringFailureText('the settings file could not be written', WEATHER), 'Failed to save: the settings file could not be written');
});
