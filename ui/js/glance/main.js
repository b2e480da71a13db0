// The glance card next to the tray icon: fetches a snapshot from the backend when it loads and
// each time the window is shown, then follows the per-sample events while it is visible.
// Of the main window's modules only the bridge is loaded here.
import { errorText, invoke, listen as listenBackend } from '../core/bridge.js';
import * as M from './model.js';
import { byId as $ } from '../core/dom.js';

const card = {
  points: [],
  online: false,
  collecting: false,
  dishState: null,
  strings: {},
  latencyGood: 60,
  latencyPoor: 150,
  ageTimer: null,
  publicIp: null,
  copyTimer: null,
  snapshotSeq: 0,
};

const root = document.documentElement;

// ---- the backend ----

// Failures of the card's own listeners leave it as it is.
function listen(name, handler) {
  listenBackend(name, ({ payload } = {}) => handler(payload)).catch(() => {});
}

// Event payloads come parsed; a sample that still is JSON text is read once more.
function sampleOf(payload) {
  if (typeof payload !== 'string') return payload;
  try {
    return JSON.parse(payload);
  } catch {
    return payload;
  }
}

// ---- rendering ----

// The card's own texts (not the main window's translation keys).
const say = (key) => M.text(card.strings, key);

function renderPill() {
  const state = M.cardState(card);
  const pill = $('state-pill');
  pill.dataset.state = state;
  pill.textContent = say(state);
  $('glance').classList.toggle('offline', M.isMutedState(state));
}

function renderFigures() {
  const f = M.figures(card.points, card.online, card);
  $('dl').textContent = f.download;
  $('ul').textContent = f.upload;
  $('lat').textContent = f.latency;
  $('lat-dot').className = `dot ${f.latencyDot}`;
  $('drop').textContent = f.dropRate;
  $('v-power').textContent = f.power;
  $('v-obstruction').textContent = f.obstruction;
}

function renderAge() {
  $('age').textContent = M.ageText(card.points, Date.now(), card.strings);
}

function renderCharts() {
  const now = Date.now();
  for (const chart of M.CHARTS) {
    const model = M.chartModel(card.points, now, chart, card);
    $(chart.id).innerHTML = M.chartMarkup(model, chart);
  }
}

function renderLabels() {
  $('range-label').textContent = say('fiveMinutes');
  $('latency-label').textContent = say('latency');
  $('droprate-label').textContent = say('dropRate');
  $('obstruction-label').textContent = say('obstruction');
  $('power-label').textContent = say('power');
  $('ip-label').textContent = say('publicIp');
  $('session-label').textContent = say('session');
  $('v-ip').title = say('clickToCopy');
  $('open').textContent = say('open');
  $('quit').textContent = say('quit');
}

function showTerminalName(name) {
  $('terminal-name').textContent = typeof name === 'string' && name !== '' ? name : say('terminal');
}

function showSession(name) {
  const row = $('row-session');
  const given = typeof name === 'string' && name !== '';
  $('v-session').textContent = given ? name : '';
  if (row.hidden === given) {
    row.hidden = !given;
    requestFit();
  }
}

function showPublicIp(ip) {
  card.publicIp = typeof ip === 'string' && ip !== '' ? ip : null;
  const button = $('v-ip');
  button.disabled = card.publicIp === null;
  if (card.copyTimer === null) button.textContent = card.publicIp ?? M.DASH;
}

function applyTheme(dark) {
  root.classList.toggle('theme-dark', dark === true);
  root.classList.toggle('theme-light', dark === false);
}

function renderAll() {
  renderPill();
  renderFigures();
  renderAge();
  renderCharts();
}

// ---- fitting the window to the card ----

let fitFrame = null;

function sendFit() {
  const height = $('glance').getBoundingClientRect().height;
  if (height > 0) invoke('glance_fit', { height }).catch(() => {});
}

function requestFit() {
  if (fitFrame !== null) return;
  fitFrame = requestAnimationFrame(() => {
    fitFrame = null;
    sendFit();
  });
}

// ---- the age timer ----

function stopAgeTimer() {
  if (card.ageTimer !== null) clearInterval(card.ageTimer);
  card.ageTimer = null;
}

function restartAgeTimer() {
  stopAgeTimer();
  card.ageTimer = setInterval(renderAge, 1000);
}

// ---- snapshot and events ----

async function refresh() {
  const seq = ++card.snapshotSeq;
  try {
    const snap = M.readSnapshot(await invoke('get_glance_snapshot'));
    if (seq !== card.snapshotSeq) return;  // a newer fetch is on its way
    card.points = Array.isArray(snap.points) ? snap.points.slice(-M.RING_SIZE) : [];
    card.online = snap.online === true;
    card.collecting = snap.collecting === true;
    card.dishState = typeof snap.state === 'string' ? snap.state : null;
    card.strings = snap.strings && typeof snap.strings === 'object' ? snap.strings : {};
    applyTheme(snap.dark);
    if (M.isFiniteNumber(snap.latencyGoodMs)) card.latencyGood = snap.latencyGoodMs;
    if (M.isFiniteNumber(snap.latencyPoorMs)) card.latencyPoor = snap.latencyPoorMs;
    renderLabels();
    renderAll();
    showTerminalName(snap.terminalName);
    showSession(snap.sessionName);
    showPublicIp(snap.publicIp);
    requestFit();
    sendFit();
    await invoke('set_glance_events', { enabled: true });
    restartAgeTimer();
  } catch (error) {
    $('state-pill').textContent = errorText(error);
  }
}

function onSample(payload) {
  const value = sampleOf(payload);
  if (!value || typeof value !== 'object' || !value.point || typeof value.point !== 'object') return;
  M.pushPoint(card.points, value.point);
  card.online = true;
  card.collecting = true;
  card.dishState = typeof value.state === 'string' ? value.state : null;
  renderAll();
}

function onOffline() {
  M.pushPoint(card.points, { t: Date.now(), online: false });
  card.online = false;
  renderPill();
  renderFigures();
  renderCharts();
}

function copyPublicIp() {
  const ip = card.publicIp;
  if (ip === null || !navigator.clipboard?.writeText) return;
  navigator.clipboard.writeText(ip).then(() => {
    const button = $('v-ip');
    button.textContent = say('copied');
    button.classList.add('copied');
    clearTimeout(card.copyTimer);
    card.copyTimer = setTimeout(() => {
      card.copyTimer = null;
      button.classList.remove('copied');
      button.textContent = card.publicIp ?? M.DASH;
    }, 1200);
  }, () => {});
}

function readSettings() {
  const settings = globalThis.__QUILM_GLANCE__;
  const material = settings?.material === true;
  const quit = settings?.quit === true;
  root.classList.toggle('material', material);
  $('quit').hidden = !quit;
}

function start() {
  readSettings();
  listen('glance:sample', onSample);
  listen('glance:offline', onOffline);
  listen('glance:refresh', refresh);
  listen('glance:shown', refresh);
  listen('glance:theme', applyTheme);
  listen('glance:public-ip', showPublicIp);
  listen('glance:identity', showTerminalName);
  listen('glance:session', showSession);

  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') invoke('glance_hide').catch(() => {});
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'hidden') return;
    stopAgeTimer();
    invoke('set_glance_events', { enabled: false }).catch(() => {});
  });
  new ResizeObserver(requestFit).observe($('glance'));
  document.fonts?.ready.then(requestFit, () => {});
  $('open').addEventListener('click', () => invoke('glance_open_main').catch(() => {}));
  $('quit').addEventListener('click', () => invoke('glance_quit').catch(() => {}));
  $('v-ip').addEventListener('click', copyPublicIp);
  refresh();
}

start();
