// Templates are fetched once however many views ask for them at the same time, and a failed
// fetch is tried again on the next call.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { loadTemplate, isTemplateCached } from '../js/core/template-loader.js';

const uiRoot = new URL('../', import.meta.url);

test('callers asking at once share one fetch; a failure is fetched again', async (t) => {
  const asked = [];
  let failNext = false;
  mock.method(console, 'error', () => {});
  t.after(() => mock.restoreAll());
  // The page's own template files, served as the asset scheme serves them.
  const realFetch = globalThis.fetch;
  t.after(() => { globalThis.fetch = realFetch; });
  globalThis.fetch = async (url) => {
    asked.push(url);
    if (failNext) {
      failNext = false;
      return new Response('Not Found', { status: 404 });
    }
    try {
      return new Response(await readFile(fileURLToPath(new URL(url, uiRoot))), { status: 200 });
    } catch {
      return new Response('Not Found', { status: 404 });
    }
  };

  const expected = await readFile(fileURLToPath(new URL('templates/views/live.html', uiRoot)), 'utf8');
  const texts = await Promise.all([loadTemplate('views/live'), loadTemplate('views/live'), loadTemplate('views/live')]);
  assert.deepEqual(texts, [expected, expected, expected]);
  assert.deepEqual(asked.splice(0), ['./templates/views/live.html']);
  assert.equal(await loadTemplate('views/live'), expected);
  assert.deepEqual(asked.splice(0), []);

  failNext = true;
  const failed = await Promise.allSettled([loadTemplate('views/settings'), loadTemplate('views/settings')]);
  assert.deepEqual(failed.map((r) => r.status), ['rejected', 'rejected']);
  assert.deepEqual(asked.splice(0), ['./templates/views/settings.html']);
  assert.equal(isTemplateCached('views/settings'), false);
  assert.match(await loadTemplate('views/settings'), /\S/);
  assert.deepEqual(asked.splice(0), ['./templates/views/settings.html']);
});
