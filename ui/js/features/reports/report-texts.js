// The fixed captions of the PDF report: which translation key fills each of the payload's
// labels. Pure logic: the texts are looked up when a report is built, in the current language.
import { t } from '../../core/i18n.js';

const PDF = 'reports.pdf.';

// The payload's labels, in the order the backend declares them.
const LABELS = [
  'sessionReport', 'durationLabel', 'generatedBy', 'generatedLabel', 'preparedByLabel', 'preparedForLabel',
  'reportRefLabel', 'pageWord', 'ofWord', 'assessment', 'assessCriterion', 'assessMeasured', 'assessRange',
  'assessResult', 'assessReportedIssue', 'assessFindings', 'obsSection', 'obsFovCaption', 'obsObservationTime',
  'obsTimeObstructed', 'obsPatchesMeasured', 'obsMapCoverage', 'obsSignalQuality', 'obsSnrStateLabel',
  'obsAlignment', 'obsMeasure', 'obsActual', 'obsIntended', 'obsDelta', 'obsAzimuth', 'obsElevation', 'obsTilt',
  'obsAttitudeState', 'obsAlignmentNote', 'diagSection', 'diagIntro', 'diagColDevice', 'diagColRouter',
  'diagColDelta', 'diagPingNote', 'executiveSummary', 'performanceCharts', 'latency', 'powerConsumption',
  'packetLoss', 'chartNotAvailable', 'equipmentEnvironment', 'gpsLocation', 'locationLabel', 'startPosition',
  'endPosition', 'distance', 'gpsPoints', 'altitudeRange', 'routeMap', 'routeQualityLatency', 'noData',
  'eventsMarkers', 'headerTime', 'headerType', 'headerDetails', 'headerLocation', 'noEvents', 'speedTestResults',
  'headerDownload', 'headerUpload', 'headerLatency', 'avgDownload', 'avgUpload', 'avgLatency', 'speedTestAverage',
  'networkDiagnostics', 'headerRegion', 'headerAvg', 'headerBest', 'headerReachable',
];

// Labels whose key is not simply their own name under reports.pdf.
const RENAMED = {
  durationLabel: 'duration',
  generatedLabel: 'generated',
  preparedByLabel: 'preparedBy',
  preparedForLabel: 'preparedFor',
  reportRefLabel: 'reportRef',
  pageWord: 'page',
  ofWord: 'of',
  assessment: 'assess.section',
  assessCriterion: 'assess.colCriterion',
  assessMeasured: 'assess.colMeasured',
  assessRange: 'assess.colRange',
  assessResult: 'assess.colResult',
  assessReportedIssue: 'assess.reportedIssue',
  assessFindings: 'assess.findings',
};

// obsFovCaption -> obstruction.fovCaption, diagIntro -> diagnostics.intro.
const GROUPS = [['obs', 'obstruction'], ['diag', 'diagnostics']];

function keyFor(label) {
  if (Object.hasOwn(RENAMED, label)) return PDF + RENAMED[label];
  for (const [prefix, group] of GROUPS) {
    if (label.startsWith(prefix) && /[A-Z]/.test(label.charAt(prefix.length))) {
      const rest = label.slice(prefix.length);
      return `${PDF}${group}.${rest.charAt(0).toLowerCase()}${rest.slice(1)}`;
    }
  }
  return PDF + label;
}

// Label name -> full translation key, for all 76 labels.
export const REPORT_LABEL_KEYS = Object.freeze(Object.fromEntries(LABELS.map((label) => [label, keyFor(label)])));

// The payload's labels in the current language (English where the language lacks a key).
export function reportLabels(translate = t) {
  return Object.fromEntries(Object.entries(REPORT_LABEL_KEYS).map(([label, key]) => [label, translate(key)]));
}
