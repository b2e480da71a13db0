// Copies the pinned vendor libraries from node_modules into js/vendor/, where the pages and the
// asset table pick them up. Run after `npm ci`; safe to run again.
import { copyFileSync, mkdirSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const uiRoot = join(dirname(fileURLToPath(import.meta.url)), '..');

// [package file under node_modules, name under js/vendor]
const FILES = [
  ['i18next/dist/esm/i18next.bundled.js', 'i18next.js'],
  ['chart.js/dist/chart.min.js', 'chart.min.js'],
  ['luxon/build/global/luxon.min.js', 'luxon.min.js'],
  ['chartjs-adapter-luxon/dist/chartjs-adapter-luxon.umd.min.js', 'chartjs-adapter-luxon.min.js'],
  ['chartjs-plugin-streaming/dist/chartjs-plugin-streaming.min.js', 'chartjs-plugin-streaming.min.js'],
  ['chartjs-plugin-annotation/dist/chartjs-plugin-annotation.min.js', 'chartjs-plugin-annotation.min.js'],
  ['leaflet/dist/leaflet.js', 'leaflet.js'],
  ['leaflet/dist/leaflet.css', 'leaflet.css'],
  // The browser bundle: its tile decoders and basemap styles included, it expects Leaflet's `L`.
  ['protomaps-leaflet/dist/protomaps-leaflet.js', 'protomaps-leaflet.js'],
  // The spreadsheet writer with cell styles (the session export's coloured marker rows); a
  // classic script that defines `XLSX`, loaded when the first spreadsheet is exported.
  ['xlsx-js-style/dist/xlsx.min.js', 'xlsx.min.js'],
];

let missing = 0;
for (const [from, to] of FILES) {
  const src = join(uiRoot, 'node_modules', from);
  const dst = join(uiRoot, 'js', 'vendor', to);
  if (!existsSync(src)) {
    console.error(`[copy-vendor] missing ${src}: run npm ci in ui/ first`);
    missing += 1;
    continue;
  }
  mkdirSync(dirname(dst), { recursive: true });
  copyFileSync(src, dst);
}
process.exit(missing ? 1 : 0);
