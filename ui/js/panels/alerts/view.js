// The outages and alerts view: the dish's event log and outages from its history answer, and
// the page's own entries for self-test failures and recoveries, with a status line for the most
// recent trouble, the counts, filters and the table. Showing it marks the alerts as seen.
import { eventBus } from '../../core/event-bus.js';
import { announce } from '../../core/a11y.js';
import { t, translatePage } from '../../core/i18n.js';
import { saveConfig, setLastAlertsViewedAt } from '../../core/config.js';
import {
  addAppEntry,
  ageParts,
  buildEntries,
  causeText,
  counts,
  dateTimeText,
  durationText,
  entryName,
  filterEntries,
  isOutage,
  severityLabel,
  statusLine,
} from './model.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';


const state = {
  eventLog: null,
  outages: [],
  appEntries: [],
  entries: [],
  filter: 'all',
  outageCount: null,
  rendered: false,
};

function units() {
  return { s: t('utils.time.s'), m: t('utils.time.m'), h: t('utils.time.h') };
}

function cell(children, className) {
  const td = document.createElement('td');
  if (className) td.className = className;
  td.append(...children);
  return td;
}

function span(text, className) {
  const el = document.createElement('span');
  el.className = className;
  el.textContent = text;
  return el;
}

function emptyRow() {
  const tr = document.createElement('tr');
  const td = cell([t('alerts.noEvents')], 'alerts-empty');
  td.colSpan = 4;
  tr.append(td);
  return tr;
}

function row(entry) {
  const tr = document.createElement('tr');
  const outage = isOutage(entry);
  const severity = outage ? null : severityLabel(entry.severity);
  let badge = '';
  if (outage) badge = span(t('alerts.outage'), 'alerts-badge is-outage');
  else if (severity) badge = span(severity, 'alerts-badge');
  const event = [document.createTextNode(entry.type === 'outage' ? causeText(entry.cause) : entryName(entry))];
  if (outage && entry.didSwitch) event.push(span(t('alerts.switched'), 'alerts-tag'));
  const duration = entry.source === 'app' ? '—' : durationText(entry.durationNs, units());
  tr.append(
    cell([badge]),
    cell(event, 'alerts-event'),
    cell([duration], 'alerts-duration tabular'),
    cell([dateTimeText(entry.wallMs)], 'alerts-date tabular'),
  );
  return tr;
}

function renderTable() {
  const body = byId('alerts-table-body');
  if (!body) return;
  const shown = filterEntries(state.entries, state.filter);
  body.replaceChildren(...(shown.length ? shown.map(row) : [emptyRow()]));
}

function renderStatus() {
  const indicator = byId('alerts-status-indicator');
  const text = byId('alerts-status-text');
  const line = statusLine(state.entries, Date.now());
  if (indicator) {
    indicator.classList.toggle('error', line.level === 'error');
    indicator.classList.toggle('warning', line.level === 'warning');
  }
  if (!text) return;
  if (line.level) {
    const [key, n] = ageParts(line.ageSeconds);
    text.textContent = `${line.name} — ${t(key, { n })}`;
  } else if (!state.entries.length) {
    text.textContent = t('alerts.noRecent');
  } else {
    const downtime = durationText(BigInt(line.downtimeSeconds) * 1_000_000_000n, units());
    text.textContent = `${t('alerts.noRecent')} (${t('alerts.totalDowntime', { duration: downtime })})`;
  }
}

function renderCount() {
  const el = byId('alerts-count');
  if (!el) return;
  // The count of the rows the table shows, as the table shows them.
  const { events, outages } = counts(filterEntries(state.entries, state.filter));
  el.textContent = events || outages
    ? t('alerts.count', { events: t('alerts.eventCount', { count: events }), outages: t('alerts.outageCount', { count: outages }) })
    : t('alerts.noEvents');
}

function render() {
  renderTable();
  renderStatus();
  renderCount();
}

function rebuild() {
  state.entries = buildEntries({ eventLog: state.eventLog, outages: state.outages, appEntries: state.appEntries, nowMs: Date.now() });
  render();
}

// New dish history: the event log and outages replace the previous ones.
export function updateAlerts(eventLog, outages) {
  const list = Array.isArray(outages) ? outages : [];
  const previous = state.outageCount;
  state.eventLog = eventLog && typeof eventLog === 'object' ? eventLog : null;
  state.outages = list;
  state.outageCount = list.length;
  rebuild();
  if (previous && list.length > previous) {
    const newest = state.entries.find((e) => e.type === 'outage');
    announce(t('alerts.outageDetected', { cause: causeText(newest?.cause) }), 'assertive');
  }
}

export function addAppAlert(severity, message, time = Date.now()) {
  state.appEntries = addAppEntry(state.appEntries, { severity, message: String(message ?? ''), time });
  rebuild();
}

export function setAlertsFilter(filter) {
  state.filter = ['events', 'outages'].includes(filter) ? filter : 'all';
  for (const button of document.querySelectorAll('.alerts-filter-btn')) {
    const on = button.dataset.filter === state.filter;
    button.classList.toggle('is-active', on);
    button.setAttribute('aria-pressed', String(on));
  }
  renderTable();
  renderCount();
}

// The raw event-log events followed by the raw outages.
export function alertSources() {
  const events = Array.isArray(state.eventLog?.events) ? state.eventLog.events : [];
  return [...events, ...state.outages];
}

function markAlertsViewed() {
  setLastAlertsViewedAt(Date.now())
    .then(() => saveConfig())
    .catch((error) => console.error('[Index] Could not store lastAlertsViewedAt:', error));
}

function onSelfTest(payload) {
  if (payload?.edge === 'fault') {
    const codes = Array.isArray(payload?.state?.codes) ? payload.state.codes : [];
    addAppAlert('EVENT_SEVERITY_WARNING', codes.length ? t('alerts.selfTestFailedCodes', { codes: codes.join(', ') }) : t('alerts.selfTestFailed'));
  } else if (payload?.edge === 'recovery') {
    addAppAlert('EVENT_SEVERITY_INFO', t('alerts.selfTestRecovered'));
  }
}

function init() {
  const root = byId('alerts-view');
  if (root) translatePage(root);
  for (const button of document.querySelectorAll('.alerts-filter-btn')) {
    button.addEventListener('click', () => setAlertsFilter(button.dataset.filter));
  }
  state.rendered = true;
  render();
}

// The list fills from start-up on, whether or not the view is shown.
function start() {
  eventBus.on(EVENTS.HISTORY_BACKFILLED, (result) => updateAlerts(result?.eventLog ?? null, result?.outages ?? []));
  eventBus.on(EVENTS.SELF_TEST_TRANSITION, onSelfTest);
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => render());
}

function shown() {
  markAlertsViewed();
  // Ages move on while the view was away.
  renderStatus();
}

export const alertsView = Object.freeze({ id: 'alerts', init, shown, hidden() {}, start });
