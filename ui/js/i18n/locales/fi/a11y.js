export default {
  skipToContent: 'Siirry pääsisältöön',
  closeEsc: 'Sulje (Esc)',
  dismiss: 'Ohita',
  mainNavigation: 'Päävalikko',
};
