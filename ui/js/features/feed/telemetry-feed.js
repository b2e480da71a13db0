// The interface's side of the collector: starts it, listens to its events and keeps
// LiveTelemetry, throttled to one dish sample per 500 ms. Beside the events it asks the dish for
// the self-test and the obstruction map and the network for the public address, decides when the
// dish counts as lost and restored, refreshes after a reconnect, a long gap or a dish switch, and
// mutes the collector's events while nobody looks.
//
// Everything that touches the page or the backend comes in through `deps`, so the rules run under
// node with fake timers; the page uses the default instance built from the real modules.
import { createLiveTelemetry, applyDishStatus, applyRouterStatus, buildSelfTestState, selfTestEdge,
  publicIpText, powerFromPayload, pick } from './live-telemetry.js';
import { EVENTS } from '../../core/events.js';

export const THROTTLE_MS = 500;
export const LOST_AFTER_MS = 3000;
export const GAP_MS = 5000;
export const CATCHUP_LOG_GAP_MS = 60000;
export const SELF_TEST_PERIOD_MS = 300000;
export const PUBLIC_IP_COOLDOWN_MS = 30000;
export const RESTORED_HIDE_MS = 10000;
// The figures count as stale once no dish answer has come for this many poll intervals (a dish
// that hangs is declared offline only after its request time-outs, up to half a minute later).
export const STALE_POLLS = 3;
export const STALE_TICK_MS = 1000;

const DISH_EVENTS = ['collector:dish', 'collector:dish-offline', 'collector:router', 'collector:gps', 'collector:power',
  'collector:store'];

function parsePayload(payload) {
  if (typeof payload !== 'string') return payload;
  try {
    return JSON.parse(payload);
  } catch {
    return undefined;
  }
}

// deps: invoke(cmd, args), listen(event, handler) -> Promise<unlisten>, dishRequest(cmd),
// now(), setTimeout, clearTimeout, setInterval, clearInterval, isVisible(), emit(event, payload),
// config() -> {pollMs, routerAbsent}, t(key, params), log(level, message), announce(text, priority),
// charts {pushLiveChartSample, updateChartValueLabels, backfillLiveCharts, resetLiveCharts,
// clearMiniCharts, pauseRealtimeCharts, refreshSnapshotCharts, isLiveBackfilled, setChartDeviceId},
// banner {lost(), restored(), hide()}, storeBanner {show(cause)}, registerTerminal(id, hw), displayName(id, hw),
// isRecording(), onFocus(handler), onVisibility(handler), startGps(),
// recordConnectionPoll(dishOnline, routerOnline) (usage statistics).
export function createTelemetryFeed(deps) {
  const d = deps;
  const telemetry = createLiveTelemetry();
  const hooks = {};
  const errors = new Map();

  const s = {
    started: false,
    count: 0,
    lastProcessedAt: null,
    previousEventAt: null,
    pending: undefined,
    pendingTimer: null,
    passedId: '',
    seenId: null,
    selfTest: null,
    selfTestAfterOffline: false,
    online: false,
    lastGoodAt: null,
    lostRecheck: null,
    publicIp: '—',
    publicIpAt: null,
    glanceSent: null,
    refreshing: false,
    selfTestTimer: null,
    restoredTimer: null,
    unlisten: [],
    // Dish answers: when the last one arrived, the timer that marks the figures stale, and,
    // while they are, the timer that keeps their age current.
    lastAnswerAt: null,
    staleTimer: null,
    staleTicker: null,
    stale: false,
    // Why the store refuses measurements (the collector's word), null while it takes them.
    storeFault: null,
    // Backfills run one after the other; one made before the dish's id was known had no part
    // from the store, so the first answer naming the id asks for another.
    backfillRun: Promise.resolve(),
    backfillWithoutId: false,
  };

  // Console errors, rate-limited per context and message head.
  function feedError(context, message) {
    const text = String(message ?? '');
    const key = `${context}|${text.slice(0, 50)}`;
    const now = d.now();
    const entry = errors.get(key);
    if (entry && now - entry.at < 30000) {
      entry.suppressed += 1;
      return;
    }
    if (entry?.suppressed) console.error(`[Telemetry] ${context}: ${entry.suppressed} repeated errors suppressed`);
    errors.set(key, { at: now, suppressed: 0 });
    console.error(`[Telemetry] ${context}: ${text}`);
  }

  const errorText = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));
  const dishId = () => telemetry.device.id || s.passedId || null;

  function startCollector(deviceId) {
    const { pollMs, routerAbsent } = d.config();
    return Promise.resolve()
      .then(() => d.invoke('start_collector', { pollMs, deviceId, routerAbsent }))
      .catch((e) => feedError('start_collector', errorText(e)));
  }

  // ---- lost and restored ----

  function connectionLost() {
    s.online = false;
    d.banner?.lost();
    d.announce?.(d.t('connection.lostAnnouncement'), 'assertive');
    d.log?.('warn', d.t('log.connectionLost'));
  }

  function connectionRestored(now) {
    const seconds = s.lastGoodAt === null ? null : Math.round((now - s.lastGoodAt) / 1000);
    d.banner?.restored();
    if (s.restoredTimer) d.clearTimeout(s.restoredTimer);
    s.restoredTimer = d.setTimeout(() => {
      s.restoredTimer = null;
      if (s.online) d.banner?.hide();
    }, RESTORED_HIDE_MS);
    d.announce?.(d.t('connection.restoredAnnouncement'), 'polite');
    d.log?.('success', seconds === null ? d.t('log.connectionRestored') : d.t('log.connectionRestoredAfter', { seconds }));
    onReconnect();
  }

  function applyConnectionRule() {
    const now = d.now();
    if (telemetry.dishOnline) {
      if (s.lostRecheck) {
        d.clearTimeout(s.lostRecheck);
        s.lostRecheck = null;
      }
      if (!s.online && s.count > 1) connectionRestored(now);
      s.lastGoodAt = now;
      s.online = true;
      return;
    }
    if (!s.online) return;
    const since = now - (s.lastGoodAt ?? now);
    if (since >= LOST_AFTER_MS) {
      connectionLost();
    } else if (!s.lostRecheck) {
      // An outage reported quickly after the last good sample is looked at again once the
      // 3 s have passed, so a dish that fails fast still shows as offline.
      s.lostRecheck = d.setTimeout(() => {
        s.lostRecheck = null;
        refreshLiveDisplays();
      }, LOST_AFTER_MS - since);
    }
  }

  // ---- one refresh of the displays ----

  function refreshLiveDisplays() {
    const sample = telemetry.dishOnline ? telemetry : null;
    if (d.isVisible()) hooks.onDisplaysRefresh?.(telemetry);
    applyConnectionRule();
    try {
      hooks.recordSample?.(sample);
    } catch (e) {
      feedError('session recording', errorText(e));
    }
    hooks.onTelemetryUpdate?.(sample);
    if (sample) pushGlanceIdentity();
    if (d.isVisible()) {
      d.charts?.pushLiveChartSample(sample);
      if (sample) d.charts?.updateChartValueLabels(sample);
    }
  }

  function pushGlanceIdentity() {
    const name = d.displayName?.(telemetry.device.id, telemetry.device.hardwareVersion);
    if (!name || name === s.glanceSent) return;
    s.glanceSent = name;
    Promise.resolve()
      .then(() => d.invoke('set_glance_identity', { terminalName: name }))
      .catch(() => {
        if (s.glanceSent === name) s.glanceSent = null;
      });
  }

  // ---- stale figures ----

  function staleAfterMs() {
    const pollMs = Number(d.config().pollMs);
    return STALE_POLLS * (Number.isFinite(pollMs) && pollMs > 0 ? pollMs : 1000);
  }

  function stopStaleTimers() {
    if (s.staleTimer) d.clearTimeout(s.staleTimer);
    if (s.staleTicker) d.clearInterval(s.staleTicker);
    s.staleTimer = null;
    s.staleTicker = null;
  }

  function markStale() {
    stopStaleTimers();
    s.stale = true;
    const tell = () => hooks.onStale?.(d.now() - s.lastAnswerAt);
    tell();
    s.staleTicker = d.setInterval(tell, STALE_TICK_MS);
  }

  // Looks again from `s.lastAnswerAt`: stale now, or a timer for when it would be.
  function armStaleCheck() {
    stopStaleTimers();
    if (s.lastAnswerAt === null) return;
    const left = staleAfterMs() - (d.now() - s.lastAnswerAt);
    if (left <= 0) markStale();
    else s.staleTimer = d.setTimeout(markStale, left);
  }

  function noteAnswer(now) {
    s.lastAnswerAt = now;
    if (s.stale) {
      s.stale = false;
      hooks.onStale?.(null);
    }
    armStaleCheck();
  }

  // ---- the store ----

  function applyStoreFault(cause) {
    const next = typeof cause === 'string' && cause ? cause : null;
    if (next === s.storeFault) return;
    const was = s.storeFault;
    s.storeFault = next;
    d.storeBanner?.show(next);
    if (next) d.log?.('error', d.t(d.storeFaultKey?.(next) ?? 'connection.storeFailed'));
    else if (was) d.log?.('success', d.t('connection.storeRecovered'));
  }

  function onStoreEvent(payload) {
    const parsed = parsePayload(payload);
    if (!parsed || typeof parsed !== 'object') {
      feedError('Store event parse error', typeof payload === 'string' ? payload.slice(0, 80) : typeof payload);
      return;
    }
    applyStoreFault(parsed.cause);
  }

  // The collector as it stands (its events may have been muted, or the page is new to it).
  async function readCollectorStatus() {
    try {
      const status = parsePayload(await d.invoke('get_collector_status'));
      if (status && typeof status === 'object') {
        applyStoreFault(status.storeFault);
        return status;
      }
    } catch (e) {
      feedError('get_collector_status', errorText(e));
    }
    return null;
  }

  // ---- dish events ----

  function onDishEvent(payload) {
    const now = d.now();
    noteAnswer(now);
    if (s.lastProcessedAt !== null && now - s.lastProcessedAt < THROTTLE_MS) {
      s.pending = payload;
      if (!s.pendingTimer) {
        s.pendingTimer = d.setTimeout(() => {
          s.pendingTimer = null;
          const next = s.pending;
          s.pending = undefined;
          processDishEvent(next);
        }, THROTTLE_MS);
      }
      return;
    }
    processDishEvent(payload);
  }

  function processDishEvent(payload) {
    const now = d.now();
    s.lastProcessedAt = now;
    const parsed = parsePayload(payload);
    if (!parsed || typeof parsed !== 'object') {
      feedError('Dish event parse error', typeof payload === 'string' ? payload.slice(0, 80) : typeof payload);
      return;
    }
    applyDishStatus(telemetry, parsed);

    const id = telemetry.device.id;
    if (id) {
      const switched = s.seenId !== null && id !== s.seenId;
      s.seenId = id;
      d.charts?.setChartDeviceId?.(id);
      if (switched) {
        s.selfTest = null;
        checkSelfTest();
        fetchObstructionMap();
        refreshPublicIp(true);
        onTerminalSwitch(id, telemetry.device.hardwareVersion);
      }
      if (id !== s.passedId) {
        s.passedId = id;
        startCollector(id);
      }
      // After a restart the store holds the charts' recent past, which the dish's own history
      // may not (a short ring, a dish that rebooted): fetched once the id is known.
      if (s.backfillWithoutId) {
        s.backfillWithoutId = false;
        if (!switched) backfill().then(takeBackfill);
      }
    }
    hooks.onIdentity?.({
      id: id ?? 'unknown',
      hardware: telemetry.device.hardwareVersion === '—' ? 'unknown' : telemetry.device.hardwareVersion,
      firmware: telemetry.device.softwareVersion === '—' ? 'unknown' : telemetry.device.softwareVersion,
      country: telemetry.countryCode === '—' ? 'unknown' : telemetry.countryCode,
    });

    s.count += 1;
    if (s.previousEventAt !== null && now - s.previousEventAt > GAP_MS) {
      d.emit(EVENTS.TELEMETRY_CATCHUP, { gapMs: now - s.previousEventAt });
    }
    s.previousEventAt = now;

    refreshLiveDisplays();

    if (d.isVisible()) {
      hooks.onObstructionUpdate?.();
      if (s.count === 1 || s.count % 10 === 0) fetchObstructionMap();
    }
    if (s.count === 1 || s.selfTestAfterOffline) {
      s.selfTestAfterOffline = false;
      checkSelfTest();
    }
    d.emit(EVENTS.TELEMETRY_UPDATE, telemetry);
  }

  function onDishOffline() {
    telemetry.dishOnline = false;
    s.selfTestAfterOffline = true;
    refreshLiveDisplays();
  }

  function onRouterEvent(payload) {
    const parsed = parsePayload(payload);
    if (parsed === undefined) {
      feedError('Router event parse error', typeof payload === 'string' ? payload.slice(0, 80) : typeof payload);
      return;
    }
    applyRouterStatus(telemetry, parsed);
    try {
      d.recordConnectionPoll?.(telemetry.dishOnline, telemetry.routerOnline);
    } catch (e) {
      feedError('usage statistics', errorText(e));
    }
    hooks.onRouterUpdate?.(telemetry);
    d.emit(EVENTS.TELEMETRY_UPDATE, telemetry);
  }

  function onGpsEvent(payload) {
    const parsed = parsePayload(payload);
    if (parsed === undefined || parsed === null) return;
    d.emit(EVENTS.GPS_UPDATE, parsed);
  }

  function onPowerEvent(payload) {
    const power = powerFromPayload(payload);
    if (power !== null) telemetry.power = power;
  }

  // ---- dish requests ----

  async function fetchObstructionMap() {
    try {
      const answer = await d.dishRequest('dish_get_obstruction_map');
      const map = pick(answer, 'dishGetObstructionMap');
      if (!map || typeof map !== 'object') return;
      const o = telemetry.obstruction;
      const snr = pick(map, 'snr');
      o.snrData = Array.isArray(snr) ? snr : null;
      o.numRows = Number(pick(map, 'numRows')) || 0;
      o.numCols = Number(pick(map, 'numCols')) || 0;
      o.minElevationDeg = Number(pick(map, 'minElevationDeg')) || 0;
      o.maxThetaDeg = Number(pick(map, 'maxThetaDeg')) || 0;
      hooks.onObstructionUpdate?.();
    } catch {
      // the map is optional
    }
  }

  async function checkSelfTest() {
    if (!telemetry.dishOnline) return null;
    let answer;
    try {
      answer = await d.dishRequest('get_diagnostics');
    } catch (e) {
      feedError('get_diagnostics', errorText(e));
      return null;
    }
    const next = buildSelfTestState(answer);
    const edge = selfTestEdge(s.selfTest, next);
    s.selfTest = next;
    telemetry.selfTest = next;
    if (edge) d.emit(EVENTS.SELF_TEST_TRANSITION, { edge, state: next });
    return edge;
  }

  async function refreshPublicIp(forced = false) {
    const now = d.now();
    if (!forced && s.publicIpAt !== null && now - s.publicIpAt < PUBLIC_IP_COOLDOWN_MS) return s.publicIp;
    s.publicIpAt = now;
    try {
      const answer = parsePayload(await d.invoke('fetch_public_ip'));
      const text = publicIpText(answer);
      if (text) s.publicIp = text;
    } catch (e) {
      feedError('fetch_public_ip', errorText(e));
    }
    hooks.onPublicIp?.(s.publicIp);
    return s.publicIp;
  }

  // ---- refreshes ----

  function takeBackfill(result) {
    if (!result?.success) return false;
    if (Number.isFinite(result.power) && result.power > 0) telemetry.power = result.power;
    hooks.onBackfill?.(result);
    // Every back-fill (start-up, reconnect, another dish) brings the dish's event log and outages.
    d.emit(EVENTS.HISTORY_BACKFILLED, result);
    return true;
  }

  function backfill() {
    const run = s.backfillRun.then(async () => {
      const id = dishId();
      if (!id) s.backfillWithoutId = true;
      try {
        return (await d.charts?.backfillLiveCharts(id)) ?? { success: false, power: 0 };
      } catch (e) {
        feedError('backfill', errorText(e));
        return { success: false, power: 0 };
      }
    });
    s.backfillRun = run;
    return run;
  }

  async function onReconnect() {
    d.log?.('info', d.t('log.reconnecting'));
    const result = await backfill();
    if (takeBackfill(result)) d.log?.('success', d.t('log.dataRefreshed'));
    else d.log?.('warn', d.t('log.refreshFailed'));
    hooks.onReconnect?.(result);
  }

  async function onTerminalSwitch(id, hardware) {
    const name = d.displayName?.(id, hardware) ?? hardware;
    d.log?.('info', d.t('log.dishSwitched', { name, id }));
    try {
      await d.registerTerminal?.(id, hardware);
    } catch (e) {
      feedError('registerTerminal', errorText(e));
    }
    Promise.resolve()
      .then(() => d.invoke('set_glance_identity', { terminalName: d.displayName?.(id, hardware) ?? null }))
      .catch(() => {});
    if (d.isRecording?.()) {
      d.log?.('warn', d.t('log.stoppingRecordingDishSwitch'));
      await hooks.stopRecording?.();
    }
    d.charts?.resetLiveCharts();
    d.charts?.clearMiniCharts?.();
    hooks.onTerminalSwitch?.(id, hardware);
    const result = await backfill();
    if (!takeBackfill(result)) d.log?.('warn', d.t('log.dishSwitchRefreshFailed'));
  }

  function onCatchup(payload) {
    const gapMs = Number(payload?.gapMs);
    if (!(gapMs > CATCHUP_LOG_GAP_MS)) return;
    d.log?.('info', d.t('log.backfillingAfterGap', { seconds: Math.round(gapMs / 1000) }));
    if (d.charts?.isLiveBackfilled() && dishId()) {
      backfill().then(takeBackfill);
      hooks.onPingBackfill?.();
    }
  }

  function setUiEvents(visible) {
    const enabled = Boolean(visible || d.isRecording?.());
    Promise.resolve()
      .then(() => d.invoke('set_collector_ui_events', { enabled }))
      .catch((e) => feedError('set_collector_ui_events', errorText(e)));
  }

  async function onVisibilityChange() {
    const visible = d.isVisible();
    d.charts?.pauseRealtimeCharts(!visible);
    setUiEvents(visible);
    // Hidden, the collector sends nothing unless a session records: silence then is no sign of
    // a dish that stopped answering, and the age counts again from the moment the page is seen.
    const muted = !d.isRecording?.();
    if (!visible) {
      stopStaleTimers();
      return;
    }
    if (s.stale) markStale();
    else {
      if (muted && s.lastAnswerAt !== null) s.lastAnswerAt = d.now();
      armStaleCheck();
    }
    s.previousEventAt = null;
    if (s.refreshing) return;
    s.refreshing = true;
    try {
      readCollectorStatus();
      refreshLiveDisplays();
      hooks.onObstructionUpdate?.();
      fetchObstructionMap();
      try {
        await d.invoke('collector_flush_now');
      } catch {
        // a failed flush only means older rows arrive later
      }
      await new Promise((resolve) => d.setTimeout(resolve, 300));
      if (dishId()) {
        if (d.charts?.isLiveBackfilled()) takeBackfill(await backfill());
        hooks.onPingBackfill?.();
      }
      await d.charts?.refreshSnapshotCharts();
      hooks.onRouterBackfill?.();
    } catch (e) {
      feedError('visibility refresh', errorText(e));
    } finally {
      s.refreshing = false;
    }
  }

  // ---- start ----

  async function start(callbacks = {}) {
    if (s.started) return false;
    s.started = true;
    Object.assign(hooks, callbacks);
    const handlers = {
      'collector:dish': (e) => onDishEvent(e?.payload),
      'collector:dish-offline': () => onDishOffline(),
      'collector:router': (e) => onRouterEvent(e?.payload),
      'collector:gps': (e) => onGpsEvent(e?.payload),
      'collector:power': (e) => onPowerEvent(e?.payload),
      'collector:store': (e) => onStoreEvent(e?.payload),
    };
    for (const name of DISH_EVENTS) {
      try {
        s.unlisten.push(await d.listen(name, handlers[name]));
      } catch (e) {
        feedError('listen', `${name}: ${errorText(e)}`);
      }
    }
    d.on?.(EVENTS.TELEMETRY_CATCHUP, onCatchup);
    s.selfTestTimer = d.setInterval(() => checkSelfTest(), SELF_TEST_PERIOD_MS);
    await readCollectorStatus();
    await startCollector(s.passedId);
    refreshPublicIp(true);
    d.onFocus?.(() => refreshPublicIp(false));
    d.onVisibility?.(() => onVisibilityChange());
    d.startGps?.();
    return true;
  }

  return {
    telemetry,
    start,
    setHooks: (partial) => Object.assign(hooks, partial),
    getTelemetry: () => telemetry,
    getPublicIp: () => s.publicIp,
    isStarted: () => s.started,
    isStale: () => s.stale,
    getStoreFault: () => s.storeFault,
    restartPolling: () => (s.started ? d.invoke('set_collector_intervals', { pollMs: d.config().pollMs }) : Promise.resolve(null)),
    refreshLiveDisplays,
    fetchObstructionMap,
    checkSelfTest,
    refreshPublicIp,
    onVisibilityChange,
    backfillAtStart: async () => {
      const result = await backfill();
      return takeBackfill(result) ? result : { ...result, success: false };
    },
    // for tests
    _onDishEvent: onDishEvent,
    _onDishOffline: onDishOffline,
    _onRouterEvent: onRouterEvent,
    _onPowerEvent: onPowerEvent,
    _onStoreEvent: onStoreEvent,
    _state: s,
  };
}

// ---- the page's instance ----

// Built by the composition root from the real modules (see app/main.js); callers that come
// before it wait for it.
let feed = null;
let pageDeps = null;
let installed;
const feedBuilt = new Promise((resolve) => {
  installed = resolve;
});
function pageFeed() {
  return feedBuilt;
}

// deps as for createTelemetryFeed, plus resetChannels() (the bridge's device channels).
export function installTelemetryFeed(deps) {
  if (feed) return feed;
  pageDeps = deps;
  feed = createTelemetryFeed(deps);
  installed(feed);
  return feed;
}

// Starts the feed once: listeners first, then the collector. `callbacks` are the live view's
// and the session's hooks (onDisplaysRefresh, onTelemetryUpdate, onBackfill, onReconnect,
// onTerminalSwitch, recordSample, stopRecording, onObstructionUpdate, onPublicIp, onIdentity, onPingBackfill,
// onRouterBackfill, onRouterUpdate, onStale, startGps).
export async function startTelemetryFeed(callbacks = {}) {
  const f = await pageFeed();
  if (callbacks.startGps) f.setHooks({ startGps: callbacks.startGps });
  return f.start(callbacks);
}

export async function setTelemetryHooks(partial) {
  (feed ?? (await pageFeed())).setHooks(partial);
}

export async function resetDeviceChannels() {
  await pageFeed();
  return pageDeps.resetChannels?.();
}

export async function restartPolling() {
  const f = await pageFeed();
  await f.restartPolling();
  pageDeps.charts?.updateChartRefresh?.();
}

export function getTelemetry() {
  return feed ? feed.getTelemetry() : createLiveTelemetry();
}

export function getPublicIpText() {
  return feed ? feed.getPublicIp() : '—';
}

export async function refreshLiveDisplays() {
  (await pageFeed()).refreshLiveDisplays();
}

export async function fetchObstructionMap() {
  return (await pageFeed()).fetchObstructionMap();
}

export async function checkSelfTest() {
  return (await pageFeed()).checkSelfTest();
}

export async function refreshPublicIp(forced = false) {
  return (await pageFeed()).refreshPublicIp(forced);
}

// The start-up backfill of the live charts (answers the backfill result; its power is taken).
export async function backfillLiveChartsAtStart() {
  return (await pageFeed()).backfillAtStart();
}
