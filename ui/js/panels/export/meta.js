// The export panel: a placeholder view without a rail item.
export const meta = Object.freeze({
  id: 'export',
  rail: null,
  railKey: null,
  icon: null,
  labelKey: 'nav.export',
  template: 'views/export',
  preload: true,
});
