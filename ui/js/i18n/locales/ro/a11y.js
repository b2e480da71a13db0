export default {
  skipToContent: 'Salt la conținutul principal',
  closeEsc: 'Închide (Esc)',
  dismiss: 'Respinge',
  mainNavigation: 'Navigare principală',
};
