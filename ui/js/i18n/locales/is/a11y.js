export default {
  skipToContent: 'Fara beint í meginefni',
  closeEsc: 'Loka (Esc)',
  dismiss: 'Hunsa',
  mainNavigation: 'Aðalvalmynd',
};
