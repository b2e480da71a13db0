export default {
  skipToContent: 'Vai al contenuto principale',
  closeEsc: 'Chiudi (Esc)',
  dismiss: 'Ignora',
  mainNavigation: 'Navigazione principale',
};
