// The in-page event bus (`area:action` names). Handlers run synchronously in insertion order;
// a throwing handler is logged and the others still run. Pure logic: no DOM.

export class EventBus {
  #handlers = new Map();

  on(event, handler) {
    let set = this.#handlers.get(event);
    if (!set) {
      set = new Set();
      this.#handlers.set(event, set);
    }
    set.add(handler);
    return () => this.off(event, handler);
  }

  once(event, handler) {
    const wrapper = (payload) => {
      this.off(event, wrapper);
      return handler(payload);
    };
    return this.on(event, wrapper);
  }

  off(event, handler) {
    const set = this.#handlers.get(event);
    if (!set) return;
    set.delete(handler);
    if (set.size === 0) this.#handlers.delete(event);
  }

  emit(event, payload) {
    const set = this.#handlers.get(event);
    if (!set) return;
    for (const handler of [...set]) {
      // A handler removed by an earlier one during this emit is not called.
      if (!set.has(handler)) continue;
      try {
        handler(payload);
      } catch (error) {
        console.error(`[EventBus] Error in handler for "${event}":`, error);
      }
    }
  }

  clear(event) {
    // Emptying the sets too stops an emit that is under way from calling the rest.
    if (event === undefined) {
      for (const set of this.#handlers.values()) set.clear();
      this.#handlers.clear();
    } else {
      this.#handlers.get(event)?.clear();
      this.#handlers.delete(event);
    }
  }

  listenerCount(event) {
    return this.#handlers.get(event)?.size ?? 0;
  }
}

export const eventBus = new EventBus();
