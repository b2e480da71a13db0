// The settings file's storage over real files in a fresh temporary directory (the
// application data directory stands in as a subdirectory that does not exist yet).
import { mkdtempSync, mkdirSync, existsSync, readFileSync, writeFileSync, renameSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function tempStorage({ failWrites = false } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'quilm-ui-'));
  const dir = join(root, 'appdata');
  const state = { failWrites, writes: 0 };
  const storage = {
    async exists(name) {
      return existsSync(join(dir, name));
    },
    async readText(name) {
      return readFileSync(join(dir, name), 'utf8');
    },
    async writeText(name, text) {
      if (state.failWrites) throw 'failed to write: Permission denied';
      state.writes += 1;
      writeFileSync(join(dir, name), text);
    },
    async rename(from, to) {
      renameSync(join(dir, from), join(dir, to));
    },
    async mkdirBase() {
      mkdirSync(dir, { recursive: true });
    },
  };
  return {
    storage,
    dir,
    state,
    file: (name) => join(dir, name),
    list: () => (existsSync(dir) ? readdirSync(dir).sort() : []),
    seed(name, text) {
      mkdirSync(dir, { recursive: true });
      writeFileSync(join(dir, name), text);
    },
    read: (name) => readFileSync(join(dir, name), 'utf8'),
  };
}
