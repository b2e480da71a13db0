export default {
  skipToContent: 'Preskoči na glavni sadržaj',
  closeEsc: 'Zatvori (Esc)',
  dismiss: 'Odbaci',
  mainNavigation: 'Glavna navigacija',
};
