// The session view's route map: a recorded route split into connected runs and coloured by the
// chosen metric, the live route while a session records, the highlight of a time span chosen on
// the charts, and the legend of the colours.
import { t, formattingLocale } from '../core/i18n.js';
import { appState } from '../core/state-store.js';
import {
  ROUTE_GAP_MS,
  DEFAULT_ROUTE_METRIC,
  clockTime,
  figure,
  legendRows,
  livePosition,
  normaliseRouteMetric,
  positionedPointCount,
  routeSegmentColour,
  samplePosition,
  segmentTooltipLines,
  splitRouteRuns,
} from './route-logic.js';
import { createBasemapLayer, leaflet, replaceBasemapLayer } from './basemap.js';

const CASING = Object.freeze({ color: '#0f172a', weight: 8, opacity: 0.45, lineCap: 'round', lineJoin: 'round' });
const SEGMENT = Object.freeze({ weight: 4, opacity: 1, lineCap: 'round', lineJoin: 'round' });
const LIVE_SEGMENT = Object.freeze({ weight: 4, opacity: 0.8, lineCap: 'round', lineJoin: 'round' });
const HIGHLIGHT = Object.freeze({ color: '#22d3ee', weight: 5, opacity: 0.95, lineCap: 'round', lineJoin: 'round' });

// [radius, fill, title key, with time]
const MARKERS = Object.freeze({
  start: [8, '#22c55e', 'location.route.start', true],
  end: [8, '#ef4444', 'location.route.end', true],
  current: [6, '#06b6d4', 'location.route.current', false],
  disconnect: [5, '#f97316', 'location.route.connectionLost', true],
  reconnect: [5, '#22c55e', 'location.route.connectionRestored', true],
});

const WORLD = Object.freeze({ centre: [0, 0], zoom: 2 });

const route = {
  map: null,
  basemap: null,
  lines: [], // every route line, casing included
  liveSegments: [], // [line, sample] of the live route, for recolouring
  markers: [],
  highlight: null,
  points: [],
  metric: DEFAULT_ROUTE_METRIC,
  live: false,
  liveStart: null,
  liveCurrent: null,
  livePrevious: null,
  currentMarker: null,
};

export function hasRouteMap() {
  return Boolean(route.map);
}

export function routeMap() {
  return route.map;
}

export function isLiveRouteActive() {
  return route.live;
}

// ---- building ----

// Builds the map in the element `containerId` (removing an earlier one); the current position,
// when known, is shown at zoom 10. Answers the map, or null without a container or Leaflet.
export function initRouteMap(containerId = 'session-route-map', { position = null } = {}) {
  const L = leaflet();
  const container = globalThis.document?.getElementById(containerId);
  if (!L || !container) return null;
  if (route.map) {
    route.map.remove();
    route.map = null;
  }
  clearDrawn();
  route.live = false;
  container.dataset.privacy = 'map';
  const map = L.map(container, { zoomControl: true, attributionControl: false });
  if (position && Number.isFinite(position.lat) && Number.isFinite(position.lon)) map.setView([position.lat, position.lon], 10);
  else map.setView(WORLD.centre, WORLD.zoom);
  route.basemap = createBasemapLayer();
  route.basemap?.addTo(map);
  route.map = map;
  return map;
}

export function refreshRouteBasemap() {
  if (route.map) route.basemap = replaceBasemapLayer(route.map, route.basemap);
}

// ---- drawing helpers ----

function element(tag, text, className) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function tooltipContent(point) {
  const box = element('div', undefined, 'route-tooltip');
  for (const line of segmentTooltipLines(point, { locale: formattingLocale(), t })) box.append(element('div', line));
  return box;
}

function popupContent(kind, point) {
  const [, , key, withTime] = MARKERS[kind];
  const box = element('div', undefined, 'route-popup');
  box.append(element('strong', t(key)));
  if (withTime && point) box.append(element('div', clockTime(point.timestamp, formattingLocale())));
  return box;
}

function addMarker(kind, point, latlng) {
  const L = leaflet();
  const [radius, fill] = MARKERS[kind];
  const marker = L.circleMarker(latlng, {
    radius,
    fillColor: fill,
    color: '#ffffff',
    weight: 2,
    fillOpacity: 0.9,
  }).bindPopup(() => popupContent(kind, point));
  marker.addTo(route.map);
  marker.routeMarkerKind = kind;
  route.markers.push(marker);
  return marker;
}

function latLngOf(point) {
  const position = samplePosition(point);
  return position ? [position.lat, position.lon] : null;
}

function addLine(latlngs, style, tooltipPoint) {
  const L = leaflet();
  const line = L.polyline(latlngs, style);
  if (tooltipPoint) line.bindTooltip(() => tooltipContent(tooltipPoint), { sticky: true, direction: 'top', offset: [0, -5] });
  line.addTo(route.map);
  route.lines.push(line);
  return line;
}

function clearDrawn() {
  const map = route.map;
  for (const layer of [...route.lines, ...route.markers, route.highlight]) {
    if (layer && map) map.removeLayer(layer);
  }
  route.lines = [];
  route.liveSegments = [];
  route.markers = [];
  route.highlight = null;
  route.currentMarker = null;
}

function fitToLines(padding, maxZoom) {
  const L = leaflet();
  if (!route.map || !route.lines.length) return;
  const bounds = L.latLngBounds([]);
  for (const line of route.lines) bounds.extend(line.getBounds());
  if (bounds.isValid()) route.map.fitBounds(bounds, { padding: [padding, padding], ...(maxZoom ? { maxZoom } : {}) });
}

// ---- recorded route ----

// Draws the samples as runs split at gaps. Answers true when something was drawn.
export function drawSessionRoute(points, metric = route.metric) {
  const L = leaflet();
  if (!route.map || !L) return false;
  clearDrawn();
  route.points = Array.isArray(points) ? points : [];
  route.metric = normaliseRouteMetric(metric);
  const runs = splitRouteRuns(route.points);
  const count = positionedPointCount(runs);
  if (count < 2) {
    if (count === 0) return false;
    const only = runs[0].points[0];
    addMarker('start', only, latLngOf(only));
    route.map.setView(latLngOf(only), 15);
    return true;
  }
  runs.forEach((run, index) => {
    const first = run.points[0];
    if (index > 0 && first) addMarker('reconnect', first, latLngOf(first));
    if (run.points.length >= 2) {
      addLine(run.points.map(latLngOf), CASING);
      for (let i = 0; i + 1 < run.points.length; i += 1) {
        const a = run.points[i];
        const b = run.points[i + 1];
        addLine([latLngOf(a), latLngOf(b)], { ...SEGMENT, color: routeSegmentColour(a, route.metric) }, a);
      }
    }
    if (run.gapAfter) {
      const last = run.points[run.points.length - 1];
      addMarker('disconnect', last, latLngOf(last));
    }
  });
  const bounds = L.latLngBounds(runs.flatMap((run) => run.points.map(latLngOf)));
  route.map.fitBounds(bounds, { padding: [20, 20], maxZoom: 16 });
  const firstPoint = runs[0].points[0];
  const lastRun = runs[runs.length - 1];
  const lastPoint = lastRun.points[lastRun.points.length - 1];
  addMarker('start', firstPoint, latLngOf(firstPoint));
  addMarker('end', lastPoint, latLngOf(lastPoint));
  return true;
}

export function recolourRoute(metric) {
  route.metric = normaliseRouteMetric(metric);
  if (!route.map) return;
  if (route.liveSegments.length) {
    for (const [line, sample] of route.liveSegments) line.setStyle({ color: routeSegmentColour(sample, route.metric) });
    return;
  }
  if (route.points.length) drawSessionRoute(route.points, route.metric);
}

// ---- highlight ----

export function highlightRouteRange(from, to) {
  const L = leaflet();
  if (!route.map || !L) return;
  if (route.highlight) route.map.removeLayer(route.highlight);
  route.highlight = null;
  for (const line of route.lines) line.setStyle({ opacity: 0.2 });
  const lo = Math.min(Number(from), Number(to));
  const hi = Math.max(Number(from), Number(to));
  const inside = route.points.filter((p) => samplePosition(p) && figure(p.timestamp) >= lo && figure(p.timestamp) <= hi);
  if (inside.length < 2) return;
  route.highlight = L.polyline(inside.map(latLngOf), HIGHLIGHT).addTo(route.map);
  route.map.fitBounds(route.highlight.getBounds(), { padding: [30, 30] });
}

export function clearRouteHighlight() {
  if (!route.map) return;
  if (route.highlight) route.map.removeLayer(route.highlight);
  route.highlight = null;
  for (const line of route.lines) line.setStyle({ opacity: 0.8 });
  route.map.invalidateSize();
  setTimeout(() => fitToLines(30), 50);
}

// ---- view ----

export function invalidateRouteMapSize() {
  route.map?.invalidateSize();
}

export function fitRouteToLines() {
  fitToLines(20, 16);
}

export function resetRouteMap() {
  clearDrawn();
  route.points = [];
  route.live = false;
  route.liveStart = route.liveCurrent = route.livePrevious = null;
  route.map?.setView(WORLD.centre, WORLD.zoom);
}

// A position fix: centres an empty world view on it.
export function centreRouteMapOnFix(lat, lon) {
  const map = route.map;
  if (!map || route.live || route.lines.length || route.markers.length) return;
  if (map.getZoom() <= WORLD.zoom) map.setView([lat, lon], 10);
}

// ---- live route ----

export function startLiveRoute(metric = route.metric) {
  clearDrawn();
  route.points = [];
  route.metric = normaliseRouteMetric(metric);
  route.live = true;
  route.liveStart = route.liveCurrent = route.livePrevious = null;
}

export function appendLiveRoutePoint(sample) {
  if (!route.live || !route.map) return;
  const position = livePosition(sample);
  if (!position) return;
  const latlng = [position.lat, position.lon];
  const previous = route.livePrevious;
  if (!previous) {
    route.liveStart = sample;
    addMarker('start', sample, latlng);
    route.currentMarker = addMarker('current', sample, latlng);
    route.map.setView(latlng, 15);
  } else {
    const before = [livePosition(previous).lat, livePosition(previous).lon];
    if (figure(sample.timestamp) - figure(previous.timestamp) > ROUTE_GAP_MS) {
      addMarker('disconnect', previous, before);
      addMarker('reconnect', sample, latlng);
    } else {
      const line = addLine([before, latlng], { ...LIVE_SEGMENT, color: routeSegmentColour(previous, route.metric) }, previous);
      route.liveSegments.push([line, previous]);
    }
    route.currentMarker?.setLatLng(latlng);
    route.currentMarker?.bringToFront();
    if (!route.map.getBounds().contains(latlng)) route.map.panTo(latlng);
  }
  route.liveCurrent = sample;
  route.livePrevious = sample;
}

export function finishLiveRoute() {
  if (!route.live) return;
  route.live = false;
  if (!route.map) return;
  if (route.currentMarker) {
    route.map.removeLayer(route.currentMarker);
    route.markers = route.markers.filter((m) => m !== route.currentMarker);
    route.currentMarker = null;
  }
  const last = route.livePrevious;
  const position = livePosition(last);
  if (position) addMarker('end', last, [position.lat, position.lon]);
  fitToLines(20, 16);
}

// ---- legend ----

// Draws the colour legend of `metric` into the element (by default `route-color-legend`).
export function renderRouteLegend(metric = route.metric, target = globalThis.document?.getElementById('route-color-legend')) {
  if (!target) return;
  const rows = legendRows(metric).flatMap(({ colour, labelKey, descriptionKey }) => {
    const dot = element('span', undefined, 'route-legend-dot');
    dot.style.background = colour;
    return [dot, element('strong', t(labelKey), 'route-legend-label'), element('span', t(descriptionKey), 'route-legend-text')];
  });
  target.classList.add('route-legend');
  target.replaceChildren(...rows);
}

export function routeMetric() {
  return route.metric;
}

// The session view's document events: the route tab shown, the metric chosen.
let eventsInstalled = false;
export function installRouteMapEvents() {
  if (eventsInstalled || typeof document === 'undefined') return;
  eventsInstalled = true;
  document.addEventListener('session-view:route-active', () => {
    invalidateRouteMapSize();
    if (appState.get('session.recording') && !route.live && route.map) startLiveRoute(route.metric);
    renderRouteLegend(route.metric);
  });
  document.addEventListener('session:route-metric-change', (event) => {
    const metric = normaliseRouteMetric(event?.detail?.metric);
    recolourRoute(metric);
    renderRouteLegend(metric);
  });
}
