// The views' life in the page: each view's init once its template is in, shown and hidden as
// views switch and the window is hidden or shown, and the `data-ready` mark of the shown view.
import { getCurrentView, onViewSwitch } from '../core/navigation.js';
import { translatePage } from '../core/i18n.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

// Whether the user can see the page at all (minimised to the tray, it cannot).
const pageVisible = () => document.visibilityState !== 'hidden';

// viewById(id) -> view; guarded(label, fn, ...args) runs fn and logs a failure; ctx: what every
// view is given.
export function createViewWork({ viewById, guarded, ctx }) {
  const inits = new Map();

  // Once per view; later calls share the first one's outcome.
  function initView(id) {
    if (!inits.has(id)) {
      inits.set(id, (async () => {
        const view = viewById(id);
        await guarded(`${id} init`, view?.init?.bind(view), ctx);
        const panel = document.getElementById(`view-${id}`);
        if (panel) translatePage(panel);
      })());
    }
    return inits.get(id);
  }

  function viewShown(id, previous) {
    const view = viewById(id);
    return guarded(`${id} shown`, view?.shown?.bind(view), ctx, previous);
  }

  function viewHidden(id, next) {
    const view = viewById(id);
    guarded(`${id} hidden`, view?.hidden?.bind(view), ctx, next);
  }

  // The shown view's panel carries data-ready once its loading has ended: the template in, the
  // view's init and shown work done (settings read, page translated) and a frame drawn. Whatever
  // must see the view as the user does (the tests) waits for it; a later switch takes it away.
  let loadTurn = 0;
  async function markViewLoaded(id, shownWork) {
    const turn = ++loadTurn;
    const panel = document.getElementById(`view-${id}`);
    if (!panel) return;
    await panel.load?.();
    if (panel.isLoaded?.() !== false) await initView(id);
    await shownWork;
    await Promise.race([nextFrame().then(nextFrame), sleep(500)]);
    if (turn === loadTurn && getCurrentView() === id) panel.dataset.ready = 'true';
  }

  // A view is told when it starts and stops being seen: by switching views, and by the window
  // being hidden or shown again with the view current.
  function install() {
    onViewSwitch((id, previous) => {
      for (const panel of document.querySelectorAll('view-panel[data-ready]')) delete panel.dataset.ready;
      if (previous && previous !== id) viewHidden(previous, id);
      document.body.classList.toggle('settings-overlay-active', id === 'settings');
      markViewLoaded(id, pageVisible() ? viewShown(id, previous) : undefined).catch((error) => {
        console.error(`[Index] ${id} loaded mark failed:`, error);
      });
    });
    document.addEventListener('visibilitychange', () => {
      const id = getCurrentView();
      if (pageVisible()) viewShown(id, id);
      else viewHidden(id, id);
    });
  }

  return { initView, install };
}
