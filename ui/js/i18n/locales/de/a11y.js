export default {
  skipToContent: 'Zum Hauptinhalt springen',
  closeEsc: 'Schließen (Esc)',
  dismiss: 'Ausblenden',
  mainNavigation: 'Hauptnavigation',
};
