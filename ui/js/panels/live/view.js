// The live view and the telemetry strip: strip cards and footer, the header (health score,
// alerts banner, self-test badge, time range, speed test, reboot), the health bar, and what the
// live view does with every processed dish sample (the telemetry feed calls `liveViewHooks`).
import { t } from '../../core/i18n.js';
import { causeText } from '../../core/error-words.js';
import { eventBus } from '../../core/event-bus.js';
import { appState } from '../../core/state-store.js';
import { showActionBanner } from '../../core/action-banner.js';
import { errorText, isRouterReachable, startRouterSpeedTest, rebootDish, listen, parseEventPayload } from '../../core/bridge.js';
import { currentConfig } from '../../core/config.js';
import { MISSING, toNumber, formatUptime } from '../../core/format.js';
import { setHidden, byId } from '../../core/dom.js';
import {
  healthScore,
  healthGrade,
  dropRateColour,
  obstructionGrade,
  displayName,
  createStripPeaks,
  updateStripPeaks,
  powerTexts,
  selfTestFailed,
  selfTestBadgeText,
  gpsHardwareFault,
  subsystemPills,
  serviceStatus,
  bandwidthStatus,
  actuatorStatus,
  snowMeltStatus,
  ethernetText,
  recentEventCount,
  alertsBannerText,
  speedTestSummary,
  staleAgeText,
} from '../../core/health.js';
import { drawObstructionThumbnail, ensureLiveStyles, initObstructionView } from './obstruction.js';
import { trackEvent } from '../../features/analytics.js';
import { initLiveChartsView, setLiveChartsShown } from '../../charts/index.js';
import { setLiveTimeRange } from '../../charts/live-charts.js';
import { getPublicIpText, getTelemetry, setTelemetryHooks } from '../../features/feed/telemetry-feed.js';
import { createRebootDialog } from '../../components/reboot-dialog.js';
import { EVENTS } from '../../core/events.js';

const SPEED_TEST_TIMEOUT_MS = 60_000;
const RANGES = new Set(['2', '5', '15', '60', '360', '1440', 'archive']);

// What the rest of the page gives this view (its init passes the view context's; each has a
// harmless default).
const deps = {
  getTelemetry: () => getTelemetry() ?? null,
  addLog: () => {},
  switchView: (view) => eventBus.emit(EVENTS.RAIL_NAV_CHANGE, { view }),
  currentView: () => appState.get('ui.currentView', 'live'),
  isRecording: () => appState.get('session.recording', false) === true,
  setLiveTimeRange,
  openRebootDialog: null,
  getPublicIp: () => getPublicIpText() ?? null,
};
// Views that refresh themselves from each sample (session route charts, devices, debug).
const sampleListeners = new Set();

const state = {
  peaks: createStripPeaks(),
  lastScore: null,
  forceHealthRewrite: true,
  range: '15',
  wired: false,
  initialised: false,
  connected: null,
  speedTestPending: false,
  speedTestTimer: null,
  routerAvailable: false,
  lastEventLog: null,
  lastOutages: [],
  // Whether the dish has answered since start: before that there is no health to grade.
  sawDish: false,
};

// ---- set-up ----

// Once the live view's template is in the page (its init passes `addLog` and `switchView`;
// any other entry of `deps` may be given too). Connects to the telemetry feed, follows the
// router's presence for the speed test and sets up the obstruction dialog.
export function initLiveView(options = {}) {
  for (const [key, value] of Object.entries(options ?? {})) {
    if (key in deps && value !== undefined) deps[key] = value;
  }
  if (!state.initialised) {
    state.initialised = true;
    ensureLiveStyles();
    eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
      const telemetry = deps.getTelemetry();
      state.forceHealthRewrite = true;
      redrawHealthIndicator(telemetry);
      // The cards' grade texts are written per sample: rewrite them now, not at the dish's next
      // answer (which may never come while it is away).
      if (telemetry) updateStripCards(telemetry);
      applySpeedTestAvailability();
      refreshTerminalName(telemetry);
      redrawHealthBar();
      updateAlertsBanner();
    });
    eventBus.on(EVENTS.VIEW_CHANGE, (payload) => {
      if (payload?.view !== 'live') hideArchiveControls();
      // After the visit time is stored by the switch itself.
      if (payload?.view === 'alerts') setTimeout(() => updateAlertsBanner(), 0);
    });
    listen('collector:speed-test', (event) => {
      const result = parseEventPayload(event?.payload);
      if (!result || typeof result !== 'object') {
        console.warn('[Index] Speed-test event could not be read');
        return;
      }
      handleSpeedTestResult(result);
    }).catch((error) => console.error('[Index] Could not listen to speed-test results:', errorText(error)));
    // The speed test runs on the router: its button follows the router's presence.
    appState.subscribe('router.present', (present) => setSpeedTestAvailable(present));
    setSpeedTestAvailable(appState.get('router.present', false));
    initObstructionView({ telemetry: () => deps.getTelemetry() });
    state.connected = connectNeighbours();
  }
  wireLiveView();
  return state.connected;
}

// The feed's hooks, then what the feed already knows.
async function connectNeighbours() {
  await setTelemetryHooks(liveViewHooks);
  const telemetry = deps.getTelemetry();
  if (telemetry?.dishOnline) {
    redrawHealthIndicator(telemetry);
    redrawHealthBar(telemetry);
  }
}

export function addSampleListener(fn) {
  sampleListeners.add(fn);
  return () => sampleListeners.delete(fn);
}

function setText(id, text) {
  const el = byId(id);
  if (el && el.textContent !== text) el.textContent = text;
}

function setLevel(el, level) {
  if (el && el.dataset.level !== level) el.dataset.level = level;
}

// Wiring of the view's own controls, once its template is in the page.
export function wireLiveView() {
  const root = byId('live-view');
  if (!root || state.wired) return;
  state.wired = true;
  for (const button of root.querySelectorAll('.live-range-btn')) {
    button.addEventListener('click', () => onTimeRangeChange(button.dataset.range));
  }
  byId('btn-speedtest-live')?.addEventListener('click', () => onSpeedTest());
  byId('btn-reboot-live')?.addEventListener('click', () => onReboot());
  byId('alerts-banner')?.addEventListener('click', () => deps.switchView('alerts'));
  markActiveRange();
  applySpeedTestAvailability();
  const telemetry = deps.getTelemetry();
  if (telemetry) {
    redrawHealthIndicator(telemetry);
    redrawHealthBar(telemetry);
  }
  updateAlertsBanner();
}

// ---- time range ----

function markActiveRange() {
  for (const button of document.querySelectorAll('#live-time-range .live-range-btn')) {
    const active = button.dataset.range === state.range;
    button.classList.toggle('is-active', active);
    button.setAttribute('aria-pressed', active ? 'true' : 'false');
  }
}

export function onTimeRangeChange(range) {
  const key = String(range);
  if (!RANGES.has(key) || key === state.range) return;
  state.range = key;
  markActiveRange();
  try {
    const result = deps.setLiveTimeRange(key === 'archive' ? 'archive' : Number(key));
    Promise.resolve(result).catch((error) => console.error('[Index] Could not change the chart range:', error));
  } catch (error) {
    console.error('[Index] Could not change the chart range:', error);
  }
}

export function getLiveTimeRange() {
  return state.range === 'archive' ? 'archive' : Number(state.range);
}

function hideArchiveControls() {
  const select = byId('archive-terminal-select');
  const reset = byId('archive-reset-btn');
  if (select) select.hidden = true;
  if (reset) reset.hidden = true;
}

// ---- strip ----

function card(id) {
  return byId(id);
}

function setCardValue(el, text) {
  if (!el) return;
  if (typeof el.setValue === 'function') el.setValue(text);
  else el.setAttribute('value', text);
}

function setCardPeak(el, text) {
  if (!el) return;
  if (typeof el.setPeak === 'function') el.setPeak(text);
  else el.setAttribute('peak', text);
}

function refreshTerminalName(telemetry) {
  const slot = byId('strip-terminal-name');
  if (!slot || !telemetry) return;
  const hardware = telemetry.device?.hardwareVersion;
  const known = hardware && hardware !== MISSING;
  setHidden(slot, !known);
  if (!known) return;
  const name = displayName(telemetry.device?.id, hardware);
  if (slot.textContent !== name) slot.textContent = name;
}

function updateStripCards(telemetry) {
  const p = state.peaks;
  const download = card('strip-download');
  const upload = card('strip-upload');
  const latency = card('strip-latency');
  const dropRate = card('strip-droprate');
  const power = card('strip-power');
  const satellites = card('strip-satellites');
  const obstruction = card('strip-obstruction');

  const drop = toNumber(telemetry.dropRate, 0);
  setCardValue(download, toNumber(telemetry.download, 0).toFixed(2));
  setCardValue(upload, toNumber(telemetry.upload, 0).toFixed(2));
  setCardValue(latency, toNumber(telemetry.latency, 0).toFixed(0));
  setCardValue(dropRate, drop.toFixed(2));
  if (dropRate && dropRate.getAttribute('colour') !== dropRateColour(drop)) dropRate.setAttribute('colour', dropRateColour(drop));
  const sats = toNumber(telemetry.satellites, 0);
  if (satellites) {
    if (typeof satellites.update === 'function') satellites.update(sats);
    else setCardValue(satellites, String(sats));
    const note = gpsHardwareFault(telemetry.selfTest) ? t('live.gpsHardwareFault') : '';
    if (typeof satellites.setNote === 'function') satellites.setNote(note);
  }
  const watts = toNumber(telemetry.power, 0);
  if (power) {
    const values = { value: watts.toFixed(0), avg: telemetry.powerAvg, daily: telemetry.powerDaily };
    if (p.power > 0) values.peak = telemetry.powerPeak;
    if (typeof power.update === 'function') power.update(values);
    else for (const [key, value] of Object.entries(values)) power.setAttribute(key, value);
  }

  if (p.download > 0) setCardPeak(download, p.download.toFixed(2));
  if (p.upload > 0) setCardPeak(upload, p.upload.toFixed(2));
  if (Number.isFinite(p.latency) && p.latency > 0) setCardPeak(latency, p.latency.toFixed(0));
  if (p.dropRate > 0) setCardPeak(dropRate, p.dropRate.toFixed(2));

  if (obstruction) {
    const percent = toNumber(telemetry.obstruction?.fractionObstructed, 0);
    const grade = obstructionGrade(percent);
    const values = { status: grade.status, percent, quality: { label: grade.label, impact: grade.impact } };
    if (typeof obstruction.update === 'function') obstruction.update(values);
    else {
      obstruction.setAttribute('status', grade.status);
      obstruction.setAttribute('percent', `${percent.toFixed(1)}%`);
    }
  }

  const footer = byId('strip-footer') ?? document.querySelector('strip-footer');
  if (footer) {
    const values = {
      hardware: telemetry.device?.hardwareVersion ?? MISSING,
      software: telemetry.device?.softwareVersion ?? MISSING,
      uptime: telemetry.device?.uptime ?? MISSING,
      wan: telemetry.router?.wanIp ?? MISSING,
    };
    const publicIp = deps.getPublicIp();
    if (publicIp) values.publicIp = publicIp;
    if (typeof footer.update === 'function') footer.update(values);
  }
  refreshTerminalName(telemetry);
}

export function resetSessionPeaks() {
  state.peaks = createStripPeaks();
}

export function getStripPeaks() {
  return { ...state.peaks };
}

// Each processed sample's strip: the peaks, the power texts and, while visible, the cards.
export function updateLiveStrip(telemetry) {
  if (!telemetry) return;
  updateStripPeaks(state.peaks, telemetry);
  Object.assign(telemetry, powerTexts(state.peaks, telemetry.power));
  if (pageVisible()) updateStripCards(telemetry);
}

function pageVisible() {
  return typeof document === 'undefined' || document.visibilityState !== 'hidden';
}

// ---- header: health, alerts, self-test ----

export function redrawHealthIndicator(telemetry) {
  const indicator = byId('health-indicator');
  if (!indicator || !telemetry) return;
  if (telemetry.dishOnline) state.sawDish = true;
  if (!state.sawDish) return;
  const score = healthScore(telemetry.latency, telemetry.dropRate);
  if (score !== state.lastScore || state.forceHealthRewrite) {
    state.lastScore = score;
    state.forceHealthRewrite = false;
    const grade = healthGrade(score);
    setText('health-score', String(score));
    setText('health-label', grade.label);
    setLevel(indicator, grade.level);
  }
  const uptime = toNumber(telemetry.device?.uptimeSeconds, 0);
  setText('health-detail', uptime > 0 ? t('live.stableFor', { duration: formatUptime(uptime) }) : MISSING);

  const badge = byId('self-test-status');
  if (badge) {
    const failed = selfTestFailed(telemetry.selfTest);
    setHidden(badge, !failed);
    if (failed) setText('self-test-text', selfTestBadgeText(telemetry.selfTest));
  }
}

// The event list is the dish history's event log and outages (kept from the last call).
export function updateAlertsBanner(eventLog, outages) {
  if (eventLog !== undefined) state.lastEventLog = eventLog;
  if (outages !== undefined) state.lastOutages = Array.isArray(outages) ? outages : [];
  const banner = byId('alerts-banner');
  if (!banner) return;
  const events = recentEventCount(state.lastEventLog, state.lastOutages, {
    now: Date.now(),
    lastViewedAt: currentConfig?.lastAlertsViewedAt ?? 0,
  });
  const alerts = Array.isArray(deps.getTelemetry()?.activeAlerts) ? deps.getTelemetry().activeAlerts.length : 0;
  const text = alertsBannerText(events, alerts);
  setHidden(banner, text === null);
  if (text !== null) setText('alerts-banner-text', text);
}

// ---- health bar ----

// Rebuilt only when a pill changed: new elements every sample would restyle and repaint the
// bar each second for the same picture.
function renderPills(container, pills) {
  const signature = JSON.stringify(pills.map((p) => [p.key, p.level, p.name, p.tip ?? '']));
  if (container.$pills === signature) return;
  container.$pills = signature;
  container.replaceChildren(
    ...pills.map((pill) => {
      const el = document.createElement('span');
      el.className = 'hb-pill';
      el.dataset.level = pill.level;
      el.dataset.key = pill.key;
      if (pill.tip) el.title = pill.tip;
      const dot = document.createElement('span');
      dot.className = 'hb-dot';
      dot.setAttribute('aria-hidden', 'true');
      const name = document.createElement('span');
      name.textContent = pill.name;
      el.append(dot, name);
      return el;
    }),
  );
}

export function redrawHealthBar(telemetry = deps.getTelemetry()) {
  if (!telemetry || !byId('system-health-bar')) return;
  const pills = subsystemPills(telemetry.subsystems);
  const holder = byId('subsystem-pills');
  if (holder && pills.length) renderPills(holder, pills);

  const service = serviceStatus(telemetry.disablementCode);
  const serviceGroup = byId('disablement-status');
  setHidden(serviceGroup, service === null);
  if (service) setText('disablement-text', service.text);

  const down = bandwidthStatus(telemetry.dlBandwidthRestriction);
  setText('bw-down-status', down.text);
  setLevel(byId('bw-down-status'), down.level);
  const up = bandwidthStatus(telemetry.ulBandwidthRestriction);
  setText('bw-up-status', up.text);
  setLevel(byId('bw-up-status'), up.level);

  setText('eth-speed-status', ethernetText(telemetry.ethSpeedMbps));
  const actuator = actuatorStatus(telemetry.actuatorState);
  setText('actuator-status', actuator.text);
  setLevel(byId('actuator-status'), actuator.level);

  const snow = snowMeltStatus(telemetry.snowMeltMode);
  const snowGroup = byId('snow-melt-status-container');
  setHidden(snowGroup, snow === null);
  if (snow) {
    setText('snow-melt-status', snow.text);
    setLevel(byId('snow-melt-status'), snow.level);
  }
  redrawPowerStats(telemetry);
}

export function redrawPowerStats(telemetry) {
  setText('power-daily', telemetry.powerDaily ?? MISSING);
  setText('power-peak', telemetry.powerPeak ?? MISSING);
  setText('power-avg', telemetry.powerAvg ?? MISSING);
}

// ---- what the live view does with each sample ----

// After the strip and the connection rule, each processed sample reaches the health header and
// the views that follow samples; `telemetry` is null while the dish is offline.
export function onTelemetryUpdate(telemetry) {
  if (!telemetry) return;
  // While hidden the strip is left alone, but the peaks still follow every sample.
  if (!pageVisible()) {
    updateStripPeaks(state.peaks, telemetry);
    Object.assign(telemetry, powerTexts(state.peaks, telemetry.power));
    return;
  }
  if (deps.currentView() === 'live') {
    redrawHealthIndicator(telemetry);
    redrawHealthBar(telemetry);
    pulseLiveDot();
  }
  for (const listener of sampleListeners) {
    try {
      listener(telemetry);
    } catch (error) {
      console.error('[Index] A view failed to follow the sample:', error);
    }
  }
}

// The "LIVE" dot beats with the samples instead of on a CSS loop: each step of a loop is a
// window composed for it alone (under software rendering as dear as the charts' own frame),
// while this beat lands in the frame the sample draws anyway (and stops when the samples do).
function pulseLiveDot() {
  const dot = document.querySelector('#live-indicator .live-dot');
  if (dot) dot.classList.toggle('is-beat');
}

// The strip's refresh, called by the feed while the page is visible.
export function onDisplaysRefresh(telemetry) {
  if (!telemetry || telemetry.dishOnline === false) return;
  updateLiveStrip(telemetry);
}

export function onPublicIp(text) {
  const footer = byId('strip-footer') ?? document.querySelector('strip-footer');
  if (footer && typeof footer.update === 'function') footer.update({ publicIp: text });
}

// A successful live-chart backfill (start, reconnect, dish switch) brings the dish's events.
export function applyBackfill(result) {
  if (!result || result.success === false) return;
  updateAlertsBanner(result.eventLog ?? null, result.outages ?? []);
}

export function onReconnect(result) {
  applyBackfill(result);
}

export function onTerminalSwitch() {
  resetSessionPeaks();
}

export function onObstructionUpdate() {
  drawObstructionThumbnail(false);
}

// The dish's figures dimmed with their age while no answer comes (`ageMs`), or shown as live
// again (null): nothing that stopped should look live.
export function onStale(ageMs) {
  const stale = ageMs !== null && ageMs !== undefined;
  for (const id of ['telemetry-strip', 'live-indicator', 'live-view']) {
    const el = byId(id);
    if (el && el.classList.contains('is-stale') !== stale) el.classList.toggle('is-stale', stale);
  }
  const age = byId('strip-stale-age');
  setHidden(age, !stale);
  if (stale) setText('strip-stale-age', staleAgeText(ageMs));
}

// The hooks the telemetry feed calls.
export const liveViewHooks = Object.freeze({
  onDisplaysRefresh,
  onTelemetryUpdate,
  onObstructionUpdate,
  onBackfill: applyBackfill,
  onPublicIp,
  onTerminalSwitch,
  onStale,
});

// ---- speed test ----

function speedTestButton() {
  return byId('btn-speedtest-live');
}

function applySpeedTestAvailability() {
  const button = speedTestButton();
  if (!button) return;
  if (state.speedTestPending) return;
  button.disabled = !state.routerAvailable;
  if (state.routerAvailable) button.removeAttribute('title');
  else button.title = t('live.speedTest.unavailable');
}

export function setSpeedTestAvailable(available) {
  state.routerAvailable = Boolean(available);
  applySpeedTestAvailability();
}

function setSpeedTestBusy(busy) {
  const button = speedTestButton();
  state.speedTestPending = busy;
  if (button) {
    button.classList.toggle('is-testing', busy);
    button.setAttribute('aria-busy', busy ? 'true' : 'false');
    const label = button.querySelector('.live-btn-text');
    if (label) {
      const key = busy ? 'live.speedTest.testing' : 'live.speedTest.button';
      label.setAttribute('data-i18n', key);
      label.textContent = t(key);
    }
    if (busy) button.disabled = true;
  }
  if (!busy) applySpeedTestAvailability();
}

function finishSpeedTest() {
  clearTimeout(state.speedTestTimer);
  state.speedTestTimer = null;
  setSpeedTestBusy(false);
}

export async function onSpeedTest() {
  if (state.speedTestPending) return;
  const telemetry = deps.getTelemetry();
  if (!telemetry?.routerOnline) {
    let reachable = false;
    try {
      reachable = (await isRouterReachable()) === true;
    } catch {
      reachable = false;
    }
    if (!reachable) {
      const text = t('live.speedTest.skipped');
      deps.addLog('error', text);
      showActionBanner(text, { type: 'error' });
      return;
    }
    setSpeedTestAvailable(true);
  }
  if (state.speedTestPending) return;
  setSpeedTestBusy(true);
  showActionBanner(t('live.speedTest.started'), { type: 'info' });
  trackEvent('speed_test_run');
  clearTimeout(state.speedTestTimer);
  state.speedTestTimer = setTimeout(finishSpeedTest, SPEED_TEST_TIMEOUT_MS);
  try {
    await startRouterSpeedTest();
  } catch (error) {
    finishSpeedTest();
    const text = t('live.speedTest.failed', { error: causeText(errorText(error)) });
    deps.addLog('error', text);
    showActionBanner(text, { type: 'error' });
  }
}

export function handleSpeedTestResult(result) {
  if (!result || typeof result !== 'object') return;
  finishSpeedTest();
  const line = speedTestSummary(result, deps.getTelemetry()?.latency);
  showActionBanner(line, { type: 'success' });
  if (!deps.isRecording()) deps.addLog('success', line);
}

export function isSpeedTestPending() {
  return state.speedTestPending;
}

// ---- reboot ----

export function onReboot() {
  if (typeof deps.openRebootDialog === 'function') {
    deps.openRebootDialog();
    return;
  }
  // Made on the first use, in the language of the moment.
  const dialog = createRebootDialog({ onConfirm: () => rebootDish(), onCancel: () => {}, trackUsage: trackEvent });
  deps.openRebootDialog = () => dialog.open();
  deps.openRebootDialog();
}

// The view's entry in the page's view registry.
export const liveView = Object.freeze({
  id: 'live',
  init(ctx) {
    initLiveView({ addLog: ctx?.addLog, switchView: ctx?.switchView });
    try {
      initLiveChartsView(document.getElementById('charts-container'));
    } catch (error) {
      console.error('[Index] initLiveChartsView failed:', error);
    }
    wireLiveView();
  },
  // The charts stream only while the view is seen; the samples of the meantime are kept.
  shown() {
    setLiveChartsShown(true);
  },
  hidden() {
    setLiveChartsShown(false);
  },
});
