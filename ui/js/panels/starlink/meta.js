// The constellation panel: the globe with the satellites and the dish.
export const meta = Object.freeze({
  id: 'starlink',
  rail: 'views',
  railKey: '7',
  icon: 'M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18ZM3.5 9h17M3.5 15h17M12 3c2.5 2.5 3.5 5.5 3.5 9s-1 6.5-3.5 9',
  labelKey: 'nav.starlink',
  template: 'views/starlink',
  preload: false,
});
