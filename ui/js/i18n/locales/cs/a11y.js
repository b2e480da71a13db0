export default {
  skipToContent: 'Přejít na hlavní obsah',
  closeEsc: 'Zavřít (Esc)',
  dismiss: 'Zavřít',
  mainNavigation: 'Hlavní navigace',
};
