// The constellation viewer: every satellite of the element data over a CesiumJS globe, drawn into
// one 2-D overlay canvas batched by shell colour, with ground stations, the dish, a selected
// satellite's ground track, launch following, and the satellite match of match.js.
// CesiumJS and satellite.js are classic scripts, loaded the first time the view opens.
import { t } from '../../core/i18n.js';
import { eventBus } from '../../core/event-bus.js';
import { replaceIfChanged, setHidden, setText, byId } from '../../core/dom.js';
import { fetchTleData, shell as shellPlugin } from '../../core/bridge.js';
import { currentConfig, setStarlinkPerformance } from '../../core/config.js';
import { getTelemetry } from '../../features/feed/telemetry-feed.js';
import { currentPosition } from '../../map/location-maps.js';
import { fixFromUpdate } from '../../map/position-fix.js';
import { pageServices } from '../../core/page-services.js';
import {
  ORBITAL_SHELLS,
  PERFORMANCE_MODES,
  ageLevel,
  ageText,
  epochAgeMs,
  launchGroups,
  parseOMMJSON,
  performanceMode,
  shellColour,
  shellForInclination,
} from './elements.js';
import { addChangeMark, checkLatency, createSparkBuffers, matchSatellite, pushSparkSample, readBoresight } from './match.js';
import { drawSkyPlot, drawSparkline, sizeSkyCanvases } from './sky-plot.js';
import { EVENTS } from '../../core/events.js';

export { parseOMMJSON } from './elements.js';

const CESIUM_BASE = 'js/vendor/cesium/';
const SCRIPTS = ['js/vendor/cesium/Cesium.js', 'js/vendor/satellite.min.js'];
const STYLE = 'js/vendor/cesium/widgets.min.css';
const IMAGERY_KEY = 'quilm-cesium-imagery';
const IMAGERY = Object.freeze({
  local: { path: 'NaturalEarthII', credit: null },
  bluemarble: { path: 'BlueMarble', credit: 'NASA Blue Marble' },
  blackmarble: { path: 'BlackMarble', credit: 'NASA Black Marble' },
});
const EARTH_RADIUS_M = 6371000;
const ELEMENT_CHECK_MS = 300000;
const ELEMENT_STALE_MS = 1800000;
const RECOVERY_DELAY_MS = 1500;
const MAX_RECOVERIES = 3;
const LABEL_CEILING_M = 4000000;
const FOLLOW_LABEL_CEILING_M = 700000;
const NEW_LAUNCH_BANNER_MS = 4000;
const SUNLIGHT_STEP_S = 60;
const TILE_SLICE_MIN_MS = 5;
const TILE_SLICE_MAX_MS = 100;

const THEME = {
  light: {
    background: '#cbd5e1', labelBg: 'rgba(255, 255, 255, 0.85)', labelText: '#334155', ring: 'rgba(161, 98, 7, 0.5)',
    dot: '#a16207', sub: 'rgba(161, 98, 7, 0.6)', trackPast: 'rgba(161, 98, 7, 0.3)', trackFuture: 'rgba(161, 98, 7, 0.6)',
  },
  dark: {
    background: '#0a0e17', labelBg: 'rgba(11, 17, 32, 0.65)', labelText: '#e2e8f0', ring: 'rgba(255, 200, 50, 0.5)',
    dot: '#ffc832', sub: 'rgba(255, 200, 50, 0.6)', trackPast: 'rgba(255, 200, 50, 0.3)', trackFuture: 'rgba(255, 200, 50, 0.6)',
  },
};

const v = {
  built: false,
  starting: null,
  paused: false,
  frame: null,
  drewFrame: false,
  overlayDue: false,
  globeFrames: 0,
  overlayDraws: 0,
  lastInput: -Infinity,
  loopAbort: null,
  recovering: false,
  recoveries: 0,
  listenersAttached: false,
  widget: null,
  overlay: null,
  overlayCtx: null,
  imageryLayer: null,
  satellites: [],
  stations: [],
  status: { fetchedAt: null, newestEpoch: null, source: null, loadedAt: null, count: 0, newCount: 0 },
  shellsOn: new Set(ORBITAL_SHELLS.map((s) => s.id)),
  savedShells: null,
  newLaunches: false,
  mode: 'balanced',
  timers: { propagate: null, match: null, check: null },
  lastPropagation: 0,
  resumed: false,
  selected: null,
  track: null,
  dish: null,
  dishMarker: null,
  flying: false,
  follow: null,
  followBannerTimer: null,
  followTextTimer: null,
  match: null,
  visible: [],
  previousMatchId: null,
  previousSeparation: null,
  spark: createSparkBuffers(),
  refreshing: false,
  // No satellites because the last attempt to load their elements failed.
  elementsFailed: false,
  unsubscribe: [],
  hint: null,
};

const lib = () => window.satellite;
const C = () => window.Cesium;
const theme = () => (document.documentElement.classList.contains('light') ? 'light' : 'dark');
const log = (...args) => console.log('[StarlinkViewer]', ...args);
const warn = (...args) => console.warn('[StarlinkViewer]', ...args);

// ---- loading ----

function setLoading(text, { failed = false } = {}) {
  const box = byId('starlink-loading');
  if (!box) return;
  box.hidden = false;
  box.classList.remove('is-fading');
  box.classList.toggle('is-failed', failed);
  const label = byId('starlink-loading-text');
  if (label) label.textContent = text;
}

function hideLoading() {
  const box = byId('starlink-loading');
  if (!box) return;
  box.classList.add('is-fading');
  setTimeout(() => {
    if (box.classList.contains('is-fading')) box.hidden = true;
  }, 400);
}

function loadScript(src) {
  if ([...document.scripts].some((s) => s.getAttribute('src') === src)) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const el = document.createElement('script');
    el.src = src;
    el.async = false;
    el.onload = () => resolve();
    el.onerror = () => reject(new Error(`Failed to load script: ${src}`));
    document.head.appendChild(el);
  });
}

function loadStyle(href) {
  if ([...document.querySelectorAll('link[rel="stylesheet"]')].some((l) => l.getAttribute('href') === href)) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const el = document.createElement('link');
    el.rel = 'stylesheet';
    el.href = href;
    el.onload = () => resolve();
    el.onerror = () => reject(new Error(`Failed to load style: ${href}`));
    document.head.appendChild(el);
  });
}

let librariesLoaded = false;

// Where the dish is, as the position module knows it ({ shownPosition(), currentHint() }),
// given by start-up.
let positionSource = null;
export function setPositionSource(source) {
  positionSource = source ?? null;
}
async function loadLibraries() {
  if (librariesLoaded) return;
  window.CESIUM_BASE_URL = CESIUM_BASE;
  // The library carries its workers inline and would start them from blob: addresses, which
  // the page's policy refuses; with that copy kept out it starts them from Workers/ instead.
  if (!Object.getOwnPropertyDescriptor(window, 'CESIUM_WORKERS')) {
    Object.defineProperty(window, 'CESIUM_WORKERS', { get: () => undefined, set: () => {}, configurable: true });
  }
  await loadStyle(STYLE);
  for (const src of SCRIPTS) await loadScript(src);
  const Cesium = C();
  if (!Cesium || !lib()) throw new Error('the globe libraries did not load');
  // The library's own JSON data (orientation tables) is not shipped: answer it empty.
  const fetchJson = Cesium.Resource.prototype.fetchJson;
  Cesium.Resource.prototype.fetchJson = function fetchOwnJson(...args) {
    const url = String(this.url ?? '');
    if (url.includes(`${CESIUM_BASE}Assets/`) || url.includes('/Assets/IAU2006_XYS/')) return Promise.resolve({ samples: [] });
    return fetchJson.apply(this, args);
  };
  Cesium.Ion.defaultAccessToken = '';
  librariesLoaded = true;
}

// ---- imagery ----

function imageryBase() {
  const tiles = pageServices().tilesUrl;
  return tiles ? tiles.replace(/\/basemap$/, '') : '';
}

function storedImagery() {
  let value = null;
  try {
    value = localStorage.getItem(IMAGERY_KEY);
  } catch {
    value = null;
  }
  if (value && Object.hasOwn(IMAGERY, value)) return value;
  return theme() === 'light' ? 'local' : 'bluemarble';
}

function remoteImageryProvider(choice) {
  const Cesium = C();
  const base = imageryBase();
  if (!base) return null;
  const entry = IMAGERY[choice];
  return new Cesium.UrlTemplateImageryProvider({
    url: `${base}/${entry.path}/{z}/{x}/{reverseY}.jpg`,
    tilingScheme: new Cesium.GeographicTilingScheme(),
    maximumLevel: 7,
    credit: entry.credit ?? undefined,
  });
}

export function setImagery(choice, { store = true } = {}) {
  const value = Object.hasOwn(IMAGERY, choice) ? choice : 'local';
  if (store) {
    try {
      localStorage.setItem(IMAGERY_KEY, value);
    } catch {
      // storage unavailable: the choice lasts for this run
    }
  }
  v.imagery = value;
  for (const button of document.querySelectorAll('.starlink-imagery-btn')) {
    button.classList.toggle('is-active', button.dataset.imagery === value);
  }
  byId('starlink-renderer')?.setAttribute('data-imagery', value);
  if (!v.widget) return;
  const layers = v.widget.imageryLayers;
  if (v.imageryLayer) layers.remove(v.imageryLayer, true);
  v.imageryLayer = null;
  const provider = remoteImageryProvider(value);
  if (provider) v.imageryLayer = layers.addImageryProvider(provider);
  v.widget.scene.requestRender();
}

// ---- satellites ----

function buildSatellites(sets) {
  const out = [];
  for (const set of sets) {
    let satrec;
    try {
      satrec = lib().twoline2satrec(set.line1, set.line2);
    } catch {
      continue;
    }
    if (!satrec || satrec.error) continue;
    out.push({
      satrec,
      name: set.name,
      norad_id: set.norad_id,
      supplemental: set.supplemental,
      launch: set.launch,
      shell: shellForInclination((satrec.inclo * 180) / Math.PI),
      cartesian: null,
      prevCartesian: null,
      currentLat: NaN,
      currentLon: NaN,
      currentAltKm: NaN,
      currentEci: null,
    });
  }
  return out;
}

export function propagateSatellites() {
  const Cesium = C();
  const sgp4 = lib();
  if (!Cesium || !sgp4) return;
  const now = new Date();
  const gmst = sgp4.gstime(now);
  for (const sat of v.satellites) {
    let position = null;
    try {
      position = sgp4.propagate(sat.satrec, now)?.position;
    } catch {
      position = null;
    }
    const geo = position && typeof position === 'object' ? sgp4.eciToGeodetic(position, gmst) : null;
    if (!geo || !Number.isFinite(geo.latitude) || !Number.isFinite(geo.longitude) || !Number.isFinite(geo.height)) {
      sat.cartesian = null;
      sat.prevCartesian = null;
      continue;
    }
    sat.currentLat = (geo.latitude * 180) / Math.PI;
    sat.currentLon = (geo.longitude * 180) / Math.PI;
    sat.currentAltKm = geo.height;
    sat.currentEci = position;
    sat.prevCartesian = v.resumed ? null : sat.cartesian;
    sat.cartesian = Cesium.Cartesian3.fromRadians(geo.longitude, geo.latitude, 0);
  }
  v.resumed = false;
  v.lastPropagation = Date.now();
  redrawOverlay();
}

function drawnSatellites() {
  return v.satellites.filter((s) => s.supplemental || (!v.newLaunches && v.shellsOn.has(s.shell)));
}

// How far the satellites are drawn between their last two steps: while frames follow the
// display they glide from one step to the next; drawn on request they stand where the last
// step put them.
function motionFactor(now) {
  if (v.widget?.scene.requestRenderMode !== false) return 1;
  return Math.min(1, (now - v.lastPropagation) / PERFORMANCE_MODES[v.mode].propagateMs);
}

function interpolated(sat, factor, scratch) {
  const Cesium = C();
  if (!sat.cartesian) return null;
  if (!sat.prevCartesian) return sat.cartesian;
  return Cesium.Cartesian3.lerp(sat.prevCartesian, sat.cartesian, factor, scratch);
}

// ---- drawing ----

function resizeOverlay() {
  const canvas = v.overlay;
  if (!canvas || !v.widget) return;
  const box = v.widget.canvas;
  const ratio = v.mode === 'low' ? 1 : window.devicePixelRatio || 1;
  const w = box.clientWidth;
  const h = box.clientHeight;
  if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
  }
  v.overlayRatio = ratio;
  v.overlayCtx.setTransform(ratio, 0, 0, ratio, 0, 0);
}

function roundedBox(ctx, x, y, w, h, r) {
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

function drawAntenna(ctx, x, y, size, operational) {
  ctx.save();
  ctx.translate(x, y);
  ctx.scale(-1, 1);
  const s = size / 12;
  ctx.beginPath();
  ctx.arc(0, -2 * s, 5 * s, Math.PI * 0.15, Math.PI * 1.15);
  ctx.closePath();
  ctx.moveTo(0, -1 * s);
  ctx.lineTo(-3 * s, 6 * s);
  ctx.lineTo(3 * s, 6 * s);
  ctx.closePath();
  ctx.fillStyle = operational ? 'rgba(255, 255, 255, 0.9)' : 'rgba(150, 150, 150, 0.35)';
  ctx.strokeStyle = operational ? 'rgba(16, 185, 129, 0.6)' : 'rgba(239, 68, 68, 0.6)';
  ctx.lineWidth = 1;
  ctx.fill();
  ctx.stroke();
  ctx.restore();
}

function visibleOnScreen(position, cameraPos, margin, w, h, out) {
  const Cesium = C();
  if (Cesium.Cartesian3.dot(cameraPos, position) < EARTH_RADIUS_M * EARTH_RADIUS_M) return null;
  const p = Cesium.SceneTransforms.worldToWindowCoordinates(v.widget.scene, position, out);
  if (!p || p.x < -margin || p.y < -margin || p.x > w + margin || p.y > h + margin) return null;
  return p;
}

export function drawOverlay() {
  const Cesium = C();
  const ctx = v.overlayCtx;
  if (!ctx || !v.widget) return;
  v.overlayDraws += 1;
  resizeOverlay();
  const w = v.widget.canvas.clientWidth;
  const h = v.widget.canvas.clientHeight;
  ctx.clearRect(0, 0, w, h);
  const palette = THEME[theme()];
  const camera = v.widget.scene.camera;
  const cameraPos = camera.positionWC;
  const height = v.widget.scene.globe.ellipsoid.cartesianToCartographic(cameraPos)?.height ?? 2e7;
  const m = Math.min(1, Math.max(0, (20000000 - height) / 19000000));
  const half = 0.5 + 3 * m * m;
  const now = Date.now();
  const factor = motionFactor(now);
  const scratch = new Cesium.Cartesian3();
  const screen = new Cesium.Cartesian2();

  // Satellites, batched by colour.
  const batches = new Map();
  const placed = [];
  const pulse = 0.5 + 0.5 * Math.sin(now / 600);
  for (const sat of drawnSatellites()) {
    const pos = interpolated(sat, factor, scratch);
    if (!pos) continue;
    const p = visibleOnScreen(pos, cameraPos, 10, w, h, screen);
    if (!p) continue;
    const key = sat.supplemental ? 'new' : sat.shell;
    if (!batches.has(key)) batches.set(key, []);
    batches.get(key).push(p.x, p.y);
    placed.push({ sat, x: p.x, y: p.y });
  }
  for (const [key, points] of batches) {
    let size = half;
    if (key === 'new') {
      ctx.fillStyle = `rgba(220, 50, 255, ${0.7 + 0.3 * pulse})`;
      size = half * (1 + 0.2 * pulse);
    } else {
      ctx.fillStyle = shellColour(key);
    }
    ctx.beginPath();
    for (let i = 0; i < points.length; i += 2) ctx.rect(points[i] - size, points[i + 1] - size, size * 2, size * 2);
    ctx.fill();
  }
  v.placed = placed;

  // Labels close to the ground.
  const ceiling = v.follow ? FOLLOW_LABEL_CEILING_M : LABEL_CEILING_M;
  if (height < ceiling && !v.flying) {
    const k = Math.min(1, Math.max(0, (LABEL_CEILING_M - height) / (LABEL_CEILING_M - 500000)));
    const fontPx = 7 + 3 * k;
    const offset = 4 + 3 * k;
    const marble = v.imagery !== 'local';
    ctx.font = `${fontPx}px monospace`;
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'left';
    ctx.globalAlpha = 0.3 + 0.4 * k;
    const taken = [];
    for (const { sat, x, y } of placed) {
      const text = sat.supplemental ? `${sat.name} [NEW]` : sat.name;
      const tw = ctx.measureText(text).width;
      const box = { x: x + offset - 2, y: y - fontPx / 2 - 2, w: tw + 4, h: fontPx + 4 };
      if (v.follow && taken.some((b) => b.x < box.x + box.w && box.x < b.x + b.w && b.y < box.y + box.h && box.y < b.y + b.h)) continue;
      taken.push(box);
      ctx.fillStyle = marble ? 'rgba(0, 0, 0, 0.5)' : palette.labelBg;
      roundedBox(ctx, box.x, box.y, box.w, box.h, 3);
      ctx.fill();
      if (!marble && theme() === 'light') {
        ctx.strokeStyle = 'rgba(0, 0, 0, 0.08)';
        ctx.stroke();
      }
      ctx.fillStyle = marble ? '#e2e8f0' : palette.labelText;
      ctx.fillText(text, x + offset, y);
    }
    ctx.globalAlpha = 1;
  }

  // Ground stations.
  const iconSize = 6 + 12 * m * m;
  for (const station of v.stations) {
    const p = visibleOnScreen(station.cartesian, cameraPos, 20, w, h, screen);
    if (!p) continue;
    drawAntenna(ctx, p.x, p.y, iconSize, station.ka);
    if (height < LABEL_CEILING_M && !v.flying) {
      const k = Math.min(1, Math.max(0, (LABEL_CEILING_M - height) / (LABEL_CEILING_M - 500000)));
      ctx.font = `bold ${9 + 3 * k}px monospace`;
      ctx.globalAlpha = 0.5 + 0.4 * k;
      ctx.lineWidth = 3;
      ctx.strokeStyle = '#000';
      ctx.fillStyle = '#fff';
      ctx.textAlign = 'left';
      ctx.strokeText(station.town, p.x + iconSize / 2 + 4, p.y);
      ctx.fillText(station.town, p.x + iconSize / 2 + 4, p.y);
      ctx.globalAlpha = 1;
    }
  }

  drawSelection(ctx, palette, cameraPos, w, h, factor);
  drawMatch(ctx, cameraPos, w, h, factor);
}

function drawSelection(ctx, palette, cameraPos, w, h, factor) {
  const sat = v.selected;
  if (!sat) return;
  const Cesium = C();
  if (!v.track || Date.now() - v.track.at > 10000) computeGroundTrack(sat);
  const pos = interpolated(sat, factor, new Cesium.Cartesian3());
  const current = pos ? visibleOnScreen(pos, cameraPos, 10, w, h, new Cesium.Cartesian2()) : null;
  const project = (point) => visibleOnScreen(point, cameraPos, 200, w, h, new Cesium.Cartesian2());
  ctx.lineWidth = 1.5;
  // Past: dashed, joined to the satellite.
  ctx.setLineDash([4, 4]);
  ctx.strokeStyle = palette.trackPast;
  strokeTrack(ctx, [...v.track.past.map(project), current]);
  ctx.setLineDash([]);
  ctx.strokeStyle = palette.trackFuture;
  strokeTrack(ctx, [current, ...v.track.future.map(project)]);
  ctx.fillStyle = palette.trackFuture;
  ctx.font = '8px monospace';
  ctx.textAlign = 'left';
  for (const mark of v.track.marks) {
    const p = project(mark.point);
    if (!p) continue;
    ctx.beginPath();
    ctx.arc(p.x, p.y, 2.5, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillText(`${mark.minutes > 0 ? '+' : ''}${mark.minutes}m`, p.x + 5, p.y);
  }
  if (!current) return;
  ctx.strokeStyle = palette.ring;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  ctx.arc(current.x, current.y, 12, 0, Math.PI * 2);
  ctx.stroke();
  ctx.fillStyle = palette.dot;
  ctx.beginPath();
  ctx.arc(current.x, current.y, 3.5, 0, Math.PI * 2);
  ctx.fill();
  ctx.font = 'bold 10px sans-serif';
  ctx.textBaseline = 'middle';
  ctx.fillText(sat.name, current.x + 16, current.y - 5);
  ctx.fillStyle = palette.sub;
  ctx.font = '9px sans-serif';
  ctx.fillText(`NORAD ${sat.norad_id}`, current.x + 16, current.y + 7);
}

function strokeTrack(ctx, points) {
  ctx.beginPath();
  let drawing = false;
  for (const p of points) {
    if (!p) {
      drawing = false;
      continue;
    }
    if (drawing) ctx.lineTo(p.x, p.y);
    else ctx.moveTo(p.x, p.y);
    drawing = true;
  }
  ctx.stroke();
}

function drawMatch(ctx, cameraPos, w, h, factor) {
  const Cesium = C();
  if (!v.match) return;
  const sat = v.satellites.find((s) => s.norad_id === v.match.norad_id);
  const pos = sat ? interpolated(sat, factor, new Cesium.Cartesian3()) : null;
  const p = pos ? visibleOnScreen(pos, cameraPos, 10, w, h, new Cesium.Cartesian2()) : null;
  if (!p) return;
  const privacy = document.documentElement.classList.contains('privacy-mode');
  if (!privacy && v.dish) {
    const d = visibleOnScreen(v.dish.cartesian, cameraPos, 10, w, h, new Cesium.Cartesian2());
    if (d) {
      ctx.save();
      ctx.strokeStyle = '#00ff66';
      ctx.lineWidth = 3;
      ctx.shadowColor = '#00ff66';
      ctx.shadowBlur = 8;
      ctx.beginPath();
      ctx.moveTo(d.x, d.y);
      ctx.lineTo(p.x, p.y);
      ctx.stroke();
      ctx.restore();
    }
  }
  ctx.lineWidth = 1.5;
  for (const [r, colour] of [[18, 'rgba(0, 255, 204, 0.2)'], [10, 'rgba(0, 255, 204, 0.5)']]) {
    ctx.strokeStyle = colour;
    ctx.beginPath();
    ctx.arc(p.x, p.y, r, 0, Math.PI * 2);
    ctx.stroke();
  }
  ctx.fillStyle = '#00ffcc';
  ctx.beginPath();
  ctx.arc(p.x, p.y, 4, 0, Math.PI * 2);
  ctx.fill();
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  ctx.font = 'bold 11px sans-serif';
  ctx.fillText(v.match.name, p.x + 22, p.y - 6);
  ctx.font = '9px sans-serif';
  ctx.fillText(`${v.match.confidence} · NORAD ${v.match.norad_id}`, p.x + 22, p.y + 7);
}

// ---- selection and ground track ----

export function pickSatellite(x, y) {
  let best = null;
  let bestDistance = 20;
  for (const item of v.placed ?? []) {
    const d = Math.hypot(item.x - x, item.y - y);
    if (d <= bestDistance) {
      best = item.sat;
      bestDistance = d;
    }
  }
  v.selected = best && best !== v.selected ? best : null;
  v.track = null;
  redrawOverlay();
}

export function computeGroundTrack(sat) {
  const Cesium = C();
  const sgp4 = lib();
  const now = Date.now();
  const past = [];
  const future = [];
  const marks = [];
  for (let s = -45 * 60; s <= 45 * 60; s += 10) {
    const when = new Date(now + s * 1000);
    const position = sgp4.propagate(sat.satrec, when)?.position;
    if (!position || typeof position !== 'object') continue;
    const geo = sgp4.eciToGeodetic(position, sgp4.gstime(when));
    if (!Number.isFinite(geo.latitude) || !Number.isFinite(geo.longitude)) continue;
    const point = Cesium.Cartesian3.fromRadians(geo.longitude, geo.latitude, 0);
    (s < 0 ? past : future).push(point);
    const minutes = s / 60;
    const nearest = Math.round(minutes / 10) * 10;
    if (nearest !== 0 && Math.abs(minutes - nearest) <= 0.3 && !marks.some((m) => m.minutes === nearest)) {
      marks.push({ minutes: nearest, point });
    }
  }
  v.track = { at: now, past, future, marks };
}

// ---- the dish ----

function setDishPosition(lat, lon, altM = 0) {
  const Cesium = C();
  if (!(Math.abs(lat) <= 90 && Math.abs(lon) <= 180)) return;
  const first = !v.dish;
  v.dish = { lat, lon, altM: Number.isFinite(altM) ? altM : 0, cartesian: Cesium.Cartesian3.fromDegrees(lon, lat, 0) };
  const latText = byId('starlink-dish-lat');
  const lonText = byId('starlink-dish-lon');
  setText(latText, lat.toFixed(4));
  setText(lonText, lon.toFixed(4));
  const centre = byId('starlink-btn-centre-dish');
  if (centre) {
    centre.disabled = false;
    centre.removeAttribute('title');
  }
  placeDishMarker();
  if (first) flyToDish();
}

function placeDishMarker() {
  const Cesium = C();
  if (!v.widget || !v.dish) return;
  if (!v.dishMarker) {
    const points = v.widget.scene.primitives.add(new Cesium.PointPrimitiveCollection());
    const labels = v.widget.scene.primitives.add(new Cesium.LabelCollection());
    v.dishMarker = {
      points,
      labels,
      point: points.add({
        pixelSize: 14,
        color: Cesium.Color.fromCssColorString('#00ff88'),
        outlineColor: Cesium.Color.fromCssColorString('#00ff88').withAlpha(0.3),
        outlineWidth: 4,
        disableDepthTestDistance: Number.POSITIVE_INFINITY,
      }),
      label: labels.add({
        text: t('starlink.terminal'),
        font: 'bold 13px sans-serif',
        fillColor: Cesium.Color.WHITE,
        outlineColor: Cesium.Color.BLACK,
        outlineWidth: 3,
        style: Cesium.LabelStyle.FILL_AND_OUTLINE,
        pixelOffset: new Cesium.Cartesian2(0, -16),
        verticalOrigin: Cesium.VerticalOrigin.BOTTOM,
        disableDepthTestDistance: Number.POSITIVE_INFINITY,
      }),
    };
  }
  v.dishMarker.point.position = v.dish.cartesian;
  v.dishMarker.label.position = v.dish.cartesian;
  updateDishVisibility();
}

// Whether the marker's visibility changed (the globe has to draw it again).
function updateDishVisibility() {
  if (!v.dishMarker) return false;
  const show = Boolean(v.dish) && !document.documentElement.classList.contains('privacy-mode');
  if (v.dishMarker.point.show === show && v.dishMarker.label.show === show) return false;
  v.dishMarker.point.show = show;
  v.dishMarker.label.show = show;
  return true;
}

export function flyToDish(height = 2200000, duration = 2.1) {
  const Cesium = C();
  if (!v.widget || !v.dish) return;
  v.flying = true;
  v.widget.scene.camera.flyTo({
    destination: Cesium.Cartesian3.fromDegrees(v.dish.lon, v.dish.lat, height),
    orientation: { heading: 0, pitch: -Math.PI / 2, roll: 0 },
    duration,
    easingFunction: Cesium.EasingFunction.QUADRATIC_IN_OUT,
    complete: () => {
      v.flying = false;
      v.widget?.scene.requestRender();
    },
    cancel: () => {
      v.flying = false;
    },
  });
  wake();
}

function onPositionUpdate(payload) {
  const fix = fixFromUpdate(payload);
  if (fix) setDishPosition(fix.lat, fix.lon, fix.alt ?? 0);
}

// ---- launches ----

function showFollowBanner(title, detail, { buttons = false } = {}) {
  const banner = byId('starlink-follow');
  if (!banner) return;
  banner.hidden = false;
  byId('starlink-follow-title').textContent = title;
  byId('starlink-follow-detail').textContent = detail;
  byId('starlink-follow-next').hidden = !buttons || launchGroups(v.satellites).length < 2;
  byId('starlink-follow-stop').hidden = !buttons;
}

function hideFollowBanner() {
  const banner = byId('starlink-follow');
  if (banner) banner.hidden = true;
}

function groupPoints(group, factor) {
  const Cesium = C();
  return group.satellites.map((s) => interpolated(s, factor, new Cesium.Cartesian3())).filter(Boolean);
}

export function followLaunch(index = 0) {
  const Cesium = C();
  const groups = launchGroups(v.satellites);
  clearTimeout(v.followBannerTimer);
  if (!groups.length) {
    stopFollowing();
    showFollowBanner(t('starlink.noNewLaunches'), '');
    v.followBannerTimer = setTimeout(hideFollowBanner, NEW_LAUNCH_BANNER_MS);
    return;
  }
  const at = ((index % groups.length) + groups.length) % groups.length;
  const group = groups[at];
  const points = groupPoints(group, 1);
  if (!points.length || !v.widget) return;
  const sphere = Cesium.BoundingSphere.fromPoints(points);
  const range = Math.min(20000000, Math.max(800000, sphere.radius * 11.5));
  const centre = v.widget.scene.globe.ellipsoid.scaleToGeodeticSurface(sphere.center, new Cesium.Cartesian3()) ?? sphere.center;
  const carto = Cesium.Cartographic.fromCartesian(centre);
  v.follow = { index: at, launch: group.launch, range, lostFrames: 0, flying: true };
  setRendering(true);
  lockCamera(true);
  v.flying = true;
  v.widget.scene.camera.flyTo({
    destination: Cesium.Cartesian3.fromRadians(carto.longitude, carto.latitude, range),
    orientation: { heading: 0, pitch: -Math.PI / 2, roll: 0 },
    duration: 2,
    complete: () => {
      v.flying = false;
      if (v.follow) v.follow.flying = false;
    },
    cancel: () => {
      v.flying = false;
      if (v.follow) v.follow.flying = false;
    },
  });
  updateFollowText();
  clearInterval(v.followTextTimer);
  v.followTextTimer = setInterval(updateFollowText, 1000);
}

function updateFollowText() {
  if (!v.follow) return;
  const group = launchGroups(v.satellites).find((g) => g.launch === v.follow.launch);
  if (!group) return;
  const sats = group.satellites;
  const inc = sats.reduce((sum, s) => sum + (s.satrec.inclo * 180) / Math.PI, 0) / sats.length;
  const alts = sats.map((s) => s.currentAltKm).filter(Number.isFinite);
  const alt = alts.length ? Math.round(alts.reduce((a, b) => a + b, 0) / alts.length) : 0;
  showFollowBanner(
    t('starlink.launchTitle', { launch: group.launch ?? '—' }),
    t('starlink.launchDetail', { count: sats.length.toLocaleString(), inclination: inc.toFixed(1), altitude: alt }),
    { buttons: true },
  );
}

function updateFollowCamera() {
  const Cesium = C();
  if (!v.follow || v.follow.flying || !v.widget) return;
  const group = launchGroups(v.satellites).find((g) => g.launch === v.follow.launch);
  const factor = motionFactor(Date.now());
  const points = group ? groupPoints(group, factor) : [];
  if (!points.length) {
    v.follow.lostFrames += 1;
    if (v.follow.lostFrames >= 120) stopFollowing();
    return;
  }
  v.follow.lostFrames = 0;
  const mean = points.reduce((acc, p) => Cesium.Cartesian3.add(acc, p, acc), new Cesium.Cartesian3());
  Cesium.Cartesian3.divideByScalar(mean, points.length, mean);
  const surface = v.widget.scene.globe.ellipsoid.scaleToGeodeticSurface(mean, new Cesium.Cartesian3());
  if (!surface) return;
  const camera = v.widget.scene.camera;
  if (v.follow.locked) v.follow.range = Math.min(20000000, Math.max(100000, Cesium.Cartesian3.magnitude(camera.position)));
  camera.lookAt(surface, new Cesium.HeadingPitchRange(0, -Math.PI / 2, v.follow.range));
  v.follow.locked = true;
}

export function stopFollowing() {
  clearInterval(v.followTextTimer);
  v.followTextTimer = null;
  const wasFollowing = Boolean(v.follow);
  v.follow = null;
  if (v.widget && wasFollowing) {
    v.widget.scene.camera.lookAtTransform(C().Matrix4.IDENTITY);
    lockCamera(false);
    setRendering(false);
    hideFollowBanner();
  }
}

function lockCamera(locked) {
  const controller = v.widget?.scene.screenSpaceCameraController;
  if (!controller) return;
  controller.enableRotate = !locked;
  controller.enableTilt = !locked;
  controller.enableLook = !locked;
  controller.enableTranslate = !locked;
}

export function toggleNewLaunches() {
  v.newLaunches = !v.newLaunches;
  if (v.newLaunches) {
    v.savedShells = new Set(v.shellsOn);
    v.shellsOn.clear();
    followLaunch(0);
  } else {
    v.shellsOn = v.savedShells ?? new Set(ORBITAL_SHELLS.map((s) => s.id));
    v.savedShells = null;
    stopFollowing();
  }
  byId('starlink-toggle-new')?.classList.toggle('is-active', v.newLaunches);
  renderShellButtons();
  redrawOverlay();
}

export function toggleShell(id) {
  if (v.shellsOn.has(id)) v.shellsOn.delete(id);
  else v.shellsOn.add(id);
  renderShellButtons();
  redrawOverlay();
}

function renderShellButtons() {
  const box = byId('starlink-bands');
  if (!box) return;
  const counts = new Map();
  for (const sat of v.satellites) if (!sat.supplemental) counts.set(sat.shell, (counts.get(sat.shell) ?? 0) + 1);
  box.replaceChildren();
  for (const shell of ORBITAL_SHELLS) {
    const count = counts.get(shell.id) ?? 0;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'starlink-band-btn';
    button.dataset.shell = shell.id;
    button.hidden = count === 0;
    button.textContent = `${shell.label} · ${count.toLocaleString()}`;
    button.style.color = shellColour(shell.id, 1);
    button.style.background = shellColour(shell.id, 0.2);
    button.style.borderColor = shellColour(shell.id, 0.3);
    button.classList.toggle('is-off', !v.shellsOn.has(shell.id));
    button.setAttribute('aria-pressed', String(v.shellsOn.has(shell.id)));
    box.appendChild(button);
  }
}

// ---- rendering and performance ----

function setRendering(forceContinuous = false) {
  if (!v.widget) return;
  const scene = v.widget.scene;
  const rendering = PERFORMANCE_MODES[v.mode].rendering;
  scene.requestRenderMode = !(forceContinuous || v.follow || rendering === 'continuous');
  // The globe is lit by the sun of the scene's clock: drawn on request, it is drawn again at
  // least once a minute, when the day-night line has moved a quarter of a degree.
  scene.maximumRenderTimeChange = SUNLIGHT_STEP_S;
  scene.requestRender();
}

function startTimers() {
  stopTimers();
  const mode = PERFORMANCE_MODES[v.mode];
  if (mode.matchMs === mode.propagateMs) {
    // Due together, the step and the match share one frame.
    v.timers.propagate = setInterval(() => {
      propagateSatellites();
      updateMatch();
    }, mode.propagateMs);
  } else {
    v.timers.propagate = setInterval(propagateSatellites, mode.propagateMs);
    v.timers.match = setInterval(updateMatch, mode.matchMs);
  }
  v.timers.check = setInterval(checkElements, ELEMENT_CHECK_MS);
}

function stopTimers() {
  for (const key of Object.keys(v.timers)) {
    clearInterval(v.timers[key]);
    v.timers[key] = null;
  }
}

export function setPerformanceMode(mode, { save = true } = {}) {
  v.mode = performanceMode(mode);
  for (const button of document.querySelectorAll('.starlink-perf-btn')) {
    button.classList.toggle('is-active', button.dataset.perf === v.mode);
  }
  if (save) setStarlinkPerformance(v.mode);
  if (!v.widget) return;
  setRendering();
  resizeOverlay();
  if (v.timers.propagate) startTimers();
}

// ---- elements and status ----

async function loadElements() {
  try {
    const answer = await fetchTleData();
    const records = Array.isArray(answer?.records) ? answer.records : [];
    if (!records.length) return null;
    const sets = parseOMMJSON(records);
    log(`${sets.length} element sets from ${answer.source} (${answer.freshness})`);
    return { sets, answer };
  } catch (error) {
    warn('IPC TLE fetch failed:', error);
    return null;
  }
}

function applyElements(loaded) {
  v.satellites = buildSatellites(loaded.sets);
  v.status = {
    fetchedAt: Number(loaded.answer.fetchedAt) || null,
    newestEpoch: loaded.answer.newestEpoch ?? null,
    source: loaded.answer.source ?? null,
    loadedAt: Date.now(),
    count: v.satellites.length,
    newCount: v.satellites.filter((s) => s.supplemental).length,
  };
  v.selected = null;
  v.track = null;
  v.elementsFailed = false;
}

export async function refreshElements() {
  if (v.refreshing) return;
  v.refreshing = true;
  byId('starlink-refresh')?.classList.add('is-spinning');
  try {
    const answer = await fetchTleData();
    const records = Array.isArray(answer?.records) ? answer.records : [];
    const sets = parseOMMJSON(records);
    if (!sets.length) {
      if (!v.satellites.length) v.elementsFailed = true;
      return;
    }
    applyElements({ sets, answer });
    v.match = null;
    v.previousMatchId = null;
    v.previousSeparation = null;
    v.resumed = true;
    propagateSatellites();
    renderShellButtons();
    log(`refreshed ${v.satellites.length} satellites from ${answer.source}`);
  } catch (error) {
    warn('TLE refresh failed:', error);
    if (!v.satellites.length) v.elementsFailed = true;
  } finally {
    v.refreshing = false;
    byId('starlink-refresh')?.classList.remove('is-spinning');
    renderStatusBar();
  }
}

// The panel's retry after a failed load: the panel follows at once, not at the next match.
async function retryElements() {
  const pending = refreshElements();
  updateMatch();
  await pending;
  updateMatch();
}

// "Could not be loaded" and a retry button (disabled while a load runs).
function elementsFailedNodes() {
  const retry = document.createElement('button');
  retry.type = 'button';
  retry.className = 'starlink-chip starlink-retry';
  retry.id = 'starlink-retry-elements';
  retry.textContent = t('starlink.retry');
  retry.disabled = v.refreshing;
  return [document.createTextNode(t('starlink.elementsFailed')), retry];
}

function checkElements() {
  const fetched = v.status.fetchedAt;
  if (!fetched || Date.now() - fetched >= ELEMENT_STALE_MS) void refreshElements();
}

function statusPart(label, value, level = null) {
  const part = document.createElement('span');
  part.className = 'starlink-status-item';
  const name = document.createElement('span');
  name.className = 'starlink-status-label';
  name.textContent = `${label}:`;
  const text = document.createElement('span');
  text.className = `starlink-status-value${level ? ` is-${level}` : ''}`;
  text.textContent = value;
  part.append(name, ' ', text);
  return part;
}

export function renderStatusBar() {
  const bar = byId('starlink-status-items');
  if (!bar) return;
  const now = Date.now();
  const s = v.status;
  const count = document.createElement('span');
  count.className = 'starlink-status-item starlink-status-count';
  count.textContent = `${s.count.toLocaleString()} ${t('starlink.satellites')}`;
  if (s.newCount) {
    const fresh = document.createElement('span');
    fresh.className = 'starlink-status-new';
    fresh.textContent = ` (${s.newCount.toLocaleString()} ${t('starlink.new')})`;
    count.append(fresh);
  }
  const separator = document.createElement('span');
  separator.className = 'starlink-status-sep';
  separator.textContent = '|';
  const fetchAge = s.fetchedAt ? now - s.fetchedAt : NaN;
  const tle = statusPart(t('starlink.tle'), ageText(fetchAge), ageLevel(fetchAge));
  if (s.source) tle.append(` (${s.source})`);
  const epoch = statusPart(t('starlink.epoch'), ageText(epochAgeMs(s.newestEpoch, now)));
  const checked = statusPart(
    t('starlink.checked'),
    s.loadedAt ? new Date(s.loadedAt).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' }) : '—',
  );
  replaceIfChanged(bar, [count, separator, tle, epoch, checked]);
}

// ---- matching ----

function renderPanel(match, check, telemetry) {
  const name = byId('starlink-sat-name');
  const sub = byId('starlink-sat-sub');
  const grid = byId('starlink-sat-grid');
  if (!name || !sub || !grid) return;
  if (!match) {
    setText(name, t('starlink.noMatch'));
    sub.classList.toggle('is-error', v.elementsFailed);
    if (v.elementsFailed) replaceIfChanged(sub, elementsFailedNodes());
    else replaceIfChanged(sub, [document.createTextNode(telemetry?.dishOnline && v.dish ? t('starlink.searching') : t('starlink.waitingForDish'))]);
    replaceIfChanged(grid, []);
    return;
  }
  setText(name, match.name);
  sub.classList.remove('is-error');
  const norad = document.createElement('span');
  norad.className = 'starlink-norad';
  norad.textContent = `NORAD ${match.norad_id}`;
  const badge = document.createElement('span');
  const level = match.confidence === 'High' ? 'success' : match.confidence === 'Medium' ? 'warning' : 'error';
  badge.className = `starlink-badge is-${level}`;
  badge.id = 'starlink-sat-confidence';
  badge.textContent = match.confidence;
  const subParts = [norad, badge];
  if (check && !check.plausible) {
    const rtt = document.createElement('span');
    rtt.className = 'starlink-badge is-warning';
    rtt.textContent = 'RTT?';
    rtt.title = `Measured latency (${check.measured_ms}ms) inconsistent with range (min ${check.expected_min_ms}ms)`;
    subParts.push(rtt);
  }
  replaceIfChanged(sub, subParts);
  const online = Boolean(telemetry?.dishOnline);
  const live = (value, digits, unit) => (online && Number(value) > 0 ? `${Number(value).toFixed(digits)}${unit}` : '--');
  const cells = [
    [t('starlink.az'), `${match.azimuth_deg}°`],
    [t('starlink.el'), `${match.elevation_deg}°`],
    [t('starlink.range'), `${Math.round(match.slant_range_km)} km`],
    [t('starlink.sep'), `${match.angular_distance_deg}°`],
    [t('starlink.latency'), live(telemetry?.latency, 0, ' ms')],
    [t('starlink.down'), live(telemetry?.download, 0, ' Mbps')],
    [t('starlink.up'), live(telemetry?.upload, 0, ' Mbps')],
  ];
  const cellNodes = [];
  for (const [label, value] of cells) {
    const cell = document.createElement('div');
    cell.className = 'starlink-sat-cell';
    const l = document.createElement('span');
    l.className = 'starlink-sat-label';
    l.textContent = label;
    const val = document.createElement('span');
    val.className = 'starlink-sat-value';
    val.textContent = value;
    cell.append(l, val);
    cellNodes.push(cell);
  }
  replaceIfChanged(grid, cellNodes);
}

export function updateMatch() {
  renderStatusBar();
  const telemetry = getTelemetry();
  const online = Boolean(telemetry?.dishOnline);
  pushSparkSample(v.spark, online ? Number(telemetry.latency) || 0 : null, online ? Number(telemetry.dropRate) || 0 : null);
  drawSparkline(v.spark);
  const boresight = readBoresight(telemetry);
  if (!boresight || !v.dish || !lib()) {
    v.match = null;
    v.visible = [];
    renderPanel(null, null, telemetry);
    drawSkyPlot(null);
    return;
  }
  const { match, visible } = matchSatellite(lib(), v.satellites, v.dish, boresight, new Date());
  v.match = match;
  v.visible = visible;
  renderPanel(match, checkLatency(match, telemetry), telemetry);
  drawSkyPlot(boresight, visible, match?.norad_id ?? null);
  redrawOverlay();
  if (match && v.previousMatchId && match.norad_id !== v.previousMatchId) {
    const closer = !Number.isFinite(v.previousSeparation) || match.angular_distance_deg < v.previousSeparation;
    addChangeMark(v.spark, closer);
  }
  if (match) {
    v.previousMatchId = match.norad_id;
    v.previousSeparation = match.angular_distance_deg;
  }
}

// ---- ground stations ----

async function loadStations() {
  const Cesium = C();
  try {
    const response = await fetch('data/gateways.json');
    if (!response.ok) return [];
    const list = await response.json();
    if (!Array.isArray(list)) return [];
    return list
      .filter((g) => g && Number.isFinite(Number(g.lat)) && Number.isFinite(Number(g.lng)))
      .map((g) => ({
        town: typeof g.town === 'string' ? g.town : '',
        ka: Boolean(g.ka?.operational),
        e: Boolean(g.e?.operational),
        cartesian: Cesium.Cartesian3.fromDegrees(Number(g.lng), Number(g.lat), 0),
      }));
  } catch {
    return [];
  }
}

// ---- theme and hint ----

function onThemeChange() {
  if (!v.widget) return;
  const Cesium = C();
  v.widget.scene.backgroundColor = Cesium.Color.fromCssColorString(THEME[theme()].background);
  let stored = null;
  try {
    stored = localStorage.getItem(IMAGERY_KEY);
  } catch {
    stored = null;
  }
  if (stored !== 'local') setImagery(theme() === 'light' ? 'local' : 'bluemarble');
  drawSkyPlot(readBoresight(getTelemetry()) && v.dish ? readBoresight(getTelemetry()) : null, v.visible, v.match?.norad_id ?? null);
  drawSparkline(v.spark);
  v.widget.scene.requestRender();
}

function showHint(hint) {
  v.hint = hint ?? null;
  const box = byId('starlink-gps-hint');
  if (!box) return;
  if (!hint) {
    setHidden(box, true);
    return;
  }
  setText(byId('starlink-gps-hint-text'), hint.starlinkViewerMessage ?? hint.message ?? '');
  const link = byId('starlink-gps-hint-link');
  setText(link, hint.linkText ?? '');
  setHidden(link, !hint.linkText);
  setHidden(box, false);
}

function subscribe() {
  const on = (name, handler) => {
    eventBus.on(name, handler);
    v.unsubscribe.push(() => eventBus.off?.(name, handler));
  };
  on(EVENTS.GPS_UPDATE, onPositionUpdate);
  on(EVENTS.LOCATION_MANUAL_SET, onPositionUpdate);
  on(EVENTS.GPS_HINT_SHOW, showHint);
  on(EVENTS.GPS_HINT_HIDE, () => showHint(null));
  on(EVENTS.THEME_CHANGE, onThemeChange);
}

function unsubscribeAll() {
  for (const off of v.unsubscribe.splice(0)) off();
}

// ---- start-up, recovery, pause ----

function buildGlobe() {
  const Cesium = C();
  const container = byId('starlink-renderer');
  const credits = document.createElement('div');
  const natural = new Cesium.UrlTemplateImageryProvider({
    url: `${CESIUM_BASE}Assets/Textures/NaturalEarthII/{z}/{x}/{reverseY}.jpg`,
    tilingScheme: new Cesium.GeographicTilingScheme(),
    maximumLevel: 2,
  });
  const widget = new Cesium.CesiumWidget(container, {
    baseLayer: new Cesium.ImageryLayer(natural),
    terrainProvider: new Cesium.EllipsoidTerrainProvider(),
    creditContainer: credits,
    showRenderLoopErrors: false,
    // Cesium's own loop would call render at every display refresh (see wantsFrames).
    useDefaultRenderLoop: false,
    shouldAnimate: true,
    requestRenderMode: true,
    skyAtmosphere: new Cesium.SkyAtmosphere(),
  });
  const scene = widget.scene;
  scene.screenSpaceCameraController.maximumZoomDistance = 40000000;
  scene.globe.enableLighting = true;
  scene.globe.showGroundAtmosphere = true;
  scene.fog.enabled = true;
  if (scene.skyAtmosphere) scene.skyAtmosphere.show = true;
  scene.backgroundColor = Cesium.Color.fromCssColorString(THEME[theme()].background);
  scene.renderError.addEventListener((_, error) => {
    warn('render error:', error);
    void recover();
  });
  const overlay = document.createElement('canvas');
  overlay.className = 'starlink-overlay';
  overlay.id = 'starlink-overlay';
  container.appendChild(overlay);
  v.widget = widget;
  v.overlay = overlay;
  v.overlayCtx = overlay.getContext('2d');
  scene.preRender.addEventListener(() => {
    updateFollowCamera();
    updateDishVisibility();
    drawOverlay();
  });
  scene.postRender.addEventListener(() => {
    v.drewFrame = true;
    v.globeFrames += 1;
  });
  // Every frame asked for, by the view or by Cesium itself (tiles, imagery), wakes the loop.
  const ask = scene.requestRender;
  scene.requestRender = function requestRender() {
    ask.call(this);
    wake();
  };
  watchInput(container);
  const handler = new Cesium.ScreenSpaceEventHandler(scene.canvas);
  handler.setInputAction((click) => pickSatellite(click.position.x, click.position.y), Cesium.ScreenSpaceEventType.LEFT_CLICK);
  v.clickHandler = handler;
  setRendering();
  resizeOverlay();
  const stored = storedImagery();
  setImagery(stored, { store: false });
}

function webglAvailable() {
  try {
    const canvas = document.createElement('canvas');
    return Boolean(canvas.getContext('webgl2') || canvas.getContext('webgl'));
  } catch {
    return false;
  }
}

// ---- the render loop ----
// Cesium's own loop calls render at every display refresh, and even a frame it then decides not
// to draw walks the globe's tiles (several per cent of a core under software rendering, in the
// low mode with nothing moving). This one runs at the display's pace only while frames are wanted:
// rendering is continuous (high, following a launch), a frame was drawn
// last time (the camera still gliding, tiles arriving) or asked for, the user moved the globe in
// the last second, or a flight is under way. The view's being shown is the outer switch.
const INPUT_GRACE_MS = 1000;

function wantsFrames() {
  const scene = v.widget.scene;
  return (
    !scene.requestRenderMode ||
    v.drewFrame ||
    v.flying ||
    performance.now() - v.lastInput < INPUT_GRACE_MS
  );
}

function frame() {
  v.frame = null;
  if (v.paused || !v.widget) return;
  v.drewFrame = false;
  const overlayDue = v.overlayDue;
  v.overlayDue = false;
  try {
    v.widget.resize();
    const started = performance.now();
    v.widget.render();
    if (v.drewFrame) paceTileLoading(performance.now() - started);
    // A globe frame draws the overlay too; otherwise the overlay alone is drawn again over the
    // globe's last frame, under the same camera.
    if (!v.drewFrame && overlayDue) {
      if (updateDishVisibility()) v.widget.scene.requestRender();
      drawOverlay();
    }
  } catch (error) {
    warn('render error:', error);
    void recover();
    return;
  }
  if (v.widget && wantsFrames()) wake();
}

function wake() {
  if (v.frame !== null || v.paused || !v.widget) return;
  v.frame = requestAnimationFrame(frame);
}

// The globe loads its tiles a few milliseconds a frame and draws frames until they are all in:
// where a frame takes most of a second (software rendering) a camera move then drew about fifty
// frames. A tenth of the last frame's time (never less than the library's own 5 ms) brings the
// tiles in a few frames and leaves fast displays as they were.
function paceTileLoading(frameMs) {
  const surface = v.widget?.scene.globe?._surface;
  if (!surface || typeof surface._loadQueueTimeSlice !== 'number') return;
  surface._loadQueueTimeSlice = Math.min(TILE_SLICE_MAX_MS, Math.max(TILE_SLICE_MIN_MS, frameMs / 10));
}

// The satellites, their labels, the selection and the match are drawn on the overlay: when only
// they change, the globe (a software-rendered frame costs about half a core-second) is not drawn
// again.
function redrawOverlay() {
  v.overlayDue = true;
  wake();
}

// Dragging, zooming and resizing need frames before anything asks for one.
function watchInput(container) {
  v.loopAbort?.abort();
  v.loopAbort = new AbortController();
  const options = { passive: true, capture: true, signal: v.loopAbort.signal };
  const input = () => {
    v.lastInput = performance.now();
    wake();
  };
  for (const type of ['pointerdown', 'pointerup', 'wheel', 'touchstart', 'touchmove', 'touchend']) {
    container.addEventListener(type, input, options);
  }
  // A drag goes on outside the globe too.
  window.addEventListener('pointermove', (event) => event.buttons && input(), options);
  const resized = new ResizeObserver(() => wake());
  resized.observe(container);
  v.loopAbort.signal.addEventListener('abort', () => resized.disconnect());
}

// The globe's loop: on while the view is shown, with a frame asked for when it starts again.
function runLoop(on) {
  v.paused = !on;
  if (!on && v.frame !== null) {
    cancelAnimationFrame(v.frame);
    v.frame = null;
  }
  if (on) v.widget?.scene.requestRender();
}

export function initStarlinkViewer() {
  runLoop(true);
  if (v.built || v.starting) return v.starting ?? Promise.resolve();
  v.starting = startUp().finally(() => {
    v.starting = null;
  });
  return v.starting;
}

async function startUp() {
  try {
    setLoading(t('starlink.loadingConstellation'));
    await loadLibraries();
    setPerformanceMode(currentConfig?.starlinkPerformance ?? 'balanced', { save: false });
    setLoading(t('starlink.initialisingGlobe'));
    // Without WebGL there is no globe, but the satellites are still propagated and matched for
    // the panel, the sky plot and the sparkline.
    const globe = webglAvailable();
    if (globe) buildGlobe();
    sizeSkyCanvases();
    drawSkyPlot(null);
    drawSparkline(v.spark);
    setLoading(t('starlink.loadingData'));
    const loaded = await loadElements();
    if (loaded) setLoading(t('starlink.loadingSatellites', { count: loaded.sets.length.toLocaleString() }));
    if (loaded) applyElements(loaded);
    else {
      v.satellites = [];
      v.elementsFailed = true;
    }
    propagateSatellites();
    renderShellButtons();
    v.stations = await loadStations();
    const positions = positionSource;
    const position = positions?.shownPosition() ?? currentPosition();
    if (position) {
      setDishPosition(Number(position.lat), Number(position.lon), Number(position.alt) || 0);
      setTimeout(() => flyToDish(), 500);
    }
    renderStatusBar();
    subscribe();
    showHint(positions?.currentHint() ?? v.hint);
    v.built = true;
    if (globe) hideLoading();
    else setLoading(t('starlink.noWebgl'), { failed: true });
    // Hidden while starting: resuming starts the timers and brings everything up to date.
    if (!v.paused) {
      startTimers();
      updateMatch();
    }
  } catch (error) {
    warn('Init failed:', error);
    setLoading(t('starlink.failed', { error: String(error?.message ?? error) }), { failed: true });
    // The side panel still works without the globe.
    sizeSkyCanvases();
    drawSkyPlot(null);
    drawSparkline(v.spark);
  }
}

function destroyGlobe() {
  v.loopAbort?.abort();
  v.loopAbort = null;
  if (v.frame !== null) cancelAnimationFrame(v.frame);
  v.frame = null;
  v.clickHandler?.destroy();
  v.clickHandler = null;
  v.overlay?.remove();
  v.overlay = null;
  v.overlayCtx = null;
  v.dishMarker = null;
  v.imageryLayer = null;
  try {
    v.widget?.destroy();
  } catch {
    // a broken context may fail to tear down; the next build starts clean anyway
  }
  v.widget = null;
  v.built = false;
  v.match = null;
  v.selected = null;
  v.track = null;
}

async function recover() {
  if (v.recovering) return;
  v.recovering = true;
  stopTimers();
  stopFollowing();
  setLoading(t('starlink.initialisingGlobe'));
  unsubscribeAll();
  destroyGlobe();
  v.recoveries += 1;
  try {
    if (v.recoveries > MAX_RECOVERIES) throw new Error(t('starlink.rendererGaveUp'));
    await new Promise((resolve) => setTimeout(resolve, RECOVERY_DELAY_MS));
    await startUp();
  } catch (error) {
    warn('Renderer recovery failed:', error);
    setLoading(t('starlink.failed', { error: String(error?.message ?? error) }), { failed: true });
  } finally {
    v.recovering = false;
  }
}

export function pauseStarlinkViewer() {
  runLoop(false);
  stopFollowing();
  stopTimers();
}

// The clock catches up at the first frame (its time follows the system's) and the satellites
// are propagated to now.
export function resumeStarlinkViewer() {
  runLoop(true);
  if (!v.built) return;
  v.resumed = true;
  propagateSatellites();
  startTimers();
  checkElements();
  updateMatch();
}

// ---- controls ----

function closePopovers(except = null) {
  for (const pop of document.querySelectorAll('.starlink-popover')) {
    if (pop.dataset.popover !== except) pop.hidden = true;
  }
}

export function attachStarlinkViewerListeners() {
  if (v.listenersAttached) return;
  const root = byId('starlink-view');
  if (!root) return;
  v.listenersAttached = true;
  const centre = byId('starlink-btn-centre-dish');
  if (centre && !v.dish) {
    centre.disabled = true;
    centre.title = t('starlink.waitingForCoordinates');
  }
  root.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    const toggle = target?.closest('[data-popover-toggle]');
    if (toggle) {
      const name = toggle.dataset.popoverToggle;
      const pop = root.querySelector(`.starlink-popover[data-popover="${name}"]`);
      const open = pop?.hidden;
      closePopovers(name);
      if (pop) pop.hidden = !open;
      event.stopPropagation();
      return;
    }
    if (!target?.closest('.starlink-popover')) closePopovers();
    const link = target?.closest('a.starlink-external-link');
    if (link) {
      event.preventDefault();
      shellPlugin.open(link.href).catch((error) => warn('Could not open the link:', error));
      return;
    }
    const band = target?.closest('.starlink-band-btn');
    if (band) return toggleShell(band.dataset.shell);
    const imagery = target?.closest('.starlink-imagery-btn');
    if (imagery) return setImagery(imagery.dataset.imagery);
    const perf = target?.closest('.starlink-perf-btn');
    if (perf) return setPerformanceMode(perf.dataset.perf);
    if (target?.closest('#starlink-toggle-new')) return toggleNewLaunches();
    if (target?.closest('#starlink-follow-next')) return followLaunch((v.follow?.index ?? 0) + 1);
    if (target?.closest('#starlink-follow-stop')) {
      if (v.newLaunches) return toggleNewLaunches();
      return stopFollowing();
    }
    if (target?.closest('#starlink-btn-centre-dish')) {
      stopFollowing();
      return flyToDish();
    }
    if (target?.closest('#starlink-refresh')) return void refreshElements();
    if (target?.closest('#starlink-retry-elements')) return void retryElements();
    if (target?.closest('#starlink-gps-hint-link')) {
      event.preventDefault();
      if (v.hint?.isLocationPrompt) eventBus.emit(EVENTS.SETTINGS_OPEN_GEOLOCATION);
      else if (v.hint?.url) shellPlugin.open(String(v.hint.url)).catch((error) => warn('Could not open the link:', error));
    }
    return undefined;
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && v.follow) stopFollowing();
  });
  for (const button of document.querySelectorAll('.starlink-perf-btn')) {
    button.classList.toggle('is-active', button.dataset.perf === performanceMode(currentConfig?.starlinkPerformance));
  }
}

// For tests and the debug console: the viewer's state in plain values.
export function starlinkViewerState() {
  return {
    built: v.built,
    satellites: v.satellites.length,
    elementsFailed: v.elementsFailed,
    newLaunches: v.status.newCount,
    drawn: v.placed?.length ?? 0,
    mode: v.mode,
    imagery: v.imagery ?? null,
    dish: v.dish ? { lat: v.dish.lat, lon: v.dish.lon } : null,
    match: v.match,
    visible: v.visible.length,
    recoveries: v.recoveries,
    rendering: Boolean(v.widget) && !v.paused,
    framePending: v.frame !== null,
    globeFrames: v.globeFrames,
    overlayDraws: v.overlayDraws,
    tilesLoaded: v.widget ? v.widget.scene.globe.tilesLoaded : null,
    flying: v.flying,
    propagatedAt: v.lastPropagation,
    clockAt: v.widget ? C().JulianDate.toDate(v.widget.clock.currentTime).getTime() : null,
    cameraHeightKm: v.widget ? Math.round(v.widget.scene.camera.positionCartographic.height / 1000) : null,
  };
}
