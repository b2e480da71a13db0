// The network panel: ping targets by region, their latency and drops.
export const meta = Object.freeze({
  id: 'network',
  rail: 'views',
  railKey: '3',
  icon: 'M4 20V14M9 20V10M14 20V6M19 20V3',
  labelKey: 'nav.network',
  template: 'views/network',
  preload: true,
});
