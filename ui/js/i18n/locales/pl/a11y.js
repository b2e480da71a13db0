export default {
  skipToContent: 'Przejdź do głównej treści',
  closeEsc: 'Zamknij (Esc)',
  dismiss: 'Odrzuć',
  mainNavigation: 'Nawigacja główna',
};
