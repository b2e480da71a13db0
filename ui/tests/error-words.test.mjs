// Backend failures in the reader's words: known causes translated, any other after a translated
// lead-in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changeLanguage, initI18n } from '../js/i18n.js';
import { causeText, failureText } from '../js/error-words.js';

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
