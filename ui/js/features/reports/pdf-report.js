// The report builder: fetches what the store kept of the session, draws the pictures, builds
// the payload and asks the backend to typeset the PDF into Downloads.
import { t } from '../../core/i18n.js';
import { generatePdfReport, getSessionDiagnostics, getSessionSnapshot, getSessionSpeedTests } from '../../core/bridge.js';
import { captureRouteMapImage, reverseGeocode } from '../../map/index.js';
import { getTempUnit, getWindUnit } from '../../core/config.js';
import { isPositioned } from './helpers.js';
import { renderChartImages, renderFovImage } from './images.js';
import { MOBILE_ROUTE_KM, buildReportPayload, resolveSpeedTests, sessionFlags } from './payload.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

function parsed(answer) {
  if (typeof answer !== 'string') return answer;
  try {
    return JSON.parse(answer);
  } catch {
    return null;
  }
}

async function fetchSnapshot(sessionId) {
  if (!sessionId) return null;
  try {
    const snapshot = parsed(await getSessionSnapshot(sessionId));
    return isObject(snapshot) && Object.keys(snapshot).length ? snapshot : null;
  } catch (error) {
    console.warn('[PdfReport] Failed to load the session snapshot:', error);
    return null;
  }
}

async function fetchDiagnostics(sessionId) {
  if (!sessionId) return null;
  try {
    const rows = parsed(await getSessionDiagnostics(sessionId));
    return Array.isArray(rows) ? rows : null;
  } catch (error) {
    console.warn('[PdfReport] Failed to load diagnostics:', error);
    return null;
  }
}

// options: sessionName, sessionData, sessionMarkers, sessionSummary, pingData, sessionId,
// reportType, preparedBy*/preparedFor*, reportedIssue, findings, deviceInfo, onProgress and
// lookUpPlace (reverse geocoding sends the position out, so only when the user allowed it).
export async function exportPDFReport(options = {}) {
  const samples = Array.isArray(options.sessionData) ? options.sessionData : [];
  if (!samples.length) throw new Error(t('reports.noSessionData'));
  const markers = Array.isArray(options.sessionMarkers) ? options.sessionMarkers : [];
  const sessionId = options.sessionId ?? null;
  const sessionName = options.sessionName || t('reports.untitledSession');
  const flags = sessionFlags(samples, markers, options.pingData);
  const total = 8 + (flags.hasGps ? 1 : 0) + (flags.hasPing ? 1 : 0) + (flags.speedTestMarkers.length ? 1 : 0);
  const progress = (step) => {
    try {
      options.onProgress?.(Math.round((step / total) * 100));
    } catch (error) {
      console.warn('[PdfReport] Progress callback failed:', error);
    }
  };
  progress(1);

  const positioned = samples.filter(isPositioned);
  const [charts, routeMap, place] = await Promise.all([
    renderChartImages(samples, markers),
    flags.hasGps && flags.routeKm > MOBILE_ROUTE_KM
      ? captureRouteMapImage(samples, markers).catch((error) => {
        console.warn('[PdfMapCapture] Route image failed:', error);
        return null;
      })
      : Promise.resolve(null),
    flags.hasGps && options.lookUpPlace ? reverseGeocode(positioned[0].gps.lat, positioned[0].gps.lon) : Promise.resolve(null),
  ]);
  progress(3);

  const speedTests = await resolveSpeedTests({ samples, markers, sessionId, fetchStored: getSessionSpeedTests });
  const snapshot = await fetchSnapshot(sessionId);
  let obstructionFov = null;
  try {
    obstructionFov = renderFovImage(snapshot);
  } catch (error) {
    console.warn('[PdfReport] Field-of-view image failed:', error);
  }
  progress(5);
  const diagnostics = await fetchDiagnostics(sessionId);

  const payload = buildReportPayload({
    sessionName,
    samples,
    markers,
    summary: options.sessionSummary ?? null,
    snapshot,
    speedTests,
    pingData: options.pingData ?? null,
    diagnostics,
    deviceInfo: options.deviceInfo ?? null,
    place,
    options,
    units: { temp: getTempUnit(), wind: getWindUnit() },
  });
  progress(7);
  const images = {
    chartLatency: charts[0] ?? null,
    chartDropRate: charts[1] ?? null,
    chartPower: charts[2] ?? null,
    routeMap: routeMap ?? null,
    obstructionFov,
  };
  // The backend's own failure goes up unwrapped: the caller puts it in the reader's words.
  const filename = await generatePdfReport(payload, images, sessionName);
  progress(total);
  return { filename };
}
