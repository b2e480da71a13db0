// The map libraries (Leaflet and protomaps-leaflet, loaded as classic scripts by the page) and the
// layers every map shares: the vector basemap in the theme's flavour and the interface language,
// and the raster style of the position picker. Nothing here runs at import time.
import { escapeHtml } from '../core/dialogs.js';
import { getCurrentLanguage } from '../core/i18n.js';
import { pageServices } from '../core/page-services.js';
import { tileLayerUrl, resolveTileEndpoint } from './tile-endpoint.js';

export const MAX_DATA_ZOOM = 15;
export const RASTER_MAX_ZOOM = 19;

export function leaflet() {
  return globalThis.L ?? null;
}

export function protomaps() {
  const lib = globalThis.protomapsL;
  return lib && typeof lib.leafletLayer === 'function' ? lib : null;
}

export function mapLibrariesLoaded() {
  return Boolean(leaflet() && protomaps());
}

// Dark unless the document root carries the class `light`.
export function isDarkTheme() {
  return !globalThis.document?.documentElement?.classList.contains('light');
}

// The interface language up to its first "-" ("pt-BR" gives "pt"); none gives "en".
export function mapLanguage(language = getCurrentLanguage()) {
  const text = typeof language === 'string' ? language.trim() : '';
  return text ? text.split('-')[0] : 'en';
}

export function attributionHtml(copyrightUrl = pageServices().osmCopyrightUrl) {
  const link = copyrightUrl
    ? `<a href="${escapeHtml(copyrightUrl)}" target="_blank" rel="noopener">OpenStreetMap</a>`
    : 'OpenStreetMap';
  return `&copy; ${link} contributors`;
}

export function basemapOptions(dark, language, endpoint = resolveTileEndpoint()) {
  return {
    url: tileLayerUrl(endpoint),
    flavor: dark ? 'dark' : 'light',
    lang: mapLanguage(language),
    maxDataZoom: MAX_DATA_ZOOM,
    attribution: attributionHtml(),
  };
}

// Null without the library or without a tile service (the map then shows no basemap).
export function createBasemapLayer(dark = isDarkTheme(), language = getCurrentLanguage()) {
  const lib = protomaps();
  const endpoint = resolveTileEndpoint();
  if (!lib || !endpoint.url) return null;
  return lib.leafletLayer(basemapOptions(dark, language, endpoint));
}

// Adds the new layer before the old one goes, so the map never shows an empty frame.
export function replaceBasemapLayer(map, oldLayer, dark = isDarkTheme(), language = getCurrentLanguage()) {
  const layer = createBasemapLayer(dark, language);
  if (!map || !layer) return oldLayer ?? null;
  layer.addTo(map);
  if (oldLayer) map.removeLayer(oldLayer);
  return layer;
}

// The raster basemap's address template for the theme.
export function rasterTileTemplate(dark, services = pageServices()) {
  const base = String(services?.rasterTilesUrl ?? '');
  if (!base) return '';
  return `${base}/${dark ? 'dark_all' : 'light_all'}/{z}/{x}/{y}{r}.png`;
}

export function rasterSubdomains(services = pageServices()) {
  const text = String(services?.rasterSubdomains ?? '');
  return text ? text.split('') : ['a'];
}

// The theme's accent and text colours, with their defaults.
export function themeColours() {
  const root = globalThis.document?.documentElement;
  let accent = '';
  let text = '';
  if (root && typeof getComputedStyle === 'function') {
    const style = getComputedStyle(root);
    accent = style.getPropertyValue('--color-accent').trim();
    text = style.getPropertyValue('--color-text-primary').trim();
  }
  return { accent: accent || '#22d3ee', text: text || '#ffffff' };
}
