// The interface's GPS controller: starts and stops the backend's position sources, turns the
// backend's fixes into `gps:update`, keeps the debug ring of raw lines, watches for a source
// that goes quiet (stale after 10 s, lost after 30 s) and, when asked to, falls back to the next
// configured source when the active one is lost.
//
// Everything outside comes in through `deps`, so the rules run under node with a fake clock:
// invoke(cmd, args), listen(event, handler) -> Promise<unlisten>, emit(event, payload),
// on(event, handler), now(), setInterval, clearInterval, settings() -> the settings object,
// setActiveSourceId(id) (in memory), save() (writes the file), console-like `log`.
import {
  DEBUG_RING_SIZE,
  LOST_AFTER_MS,
  STALE_AFTER_MS,
  WATCHDOG_MS,
  buildSourceConfig,
  fallbackCandidates,
  positionFromFix,
} from './sources.js';
import { parseEventPayload } from '../../core/bridge.js';
import { EVENTS } from '../../core/events.js';

// Payloads come as JSON text; a text that does not parse is taken as it is.
const parsed = (payload) => parseEventPayload(payload) ?? payload;

export function createGpsController(deps) {
  const d = deps;
  const log = d.log ?? console;
  const s = { activeType: null, lastFixAt: 0, stale: false, lost: false, ring: [], revision: 0, watchdog: null, setUp: false };

  function pushEntry(entry) {
    s.revision += 1;
    s.ring.push(entry);
    if (s.ring.length > DEBUG_RING_SIZE) s.ring.splice(0, s.ring.length - DEBUG_RING_SIZE);
  }

  function stopWatchdog() {
    if (s.watchdog !== null) d.clearInterval(s.watchdog);
    s.watchdog = null;
  }

  function tick() {
    if (!s.activeType || !s.lastFixAt) return;
    const elapsed = d.now() - s.lastFixAt;
    if (elapsed > LOST_AFTER_MS && !s.lost) {
      const type = s.activeType;
      s.lost = true;
      s.activeType = null;
      s.stale = false;
      stopWatchdog();
      d.emit(EVENTS.GPS_SOURCE_DISCONNECTED, { sourceType: type });
    } else if (elapsed > STALE_AFTER_MS && !s.stale && !s.lost) {
      s.stale = true;
      d.emit(EVENTS.GPS_STALE, { sourceType: s.activeType, elapsed });
    }
  }

  function onExternal(payload) {
    const fix = parsed(payload);
    const position = positionFromFix(fix, s.activeType);
    if (!position) return;
    s.lastFixAt = d.now();
    s.stale = false;
    s.lost = false;
    pushEntry({
      time: s.lastFixAt,
      raw: fix.raw_sentence ?? '',
      source: fix.source_type ?? s.activeType,
      lat: position.lat,
      lon: position.lon,
      sats: fix.satellites ?? null,
      hdop: fix.hdop ?? null,
    });
    d.emit(EVENTS.GPS_UPDATE, position);
  }

  function onChecksumError(payload) {
    const text = parsed(payload);
    pushEntry({ time: d.now(), raw: String(text ?? ''), source: s.activeType, error: true });
  }

  function onBackendDisconnected(payload) {
    const type = parsed(payload);
    if (!s.activeType || type !== s.activeType) return;
    s.activeType = null;
    s.stale = false;
    d.emit(EVENTS.GPS_SOURCE_DISCONNECTED, { sourceType: type });
  }

  // Starts a source; only a start the backend accepted changes the state. A failure rejects with
  // the backend's sentence.
  async function startSource(config) {
    await d.invoke('gps_set_source', { config });
    s.activeType = config.source_type;
    s.lastFixAt = 0;
    s.stale = false;
    s.lost = false;
    s.ring = [];
    s.revision += 1;
    stopWatchdog();
    s.watchdog = d.setInterval(tick, WATCHDOG_MS);
    d.emit(EVENTS.GPS_SOURCE_STARTED, { sourceType: s.activeType });
  }

  // Stops the running source. The page's state is reset whether or not the backend answered;
  // a failure is passed on for the caller to report.
  async function stopSource() {
    let failure = null;
    try {
      await d.invoke('gps_stop_source');
    } catch (error) {
      failure = error;
    }
    stopWatchdog();
    const type = s.activeType;
    s.activeType = null;
    s.stale = false;
    s.lost = false;
    d.emit(EVENTS.GPS_SOURCE_STOPPED, { sourceType: type });
    if (failure !== null) throw failure;
  }

  function settings() {
    return d.settings()?.geolocation ?? {};
  }

  // The next sources in list order when the active one is lost, while auto-fallback is on.
  async function fallBack(payload) {
    log.warn('[Geolocation] Source disconnected: ', payload?.sourceType);
    const geo = settings();
    if (!geo.autoFallback) {
      d.emit(EVENTS.GPS_SOURCES_CHANGED);
      return;
    }
    for (const candidate of fallbackCandidates(geo.sources, geo.activeSourceId)) {
      d.setActiveSourceId(candidate.id);
      await d.save();
      try {
        await startSource(buildSourceConfig(candidate.type, candidate.config));
        log.info('[Geolocation] Fell back to: ', candidate.name);
        d.emit(EVENTS.GPS_SOURCES_CHANGED);
        return;
      } catch (error) {
        log.warn(`[Geolocation] Fallback to ${candidate.name} failed:`, error);
      }
    }
    d.emit(EVENTS.GPS_SOURCES_CHANGED);
  }

  // Once: the backend's events, the fallback, then the stored active source started again.
  async function setUp() {
    if (s.setUp) return false;
    s.setUp = true;
    const handlers = {
      'gps:external': (e) => onExternal(e?.payload),
      'gps:checksum-error': (e) => onChecksumError(e?.payload),
      [EVENTS.GPS_SOURCE_DISCONNECTED]: (e) => onBackendDisconnected(e?.payload),
    };
    for (const [name, handler] of Object.entries(handlers)) {
      try {
        await d.listen(name, handler);
      } catch (error) {
        log.error(`[Geolocation] Could not listen to ${name}:`, error);
      }
    }
    d.on(EVENTS.GPS_SOURCE_DISCONNECTED, (payload) => {
      fallBack(payload).catch((error) => log.error('[Geolocation] Fallback failed:', error));
    });
    const geo = settings();
    const stored = (Array.isArray(geo.sources) ? geo.sources : []).find((src) => src?.id === geo.activeSourceId);
    if (stored) {
      try {
        await startSource(buildSourceConfig(stored.type, stored.config));
      } catch (error) {
        log.error('[Geolocation] Auto-reconnect failed:', error);
      }
    }
    return true;
  }

  return {
    setUp,
    startSource,
    stopSource,
    listSerialPorts: () => d.invoke('gps_list_serial_ports'),
    activeType: () => s.activeType,
    isStale: () => s.stale,
    debugRing: () => s.ring,
    // Changes with every entry and every emptying: a full ring keeps its size while it moves on.
    debugRevision: () => s.revision,
    // An entry from elsewhere (the dish's own location), stamped now.
    addDebugEntry: (entry) => pushEntry({ ...entry, time: d.now() }),
    clearDebugRing: () => {
      s.ring = [];
      s.revision += 1;
    },
    // for tests
    _tick: tick,
    _onExternal: onExternal,
    _onChecksumError: onChecksumError,
    _onBackendDisconnected: onBackendDisconnected,
  };
}
