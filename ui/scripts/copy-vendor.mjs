// Copies the pinned vendor libraries from node_modules into js/vendor/, where the pages and the
// asset table pick them up. Run after `npm ci`; safe to run again.
import { copyFileSync, cpSync, mkdirSync, existsSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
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
  // The satellite maths as a classic script: it defines the global `satellite`.
  ['satellite.js/dist/satellite.min.js', 'satellite.min.js'],
  // The globe: the library, its style sheet, and only the assets this program's globe uses
  // (no terrain, models or widgets; the Natural Earth tiles give imagery offline).
  ['cesium/Build/Cesium/Cesium.js', 'cesium/Cesium.js'],
  ['cesium/Build/Cesium/Widgets/widgets.css', 'cesium/widgets.min.css'],
  ['cesium/Build/Cesium/Workers', 'cesium/Workers'],
  ['cesium/Build/Cesium/Assets/Textures/NaturalEarthII', 'cesium/Assets/Textures/NaturalEarthII'],
  ['cesium/Build/Cesium/Assets/Textures/SkyBox', 'cesium/Assets/Textures/SkyBox'],
  ['cesium/Build/Cesium/Assets/Textures/moonSmall.jpg', 'cesium/Assets/Textures/moonSmall.jpg'],
  ['cesium/Build/Cesium/Assets/Images/ion-credit.png', 'cesium/Assets/Images/ion-credit.png'],
];

// Files changed on the way. The globe library bundles a widget toolkit that finds the global
// object with an indirect eval at load time, which the page's policy (no 'unsafe-eval') refuses,
// so the whole library would fail to load; the global object is named directly instead.
const PATCHES = {
  'cesium/Cesium.js': [['(0,eval)("this")', 'globalThis']],
};

function patched(name, text) {
  let out = text;
  for (const [from, to] of PATCHES[name] ?? []) {
    const count = out.split(from).length - 1;
    if (count !== 1) throw new Error(`[copy-vendor] ${name}: expected one ${from}, found ${count}`);
    out = out.replace(from, to);
  }
  return out;
}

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
  if (PATCHES[to]) {
    writeFileSync(dst, patched(to, readFileSync(src, 'utf8')));
  } else if (!statSync(src).isDirectory()) {
    copyFileSync(src, dst);
  } else {
    // A directory is copied whole, after removing what an older version left there.
    rmSync(dst, { recursive: true, force: true });
    cpSync(src, dst, { recursive: true });
  }
}
process.exit(missing ? 1 : 0);
