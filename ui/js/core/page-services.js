// Addresses of the outside services the page calls itself (map tiles, the raster basemap, place
// search). They are build settings of the program, replaceable through its environment; the
// backend reports them once at start-up and admits exactly their origins in the page's
// content security policy. Until then, and where no backend answers, nothing is called.
import { getPageServices } from './bridge.js';

const EMPTY = Object.freeze({
  tilesUrl: '',
  tilesToken: '',
  rasterTilesUrl: '',
  rasterSubdomains: '',
  placeSearchUrl: '',
  osmCopyrightUrl: '',
});

let services = EMPTY;

function text(value) {
  return typeof value === 'string' ? value.trim() : '';
}

function withoutTrailingSlash(url) {
  return url.endsWith('/') ? url.slice(0, -1) : url;
}

// Keeps the known keys as trimmed text; addresses lose one trailing "/".
export function normalisePageServices(value) {
  const source = value && typeof value === 'object' ? value : {};
  return Object.freeze({
    tilesUrl: withoutTrailingSlash(text(source.tilesUrl)),
    tilesToken: text(source.tilesToken),
    rasterTilesUrl: withoutTrailingSlash(text(source.rasterTilesUrl)),
    rasterSubdomains: text(source.rasterSubdomains),
    placeSearchUrl: withoutTrailingSlash(text(source.placeSearchUrl)),
    osmCopyrightUrl: text(source.osmCopyrightUrl),
  });
}

export function pageServices() {
  return services;
}

export function setPageServices(value) {
  services = normalisePageServices(value);
  return services;
}

// Asks the backend once; a failure leaves every address empty (and logs why).
let loading = null;
export function loadPageServices() {
  if (!loading) {
    loading = getPageServices()
      .then((answer) => setPageServices(answer))
      .catch((error) => {
        console.warn('[Services] Outside service addresses not available:', error);
        return services;
      });
  }
  return loading;
}
