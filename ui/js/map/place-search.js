// Requests to the place-search service (OpenStreetMap Nominatim): a place's position from its
// name, and a place name from a position. The service's address is a build setting; the program
// names itself to it through the web view's user agent.
import { pageServices } from '../core/page-services.js';

export const SEARCH_INTERVAL_MS = 1000;
export const REVERSE_TIMEOUT_MS = 5000;

export function searchUrl(base, text) {
  return `${base}/search?format=json&q=${encodeURIComponent(text)}`;
}

export function reverseUrl(base, lat, lon) {
  return `${base}/reverse?format=json&lat=${encodeURIComponent(lat)}&lon=${encodeURIComponent(lon)}&zoom=10`;
}

// The first result's position, or null when there is none or it is not a position.
export function firstSearchResult(answer) {
  if (!Array.isArray(answer) || !answer.length) return null;
  const first = answer[0] ?? {};
  const lat = Number.parseFloat(first.lat);
  const lon = Number.parseFloat(first.lon);
  if (!Number.isFinite(lat) || !Number.isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180) return null;
  return { lat, lon };
}

// "City, State, Country" from an answer's address, leaving out what is absent; null for none.
export function placeFromAddress(address) {
  if (!address || typeof address !== 'object') return null;
  const present = (value) => (typeof value === 'string' && value.trim() ? value : null);
  const parts = [
    present(address.city) ?? present(address.town) ?? present(address.village),
    present(address.state),
    present(address.country),
  ].filter(Boolean);
  return parts.length ? parts.join(', ') : null;
}

// At most one search per interval: a search that starts sooner after the previous start is
// dropped, not queued.
export function createSearchGate(interval = SEARCH_INTERVAL_MS, now = () => Date.now()) {
  let last = null;
  return () => {
    const at = now();
    if (last !== null && at - last < interval) return false;
    last = at;
    return true;
  };
}

// The position of the first place found for `text`; null when nothing is found or the service
// is not configured. Throws on a failed request or an unreadable answer.
export async function findPlace(text, { base = pageServices().placeSearchUrl, fetchFn = globalThis.fetch } = {}) {
  if (!base) return null;
  const response = await fetchFn(searchUrl(base, text));
  if (!response.ok) throw new Error(`the service answered ${response.status}`);
  return firstSearchResult(await response.json());
}

// The place name at a position, or null (every failure included, written to the console).
export async function reverseGeocode(lat, lon, { base = pageServices().placeSearchUrl, fetchFn = globalThis.fetch, timeoutMs = REVERSE_TIMEOUT_MS } = {}) {
  if (!base) return null;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetchFn(reverseUrl(base, lat, lon), { signal: controller.signal });
    if (!response.ok) return null;
    const answer = await response.json();
    return placeFromAddress(answer?.address);
  } catch (error) {
    console.warn('[ReportUtils] Reverse geocoding failed:', error);
    return null;
  } finally {
    clearTimeout(timer);
  }
}
