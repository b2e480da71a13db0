// The vector tile service and its access token: the build's default, the page-storage override
// under `quilm.tileEndpoint`, and the one wrapper of the page's fetch that adds the token to the
// tile service's own requests and to nothing else.
import { pageServices } from '../core/page-services.js';

export const TILE_ENDPOINT_STORAGE_KEY = 'quilm.tileEndpoint';
export const TILE_TOKEN_HEADER = 'X-Quilm-Tiles';

function withoutTrailingSlash(url) {
  return url.endsWith('/') ? url.slice(0, -1) : url;
}

// The build's endpoint: the tile host followed by /basemap.
export function defaultTileEndpoint(services = pageServices()) {
  const host = withoutTrailingSlash(String(services?.tilesUrl ?? ''));
  return { url: host ? `${host}/basemap` : '', token: String(services?.tilesToken ?? '') };
}

// The endpoint from the override's text when it names a url, else the default.
export function tileEndpointFrom(storedText, fallback = defaultTileEndpoint()) {
  if (typeof storedText === 'string' && storedText) {
    try {
      const parsed = JSON.parse(storedText);
      if (parsed && typeof parsed === 'object' && typeof parsed.url === 'string' && parsed.url) {
        const token = parsed.token === undefined || parsed.token === null ? '' : String(parsed.token);
        return { url: withoutTrailingSlash(parsed.url), token };
      }
    } catch {
      // Unreadable override: the default applies.
    }
  }
  return { url: fallback.url, token: fallback.token };
}

function storedOverride() {
  try {
    return globalThis.localStorage?.getItem(TILE_ENDPOINT_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

// Read afresh on every call: the override may change while the page runs.
export function resolveTileEndpoint() {
  return tileEndpointFrom(storedOverride());
}

export function tileLayerUrl(endpoint = resolveTileEndpoint()) {
  return `${endpoint.url}/planet/{z}/{x}/{y}.mvt`;
}

function parseUrl(text, base) {
  try {
    return new URL(text, base);
  } catch {
    return null;
  }
}

// Whether a request to `requestUrl` goes to the endpoint: the same origin, and a path at or
// below the endpoint's path on a "/" boundary. A look-alike host or a longer path segment does
// not count, so the token never leaves the tile service.
export function tokenAppliesTo(requestUrl, endpoint, base = globalThis.location?.href) {
  if (!endpoint?.token || !endpoint.url) return false;
  const target = parseUrl(String(requestUrl), base);
  const root = parseUrl(endpoint.url);
  if (!target || !root) return false;
  if (target.origin !== root.origin || target.origin === 'null') return false;
  const prefix = withoutTrailingSlash(root.pathname);
  return !prefix || target.pathname === prefix || target.pathname.startsWith(`${prefix}/`);
}

function requestUrlOf(input) {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  if (input && typeof input === 'object' && typeof input.url === 'string') return input.url;
  return String(input);
}

const WRAPPED = Symbol.for('quilm.tileTokenFetch');

// Wraps the page's fetch once; later calls do nothing. The endpoint is resolved on every request.
export function installTileTokenFetch(scope = globalThis) {
  const original = scope.fetch;
  if (typeof original !== 'function' || original[WRAPPED]) return;
  const wrapped = function fetchWithTileToken(input, init) {
    const endpoint = resolveTileEndpoint();
    if (!tokenAppliesTo(requestUrlOf(input), endpoint, scope.location?.href)) return original.call(scope, input, init);
    const fromRequest = typeof Request === 'function' && input instanceof Request ? input.headers : undefined;
    const headers = new Headers(init?.headers ?? fromRequest);
    headers.set(TILE_TOKEN_HEADER, endpoint.token);
    return original.call(scope, input, { ...(init ?? {}), headers });
  };
  wrapped[WRAPPED] = true;
  scope.fetch = wrapped;
}
