// The live panel: the strip, the health header and the live charts.
export const meta = Object.freeze({
  id: 'live',
  rail: 'views',
  railKey: '1',
  icon: 'M3 12h4l3-8 4 16 3-8h4',
  labelKey: 'nav.live',
  template: 'views/live',
  preload: true,
});
