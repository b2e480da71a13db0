// The router panel: its status, history and clients' bands.
export const meta = Object.freeze({
  id: 'router',
  rail: 'views',
  railKey: '6',
  icon: 'M4 14h16v5H4zM8 16.5h.01M12 16.5h.01M7 14l-2-7M17 14l2-7M9 8a4.2 4.2 0 0 1 6 0M7 5.5a7.5 7.5 0 0 1 10 0',
  labelKey: 'nav.router',
  template: 'views/router',
  preload: false,
});
