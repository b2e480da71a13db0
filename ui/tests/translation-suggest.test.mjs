import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { buildSuggestion, submitTranslationSuggestion } from '../js/features/translation-suggest.js';

let server;
let baseUrl;
const received = [];

before(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      received.push({ method: req.method, url: req.url, type: req.headers['content-type'], body: JSON.parse(body) });
      const mode = received.at(-1).body.suggestion;
      if (mode === 'slow') return; // never answers
      if (mode === 'reject') {
        res.writeHead(503);
        res.end('busy');
        return;
      }
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ ok: true, id: 7 }));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}`;
});

after(() => {
  server.closeAllConnections();
  server.close();
});

test('a suggestion carries its members, and email only when given', () => {
  const now = new Date('2024-03-01T10:00:00Z');
  const without = buildSuggestion({ key: 'a.b', locale: 'de', currentValue: 'X', suggestion: '  Y  ', email: ' ', now });
  assert.deepEqual(without, {
    key: 'a.b', locale: 'de', currentValue: 'X', suggestion: 'Y', edition: 'pro', source: 'app-pro',
    appVersion: '1.0.14', timestamp: '2024-03-01T10:00:00.000Z',
  });
  const withEmail = buildSuggestion({ key: 'a.b', locale: 'de', currentValue: 'X', suggestion: 'Y', email: 'me@example.org', now });
  assert.equal(withEmail.email, 'me@example.org');
});

test('submitting posts JSON to /translations/suggest with the framework version', async () => {
  const suggestion = buildSuggestion({ key: 'k', locale: 'fr', currentValue: 'c', suggestion: 'ok' });
  const answer = await submitTranslationSuggestion(suggestion, { baseUrl, getVersion: async () => '9.9.9' });
  assert.deepEqual(answer, { ok: true, id: 7 });
  const last = received.at(-1);
  assert.equal(last.method, 'POST');
  assert.equal(last.url, '/translations/suggest');
  assert.equal(last.type, 'application/json');
  assert.equal(last.body.appVersion, '9.9.9');
  assert.equal(last.body.key, 'k');
});

test('failures: a status that is not OK, and a server that never answers', async () => {
  const base = { key: 'k', locale: 'fr', currentValue: 'c' };
  await assert.rejects(
    submitTranslationSuggestion(buildSuggestion({ ...base, suggestion: 'reject' }), { baseUrl, getVersion: async () => { throw 'no'; } }),
    { message: 'Translation submit failed: 503' },
  );
  assert.equal(received.at(-1).body.appVersion, '1.0.14');
  await assert.rejects(
    submitTranslationSuggestion(buildSuggestion({ ...base, suggestion: 'slow' }), { baseUrl, timeoutMs: 200 }),
    { name: 'AbortError' },
  );
});
