// A view that has no module of its own yet: its panel shows the view's name. `extra` adds the
// few hooks such a view already needs (the alerts view marks when it was last seen).
export function placeholderView(id, extra = {}) {
  return Object.freeze({ id, placeholder: true, init() {}, shown() {}, hidden() {}, ...extra });
}
