export default {
  skipToContent: 'Naar hoofdinhoud gaan',
  closeEsc: 'Sluiten (Esc)',
  dismiss: 'Negeren',
  mainNavigation: 'Hoofdnavigatie',
};
