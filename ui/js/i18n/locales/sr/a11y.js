export default {
  skipToContent: 'Pređi na glavni sadržaj',
  closeEsc: 'Zatvori (Esc)',
  dismiss: 'Odbaci',
  mainNavigation: 'Glavna navigacija',
};
