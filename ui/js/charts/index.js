// The chart module's surface: live, session and mini charts, the dialog, and the theme and
// language refresh of every chart.
//
// Live view: `initLiveChartsView(container)` once when the view first shows (five cards with the
// canvases live-chart-download ... live-chart-power and their value labels), `setLiveTimeRange`
// (2, 5, 15, 60, 360, 1440 or 'archive') from the range buttons, `resetArchiveZoom` from "Reset";
// the archive controls are found by id: archive-terminal-select, archive-reset-btn and
// live-indicator. The telemetry feed pushes the samples itself. Anywhere else:
// `createSeriesChart(canvas, key, {mode: 'stream' | 'time', ...})` builds one chart of a series.
import { eventBus } from '../core/event-bus.js';
import { registerChartPlugins } from './plugins.js';
import { setLiveChartHooks, recolourLiveCharts, relabelLiveCharts, wireArchiveControls, initLiveCharts as buildLive } from './live-charts.js';
import { setSessionChartHooks, recolourSessionCharts, relabelSessionCharts } from './session-charts.js';
import { openChartModal, retitleChartModal, getChartModalChart, setChartModalUsage } from './chart-modal.js';
import { recolourChart, rescaleCharts } from './factory.js';
import { translatePage } from '../core/i18n.js';
import { EVENTS } from '../core/events.js';

// Usage counting of the chart dialog, given by start-up.
export { setChartModalUsage };

export * from './series.js';
export { createSeriesChart, safeUpdate } from './factory.js';
export { registerChartPlugins, isStreaming } from './plugins.js';
export {
  initLiveCharts, setLiveTimeRange, getLiveTimeRange, getLiveChartMode, getLiveCharts, getLiveRing,
  pushLiveChartSample, updateChartValueLabels, backfillLiveCharts, resetLiveCharts, refreshSnapshotCharts,
  pauseRealtimeCharts, updateChartRefresh, enterArchive, leaveArchive, resetArchiveZoom, queryArchive,
  loadArchiveOverview, isLiveBackfilled, isLiveStreaming, setChartDeviceId, wireArchiveControls,
  registerStreamingCharts, buildChartCards, setLiveChartsShown, isLiveChartsRunning,
} from './live-charts.js';
export {
  initSessionCharts, showSessionChartsEmpty, loadSessionCharts, updateSessionCharts, pushSessionChartSample,
  addSessionChartMarker, enableSessionBrush, disableSessionBrush, resetSessionBrush, initMiniCharts,
  pushMiniChartSample, clearMiniCharts, getSessionCharts, getMiniCharts, setSessionChartHooks, setSessionChartsSeen,
} from './session-charts.js';
export { openChartModal, closeChartModal, getChartModalChart } from './chart-modal.js';

let started = false;

// Once at start-up: the plugins, the dialog hook and the theme, scale and language refresh
// (onScaleChange(handler): the page's scale changes, given by start-up).
export function initCharts({ onScaleChange } = {}) {
  if (started) return;
  started = true;
  registerChartPlugins();
  setLiveChartHooks({ openChartModal });
  setSessionChartHooks({ openChartModal });
  eventBus.on(EVENTS.THEME_CHANGE, () => {
    recolourLiveCharts();
    recolourSessionCharts();
    recolourChart(getChartModalChart());
  });
  onScaleChange?.(() => rescaleCharts());
  eventBus.on(EVENTS.I18N_LANGUAGE_CHANGED, () => {
    relabelLiveCharts();
    relabelSessionCharts();
    for (const id of ['charts-container', 'session-charts-container']) {
      const node = document.getElementById(id);
      if (node) translatePage(node);
    }
    retitleChartModal();
  });
}

// The live view's wiring on its first display: the cards and charts, and the archive controls.
export function initLiveChartsView(container) {
  initCharts();
  wireArchiveControls();
  return buildLive(container);
}
