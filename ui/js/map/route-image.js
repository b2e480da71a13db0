// The route-map image of a report: an off-screen map drawn once on canvas with the vector basemap,
// copied into one PNG; when the map libraries are missing, the tiles fail or do not finish in
// time, a plain drawing of the route on a degree grid takes its place.
import { getCurrentLanguage } from '../core/i18n.js';
import { createBasemapLayer, leaflet, mapLibrariesLoaded } from './basemap.js';
import { installTileTokenFetch } from './tile-endpoint.js';
import { fallbackProjection, imageLineColour, imagePoints, livePosition, ROUTE_COLOURS } from './route-logic.js';

export const IMAGE_WIDTH = 1200;
export const IMAGE_HEIGHT = 800;
export const TILE_RACE_MS = 10_000;
const SETTLE_MS = 500;
const BACKGROUND = '#e5e7eb';
const ATTRIBUTION = '© OpenStreetMap contributors';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function latLng(point) {
  const p = livePosition(point);
  return [p.lat, p.lon];
}

function blankCanvas(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  context.fillStyle = BACKGROUND;
  context.fillRect(0, 0, width, height);
  return { canvas, context };
}

// ---- fallback ----

export function drawFallbackImage(points, width = IMAGE_WIDTH, height = IMAGE_HEIGHT) {
  try {
    const { canvas, context } = blankCanvas(width, height);
    const positions = points.map((p) => livePosition(p));
    const { project, gridLats, gridLons } = fallbackProjection(positions, width, height);
    context.save();
    context.strokeStyle = '#d1d5db';
    context.lineWidth = 1;
    context.setLineDash([4, 4]);
    context.font = '11px sans-serif';
    context.fillStyle = '#9ca3af';
    for (const lat of gridLats) {
      const { y } = project(lat, gridLons[0]);
      context.beginPath();
      context.moveTo(0, y);
      context.lineTo(width, y);
      context.stroke();
      context.textAlign = 'left';
      context.fillText(`${lat.toFixed(4)}°`, 4, y - 3);
    }
    for (const lon of gridLons) {
      const { x } = project(gridLats[0], lon);
      context.beginPath();
      context.moveTo(x, 0);
      context.lineTo(x, height);
      context.stroke();
      context.textAlign = 'center';
      context.fillText(`${lon.toFixed(4)}°`, x, height - 4);
    }
    context.restore();
    context.lineWidth = 5;
    context.lineCap = 'round';
    context.lineJoin = 'round';
    for (let i = 1; i < points.length; i += 1) {
      const a = project(positions[i - 1].lat, positions[i - 1].lon);
      const b = project(positions[i].lat, positions[i].lon);
      context.strokeStyle = imageLineColour(points[i]);
      context.beginPath();
      context.moveTo(a.x, a.y);
      context.lineTo(b.x, b.y);
      context.stroke();
    }
    const ends = [
      [positions[0], ROUTE_COLOURS.green, 'S'],
      [positions[positions.length - 1], ROUTE_COLOURS.red, 'E'],
    ];
    for (const [position, colour, letter] of ends) {
      const { x, y } = project(position.lat, position.lon);
      context.fillStyle = colour;
      context.beginPath();
      context.arc(x, y, 12, 0, 2 * Math.PI);
      context.fill();
      context.fillStyle = '#ffffff';
      context.font = 'bold 14px sans-serif';
      context.textAlign = 'center';
      context.textBaseline = 'middle';
      context.fillText(letter, x, y);
      context.textBaseline = 'alphabetic';
    }
    return canvas.toDataURL('image/png');
  } catch (error) {
    console.error('[PdfMapCapture] Fallback map error:', error);
    return null;
  }
}

// ---- tiled ----

function drawAttribution(context, width, height) {
  context.font = '11px sans-serif';
  const textWidth = context.measureText(ATTRIBUTION).width;
  context.fillStyle = 'rgba(255, 255, 255, 0.7)';
  context.fillRect(width - textWidth - 12, height - 20, textWidth + 12, 20);
  context.fillStyle = 'rgba(0, 0, 0, 0.6)';
  context.textAlign = 'right';
  context.fillText(ATTRIBUTION, width - 6, height - 6);
}

function compose(container, width, height) {
  const { canvas, context } = blankCanvas(width, height);
  const origin = container.getBoundingClientRect();
  const layers = [
    ...container.querySelectorAll('.leaflet-tile-pane canvas'),
    ...container.querySelectorAll('.leaflet-overlay-pane canvas'),
  ];
  for (const source of layers) {
    if (!source.width || !source.height) continue;
    const at = source.getBoundingClientRect();
    context.drawImage(source, at.left - origin.left, at.top - origin.top, at.width, at.height);
  }
  drawAttribution(context, width, height);
  return canvas.toDataURL('image/png');
}

// Draws the route on an off-screen map; resolves with the PNG once the basemap has loaded, and
// removes the map when done, failed or abandoned (`signal`).
async function drawTiledImage(points, width, height, signal) {
  const L = leaflet();
  const container = document.createElement('div');
  container.setAttribute('aria-hidden', 'true');
  container.style.cssText = `position:fixed;left:${-(width + 100)}px;top:0;width:${width}px;height:${height}px;pointer-events:none;`;
  document.body.appendChild(container);
  let map = null;
  const cleanUp = () => {
    map?.remove();
    map = null;
    container.remove();
  };
  // Abandoned (the race is lost): the map goes at once, whatever step the drawing is at.
  signal?.addEventListener('abort', cleanUp, { once: true });
  try {
    map = L.map(container, {
      zoomControl: false,
      attributionControl: false,
      preferCanvas: true,
      dragging: false,
      touchZoom: false,
      scrollWheelZoom: false,
      doubleClickZoom: false,
      boxZoom: false,
      keyboard: false,
      fadeAnimation: false,
      zoomAnimation: false,
      markerZoomAnimation: false,
    });
    installTileTokenFetch();
    const latlngs = points.map(latLng);
    map.fitBounds(L.latLngBounds(latlngs), { padding: [40, 40] });
    for (let i = 1; i < latlngs.length; i += 1) {
      L.polyline([latlngs[i - 1], latlngs[i]], { color: imageLineColour(points[i]), weight: 4, opacity: 0.9 }).addTo(map);
    }
    const end = { radius: 10, color: '#ffffff', weight: 3, opacity: 1, fillOpacity: 1 };
    L.circleMarker(latlngs[0], { ...end, fillColor: ROUTE_COLOURS.green }).addTo(map);
    L.circleMarker(latlngs[latlngs.length - 1], { ...end, fillColor: ROUTE_COLOURS.red }).addTo(map);
    const basemap = createBasemapLayer(false, getCurrentLanguage());
    if (!basemap) throw new Error('no map tile service is configured');
    const loaded = new Promise((resolve, reject) => {
      basemap.once('load', resolve);
      signal?.addEventListener('abort', () => reject(new Error('abandoned')), { once: true });
    });
    basemap.addTo(map);
    await loaded;
    await sleep(SETTLE_MS);
    if (signal?.aborted) throw new Error('abandoned');
    return compose(container, width, height);
  } finally {
    cleanUp();
  }
}

// The route as a PNG data URI, or null for fewer than two positioned samples. `markers` are the
// session's markers; the image does not draw them.
export async function captureRouteMapImage(points, markers, width = IMAGE_WIDTH, height = IMAGE_HEIGHT) {
  const usable = imagePoints(points);
  if (usable.length < 2) return null;
  if (!mapLibrariesLoaded() || typeof document === 'undefined') {
    console.warn('[PdfMapCapture] Leaflet or protomaps-leaflet not available');
    return drawFallbackImage(usable, width, height);
  }
  const abandon = new AbortController();
  let timer = null;
  const timedOut = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), TILE_RACE_MS);
  });
  const tiled = drawTiledImage(usable, width, height, abandon.signal).catch((error) => {
    if (!abandon.signal.aborted) console.warn('[PdfMapCapture] Tiled map failed, using fallback:', error);
    return null;
  });
  const image = await Promise.race([tiled, timedOut]);
  clearTimeout(timer);
  if (image) return image;
  // Lost the race or failed: the off-screen map goes now, the plain drawing stands in.
  abandon.abort();
  return drawFallbackImage(usable, width, height);
}
