// The page is plain ES modules with no bundler: a wrong path fails only when the page runs.
// These checks make a wrong import, template name or view registration fail here instead.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PRELOAD_TEMPLATES, VIEWS, VIEW_PANELS, viewById } from '../js/panels/index.js';

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const jsDir = join(uiDir, 'js');

function sourceFiles(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      if (name !== 'vendor') out.push(...sourceFiles(path));
    } else if (name.endsWith('.js')) {
      out.push(path);
    }
  }
  return out;
}

// Relative specifiers of static imports, re-exports and literal dynamic imports.
function importSpecifiers(text) {
  const found = [];
  const patterns = [/\bfrom\s*['"]([^'"]+)['"]/g, /\bimport\s*['"]([^'"]+)['"]/g, /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g];
  for (const pattern of patterns) {
    for (const match of text.matchAll(pattern)) found.push(match[1]);
  }
  return found.filter((s) => s.startsWith('.') || s.startsWith('/'));
}

test('the import scanner sees static, side-effect and dynamic imports', () => {
  const text = "import { a } from './a.js';\nimport './b.js';\nexport * from \"../c.js\";\nconst d = await import('./d.js');\nimport x from 'node:fs';";
  assert.deepEqual(importSpecifiers(text).sort(), ['../c.js', './a.js', './b.js', './d.js']);
});

test('every module the page imports exists', () => {
  const missing = [];
  for (const file of sourceFiles(jsDir)) {
    for (const spec of importSpecifiers(readFileSync(file, 'utf8'))) {
      const target = spec.startsWith('/') ? join(uiDir, spec) : resolve(dirname(file), spec);
      if (!existsSync(target)) missing.push(`${relative(uiDir, file)} -> ${spec}`);
    }
  }
  assert.deepEqual(missing, []);
});

test('every template the page names exists', () => {
  const names = [...PRELOAD_TEMPLATES, ...VIEW_PANELS.map((p) => p.template)];
  const missing = names.filter((name) => !existsSync(join(uiDir, 'templates', `${name}.html`)));
  assert.deepEqual(missing, []);
});

test('the view registry has one view per panel, in panel order, each with its hooks', () => {
  assert.deepEqual(
    VIEWS.map((v) => v.id),
    VIEW_PANELS.map((p) => p.view),
  );
  for (const view of VIEWS) {
    for (const hook of ['init', 'shown', 'hidden']) assert.equal(typeof view[hook], 'function', `${view.id}.${hook}`);
    assert.equal(viewById(view.id), view);
  }
  assert.equal(viewById('nonexistent'), null);
});

// The bus's event names come from one catalogue, and each one is both sent and heard: a name
// typed out by hand, or an event nobody listens to, is a mistake found here.
test('bus events: named from the catalogue, each one sent and heard', async () => {
  const { EVENTS } = await import('../js/core/events.js');
  const literal = /\b(?:emit|on|once|off)(?:\?\.)?\(\s*['"]([a-z0-9-]+:[a-zA-Z0-9-]+)['"]/g;
  const named = /\b(emit|on|once|off)(?:\?\.)?\(\s*EVENTS\.([A-Z0-9_]+)/g;
  const keyed = /\[EVENTS\.([A-Z0-9_]+)\]\s*:/g;
  const byHand = [];
  const sent = new Set();
  const heard = new Set();
  for (const file of sourceFiles(jsDir)) {
    if (file.startsWith(join(jsDir, 'i18n') + '/')) continue;
    const text = readFileSync(file, 'utf8');
    for (const match of text.matchAll(literal)) byHand.push(`${relative(uiDir, file)}: ${match[1]}`);
    for (const [, verb, key] of text.matchAll(named)) (verb === 'emit' ? sent : heard).add(key);
    // A table keyed by event names (the usage counters) listens to each of them.
    for (const [, key] of text.matchAll(keyed)) heard.add(key);
  }
  assert.deepEqual(byHand, []);
  const unknown = [...sent, ...heard].filter((key) => !(key in EVENTS));
  assert.deepEqual(unknown, []);
  // The modal's opening is watched by the interface tests only.
  const heardElsewhere = new Set(['APP_MODAL_OPEN']);
  const keys = Object.keys(EVENTS);
  assert.deepEqual(keys.filter((key) => !sent.has(key)), [], 'heard but never sent');
  assert.deepEqual(keys.filter((key) => !heard.has(key) && !heardElsewhere.has(key)), [], 'sent but never heard');
});

// index.html holds the view containers as markup: they must be the panel list's, in its order.
test("the page's view containers are the panel list's", () => {
  const html = readFileSync(join(uiDir, 'index.html'), 'utf8');
  const containers = [...html.matchAll(/<view-panel id="([^"]+)" view-id="([^"]+)" template="([^"]+)"/g)].map(
    ([, elementId, view, template]) => ({ elementId, view, template }),
  );
  assert.deepEqual(containers, VIEW_PANELS.map((p) => ({ ...p })));
});
