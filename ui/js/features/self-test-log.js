// The dish's self-test in the activity log: a fault with its codes, and the recovery. The alerts
// list and the session markers follow 'self-test:transition' themselves.
import { eventBus } from '../core/event-bus.js';
import { addLog } from '../core/activity-log.js';
import { t } from '../core/i18n.js';
import { EVENTS } from '../core/events.js';

export function logSelfTest() {
  eventBus.on(EVENTS.SELF_TEST_TRANSITION, (payload) => {
    const edge = payload?.edge;
    if (edge === 'fault') {
      const codes = Array.isArray(payload?.state?.codes) ? payload.state.codes : [];
      addLog('warn', codes.length ? t('log.selfTestFailedCodes', { codes: codes.join(', ') }) : t('log.selfTestFailed'));
    } else if (edge === 'recovery') {
      addLog('info', t('log.selfTestRecovered'));
    }
  });
}
