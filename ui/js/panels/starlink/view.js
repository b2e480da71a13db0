// The constellation view: the globe libraries load the first time the view is shown; the viewer
// pauses while another view is current (or the window is hidden) and resumes when shown again.
import {
  attachStarlinkViewerListeners,
  initStarlinkViewer,
  pauseStarlinkViewer,
  resumeStarlinkViewer,
  setPositionSource,
  starlinkViewerState,
} from './viewer.js';

function init(ctx) {
  setPositionSource(ctx?.position);
  attachStarlinkViewerListeners();
}

// A start that failed is tried again the next time the view is shown. The view has loaded
// once the globe and its data are up (or failed).
function shown() {
  if (!starlinkViewerState().built) return initStarlinkViewer();
  resumeStarlinkViewer();
  return Promise.resolve();
}

function hidden() {
  pauseStarlinkViewer();
}

export const starlinkView = Object.freeze({ id: 'starlink', init, shown, hidden });
