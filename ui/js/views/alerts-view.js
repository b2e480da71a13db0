// The outages and alerts view. Showing it marks the alerts as seen.
import { saveConfig, setLastAlertsViewedAt } from '../config.js';
import { placeholderView } from './placeholder-view.js';

function markAlertsViewed() {
  setLastAlertsViewedAt(Date.now())
    .then(() => saveConfig())
    .catch((error) => console.error('[Index] Could not store lastAlertsViewedAt:', error));
}

export const alertsView = placeholderView('alerts', { shown: markAlertsViewed });
