// The page's floors, as scripts/check-layers has them for the backend: a module imports only
// from its own floor or the ones below, panels are reached only from app/ and panels/index.js,
// and one panel never reaches into another.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';

// Lowest first. The translation tables are data under core/i18n.js.
export const FLOORS = Object.freeze({
  core: 0,
  i18n: 0,
  components: 1,
  charts: 1,
  map: 1,
  features: 2,
  panels: 3,
  glance: 3,
  app: 4,
});

function sourceFiles(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      if (name !== 'vendor') sourceFiles(path, out);
    } else if (name.endsWith('.js')) {
      out.push(path);
    }
  }
  return out;
}

export function importsOf(text) {
  const found = [];
  for (const pattern of [/\bfrom\s*['"]([^'"]+)['"]/g, /\bimport\s*\(?\s*['"]([^'"]+)['"]/g]) {
    for (const match of text.matchAll(pattern)) if (match[1].startsWith('.')) found.push(match[1]);
  }
  return found;
}

// Every import that breaks a rule, as "from -> to: why" (paths relative to `jsDir`).
export function layerViolations(jsDir) {
  const root = resolve(jsDir);
  const out = [];
  for (const file of sourceFiles(root)) {
    const from = relative(root, file).split(sep).join('/');
    const [fromTop, fromSub] = from.split('/');
    const fromFloor = FLOORS[fromTop];
    if (fromFloor === undefined) {
      out.push(`${from}: outside the floors`);
      continue;
    }
    for (const spec of importsOf(readFileSync(file, 'utf8'))) {
      const to = relative(root, resolve(dirname(file), spec)).split(sep).join('/');
      const [toTop, toSub] = to.split('/');
      if (toTop === 'vendor') continue;
      const toFloor = FLOORS[toTop];
      if (toFloor === undefined) out.push(`${from} -> ${to}: outside the floors`);
      else if (toFloor > fromFloor) out.push(`${from} -> ${to}: climbs from ${fromTop} to ${toTop}`);
      else if (toTop === 'panels' && fromTop !== 'app' && from !== 'panels/index.js' && (fromTop !== 'panels' || fromSub !== toSub)) {
        out.push(`${from} -> ${to}: a panel is reached only from app/ and panels/index.js`);
      }
    }
  }
  return out;
}
