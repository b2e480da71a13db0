export default {
  skipToContent: 'Ugrás a fő tartalomra',
  closeEsc: 'Bezárás (Esc)',
  dismiss: 'Elvetés',
  mainNavigation: 'Fő navigáció',
};
