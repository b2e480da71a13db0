// Registers the shared custom elements of the page and the views.
import { MetricCard } from './metric-card.js';
import { PowerCard } from './power-card.js';
import { ObstructionCard } from './obstruction-card.js';
import { LocationCard } from './location-card.js';
import { StripFooter } from './strip-footer.js';
import { SessionBar } from './session-bar.js';

export const SHARED_ELEMENTS = [MetricCard, PowerCard, ObstructionCard, LocationCard, StripFooter, SessionBar];

export function registerSharedElements() {
  for (const element of SHARED_ELEMENTS) element.register();
}
