// The map layer's public face: what views, dialogs and the report builder use.
export {
  TILE_ENDPOINT_STORAGE_KEY,
  TILE_TOKEN_HEADER,
  installTileTokenFetch,
  resolveTileEndpoint,
} from './tile-endpoint.js';
export { createBasemapLayer, replaceBasemapLayer, mapLibrariesLoaded } from './basemap.js';
export {
  buildLocationDialogMap,
  currentPosition,
  initLocationMaps,
  lastFix,
  locationDialogMap,
  showLocationDialogMap,
  showThumbnailPosition,
} from './location-maps.js';
export {
  appendLiveRoutePoint,
  clearRouteHighlight,
  drawSessionRoute,
  finishLiveRoute,
  fitRouteToLines,
  hasRouteMap,
  highlightRouteRange,
  initRouteMap,
  invalidateRouteMapSize,
  isLiveRouteActive,
  recolourRoute,
  renderRouteLegend,
  resetRouteMap,
  routeMetric,
  startLiveRoute,
} from './route-map.js';
export { ROUTE_COLOURS, ROUTE_METRICS, routeSegmentColour } from './route-logic.js';
export {
  clearPendingPosition,
  clearPickerLiveFix,
  hasPickerLiveFix,
  initPositionPicker,
  positionPickerMap,
  pendingPosition,
  searchPlace,
  setPendingPosition,
  usePickerGpsPosition,
} from './position-picker.js';
export { reverseGeocode } from './place-search.js';
export { captureRouteMapImage } from './route-image.js';
