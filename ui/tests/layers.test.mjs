import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { layerViolations } from './support/layers.mjs';

const jsDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'js');

test('no page module imports upwards or reaches into a panel', () => {
  assert.deepEqual(layerViolations(jsDir), []);
});

test('the floor check finds each kind of climb in a small tree', () => {
  const dir = mkdtempSync(join(tmpdir(), 'layers-'));
  try {
    const files = {
      'core/dom.js': "import { t } from '../features/words.js';\n",
      'features/words.js': "import { x } from '../panels/live/view.js';\nexport const t = 1;\n",
      'panels/live/view.js': "import { y } from '../network/view.js';\nimport { z } from '../../core/dom.js';\n",
      'panels/network/view.js': "import { EVENTS } from '../../core/dom.js';\n",
      'panels/index.js': "import { x } from './live/view.js';\nimport { y } from './network/view.js';\n",
      'app/main.js': "import { x } from '../panels/live/view.js';\nimport '../vendor/lib.js';\n",
      'loose.js': '',
    };
    for (const [name, text] of Object.entries(files)) {
      mkdirSync(dirname(join(dir, name)), { recursive: true });
      writeFileSync(join(dir, name), text);
    }
    assert.deepEqual(layerViolations(dir).sort(), [
      'core/dom.js -> features/words.js: climbs from core to features',
      'features/words.js -> panels/live/view.js: climbs from features to panels',
      'loose.js: outside the floors',
      'panels/live/view.js -> panels/network/view.js: a panel is reached only from app/ and panels/index.js',
    ]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
