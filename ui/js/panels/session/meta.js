// The session panel: recording, markers, the route, saved sessions and exports.
export const meta = Object.freeze({
  id: 'session',
  rail: 'views',
  railKey: '2',
  icon: 'M12 7v5l3 2M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18Z',
  labelKey: 'nav.session',
  template: 'views/session',
  preload: true,
});
