// The debug panel: raw telemetry, the activity log and network checks.
export const meta = Object.freeze({
  id: 'debug',
  rail: 'views',
  railKey: '9',
  icon: 'M8 6V4h8v2M6 10h12v5a6 6 0 0 1-12 0v-5ZM3 13h3M18 13h3M4 19l2.5-1.5M20 19l-2.5-1.5M12 10v10',
  labelKey: 'nav.debug',
  template: 'views/debug',
  preload: true,
});
