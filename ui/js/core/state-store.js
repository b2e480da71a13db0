// The page's one state store. Subscribers are keyed by exact path; a change notifies the path,
// then each ancestor (nearest first), then the `*` subscribers. Pure logic: no DOM.

const ANY = '*';

function isObject(value) {
  return value !== null && typeof value === 'object';
}

function splitPath(path) {
  return path === '' || path === undefined || path === null ? [] : String(path).split('.');
}

export class StateStore {
  #state;
  #subscribers = new Map();
  #batchDepth = 0;
  #pending = new Set();

  constructor(initialState = {}) {
    this.#state = initialState;
  }

  getState() {
    return this.#state;
  }

  get(path, fallback) {
    const keys = splitPath(path);
    let node = this.#state;
    for (const key of keys) {
      if (!isObject(node)) return fallback;
      node = node[key];
    }
    return node === undefined ? fallback : node;
  }

  set(path, value) {
    const keys = splitPath(path);
    if (keys.length === 0) {
      this.reset(value);
      return;
    }
    if (!isObject(this.#state)) this.#state = {};
    let node = this.#state;
    for (const key of keys.slice(0, -1)) {
      if (!isObject(node[key])) node[key] = {};
      node = node[key];
    }
    node[keys[keys.length - 1]] = value;
    this.#notify(keys.join('.'));
  }

  update(path, partial) {
    const current = this.get(path);
    const base = isObject(current) ? current : {};
    this.set(path, { ...base, ...partial });
  }

  subscribe(path, callback) {
    const key = String(path);
    let set = this.#subscribers.get(key);
    if (!set) {
      set = new Set();
      this.#subscribers.set(key, set);
    }
    set.add(callback);
    return () => {
      const current = this.#subscribers.get(key);
      if (!current) return;
      current.delete(callback);
      if (current.size === 0) this.#subscribers.delete(key);
    };
  }

  batch(fn) {
    this.#batchDepth += 1;
    try {
      return fn();
    } finally {
      this.#batchDepth -= 1;
      if (this.#batchDepth === 0) this.#flush();
    }
  }

  reset(state = {}) {
    this.#state = state;
    this.#notify(ANY);
  }

  #flush() {
    const paths = [...this.#pending];
    this.#pending.clear();
    for (const path of paths) this.#deliver(path);
  }

  #notify(path) {
    if (this.#batchDepth > 0) {
      this.#pending.add(path);
      return;
    }
    this.#deliver(path);
  }

  #deliver(path) {
    if (path !== ANY) {
      this.#call(path, this.get(path), path);
      const keys = path.split('.');
      for (let i = keys.length - 1; i > 0; i -= 1) {
        const ancestor = keys.slice(0, i).join('.');
        this.#call(ancestor, this.get(ancestor), ancestor);
      }
    }
    this.#call(ANY, this.#state, ANY);
  }

  #call(key, value, path) {
    const set = this.#subscribers.get(key);
    if (!set) return;
    // A copy, so callbacks may unsubscribe (or subscribe) while being called.
    for (const callback of [...set]) {
      try {
        callback(value, path);
      } catch (error) {
        console.error(`[State] Error in subscriber for "${key}":`, error);
      }
    }
  }
}

// What the page shares through the store: the shown view, blur mode, whether a session records,
// whether the router is there.
export function initialAppState() {
  return {
    session: { recording: false },
    router: { present: false },
    ui: { currentView: 'live', privacyMode: false },
  };
}

export const appState = new StateStore(initialAppState());
