// The alerts panel: the dish's and router's alerts and their history.
export const meta = Object.freeze({
  id: 'alerts',
  rail: 'views',
  railKey: '8',
  icon: 'M12 3 2 20h20L12 3ZM12 10v4M12 17h.01',
  labelKey: 'nav.alerts',
  template: 'views/alerts',
  preload: true,
});
