// The road to a PDF report: the session view's request, the "Report Options" dialog, the
// remembered entries in the settings file, and the run that hands everything to the builder
// and tells the user where the file went.
import { t, translatePage } from '../../core/i18n.js';
import { errorText } from '../../core/bridge.js';
import { causeText } from '../../core/error-words.js';
import { eventBus } from '../../core/event-bus.js';
import { mountTemplate } from '../../core/template-loader.js';
import { createFocusTrap } from '../../core/a11y.js';
import { showActionBanner } from '../../core/action-banner.js';
import { addLog } from '../../core/activity-log.js';
import { announceSavedFile } from '../../core/saved-file.js';
import { trackEvent } from '../analytics.js';
import { currentConfig, setReportDefaults, setReportDetails } from '../../core/config.js';
import { getTelemetry } from '../feed/telemetry-feed.js';
import { getPingResults } from '../ping/model.js';
import { clientCount } from '../devices/model.js';
import { MISSING } from '../../core/format.js';
import { REPORT_TYPES } from './payload.js';
import { exportPDFReport } from './pdf-report.js';
import { EVENTS } from '../../core/events.js';
import { byId } from '../../core/dom.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// ---- pure pieces ----

// The remembered "prepared by" entries and last type, with their defaults.
export function reportDefaults(config) {
  const r = isObject(config?.report) ? config.report : {};
  return {
    preparedByName: typeof r.preparedByName === 'string' ? r.preparedByName : '',
    preparedByCompany: typeof r.preparedByCompany === 'string' ? r.preparedByCompany : '',
    lastReportType: REPORT_TYPES.includes(r.lastReportType) ? r.lastReportType : 'installation',
    lookUpPlace: r.lookUpPlace === true,
  };
}

// What was typed for one session (an empty object for a session never reported).
export function sessionReportMeta(config, sessionId) {
  const meta = isObject(config?.reportMeta) ? config.reportMeta : {};
  return sessionId && isObject(meta[sessionId]) ? meta[sessionId] : {};
}

// The dialog's values as report options: texts trimmed, empty ones null; issue and findings
// only for a diagnostic visit.
export function reportOptionsFrom(values) {
  const type = REPORT_TYPES.includes(values?.reportType) ? values.reportType : 'installation';
  const text = (v) => {
    const s = String(v ?? '').trim();
    return s || null;
  };
  return {
    reportType: type,
    preparedByName: text(values?.preparedByName),
    preparedByCompany: text(values?.preparedByCompany),
    preparedForCustomer: text(values?.preparedForCustomer),
    preparedForRef: text(values?.preparedForRef),
    reportedIssue: type === 'diagnostic' ? text(values?.reportedIssue) : null,
    findings: type === 'diagnostic' ? text(values?.findings) : null,
  };
}

// Device details of the live dish and router; empty and unknown values are null.
export function deviceInfoFrom(telemetry) {
  const value = (v) => (v === undefined || v === null || v === '' || v === MISSING || v === 'UNKNOWN' ? null : v);
  const dish = telemetry ?? {};
  const router = dish.router ?? {};
  return {
    dish: {
      id: value(dish.device?.id),
      hardwareVersion: value(dish.device?.hardwareVersion),
      softwareVersion: value(dish.device?.softwareVersion),
      uptime: value(dish.device?.uptime),
      bootcount: value(dish.bootcount),
      country: value(dish.countryCode),
      classOfService: value(dish.classOfService),
      mobilityClass: value(dish.mobilityClass),
      ethSpeedMbps: value(dish.ethSpeedMbps),
    },
    router: {
      id: value(router.id),
      hardwareVersion: value(router.hardwareVersion),
      softwareVersion: value(router.softwareVersion),
      networkName: value(router.networkName),
      wanIp: value(router.wanIp),
      uptime: value(router.uptime),
      clients: Array.isArray(router.clients) ? clientCount(router.clients) : null,
    },
  };
}

// ---- the session being reported ----

// The last request's session: {samples, markers, summary, name, sessionId}, as the session
// view sends it with the request.
let requested = null;

function currentSession() {
  return isObject(requested) ? requested : {};
}

const hasSamples = (s) => Array.isArray(s.samples) && s.samples.length > 0;

function warnNoData() {
  const text = t('reports.noSessionData');
  addLog('warn', text);
  showActionBanner(text, { type: 'error' });
}

// ---- the dialog ----

let modal = null;
let trap = null;
let running = 0;

function chosenType() {
  const checked = modal?.querySelector('input[name="report-type"]:checked');
  return REPORT_TYPES.includes(checked?.value) ? checked.value : 'installation';
}

function showDiagnosticBlock() {
  const block = byId('report-options-diagnostic');
  if (block) block.hidden = chosenType() !== 'diagnostic';
}

function setGenerateEnabled() {
  const button = byId('report-options-generate');
  if (button) button.disabled = running > 0;
}

export function hideReportOptions() {
  if (!modal || modal.hidden) return;
  trap?.deactivate();
  modal.hidden = true;
}

async function mountDialog() {
  if (modal) return;
  const root = await mountTemplate('modals/report-options-modal', document.body);
  modal = root?.id === 'report-options-modal' ? root : byId('report-options-modal');
  translatePage(modal);
  trap = createFocusTrap(modal.querySelector('.report-options-panel') ?? modal);
  for (const id of ['report-options-close', 'report-options-cancel', 'report-options-backdrop']) {
    byId(id)?.addEventListener('click', hideReportOptions);
  }
  byId('report-options-type')?.addEventListener('change', showDiagnosticBlock);
  byId('report-options-generate')?.addEventListener('click', () => {
    const options = readReportOptions();
    const lookUpPlace = byId('report-options-place')?.checked === true;
    hideReportOptions();
    storeReportOptions(options, currentSession().sessionId ?? null, lookUpPlace).catch((error) =>
      console.error('[Index] Saving report options failed:', error));
    runReport({ ...options, lookUpPlace });
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && modal && !modal.hidden) hideReportOptions();
  });
}

export function fillReportOptions(config = currentConfig, sessionId = currentSession().sessionId ?? null) {
  const defaults = reportDefaults(config);
  const meta = sessionReportMeta(config, sessionId);
  const set = (id, v) => {
    const el = byId(id);
    if (el) el.value = typeof v === 'string' ? v : '';
  };
  set('report-options-by-name', defaults.preparedByName);
  set('report-options-by-company', defaults.preparedByCompany);
  set('report-options-for-customer', meta.preparedForCustomer);
  set('report-options-for-ref', meta.preparedForRef);
  set('report-options-issue', meta.reportedIssue);
  set('report-options-findings', meta.findings);
  const place = byId('report-options-place');
  if (place) place.checked = defaults.lookUpPlace;
  const type = REPORT_TYPES.includes(meta.reportType) ? meta.reportType : defaults.lastReportType;
  for (const input of modal?.querySelectorAll('input[name="report-type"]') ?? []) input.checked = input.value === type;
}

export function readReportOptions() {
  const value = (id) => byId(id)?.value ?? '';
  return reportOptionsFrom({
    reportType: chosenType(),
    preparedByName: value('report-options-by-name'),
    preparedByCompany: value('report-options-by-company'),
    preparedForCustomer: value('report-options-for-customer'),
    preparedForRef: value('report-options-for-ref'),
    reportedIssue: value('report-options-issue'),
    findings: value('report-options-findings'),
  });
}

export async function storeReportOptions(options, sessionId, lookUpPlace = false) {
  await setReportDefaults({
    preparedByName: options.preparedByName ?? '',
    preparedByCompany: options.preparedByCompany ?? '',
    lastReportType: options.reportType,
    lookUpPlace,
  });
  if (sessionId) {
    await setReportDetails(sessionId, {
      reportType: options.reportType,
      preparedForCustomer: options.preparedForCustomer,
      preparedForRef: options.preparedForRef,
      reportedIssue: options.reportedIssue,
      findings: options.findings,
    });
  }
}

export async function openReportOptions() {
  await mountDialog();
  fillReportOptions();
  showDiagnosticBlock();
  setGenerateEnabled();
  modal.hidden = false;
  trap?.activate();
}

export function requestReport(detail) {
  if (isObject(detail)) requested = detail;
  if (!hasSamples(currentSession())) {
    warnNoData();
    return Promise.resolve();
  }
  return openReportOptions();
}

export async function runReport(options) {
  const session = currentSession();
  if (!hasSamples(session)) {
    warnNoData();
    return null;
  }
  const generating = t('log.generatingPdfReport');
  addLog('info', generating);
  showActionBanner(generating, { type: 'info', duration: 0 });
  // Generate stays off while a report is built: two reports of one session in the same
  // second would share a file name.
  running += 1;
  setGenerateEnabled();
  try {
    const { filename } = await exportPDFReport({
      ...options,
      sessionName: session.name || 'Untitled Session',
      sessionData: session.samples,
      sessionMarkers: Array.isArray(session.markers) ? session.markers : [],
      sessionSummary: session.summary ?? null,
      pingData: getPingResults(),
      sessionId: session.sessionId ?? null,
      deviceInfo: deviceInfoFrom(getTelemetry()),
    });
    announceSavedFile(t('log.pdfSavedToDownloads', { filename }), t('log.pdfReportSaved', { filename }));
    trackEvent('session_exported_pdf');
    return filename;
  } catch (error) {
    console.error('[Index] PDF export error:', error);
    const message = causeText(errorText(error));
    addLog('error', t('log.pdfExportFailed', { error: message }));
    showActionBanner(t('log.exportFailed', { error: message }), { type: 'error' });
    return null;
  } finally {
    running -= 1;
    setGenerateEnabled();
  }
}

export function initReportOptions() {
  eventBus.on(EVENTS.SESSION_EXPORT_PDF, (detail) => {
    requestReport(detail).catch((error) => console.error('[Index] Report options failed:', error));
  });
}
