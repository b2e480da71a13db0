export default {
  skipToContent: 'Ana içeriğe geç',
  closeEsc: 'Kapat (Esc)',
  dismiss: 'Kapat',
  mainNavigation: 'Ana gezinme',
};
