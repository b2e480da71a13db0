// One lookup object of the page's named elements, handed to the modules at start. Fixed
// elements are looked up once; the others (inside views whose templates load later) are looked
// up on first use and remembered once found, so a name that does not exist yet is tried again.

// Elements that are in the page from the start.
export const FIXED_ELEMENTS = Object.freeze({
  offlineBanner: 'offline-banner',
  offlineBannerDiagnose: 'offline-banner-diagnose',
  offlineBannerDismiss: 'offline-banner-dismiss',
  actionBanner: 'action-banner',
  actionBannerText: 'action-banner-text',
  actionBannerDismiss: 'action-banner-dismiss',
  translationBar: 'translation-bar',
  rail: 'app-rail',
  strip: 'telemetry-strip',
  stripTerminalName: 'strip-terminal-name',
  updateBanner: 'update-banner',
  updateBannerText: 'update-banner-text',
  stripDownload: 'strip-download',
  stripUpload: 'strip-upload',
  stripLatency: 'strip-latency',
  stripDropRate: 'strip-droprate',
  stripPower: 'strip-power',
  stripSatellites: 'strip-satellites',
  stripObstruction: 'strip-obstruction',
  stripLocation: 'strip-location',
  weatherWidget: 'weather-widget',
  stripFooter: 'strip-footer',
  mainContent: 'main-content',
  sessionBar: 'session-bar',
  canvasHeader: 'canvas-header',
  viewArea: 'view-area',
  viewLive: 'view-live',
  viewSession: 'view-session',
  viewNetwork: 'view-network',
  viewTools: 'view-tools',
  viewDevices: 'view-devices',
  viewRouter: 'view-router',
  viewStarlink: 'view-starlink',
  viewAlerts: 'view-alerts',
  viewDebug: 'view-debug',
  viewExport: 'view-export',
  viewSettings: 'view-settings',
  sessionSidebar: 'session-sidebar',
  activityLog: 'activity-log',
  translationModal: 'translation-modal',
  startupBackdrop: 'startup-backdrop',
});

// Elements inside lazily loaded templates: name -> element id. Views add theirs with
// `registerLazyElements`.
const LAZY_ELEMENTS = new Map();

export function registerLazyElements(map) {
  for (const [name, id] of Object.entries(map)) LAZY_ELEMENTS.set(name, id);
}

// Builds a registry over `lookup` (id -> element or null). Unknown names give undefined;
// a known name whose element does not exist yet gives null and is looked up again next time.
export function createElementRegistry(lookup, fixed = FIXED_ELEMENTS, lazy = LAZY_ELEMENTS) {
  const found = new Map();
  for (const [name, id] of Object.entries(fixed)) {
    const el = lookup(id);
    if (el) found.set(name, el);
  }
  const lazyId = (name) => (lazy instanceof Map ? lazy.get(name) : lazy[name]);
  return new Proxy(Object.create(null), {
    get(_target, name) {
      if (typeof name !== 'string') return undefined;
      if (found.has(name)) return found.get(name);
      const id = Object.hasOwn(fixed, name) ? fixed[name] : lazyId(name);
      if (id === undefined) return undefined;
      const el = lookup(id) ?? null;
      if (el) found.set(name, el);
      return el;
    },
    has(_target, name) {
      return Object.hasOwn(fixed, name) || lazyId(name) !== undefined;
    },
  });
}

let pageRegistry = null;

// The page's registry, built on first use.
export function elementRegistry() {
  if (!pageRegistry) pageRegistry = createElementRegistry((id) => document.getElementById(id));
  return pageRegistry;
}
