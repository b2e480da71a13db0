// Where the dish is, for everything that asks: the last live position of this run, else the
// saved location. The display keeps the saved location following live positions (unless the
// user placed it by hand), hands a saved location to the collector when no live position came
// within 5 s, shows the position on the strip's location card and, when nothing is known,
// raises the hint that asks for a location.
//
// The rules take their surroundings through `deps`, so they run under node with a fake clock:
// emit(event, payload), on(event, handler), settings() -> the settings object, storeLocation(loc)
// (in memory and file), invoke(cmd, args), setTimeout, clearTimeout, showPosition(position,
// live), firstPosition() (the weather's hook), hintTexts() -> {...}, docsUrl() -> text.
import { fixFromUpdate } from '../../map/position-fix.js';
import { EVENTS } from '../../core/events.js';

export const FALLBACK_DELAY_MS = 5_000;
export const MOVE_THRESHOLD_DEG = 0.001;

function savedLocation(settings) {
  const loc = settings?.location;
  const set = (v) => typeof v === 'number' && Number.isFinite(v);
  return loc && set(loc.lat) && set(loc.lon) ? loc : null;
}

// Whether a live position should be written over the saved location.
export function shouldStoreLive(saved, fix) {
  if (saved?.source === 'manual') return false;
  const known = savedLocation({ location: saved });
  if (!known) return true;
  return Math.abs(fix.lat - known.lat) + Math.abs(fix.lon - known.lon) > MOVE_THRESHOLD_DEG;
}

// The hint payload while no position is known.
export function hintPayload(promptDismissed, texts, docsUrl) {
  if (promptDismissed) {
    return {
      message: texts.locationRequires,
      weatherMessage: texts.weatherRequires,
      starlinkViewerMessage: texts.satelliteRequires,
      sessionMessage: texts.sessionRequires,
      linkText: texts.needHelp,
      url: docsUrl,
    };
  }
  return {
    message: texts.noLocation,
    weatherMessage: texts.noLocation,
    starlinkViewerMessage: texts.noLocation,
    sessionMessage: texts.noLocation,
    linkText: texts.setLocation,
    isLocationPrompt: true,
  };
}

export function createPositionDisplay(deps) {
  const d = deps;
  const s = { live: null, anyLive: false, hint: null, timer: null, started: false };

  function shownPosition() {
    if (s.live) return { ...s.live, live: true };
    const saved = savedLocation(d.settings());
    if (!saved) return null;
    return { lat: saved.lat, lon: saved.lon, alt: saved.alt ?? null, accuracy: null, source: saved.source || 'manual', live: false };
  }

  function showHint() {
    const settings = d.settings();
    s.hint = hintPayload(Boolean(settings?.location?.promptDismissed), d.hintTexts(), d.docsUrl());
    d.emit(EVENTS.GPS_HINT_SHOW, s.hint);
  }

  function afterDelay() {
    s.timer = null;
    if (s.anyLive) return;
    const saved = savedLocation(d.settings());
    if (!saved) {
      showHint();
      return;
    }
    d.showPosition(shownPosition(), false);
    Promise.resolve()
      .then(() => d.invoke('set_collector_manual_gps', { lat: saved.lat, lon: saved.lon }))
      .catch(() => {});
    d.firstPosition?.();
  }

  function onUpdate(payload) {
    const fix = fixFromUpdate(payload);
    if (!fix) return;
    const live = { lat: fix.lat, lon: fix.lon, alt: fix.alt, accuracy: fix.accuracy, source: fix.source || 'starlink' };
    s.live = live;
    const settings = d.settings();
    if (shouldStoreLive(settings?.location, live)) {
      d.storeLocation({ lat: live.lat, lon: live.lon, alt: live.alt, source: 'gps' });
    }
    if (!s.anyLive) {
      s.anyLive = true;
      if (s.timer !== null) d.clearTimeout(s.timer);
      s.timer = null;
      d.emit(EVENTS.GPS_HINT_HIDE);
      d.firstPosition?.();
    }
    d.showPosition(shownPosition(), true);
  }

  function start() {
    if (s.started) return;
    s.started = true;
    d.on(EVENTS.GPS_UPDATE, (payload) => {
      try {
        onUpdate(payload);
      } catch (error) {
        console.debug('GPS update handling failed:', error);
      }
    });
    // Saving a location on the map hides the hint too.
    d.on(EVENTS.GPS_HINT_HIDE, () => {
      s.hint = null;
    });
    s.timer = d.setTimeout(afterDelay, FALLBACK_DELAY_MS);
  }

  return {
    start,
    shownPosition,
    currentHint: () => (s.hint ? { ...s.hint } : null),
    lastLivePosition: () => (s.live ? { ...s.live } : null),
    // for tests
    _onUpdate: onUpdate,
  };
}

// The lit satellite bars of the location dialog (of six) for a satellite count.
export function litSatelliteBars(count) {
  const n = Number(count);
  if (!Number.isFinite(n) || n <= 0) return 0;
  return Math.min(6, Math.round((n / 14) * 6));
}

// "55.953300, -3.188300" for the clipboard.
export function coordinatesText(lat, lon) {
  return `${Number(lat).toFixed(6)}, ${Number(lon).toFixed(6)}`;
}
