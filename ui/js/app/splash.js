// The start-up splash: probes the dish and the router, shows the outcome, and completes with
// the connection it found when the user goes on.
import { BaseComponent } from '../core/base-component.js';
import { focusableElements } from '../core/a11y.js';
import { app, os, shell } from '../core/bridge.js';
import { BUILD_SETTINGS } from '../core/build-settings.js';
import {
  DEFAULT_DISH_ADDRESS,
  DEFAULT_ROUTER_ADDRESS,
  DISH_PROBE_TIMEOUT_MS,
  ROUTER_PROBE_TIMEOUT_MS,
  connectedFigures,
  probePlan,
  raceTimeout,
  splashOutcome,
  versionLine,
} from '../core/splash-model.js';
import { EVENTS } from '../core/events.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const LINE_KEYS = Object.freeze({
  dish: 'splash.connectingDish',
  grpc: 'splash.grpcActive',
  router: 'splash.routerAt',
  poll: 'splash.pollingStarted',
});

export class AppSplash extends BaseComponent {
  static tagName = 'app-splash';
  static templateName = 'components/splash';

  #deps = null;
  #generation = 0;
  #started = false;
  #lines = new Map();
  #connection = null;
  #completed = false;

  // deps: {i18n, config, probe, addresses: {dish, router}, pauses}; pauses false (a test run)
  // takes out the pauses that pace the lines and the fade at the end.
  init(deps) {
    this.#deps = deps ?? {};
    this.#maybeStart();
  }

  onMount() {
    this.#setupChrome();
    this.#maybeStart();
    if (!this.hasAttribute('tabindex')) this.setAttribute('tabindex', '-1');
    document.addEventListener('keydown', this.#keepFocus, true);
  }

  disconnectedCallback() {
    document.removeEventListener('keydown', this.#keepFocus, true);
    super.disconnectedCallback?.();
  }

  // While the splash shows, Tab cycles through its own controls: the page behind it is not
  // reachable from the keyboard.
  #keepFocus = (event) => {
    if (event.key !== 'Tab' || !this.isConnected || this.classList.contains('leaving')) return;
    const items = focusableElements(this);
    const index = items.indexOf(document.activeElement);
    let target = null;
    if (!items.length) target = this;
    else if (index === -1) target = event.shiftKey ? items.at(-1) : items[0];
    else if (!event.shiftKey && index === items.length - 1) target = items[0];
    else if (event.shiftKey && index === 0) target = items.at(-1);
    if (target) {
      event.preventDefault();
      target.focus();
    }
  };

  get connection() {
    return this.#connection;
  }

  #t(key, options) {
    const t = this.#deps?.i18n?.t;
    return typeof t === 'function' ? t(key, options) : key;
  }

  #setupChrome() {
    const year = new Date().getFullYear();
    const copyright = this.ref('copyright');
    if (copyright) copyright.dataset.year = String(year);
    this.#renderChrome();
    Promise.all([app.version().catch(() => ''), os.type().catch(() => null)]).then(([version, osType]) => {
      const el = this.ref('version');
      if (el && version) el.textContent = versionLine(version, osType);
    });
    for (const [ref, url] of [['docs-link', BUILD_SETTINGS.docsUrl], ['support-link', BUILD_SETTINGS.starlinkSupportUrl]]) {
      const link = this.ref(ref);
      if (!link || !url) continue;
      link.hidden = false;
      link.addEventListener('click', (event) => {
        event.preventDefault();
        shell.open(url).catch((error) => console.error('[Splash] Could not open link:', error));
      });
    }
    this.listen(this, 'language-picker:change', (event) => this.#changeLanguage(event.detail?.code));
  }

  #renderChrome() {
    const copyright = this.ref('copyright');
    if (copyright) copyright.textContent = this.#t('splash.footer', { year: copyright.dataset.year ?? '' });
  }

  #maybeStart() {
    if (this.#started || !this.#deps || !this.mounted) return;
    this.#started = true;
    const i18n = this.#deps.i18n;
    if (i18n?.translatePage) i18n.translatePage(this);
    this.#renderChrome();
    const picker = this.ref('language');
    if (picker?.configure && i18n) picker.configure({ i18n, config: null });
    this.#run();
  }

  async #changeLanguage(code) {
    if (!code || !this.#deps) return;
    const { config, i18n } = this.#deps;
    try {
      config?.set?.('language', code);
      await config?.save?.();
      await i18n?.changeLanguage?.(code);
    } catch (error) {
      console.error('[Splash] Language change failed:', error);
    }
    i18n?.translatePage?.(this);
    this.#renderChrome();
    for (const id of this.#lines.keys()) this.#renderLine(id);
    const picker = this.ref('language');
    if (picker) picker.value = i18n?.getCurrentLanguage?.() ?? code;
  }

  // ---- the probe lines ----

  #lineParams(id) {
    const addresses = this.#deps?.addresses ?? {};
    if (id === 'dish') return { address: addresses.dish || DEFAULT_DISH_ADDRESS };
    if (id === 'router') return { address: addresses.router || DEFAULT_ROUTER_ADDRESS };
    return undefined;
  }

  #buildLines(plan) {
    const list = this.ref('probes');
    this.#lines.clear();
    list.replaceChildren();
    for (const id of plan) {
      const li = document.createElement('li');
      li.className = 'splash-probe';
      li.dataset.probe = id;
      li.dataset.state = 'pending';
      li.hidden = true;
      const dot = document.createElement('span');
      dot.className = 'splash-probe-dot';
      dot.setAttribute('aria-hidden', 'true');
      const text = document.createElement('span');
      text.className = 'splash-probe-text';
      li.append(dot, text);
      list.appendChild(li);
      this.#lines.set(id, { li, text, state: 'pending' });
      this.#renderLine(id);
    }
  }

  #renderLine(id) {
    const line = this.#lines.get(id);
    if (!line) return;
    line.text.replaceChildren(document.createTextNode(this.#t(LINE_KEYS[id], this.#lineParams(id))));
    if (line.state === 'failed') {
      const suffix = document.createElement('span');
      suffix.className = 'splash-probe-error';
      suffix.textContent = ` — ${this.#t('splash.timedOut')}`;
      line.text.appendChild(suffix);
    }
  }

  #showLine(id) {
    const line = this.#lines.get(id);
    if (!line) return;
    line.li.hidden = false;
    line.li.dataset.state = 'active';
    // A layout pass between showing and the class lets the line fade in.
    void line.li.offsetWidth;
    line.li.classList.add('shown');
  }

  #markLine(id, good) {
    const line = this.#lines.get(id);
    if (!line) return;
    line.state = good ? 'good' : 'failed';
    line.li.dataset.state = line.state;
    this.#renderLine(id);
  }

  // ---- the sequence ----

  #pause(ms) {
    return sleep(this.#deps?.pauses === false ? 0 : ms);
  }

  async #run() {
    const generation = ++this.#generation;
    const alive = () => generation === this.#generation && this.isConnected;
    const status = this.ref('status');
    const outcome = this.ref('outcome');
    const summary = this.ref('summary');
    const card = this.ref('card');
    status.classList.remove('open', 'visible');
    outcome.classList.remove('open');
    summary.classList.remove('visible');
    card.classList.remove('failed-dish', 'failed-router');
    for (const ref of ['connected', 'dish-failure', 'router-failure']) this.ref(ref).hidden = true;
    for (const ref of ['enter', 'anyway', 'without-router']) this.ref(ref).disabled = false;

    const probe = this.#deps.probe;
    const routerAbsent = Boolean(this.#deps.config?.getRouterAbsent?.());
    const plan = probePlan(routerAbsent);
    this.#buildLines(plan);

    await this.#pause(400);
    if (!alive()) return;
    status.classList.add('open');
    await this.#pause(250);
    if (!alive()) return;
    status.classList.add('visible');

    let dishOk = false;
    let routerOk = false;
    if (!probe) {
      for (const id of plan) {
        this.#showLine(id);
        await this.#pause(400);
        if (!alive()) return;
        this.#markLine(id, true);
      }
      dishOk = true;
      routerOk = true;
    } else {
      this.#showLine('dish');
      const dish = await raceTimeout(probe.isDishReachable(), DISH_PROBE_TIMEOUT_MS, false);
      if (!alive()) return;
      dishOk = dish.value === true;
      this.#markLine('dish', dishOk);
      if (dishOk) {
        await this.#pause(300);
        if (!alive()) return;
        this.#showLine('grpc');
        await this.#pause(400);
        if (!alive()) return;
        this.#markLine('grpc', true);
        if (!routerAbsent) {
          await this.#pause(300);
          if (!alive()) return;
          this.#showLine('router');
          const router = await raceTimeout(probe.isRouterReachable(), ROUTER_PROBE_TIMEOUT_MS, false);
          if (!alive()) return;
          routerOk = router.value === true;
          this.#markLine('router', routerOk);
        }
        if (routerOk || routerAbsent) {
          await this.#pause(200);
          if (!alive()) return;
          this.#showLine('poll');
          await this.#pause(300);
          if (!alive()) return;
          this.#markLine('poll', true);
        }
      }
    }
    await this.#pause(400);
    if (!alive()) return;

    this.#connection = splashOutcome({ dish: dishOk, router: routerOk, routerAbsent: routerAbsent || !probe });
    if (this.#connection.failedAt === null) {
      if (probe) {
        const [status, history] = await Promise.allSettled([probe.getDishStatus(), probe.getDishHistory()]);
        if (!alive()) return;
        const figures = connectedFigures(
          status.status === 'fulfilled' ? status.value : null,
          history.status === 'fulfilled' ? history.value : null,
        );
        for (const [name, text] of Object.entries(figures)) this.ref(`fig-${name}`).textContent = text;
      }
      summary.classList.add('visible');
      await this.#pause(400);
      if (!alive()) return;
      this.ref('connected').hidden = false;
    } else if (this.#connection.failedAt === 'dish') {
      card.classList.add('failed-dish');
      this.ref('dish-failure').hidden = false;
    } else {
      card.classList.add('failed-router');
      this.ref('no-router').checked = true;
      this.ref('router-failure').hidden = false;
    }
    outcome.classList.add('open');
    this.dataset.outcome = this.#connection.failedAt ?? 'connected';
  }

  // ---- buttons ----

  handleContinue(event) {
    if (event?.currentTarget) event.currentTarget.disabled = true;
    this.#complete();
  }

  handleRetry() {
    this.ref('outcome').classList.remove('open');
    delete this.dataset.outcome;
    this.#run();
  }

  async handleContinueAnyway(event) {
    const button = event?.currentTarget;
    if (button) button.disabled = true;
    if (this.#connection?.failedAt === 'router' && this.ref('no-router')?.checked) {
      try {
        await this.#deps.config.setRouterAbsent(true);
      } catch (error) {
        console.error('[Splash] Failed to persist routerAbsent:', error);
      }
    }
    this.#complete();
  }

  #complete() {
    if (this.#completed) return;
    this.#completed = true;
    this.#generation += 1;
    const connection = this.#connection ?? { dish: false, router: false, failedAt: 'dish' };
    this.emit(EVENTS.SPLASH_COMPLETE, { connection });
  }

  // Fades the content out over 0.7 s and removes the element (at the latest after 800 ms).
  dismiss() {
    return new Promise((resolve) => {
      this.#generation += 1;
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        this.remove();
        resolve();
      };
      if (this.#deps?.pauses === false) {
        finish();
        return;
      }
      this.classList.add('leaving');
      this.ref('root')?.addEventListener('transitionend', finish, { once: true });
      setTimeout(finish, 800);
    });
  }
}
