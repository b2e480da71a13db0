// Writes one report payload per fixture session into the directory given as the argument
// (`<name>.json`), and `manifest.json` listing the names, for the backend's payload reader to
// check. Exits non-zero on any failure.
import './tables.mjs';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { initI18n } from '../../js/core/i18n.js';
import { FIXTURE_SESSIONS, assemblePayload } from './report-fixtures.mjs';

const dir = process.argv[2];
if (!dir) {
  console.error('usage: write-report-payloads.mjs <directory>');
  process.exit(2);
}
await initI18n('en');
const names = [];
for (const fixture of FIXTURE_SESSIONS) {
  writeFileSync(join(dir, `${fixture.name}.json`), JSON.stringify(assemblePayload(fixture)));
  names.push(fixture.name);
}
writeFileSync(join(dir, 'manifest.json'), JSON.stringify(names));
