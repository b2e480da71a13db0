export default {
  skipToContent: 'Skoči na glavno vsebino',
  closeEsc: 'Zapri (Esc)',
  dismiss: 'Opusti',
  mainNavigation: 'Glavna navigacija',
};
