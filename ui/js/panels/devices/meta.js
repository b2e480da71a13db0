// The devices panel: the router's clients and the dish's hardware.
export const meta = Object.freeze({
  id: 'devices',
  rail: 'views',
  railKey: '5',
  icon: 'M3 5h13v10H3zM7 19h5M9.5 15v4M19 9h2v10h-4v-4',
  labelKey: 'nav.devices',
  template: 'views/devices',
  preload: true,
});
