// What the telemetry feed is given in the page: the backend, the page's timers and visibility,
// the charts, banners, settings and log (the composition root hands it over at start).
import * as bridge from '../core/bridge.js';
import { eventBus } from '../core/event-bus.js';
import { appState } from '../core/state-store.js';
import { announce } from '../core/a11y.js';
import { currentConfig, getTelemetryMs, registerTerminal } from '../core/config.js';
import { t } from '../core/i18n.js';
import { displayName } from '../core/format.js';
import { addLog } from '../core/activity-log.js';
import { recordConnectionPoll } from '../features/analytics.js';
import * as offlineBanner from '../features/offline-banner.js';
import * as storeBanner from '../features/store-banner.js';
import * as charts from '../charts/index.js';

export function telemetryFeedDeps() {
  return {
    invoke: bridge.invoke,
    listen: bridge.listen,
    dishRequest: bridge.dishRequest,
    resetChannels: bridge.resetChannels,
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (id) => clearTimeout(id),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (id) => clearInterval(id),
    isVisible: () => document.visibilityState !== 'hidden',
    emit: (event, payload) => eventBus.emit(event, payload),
    on: (event, handler) => eventBus.on(event, handler),
    config: () => ({
      pollMs: currentConfig ? getTelemetryMs() : 1000,
      routerAbsent: Boolean(currentConfig?.network?.routerAbsent),
    }),
    t,
    log: (level, message) => addLog(level, message),
    announce,
    charts,
    banner: offlineBanner,
    storeBanner,
    storeFaultKey: storeBanner.storeFaultKey,
    registerTerminal: (id, hw) => (currentConfig ? registerTerminal(id, hw) : undefined),
    displayName: (id, hw) => displayName(id, hw),
    isRecording: () => Boolean(appState.get('session.recording', false)),
    onFocus: (handler) => window.addEventListener('focus', handler),
    onVisibility: (handler) => document.addEventListener('visibilitychange', handler),
    startGps: null,
    recordConnectionPoll: (dish, router) => recordConnectionPoll(dish, router),
  };
}
