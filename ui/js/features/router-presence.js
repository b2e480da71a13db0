// Whether the router is there: `router.present` in the page state (the live view's speed test
// follows it), and the "no router" setting cleared once a router answers after all.
import { appState } from '../core/state-store.js';
import { eventBus } from '../core/event-bus.js';
import { currentConfig, setNetworkSettings } from '../core/config.js';
import { setRouterAbsent } from '../core/bridge.js';
import { addLog } from '../core/activity-log.js';
import { t } from '../core/i18n.js';
import { EVENTS } from '../core/events.js';

export async function setRouterAbsentSetting(absent) {
  const saved = await setNetworkSettings({ routerAbsent: Boolean(absent) });
  if (saved === false) throw new Error('The settings could not be saved');
  await setRouterAbsent(Boolean(absent));
}

let clearing = false;

// `initial`: what the splash's probe found.
export function watchRouterPresence(initial) {
  appState.set('router.present', Boolean(initial));
  eventBus.on(EVENTS.TELEMETRY_UPDATE, async (payload) => {
    const online = Boolean(payload?.routerOnline);
    if (online !== appState.get('router.present')) appState.set('router.present', online);
    if (online && currentConfig?.network?.routerAbsent && !clearing) {
      clearing = true;
      try {
        await setRouterAbsentSetting(false);
      } catch (error) {
        console.error('[Index] Could not clear routerAbsent:', error);
      } finally {
        clearing = false;
      }
      const box = document.getElementById('setting-router-absent');
      if (box) box.checked = false;
      addLog('info', t('log.routerDetected'));
    }
  });
}
